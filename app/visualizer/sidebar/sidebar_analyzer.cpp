/*
 * Runs a 16 ms ticker that follows the player's current track, reads its decoded samples around
 * the playing position and measures them as spectrum, scope or level bars. When asked, the samples
 * first pass through an equalizer tap. Each tick then moves the bars and emits a repaint. The
 * ticker runs only while the analyzer is shown, and stops by itself once playback has stopped and
 * the bars have fallen; a change in the player wakes it again.
 */
#include "app/visualizer/sidebar/sidebar_analyzer.h"

#include "app/eq/eq_controller.h"
#include "app/eq/eq_tap.h"
#include "app/playback/player_service.h"
#include "app/visualizer/analysis/track_pcm.h"
#include "ks_core/base/log.h"

#include <algorithm>

namespace app {

namespace {

QColor blend(QColor from, QColor to, double by) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * by),
                            float(from.greenF() + (to.greenF() - from.greenF()) * by),
                            float(from.blueF() + (to.blueF() - from.blueF()) * by));
}

const QColor stealthBase(0x16, 0x15, 0x1A);
const QColor stealthTop(0xEF, 0xED, 0xF3);

// Speeds in heights per second: a full bar empties in 1 s when slow, about 0.56 s at medium and
// 0.31 s when fast.
double fallOf(AnalyzerSpeed speed) {
    switch (speed) {
    case AnalyzerSpeed::slow: return 1.0;
    case AnalyzerSpeed::medium: return 1.8;
    case AnalyzerSpeed::fast: return 3.2;
    }
    return 1.8;
}

double holdOf(PeakHold hold) {
    switch (hold) {
    // With no hold time, a cap starts to drop on the first advance after its bar falls below it.
    case PeakHold::off: return 0.0;
    case PeakHold::short_: return 0.15;
    case PeakHold::medium: return 0.4;
    case PeakHold::long_: return 1.2;
    }
    return 0.4;
}

} // namespace

std::array<QColor, 4> AnalyzerColorsLook::colorsOn(AnalyzerColors colors) {
    auto rgb = [](unsigned a, unsigned b, unsigned c, unsigned d) {
        return std::array<QColor, 4>{QColor(QRgb(a)), QColor(QRgb(b)), QColor(QRgb(c)), QColor(QRgb(d))};
    };
    switch (colors) {
    case AnalyzerColors::kestrand: return rgb(0x8B5CFF, 0xB44BFF, 0xFF4F9A, 0xFFB199);
    case AnalyzerColors::classic: return rgb(0x2BD96B, 0xB8F23A, 0xFFC53D, 0xFF4D3D);
    case AnalyzerColors::ice: return rgb(0x2563EB, 0x38BDF8, 0x7DD3FC, 0xE0F7FF);
    case AnalyzerColors::ember: return rgb(0xB91C1C, 0xF97316, 0xFBBF24, 0xFFF1B8);
    case AnalyzerColors::mono: return rgb(0x6B6577, 0x9C95A8, 0xCFC8DB, 0xF3EEFF);
    case AnalyzerColors::stealth:
        // The four shades stay within a quarter of the way from dark to light, and the cap at 0.34
        // still stands out above them.
        return {blend(stealthBase, stealthTop, 0.10), blend(stealthBase, stealthTop, 0.14),
                blend(stealthBase, stealthTop, 0.19), blend(stealthBase, stealthTop, 0.25)};
    }
    return rgb(0x2BD96B, 0xB8F23A, 0xFFC53D, 0xFF4D3D);
}

QColor AnalyzerColorsLook::capOn(AnalyzerColors colors) {
    return colors == AnalyzerColors::stealth ? blend(stealthBase, stealthTop, 0.34) : stealthTop;
}

QColor AnalyzerColorsLook::highlightOn(AnalyzerColors colors) {
    return QColor(255, 255, 255, colors == AnalyzerColors::stealth ? 0x14 : 0x59);
}

SpectrumAnalyzer::SpectrumAnalyzer(PlayerService& player, EqController* eq, AnalyzerParams params, QObject* parent)
    : QObject(parent), player_(player), eq_(eq), params_(params), spectrum_(std::make_unique<Spectrum>(params.bands)) {
    ticker_.setInterval(16);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, [this] { tick(clock_.elapsed()); });
    connect(&player_, &PlayerService::changed, this, &SpectrumAnalyzer::wake);
    // Only marks the change; reader() applies it on the next tick that uses the tap, so several
    // changes between ticks cost one retune.
    if (eq_) connect(eq_, &EqController::changed, this, [this] { eqDirty_ = true; });
    // The player may already be playing, in which case no change signal need follow to start the
    // ticker.
    wake();
}

SpectrumAnalyzer::~SpectrumAnalyzer() {
    ticker_.stop();
    releasePcm();
}

void SpectrumAnalyzer::setParams(const AnalyzerParams& params) {
    // A bar count fixes the FFT size and the weights, so a new count needs a new spectrum, which
    // starts empty. The other settings are picked up by the next tick.
    if (params.bands != params_.bands) spectrum_ = std::make_unique<Spectrum>(params.bands);
    params_ = params;
    Q_EMIT repaint();
}

