/*
 * Holds two covers, the current track's and the next one's, and renews both whenever the player
 * reports a change. follow() turns each queue entry into an address and a decode width and passes
 * them to its holder; a missing backend, entry or picture key passes no address and width 0.
 */
#include "app/ui/now_playing/bar/now_playing_art.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/scanner/embedded_cover.h"

namespace app {

NowPlayingArt::NowPlayingArt(std::function<CombinedBackend*()> backend, PlayerService& player, FxArtImages* images,
                             ks::Clock& clock, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), player_(player), clock_(clock),
      current_(images ? *images : FxArtImages::shared()), next_(images ? *images : FxArtImages::shared()) {}

NowPlayingArt::~NowPlayingArt() = default;

std::optional<QUrl> NowPlayingArt::artFor(const CombinedBackend* backend, const std::optional<QString>& thumb) {
    if (!backend || !thumb || thumb->isEmpty()) return std::nullopt;
    return backend->imageUri(*thumb, coverSize);
}

int NowPlayingArt::artDecodeWidth(const std::optional<QUrl>& address) {
    if (!address) return 0;
    return address->isLocalFile() || ks::EmbeddedCover::fromUrl(*address) ? fileDecodeWidth : 0;
}

void NowPlayingArt::start() {
    // A second call would connect follow() twice and run it twice for each change.
    if (started_) return;
    started_ = true;
    connect(&player_, &PlayerService::changed, this, &NowPlayingArt::follow);
    follow();
}

void NowPlayingArt::follow() {
    const CombinedBackend* backend = backend_ ? backend_() : nullptr;
    const auto coverOf = [backend](const QueueEntryPtr& entry) -> std::optional<QUrl> {
        return entry ? artFor(backend, entry->track.thumb) : std::nullopt;
    };
    const std::optional<QUrl> now = coverOf(player_.currentEntry());
    const std::optional<QUrl> after = coverOf(player_.nextEntry());
    current_.hold(now, artDecodeWidth(now));
    next_.hold(after, artDecodeWidth(after));
}

QCoro::Task<void> NowPlayingArt::ready(qint64 limitMs) {
    // Following first makes the wait concern the track that is current now, even when start() has
    // not run yet.
    follow();
    co_await current_.ready(clock_, limitMs);
}

} // namespace app
