/*
 * Keeps the time of each track's latest start in a map whose order is age order, and saves the map
 * as one JSON object. The constructor reads the stored object; mark puts a track at the end, trims
 * from the front and starts the quiet timer, whose timeout runs flush.
 */
#include "app/playback/play_log.h"

#include "app/state/preferences.h"
#include "app/state/stored_value.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace app {

const QString PlayLog::key = QStringLiteral("playback.playLog");

namespace {

using nlohmann::ordered_json;

// A map keeps its erase cheap enough at 3,000 ids; the oldest is always the first.
template <typename Map>
void dropFirst(Map& map) {
    if (map.empty()) return;
    // The key is copied out, since a reference into the map would not outlive the element being
    // erased.
    const auto first = map.begin()->first;
    map.erase(first);
}

} // namespace

PlayLog::PlayLog(Preferences* preferences, ks::Clock& clock) : preferences_(preferences), clock_(clock) { read(); }

// Does not flush: marks still in their quiet time are saved only if flush is called before.
PlayLog::~PlayLog() = default;

void PlayLog::read() {
    if (!preferences_ || !preferences_->contains(key)) return;
    try {
        const std::optional<QString> text = preferences_->getString(key);
        if (!text) throw ks::Error(QStringLiteral("The stored play log is not a text."));
        const QByteArray bytes = text->toUtf8();
        // The last argument turns parse exceptions off, so bad text comes back as a discarded
        // value.
        const ordered_json decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (decoded.is_discarded()) throw ks::Error(QStringLiteral("The stored play log is not JSON."));
        if (!decoded.is_object()) throw ks::Error(QStringLiteral("The stored play log is not a JSON object."));
        const qint64 since = clock_.nowMs() - keptMs;
        std::vector<std::pair<QString, qint64>> kept;
        for (const auto& [id, value] : decoded.items()) {
            if (!value.is_number_integer()) continue;
            const qint64 at = value.get<qint64>();
            if (at > since) kept.emplace_back(QString::fromStdString(id), at);
        }
        // trim drops from the front, so ids must go in by time: stored a=30, b=10 makes b the
        // first to go.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        for (const auto& [id, at] : kept) times_[id] = at;
        trim();
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("play log unreadable: ") + ks::messageOf(failure));
        times_.clear();
        setAsideStored(*preferences_, key);
    }
}

void PlayLog::trim() {
    while (times_.size() > limit) dropFirst(times_);
}

void PlayLog::mark(const QString& trackId) {
    // Taken out first so that the id goes back in at the end; otherwise trim could drop a track
    // that has just played.
    times_.erase(trackId);
    times_[trackId] = clock_.nowMs();
    trim();
    if (!preferences_) return;
    if (!saveTimer_) {
        saveTimer_ = clock_.makeTimer();
        saveTimer_->onTimeout = [this] { flush(); };
    }
    saveTimer_->start(quietMs);
}

std::optional<ks::TimePoint> PlayLog::loggedAt(const QString& trackId) const {
    const auto found = times_.find(trackId);
    if (found == times_.end()) return std::nullopt;
    return ks::TimePoint{std::chrono::milliseconds(found->second)};
}

void PlayLog::flush() {
    if (saveTimer_) saveTimer_->stop();
    if (!preferences_) return;
    ordered_json object = ordered_json::object();
    for (const auto& [id, at] : times_) object[id.toStdString()] = at;
    // Captures nothing, because the coroutine can still be running when flush has returned and the
    // lambda is gone; the text is passed by value for the same reason.
    auto write = [](Preferences& preferences, QString text) -> QCoro::Task<void> {
        try {
            co_await preferences.setString(key, std::move(text));
        } catch (const std::exception& failure) {
            ks::debugLog(QStringLiteral("play log save failed: ") + ks::messageOf(failure));
        }
    };
    write(*preferences_, QString::fromStdString(object.dump()));
}

} // namespace app
