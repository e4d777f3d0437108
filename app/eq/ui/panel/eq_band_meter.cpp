/*
 * Feeds the playing track's samples through the dynamics one frame at a time and answers the
 * panel's questions about movement and level from the result. Following makes the ticker; each
 * tick picks up the current track, feeds the stretch since the last one and signals a change. The
 * ticker stops itself once nothing can move, and from then on wake, reached from following, a
 * retune or a player change, is what restarts it.
 */
#include "app/eq/ui/panel/eq_band_meter.h"

#include "app/crash/text_scrubber.h"
#include "app/eq/eq_controller.h"
#include "app/playback/player_service.h"
#include "app/visualizer/analysis/track_pcm.h"

#include "ks_core/base/log.h"

namespace app {

EqBandMeter::EqBandMeter(PlayerService& player, EqController& eq, EqTicker::Maker tickers)
    : startPcm(&TrackPcm::start), player_(&player), eq_(&eq), tickers_(std::move(tickers)) {
    connect(&eq, &EqController::changed, this, &EqBandMeter::retune);
    retune();
}

// Leaves the player and the controller null, so follow, retune and tick all return at once.
EqBandMeter::EqBandMeter(QMap<int, Reading> readings) : fixed_(std::move(readings)) {}

EqBandMeter::~EqBandMeter() {
    if (ticker_) ticker_->stop();
    QObject::disconnect(playerWake_);
    release();
}

std::optional<EqBandMeter::Reading> EqBandMeter::levels(int index) const {
    if (fixed_) {
        const auto found = fixed_->constFind(index);
        if (found == fixed_->constEnd()) return std::nullopt;
        return *found;
    }
    if (!eq_ || eq_->editingAnother()) return std::nullopt;
    return dynamics_.reading(index);
}

std::optional<double> EqBandMeter::reading(int index) const {
    const std::optional<Reading> found = levels(index);
    if (!found) return std::nullopt;
    return found->movementDb;
}

void EqBandMeter::retune() {
    if (!eq_) return;
    dynamics_.retune(eq_->chainRequest());
    wake();
}

void EqBandMeter::follow(bool active) {
    if (fixed_ || !player_) return;
    if (active) {
        if (!ticker_) ticker_ = tickers_([this](qint64 elapsed) { tick(elapsed); });
        following_ = true;
        // Guarded so that following twice does not connect twice.
        if (!playerWake_) playerWake_ = connect(player_, &PlayerService::changed, this, &EqBandMeter::wake);
        wake();
        return;
    }
    following_ = false;
    if (ticker_) ticker_->stop();
    QObject::disconnect(playerWake_);
    playerWake_ = {};
    release();
}

void EqBandMeter::wake() {
    if (!ticker_ || ticker_->running() || !following_ || !player_ || !dynamics_.any()) return;
    // Paused, the ticker still starts while a follower has to fall back to rest.
    if (!player_->playing() && dynamics_.still()) return;
    lastElapsed_ = 0;
    framed_ = false;
    ticker_->start();
}

void EqBandMeter::release() {
    if (pcm_) std::exchange(pcm_, nullptr)->dispose();
    trackId_.reset();
    readEnd_.reset();
}

void EqBandMeter::tick(qint64 elapsedUs) {
    if (!player_) return;
    const double dt = framed_ ? double(elapsedUs - lastElapsed_) / 1e6 : 1.0 / 60.0;
    framed_ = true;
    lastElapsed_ = elapsedUs;

    const QueueEntryPtr entry = player_->currentEntry();
    const std::optional<QString> id = entry ? std::optional<QString>(entry->track.id) : std::nullopt;
    if (id != trackId_) {
        release();
        // A stream is followed once the player has opened it: until then each tick asks again.
        if (entry && player_->readableNow(entry->track)) {
            // Set before the open, so a track that fails to open is not tried again on each tick.
            trackId_ = id;
            try {
                const QUrl url = player_->uriFor(entry->track);
                pcm_ = startPcm(url.isLocalFile() ? url.toLocalFile() : url.toString());
            } catch (const std::exception& error) {
                // The error may quote the stream address, whose query can hold a server's token.
                ks::debugLog(QStringLiteral("equalizer band meter: ") + scrub(QString::fromUtf8(error.what())));
                pcm_.reset();
            }
        }
    }

    const bool playing = player_->playing();
    if (!playing || !pcm_) {
        readEnd_.reset();
        dynamics_.settle(std::max(0.0, dt));
    } else {
        const double t = double(player_->positionNow().count()) / 1e6 + aheadSeconds;
        // A seek, a stall or a first frame starts a frame's length before the read point.
        const bool continues = readEnd_ && *readEnd_ <= t && t - *readEnd_ <= seekSeconds;
        // With the last read ending at 10.000 s, a read point of 10.016 feeds 10.000 to 10.016;
        // one of 10.400 is over 0.25 s away and feeds only 10.383 to 10.400.
        const double start = continues ? *readEnd_ : t - 1.0 / 60.0;
        lastStart_ = start;
        dynamics_.add(pcm_->read(start, t));
        readEnd_ = t;
    }
    Q_EMIT changed();

    // With dynamic bands and the track playing it keeps running; a pause ends it once the
    // followers are still.
    if (ticker_ && (!dynamics_.any() || (!playing && dynamics_.still()))) ticker_->stop();
}

} // namespace app
