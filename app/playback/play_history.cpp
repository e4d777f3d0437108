/*
 * Keeps a bounded list of plays, newest first, and stores it as JSON text in the preferences. The
 * player's change signal leads through onPlayer() to add(), which puts a new play at the front.
 * Every edit of the list ends in noteChange(), which tells listeners and arms a timer, and flush()
 * writes the whole list once the edits have paused. The constructor reads the stored list back.
 */
#include "app/playback/play_history.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/preferences.h"
#include "app/state/stored_value.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <algorithm>

namespace app {

const QString PlayHistory::key = QStringLiteral("playback.history");

namespace {

using nlohmann::ordered_json;

PlayPtr playFromJson(const ordered_json& element) {
    if (!element.is_object()) throw ks::Error(QStringLiteral("A play is not a JSON object."));
    const auto track = element.find("track");
    const auto at = element.find("at");
    const auto source = element.find("source");
    if (track == element.end() || !track->is_object()) throw ks::Error(QStringLiteral("A play has no track."));
    if (at == element.end() || !at->is_number_integer()) throw ks::Error(QStringLiteral("A play has no time."));
    if (source == element.end() || !source->is_string()) throw ks::Error(QStringLiteral("A play has no source."));
    auto play = std::make_shared<Play>();
    play->track = ks::Track::fromJson(*track);
    play->at = ks::TimePoint{std::chrono::milliseconds(at->get<qint64>())};
    play->source = QString::fromStdString(source->get<std::string>());
    return play;
}

void newestFirst(QList<PlayPtr>& plays) {
    // Stable, so plays with the same time keep their order.
    std::stable_sort(plays.begin(), plays.end(), [](const PlayPtr& a, const PlayPtr& b) { return a->at > b->at; });
}

} // namespace

ordered_json Play::toJson() const {
    ordered_json out = ordered_json::object();
    out["track"] = track.toJson();
    out["at"] = ks::epochMilliseconds(at);
    out["source"] = source.toStdString();
    return out;
}

PlayHistory::PlayHistory(Preferences& preferences, ks::Clock& clock, QObject* parent)
    : QObject(parent), preferences_(preferences), clock_(clock) {
    read();
}

PlayHistory::~PlayHistory() { dispose(); }

void PlayHistory::read() {
    if (!preferences_.contains(key)) return;
    try {
        const std::optional<QString> text = preferences_.getString(key);
        if (!text) throw ks::Error(QStringLiteral("The stored history is not a text."));
        const QByteArray bytes = text->toUtf8();
        const ordered_json decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (decoded.is_discarded()) throw ks::Error(QStringLiteral("The stored history is not JSON."));
        if (!decoded.is_array()) throw ks::Error(QStringLiteral("The stored history is not a JSON array."));
        for (const ordered_json& element : decoded) {
            try {
                plays_.append(playFromJson(element));
            } catch (const std::exception&) {
                // One play that cannot be read costs only itself.
            }
        }
        // Sorted before trimming, because trim() cuts the tail and must find the oldest plays
        // there.
        newestFirst(plays_);
        trim();
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("play history unreadable: ") + ks::messageOf(failure));
        // Reached when the stored value as a whole cannot be used; the history then starts empty.
        plays_.clear();
        setAsideStored(preferences_, key);
    }
}

void PlayHistory::trim() {
    if (plays_.size() > limit) plays_.resize(limit);
}

void PlayHistory::follow(PlayerService* service) {
    // Dropped first, so that only one service at a time feeds the history; a null service just
    // ends the following.
    if (watch_) disconnect(watch_);
    watch_ = {};
    service_ = service;
    if (service) watch_ = connect(service, &PlayerService::changed, this, &PlayHistory::onPlayer);
}

void PlayHistory::onPlayer() {
    if (!service_) return;
    const std::optional<ks::Track> track = service_->current();
    if (!track || !service_->backend() || !service_->playing() || service_->audiobookLoaded()) return;
    // The signal also comes for changes other than a new track, so a track is recorded once until
    // another one is recorded: pausing and resuming A adds nothing, while A, B, A adds three
    // plays.
    if (track->id == lastRecorded_) return;
    lastRecorded_ = track->id;
    add(*track, service_->backend());
}