void SpectrumAnalyzer::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (!shown_) {
        ticker_.stop();
        return;
    }
    wake();
    // What was lit when it was hidden falls from where it stood.
    if (!ticker_.isActive() && !(spectrum_->still() && levelBars_.still())) {
        // The last time and the clock must restart together, or tick() would subtract a reading of
        // the old run from the new clock. This path serves paused playback, for which wake() does
        // nothing.
        lastElapsed_ = 0;
        clock_.start();
        ticker_.start();
    }
}

void SpectrumAnalyzer::wake() {
    // Leaving an active ticker alone keeps repeated player changes from restarting the clock in
    // the middle of a run.
    if (!shown_ || ticker_.isActive() || !player_.playing()) return;
    lastElapsed_ = 0;
    clock_.start();
    ticker_.start();
}

void SpectrumAnalyzer::releasePcm() {
    if (pcm_) std::exchange(pcm_, nullptr)->dispose();
}

// Requires pcm_ to be set. The returned function holds plain pointers to the sound or the tap, so
// it is made anew for each tick and must not be kept beyond it.
SampleReader SpectrumAnalyzer::reader() {
    TrackPcm* pcm = pcm_.get();
    SampleReader own = [pcm](double from, double to) { return pcm->read(from, to); };
    const std::optional<EqChainRequest> request = params_.postEq && eq_ ? eq_->chainRequest() : std::nullopt;
    if (!request) {
        tap_.reset();
        return own;
    }
    if (!tap_) {
        // The tap reads through `own` and so depends on the current sound; tick() drops it
        // whenever the track changes.
        tap_ = std::make_unique<EqTap>(own, EqDsp(*request, EqTap::rate));
    } else if (eqDirty_) {
        tap_->retune(*request);
    }
    eqDirty_ = false;
    return [tap = tap_.get()](double from, double to) { return tap->read(from, to); };
}

void SpectrumAnalyzer::tick(qint64 elapsedMs) {
    // Caps the step at 0.1 s, so that after a 2 s stall a bar falling at 1.8 per second drops by
    // 0.18 and does not vanish.
    const double dt = std::min((elapsedMs - lastElapsed_) / 1000.0, 0.1);
    lastElapsed_ = elapsedMs;

    const QueueEntryPtr entry = player_.currentEntry();
    const std::optional<QString> id = entry ? std::optional<QString>(entry->track.id) : std::nullopt;
    if (id != trackId_) {
        releasePcm();
        tap_.reset();
        trackId_.reset();
        meters_.reset();
        lastEnd_.reset();
        // A stream is followed once the player has opened it: until then each tick asks again.
        if (entry && player_.readableNow(entry->track)) {
            // Set before the start is tried, so a track whose decoding throws is not tried again
            // on every tick. A track that is not yet readable leaves it empty and is therefore
            // looked at again.
            trackId_ = id;
            try {
                const QUrl url = player_.uriFor(entry->track);
                pcm_ = TrackPcm::start(url.isLocalFile() ? url.toLocalFile() : url.toString());
            } catch (const std::exception& error) {
                ks::debugLog(QStringLiteral("analyzer sound: ") + QString::fromUtf8(error.what()));
            }
        }
    }

    // Clears all targets first: a display not measured below, or paused playback, then falls to
    // zero while the trace goes flat.
    spectrum_->silence();
    levelBars_.silence();
    trace_.silence();
    const bool playing = player_.playing();
    const bool sampling = playing && pcm_;
    if (sampling) {
        const SampleReader read = reader();
        // The position comes in microseconds; the measured moment lies 80 ms after it.
        const double t = double(player_.positionNow().count()) / 1e6 + 0.080;
        if (params_.collapsed) {
            // Continues where the last reading ended, so no sample is skipped or counted twice:
            // after 10.000 s, a tick at 10.016 reads just those 16 ms. After a jump back or a gap
            // above 0.25 s it takes only the latest sixtieth of a second.
            const double from = lastEnd_ && *lastEnd_ <= t && t - *lastEnd_ <= 0.25 ? *lastEnd_ : t - 1.0 / 60.0;
            meters_.add(read(from, t));
            lastEnd_ = t;
            levelBars_.measure(params_.range, meters_.reading(params_.meter, 0), meters_.reading(params_.meter, 1));
        } else {
            lastEnd_.reset();
            // Half the FFT length in seconds, which puts the measured moment at the window's
            // centre: 2048 points reach about 23 ms to either side. The scope uses the same
            // window.
            const double half = spectrum_->size / 2.0 / 44100.0;
            const std::vector<float> samples = read(t - half, t + half);
            if (params_.scope) {
                trace_.measure(samples);
            } else {
                spectrum_->measure(samples);
            }
        }
    } else {
        lastEnd_.reset();
    }

    spectrum_->fall = fallOf(params_.speed);
    // While measuring, the level bars drop to each new reading within one tick; otherwise they
    // sink at the ordinary pace.
    levelBars_.fall = sampling && params_.collapsed ? 1'000'000.0 : 1.8;
    // Both sets advance, even the one not in use, since the ticker may stop only when both are
    // empty.
    for (MeterBars* bars : {static_cast<MeterBars*>(spectrum_.get()), static_cast<MeterBars*>(&levelBars_)}) {
        bars->hold = holdOf(params_.peakHold);
        bars->advance(dt);
    }
    ++repaint_;
    Q_EMIT repaint();
    if (!playing && spectrum_->still() && levelBars_.still()) ticker_.stop();
}

} // namespace app
