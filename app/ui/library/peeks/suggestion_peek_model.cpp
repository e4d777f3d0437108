/*
 * Holds the state of one suggestion's card: its inputs, the track listing read for it and the
 * previews played from it. The setters only store and announce; load() starts the reading, with
 * the inputs as they are at that moment, and publishes a listing or an error. The rows are built
 * afresh from the listing and the player on each request, so a change in the player needs only a
 * `rowsChanged`. On destruction, a preview started from here is stopped.
 */
#include "app/ui/library/peeks/suggestion_peek_model.h"

#include "app/playback/preview_player.h"
#include "app/suggestions/suggestion_errors.h"
#include "app/suggestions/apple_previews.h"
#include "app/suggestions/suggestion_finder.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/common/web_links.h"
#include "ks_core/base/detached_task.h"

#include <chrono>

namespace app {

SuggestionPeekModel::SuggestionPeekModel(QObject* parent) : QObject(parent) {}

SuggestionPeekModel::~SuggestionPeekModel() { previews_.release(); }

QVariantMap SuggestionPeekModel::suggestionMap() const { return recordMap(suggestion_.toJson()); }

void SuggestionPeekModel::setSuggestion(const QVariantMap& suggestion) {
    // The map goes through JSON, so the suggestion has a single reading and writing format, the
    // one suggestionMap() uses in the other direction.
    setSuggestion(Suggestion::fromJson(recordJson(suggestion)));
}

void SuggestionPeekModel::setSuggestion(Suggestion suggestion) {
    suggestion_ = std::move(suggestion);
    Q_EMIT inputsChanged();
}

QObject* SuggestionPeekModel::finderObject() const { return finder_.data(); }
void SuggestionPeekModel::setFinder(QObject* finder) {
    finder_ = qobject_cast<SuggestionFinder*>(finder);
    Q_EMIT inputsChanged();
}

QObject* SuggestionPeekModel::previewsObject() const { return previewsSource_.data(); }
void SuggestionPeekModel::setPreviews(QObject* previews) {
    previewsSource_ = qobject_cast<ApplePreviews*>(previews);
    Q_EMIT inputsChanged();
}

QObject* SuggestionPeekModel::playerObject() const { return player_.data(); }
void SuggestionPeekModel::setPlayer(QObject* player) {
    auto* given = qobject_cast<PreviewPlayer*>(player);
    if (given == player_) return;
    // Without this the former player would go on refreshing the rows of a card that no longer
    // shows its state.
    if (player_) disconnect(player_, nullptr, this, nullptr);
    player_ = given;
    if (player_) connect(player_, &PreviewPlayer::changed, this, &SuggestionPeekModel::rowsChanged);
    Q_EMIT inputsChanged();
    Q_EMIT rowsChanged();
}

// Until an album title is known, the suggestion's own name stands as the title.
QString SuggestionPeekModel::title() const {
    return suggestion_.albumTitle && !suggestion_.albumTitle->isEmpty() ? *suggestion_.albumTitle : suggestion_.name;
}

QString SuggestionPeekModel::line() const {
    if (listing_ && listing_->year && !listing_->year->isEmpty())
        return suggestion_.name + QStringLiteral(" · ") + *listing_->year;
    return suggestion_.name;
}

QString SuggestionPeekModel::cover() const {
    const QUrl cover(suggestion_.coverUrl.value_or(QString()));
    return isWebAddress(cover) ? cover.toString() : QString();
}

QString SuggestionPeekModel::state() const {
    if (error_) return QStringLiteral("failed");
    // Before the first load there is neither a listing nor an error; the test on `loads_` makes
    // that "loading" instead of "empty".
    if (loading_ || loads_ == 0) return QStringLiteral("loading");
    return listing_ && !listing_->tracks.isEmpty() ? QStringLiteral("ready") : QStringLiteral("empty");
}

QStringList SuggestionPeekModel::numberLabels(const QList<ListedTrack>& tracks) {
    // Disc numbers appear on all numbered rows as soon as one track lies beyond disc 1. Track 3 of
    // disc 2 is then "2-3" and track 3 without a disc number "1-3"; on a single disc it is just
    // "3". A track without a number shows its place in the whole list, so the twelfth entry is
    // "12".
    const bool discs = std::any_of(tracks.begin(), tracks.end(),
                                   [](const ListedTrack& track) { return track.discNumber.value_or(1) > 1; });
    QStringList labels;
    labels.reserve(tracks.size());
    for (qsizetype at = 0; at < tracks.size(); ++at) {
        const ListedTrack& track = tracks.at(at);
        if (discs && track.trackNumber)
            labels.append(QStringLiteral("%1-%2").arg(track.discNumber.value_or(1)).arg(*track.trackNumber));
        else if (track.trackNumber) labels.append(QString::number(*track.trackNumber));
        else labels.append(QString::number(at + 1));
    }
    return labels;
}

QVariantList SuggestionPeekModel::rows() const {
    QVariantList rows;
    if (!listing_) return rows;
    const QStringList numbers = numberLabels(listing_->tracks);
    for (qsizetype at = 0; at < listing_->tracks.size(); ++at) {
        const ListedTrack& track = listing_->tracks.at(at);
        const QString address = track.preview ? track.preview->url.toString() : QString();
        // `playing` can be true only when there is a player, which is why the "loading" entry
        // below may use `player_` without testing it again.
        const bool playing = track.preview && player_ && player_->isFor(address);
        const QString duration =
            track.durationMs ? formatDuration(std::chrono::milliseconds(*track.durationMs)) : QString();
        rows.append(QVariantMap{
            {QStringLiteral("number"), numbers.at(at)},
            {QStringLiteral("name"), track.name},
            {QStringLiteral("duration"), duration},
            {QStringLiteral("hasPreview"), track.preview.has_value()},
            {QStringLiteral("playing"), playing},
            {QStringLiteral("loading"), playing && player_->loading()},
        });
    }
    return rows;
}

QCoro::Task<std::optional<AlbumListing>> SuggestionPeekModel::read() {
    // The inputs are copied before the first suspension because the model may be gone or hold
    // another suggestion afterwards; from here on no member is touched.
    QPointer<ApplePreviews> apple = previewsSource_;
    QPointer<SuggestionFinder> finder = finder_;
    const Suggestion suggestion = suggestion_;
    if (apple) {
        try {
            // An empty answer falls through to the finder just as an ApplePreviewError does. Other
            // exceptions pass out of this coroutine and become the error that load() shows.
            std::optional<AlbumListing> listed = co_await apple->listing(suggestion.name, suggestion.albumTitle);
            if (listed) co_return listed;
        } catch (const ApplePreviewError&) {
            // MusicBrainz's track list stands in.
        }
    }
    if (!finder) co_return std::nullopt;
    co_return co_await finder->listingOf(suggestion);
}

void SuggestionPeekModel::load() {
    // Each load takes a number, and its result counts only while that is still the latest. If load
    // 2 starts while load 1 is under way, `loads_` is 2 and the answer of load 1 is dropped,
    // whichever comes in first.
    const quint64 load = ++loads_;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    const auto run = [](QPointer<SuggestionPeekModel> self, quint64 load, QCoro::Task<std::optional<AlbumListing>> reading)
        -> QCoro::Task<void> {
        std::optional<AlbumListing> listing;
        std::optional<QString> failure;
        try {
            listing = co_await std::move(reading);
        } catch (...) {
            failure = ks::messageOf(std::current_exception());
        }
        if (!self || self->loads_ != load) co_return;
        self->loading_ = false;
        // After a failure `listing` is unset, so the rows of an earlier load are cleared along
        // with it. Until this point they stay available.
        self->listing_ = std::move(listing);
        self->error_ = failure;
        Q_EMIT self->changed();
        Q_EMIT self->rowsChanged();
    };
    ks::runDetached(run(QPointer<SuggestionPeekModel>(this), load, read()), QStringLiteral("suggestion listing: "));
}

void SuggestionPeekModel::toggle(int row) {
    // The row number comes from outside and may belong to an earlier listing, so it is checked
    // against the current one.
    if (!player_ || !listing_ || row < 0 || row >= listing_->tracks.size()) return;
    const std::optional<ApplePreview>& preview = listing_->tracks.at(row).preview;
    if (!preview || !isWebAddress(preview->url)) return;
    const QString address = preview->url.toString();
    // A second press on the row whose preview the player holds stops it, including while it is
    // still loading if the player already counts it as current.
    if (player_->isFor(address)) {
        ks::runDetached(player_->stop(), QStringLiteral("preview stop failed: "));
        return;
    }
    // Recorded before playing starts, so that closing the card while the preview is still being
    // fetched already recognises it as its own.
    previews_.started(*player_, address);
    ks::runDetached(play(address), QStringLiteral("preview: "));
}

QCoro::Task<void> SuggestionPeekModel::play(QString address) {
    // Both pointers are taken before the wait: the card may close while the preview plays, and
    // then a failure is dropped without a message.
    QPointer<SuggestionPeekModel> self = this;
    QPointer<PreviewPlayer> player = player_;
    bool failed = false;
    try {
        // Named first: GCC 12 destroys a braced temporary inside a co_await expression twice.
        PreviewPlayer::Preview preview{address};
        QCoro::Task<void> playing = player->play(address, std::move(preview));
        co_await playing;
    } catch (...) {
        failed = true;
    }
    if (failed && self) self->toast(QStringLiteral("That preview could not be played."));
}

void SuggestionPeekModel::toast(const QString& text) const {
    // Without pages, or when their context has no toast function, the message is dropped.
    if (pages_ && pages_->context().toast) pages_->context().toast(text, failedToastMs);
}

void SuggestionPeekModel::openAppleMusic() const {
    // The dereferences rely on hasAppleMusic() being true only when there is a listing with an
    // address.
    if (hasAppleMusic()) openWebAddress(*listing_->appleMusicUrl);
}

} // namespace app