std::optional<QString> PlayHistory::sourceOf(const CombinedBackend* backend, const QString& trackId) {
    if (!backend) return std::nullopt;
    const qsizetype cut = trackId.indexOf(QLatin1Char('~'));
    // The id needs a non-empty prefix before the "~": "2~abc" gives the prefix "2", while "abc"
    // (-1) and "~abc" (0) have no source.
    if (cut < 1) return std::nullopt;
    const auto ids = backend->sourceIds();
    const auto found = ids.find(trackId.left(cut));
    if (found == ids.end()) return std::nullopt;
    return found->second;
}

void PlayHistory::add(const ks::Track& track, const CombinedBackend* backend) {
    const std::optional<QString> source = sourceOf(backend, track.id);
    if (!source) return;
    // A repeat of the newest play replaces it with a later time instead of standing twice in a
    // row.
    if (!plays_.isEmpty() && plays_.first()->track.id == track.id && plays_.first()->source == *source)
        plays_.removeFirst();
    auto play = std::make_shared<Play>();
    play->track = track;
    play->at = ks::TimePoint{std::chrono::milliseconds(clock_.nowMs())};
    play->source = *source;
    plays_.prepend(std::move(play));
    trim();
    noteChange();
}

QList<PlayPtr> PlayHistory::playsFor(const CombinedBackend* backend) const {
    QList<PlayPtr> out;
    if (!backend) return out;
    // A play is shown only when its id's prefix still leads to the source recorded with it; the
    // same prefix may stand for another source in this backend.
    for (const PlayPtr& play : plays_)
        if (sourceOf(backend, play->track.id) == play->source) out.append(play);
    return out;
}

void PlayHistory::remove(const PlayPtr& play) {
    // Plays are compared by pointer, so this removes that very play and not others of the same
    // track.
    if (plays_.removeAll(play) > 0) noteChange();
}

QList<PlayPtr> PlayHistory::clear() {
    if (plays_.isEmpty()) return {};
    const QList<PlayPtr> removed = std::exchange(plays_, {});
    noteChange();
    return removed;
}

// Returns only what was really removed, each play once even if it was passed twice, so the result
// can be handed to restore().
QList<PlayPtr> PlayHistory::clearPlays(const QList<PlayPtr>& plays) {
    QList<PlayPtr> removed;
    for (const PlayPtr& play : plays)
        if (!removed.contains(play) && plays_.removeAll(play) > 0) removed.append(play);
    if (!removed.isEmpty()) noteChange();
    return removed;
}

// Plays already in the list are skipped, and the sort puts the others back in their old places by
// time. If the list has filled up meanwhile, the oldest plays are cut again.
void PlayHistory::restore(const QList<PlayPtr>& plays) {
    if (plays.isEmpty()) return;
    for (const PlayPtr& play : plays)
        if (!plays_.contains(play)) plays_.append(play);
    newestFirst(plays_);
    trim();
    noteChange();
}

void PlayHistory::noteChange() {
    Q_EMIT changed();
    pending_ = true;
    if (!saveTimer_) {
        saveTimer_ = clock_.makeTimer();
        saveTimer_->onTimeout = [this] { flush(); };
    }
    // Each further change starts the wait anew, so a burst of edits leads to one write.
    saveTimer_->start(quietMs);
}

void PlayHistory::flush() {
    // A set pending_ also means that the timer exists, since noteChange() sets up both; the stop
    // below relies on it.
    if (!pending_) return;
    pending_ = false;
    saveTimer_->stop();
    ordered_json list = ordered_json::array();
    for (const PlayPtr& play : plays_) list.push_back(play->toJson());
    // The lambda captures nothing and takes its text by value, because it is gone when flush()
    // returns while the write may still be waiting. The preferences are only referenced and must
    // outlive the write.
    auto write = [](Preferences& preferences, QString text) -> QCoro::Task<void> {
        try {
            co_await preferences.setString(key, std::move(text));
        } catch (const std::exception& failure) {
            ks::debugLog(QStringLiteral("play history save failed: ") + ks::messageOf(failure));
        }
    };
    write(preferences_, QString::fromStdString(list.dump()));
}

// A pending save is dropped here, not written, so flush() has to run first if the last changes are
// to be kept. A second call, as from the destructor, changes nothing.
void PlayHistory::dispose() {
    follow(nullptr);
    pending_ = false;
    if (saveTimer_) saveTimer_->stop();
}

} // namespace app
