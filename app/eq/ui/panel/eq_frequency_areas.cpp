/*
 * Measures the spectrum of the playing track, looks for overs in the equalized signal and draws
 * both. On each frame EqSpectrum reads a window of samples around the read point, measures it as
 * it is, and runs the same stretch through a tap to compare its peak, at the current volume, with
 * full scale. The smoothed levels drive the areas; the view rebuilds its painter when the panel
 * changes and repaints on the spectrum's own signal. The equalized area is the measured levels
 * plus the response curve, not a second measurement.
 */
#include "app/eq/ui/panel/eq_frequency_areas.h"

#include "app/crash/text_scrubber.h"
#include "app/eq/eq_controller.h"
#include "app/eq/eq_curves.h"
#include "app/eq/eq_dsp.h"
#include "app/eq/eq_tap.h"
#include "app/eq/ui/panel/eq_curves.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/eq_tokens.h"
#include "app/playback/loudness_settings.h"
#include "app/playback/player_service.h"
#include "app/visualizer/analysis/tempo_grid.h"
#include "app/visualizer/analysis/track_pcm.h"

#include "ks_core/base/log.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

namespace {

// One grid frequency's band, a sixth of an octave wide: its first bin and the weight of each bin.
struct SpectrumBand {
    // weights[j] belongs to bin first + j.
    int first = 0;
    std::vector<double> weights;
};

struct SpectrumTables {
    std::vector<double> window;
    std::vector<SpectrumBand> bands;
    // Work space of the transform, overwritten by each measure, so only one may run at a time.
    std::vector<double> re;
    std::vector<double> im;
};

SpectrumTables& spectrumTables() {
    static SpectrumTables tables = [] {
        SpectrumTables made;
        const int n = EqSpectrum::size;
        made.window.resize(n);
        for (int i = 0; i < n; ++i) made.window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        const double step = std::pow(2.0, 1.0 / 12.0);
        for (double f : curveGrid()) {
            const double lo = f / step / EqSpectrum::binHz;
            const double hi = f * step / EqSpectrum::binHz;
            SpectrumBand band;
            // Bin k covers k - 0.5 to k + 0.5 and weighs as much as the band overlaps it. A band
            // from 2.3 to 3.1 takes 0.2 of bin 2 and 0.6 of bin 3, so narrow low bands get a level
            // too.
            band.first = int(std::floor(lo + 0.5));
            const int last = std::min(int(std::floor(hi + 0.5)), n / 2);
            for (int k = band.first; k <= last; ++k)
                band.weights.push_back(std::max(0.0, std::min(hi, k + 0.5) - std::max(lo, k - 0.5)));
            made.bands.push_back(std::move(band));
        }
        made.re.resize(n);
        made.im.resize(n);
        return made;
    }();
    return tables;
}

// A full-scale sine whose main lobe lies in one band: 4096² × 3/32.
constexpr double fullScalePower = 1572864.0;

} // namespace

// Holds the highest over until holdSeconds pass without a new one, and tells whether the shown
// value changed. 2.31 shows as 2.4; a later 1.0 leaves 2.4 but starts the hold again.
bool EqOverHold::frame(std::optional<double> frameOver, double dt) {
    const std::optional<double> before = over;
    if (frameOver) {
        since = 0;
        const double m = over ? std::max(*frameOver, *over) : *frameOver;
        // Rounded up; the small allowance keeps a value already on a tenth where it is.
        over = std::ceil(10 * m - 1e-9) / 10;
    }
    since += dt;
    if (since >= holdSeconds) over.reset();
    return over != before;
}

EqSpectrum::EqSpectrum(PlayerService& player, EqController& eq, EqTicker::Maker tickers)
    : startPcm(&TrackPcm::start), player_(&player), eq_(&eq), tickers_(std::move(tickers)) {
    // Only marks the change; heard passes it to the tap at the next read.
    connect(&eq, &EqController::changed, this, [this] { retune_ = true; });
}

EqSpectrum::EqSpectrum(const Levels& levels) {
    // Levels that do not match the grid one to one are ignored, which leaves the spectrum empty.
    if (levels.size() == curveGrid().size()) levels_ = levels;
}

EqSpectrum::~EqSpectrum() {
    if (ticker_) ticker_->stop();
    QObject::disconnect(playerWake_);
    release();
}

EqSpectrum::Levels EqSpectrum::measure(const std::vector<float>& samples) {
    SpectrumTables& tables = spectrumTables();
    const size_t frames = samples.size() / 2;
    for (size_t i = 0; i < size_t(size); ++i) {
        // Averages interleaved left and right, so opposite channels cancel out. Missing frames at
        // the end count as silence and surplus ones are not read.
        tables.re[i] = i < frames ? (double(samples[2 * i]) + samples[2 * i + 1]) * 0.5 * tables.window[i] : 0.0;
        tables.im[i] = 0;
    }
    fft(tables.re, tables.im, false);
    Levels levels;
    levels.reserve(tables.bands.size());
    for (const SpectrumBand& band : tables.bands) {
        double power = 0;
        for (size_t j = 0; j < band.weights.size(); ++j) {
            const size_t k = size_t(band.first) + j;
            power += band.weights[j] * (tables.re[k] * tables.re[k] + tables.im[k] * tables.im[k]);
        }
        // The small addend keeps the logarithm finite: silence gives -120 dB.
        levels.push_back(10 * std::log10(power / fullScalePower + 1e-12));
    }
    return levels;
}

std::optional<double> EqSpectrum::overDbOf(const std::vector<float>& samples, double gain) {
    float peak = 0;
    for (float value : samples) peak = std::max(peak, std::abs(value));
    const double loud = double(peak) * gain;
    // Written as a negation so that a NaN product also gives none. Exactly 1.0 is not over; 1.25
    // gives 1.94 dB.
    if (!(loud > 1.0)) return std::nullopt;
    return 20 * std::log10(loud);
}

std::optional<EqSpectrum::Levels> EqSpectrum::clipBands(const std::vector<float>& samples, double gain) {
    if (!overDbOf(samples, gain)) return std::nullopt;
    Levels levels = measure(samples);
    const double top = *std::max_element(levels.begin(), levels.end());
    // Scales the top 12 dB to 0 to 1: with the loudest band at -3, a band at -9 gives 0.5 and one
    // at -15 or lower gives 0. The gain decides only whether there is a result.
    for (double& level : levels) level = std::clamp((level - (top - 12)) / 12, 0.0, 1.0);
    return levels;
}

void EqSpectrum::follow(bool active) {
    if (!player_) return;
    if (active) {
        if (!ticker_) ticker_ = tickers_([this](qint64 elapsed) { tick(elapsed); });
        following_ = true;
        if (!playerWake_) playerWake_ = connect(player_, &PlayerService::changed, this, &EqSpectrum::wake);
        wake();
        return;
    }
    following_ = false;
    if (ticker_) ticker_->stop();
    QObject::disconnect(playerWake_);
    playerWake_ = {};
    release();
}

void EqSpectrum::wake() {
    if (!ticker_ || ticker_->running() || !following_ || !player_) return;
    // Paused, it still runs while levels are left to fall.
    if (!player_->playing() && !levels_) return;
    lastElapsed_ = 0;
    framed_ = false;
    ticker_->start();
}

void EqSpectrum::release() {
    // The tap's reader uses this PCM, so the tap goes before the PCM is disposed.
    tap_.reset();
    tapPcm_.reset();
    if (pcm_) std::exchange(pcm_, nullptr)->dispose();
    trackId_.reset();
}

std::optional<std::vector<float>> EqSpectrum::heard(double t0, double t1) {
    const std::optional<EqChainRequest> request = eq_ ? eq_->chainRequest() : std::nullopt;
    if (!request) {
        tap_.reset();
        tapPcm_.reset();
        return std::nullopt;
    }
    // A tap is bound to one track's PCM, so another track gets a new one.
    if (!tap_ || tapPcm_ != pcm_) {
        std::shared_ptr<TrackPcm> pcm = pcm_;
        // The lambda holds the PCM itself, not this object's member, which may change. pcm_ must
        // be set here; tick calls only when it is.
        tap_ = std::make_unique<EqTap>([pcm](double from, double to) { return pcm->read(from, to); },
                                       EqDsp(*request, EqTap::rate));
        tapPcm_ = pcm_;
    } else if (retune_) {
        tap_->retune(*request);
    }
    retune_ = false;
    return tap_->read(t0, t1);
}

void EqSpectrum::tick(qint64 elapsedUs) {
    if (!player_) return;
    // A tick that comes too soon leaves lastElapsed_ alone, so the next frame's dt covers the
    // skipped time.
    if (framed_ && elapsedUs - lastElapsed_ < minFrameUs) return;
    const double dt = framed_ ? double(elapsedUs - lastElapsed_) / 1e6 : 1.0 / 30.0;
    framed_ = true;
    lastElapsed_ = elapsedUs;
    lastDt_ = dt;
    ++frames_;

    const QueueEntryPtr entry = player_->currentEntry();
    const std::optional<QString> id = entry ? std::optional<QString>(entry->track.id) : std::nullopt;
    if (id != trackId_) {
        release();
        // A stream is followed once the player has opened it: until then each tick asks again.
        if (entry && player_->readableNow(entry->track)) {
            // Kept even when the open fails, so the track is not retried each frame.
            trackId_ = id;
            try {
                const QUrl url = player_->uriFor(entry->track);
                pcm_ = startPcm(url.isLocalFile() ? url.toLocalFile() : url.toString());
            } catch (const std::exception& error) {
                // The error may quote the stream address, whose query can hold a server's token.
                ks::debugLog(QStringLiteral("equalizer spectrum: ") + scrub(QString::fromUtf8(error.what())));
                pcm_.reset();
            }
        }
    }

    const size_t n = curveGrid().size();
    Levels raw(n, silentDb);
    const bool playing = player_->playing();
    std::optional<double> frameOver;
    if (playing && pcm_) {
        const double t = double(player_->positionNow().count()) / 1e6 + aheadSeconds;
        // Half the window lies on each side of the read point, so the levels belong to its middle.
        const double half = double(size / 2) / EqTap::rate;
        raw = measure(pcm_->read(t - half, t + half));
        const std::optional<std::vector<float>> equalized = heard(t - half, t + half);
        if (equalized && entry) {
            const double v = engineVolume(player_->loudness().levelDbFor(player_->levelTrack(entry->track)),
                                          player_->volume());
            // The volume acts by its cube: 0.5 gives a gain of 0.125.
            const double gain = v * v * v;
            frameOver = overDbOf(*equalized, gain);
            if (frameOver) {
                // Kept until the next over, so the flash can fade after the peak has gone.
                clip_ = clipBands(*equalized, gain);
                flash_ = 1;
            }
        }
    }
    if (hold_.frame(frameOver, dt)) Q_EMIT overChanged();
    flash_ = std::max(0.0, flash_ - dt / flashSeconds);
    if (flash_ > 0 && clip_) {
        Levels overlay(*clip_);
        for (double& value : overlay) value *= flash_;
        overlay_ = std::move(overlay);
    } else {
        overlay_.reset();
    }

    Levels smooth(n);
    for (size_t i = 0; i < n; ++i) {
        const double left = raw[i == 0 ? 0 : i - 1];
        const double right = raw[i + 1 < n ? i + 1 : n - 1];
        // Weights 1, 2, 1; the end bands stand in for their missing neighbours. -60, -20, -60
        // gives -40 in the middle.
        smooth[i] = (left + 2 * raw[i] + right) / 4;
    }
    if (!levels_) {
        levels_ = std::move(smooth);
    } else {
        for (size_t i = 0; i < n; ++i) {
            double& level = (*levels_)[i];
            // Levels rise fast and fall slowly. At 1/30 s a frame covers 67 % of a rise but 17 %
            // of a fall, and the exponential keeps the speed the same at any frame rate.
            const double tau = smooth[i] > level ? 0.03 : 0.18;
            level += (smooth[i] - level) * (1 - std::exp(-dt / tau));
        }
    }
    Q_EMIT changed();

    if (!playing && std::all_of(levels_->begin(), levels_->end(), [](double level) { return level < -80; })) {
        // Clearing the levels lets the painter draw nothing and keeps wake from restarting the
        // ticker until playback resumes; the second signal brings that last repaint.
        levels_.reset();
        if (ticker_) ticker_->stop();
        Q_EMIT changed();
    }
}

// Painter -------------------------------------------------------------------------------------

namespace {

// The closed area under levels (plus a curve) on the spectrum's own scale: 0 dB at the top,
// -72 dB at the bottom.
QPainterPath spectrumArea(const std::vector<double>& levels, const std::vector<double>* curve, QSizeF size) {
    const std::vector<double>& grid = curveGrid();
    const double w = size.width();
    const double h = size.height();
    QPainterPath path(QPointF(0, h));
    for (size_t i = 0; i < levels.size() && i < grid.size(); ++i) {
        const double db = levels[i] + (curve && i < curve->size() ? (*curve)[i] : 0.0);
        // -36 dB lands at half the height; anything above 0 or below -72 is held at the edge.
        path.lineTo(eqX(grid[i], w), std::clamp(-db * h / 72, 0.0, h));
    }
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

} // namespace

void EqSpectrumPainter::paint(QPainter& painter, QSizeF size) const {
    if (!spectrum_ || !spectrum_->levels()) return;
    const std::vector<double>& levels = *spectrum_->levels();
    const EqColors& colours = EqColors::standard();
    painter.setRenderHint(QPainter::Antialiasing);
    auto tinted = [](QColor colour, double alpha) {
        colour.setAlphaF(float(alpha));
        return colour;
    };
    if (before_) {
        const QPainterPath area = spectrumArea(levels, nullptr, size);
        painter.fillPath(area, tinted(Qt::white, 0.07));
        painter.strokePath(area, QPen(tinted(Qt::white, 0.14), 1.0));
    }
    // No response curve means nothing is equalized, so neither the second area nor the overlay
    // applies.
    if (!heard_) return;
    const QPainterPath after = spectrumArea(levels, heard_.get(), size);
    if (after_) {
        painter.fillPath(after, tinted(colours.violet, 0.16));
        painter.strokePath(after, QPen(tinted(colours.lightViolet, 0.45), 1.0));
    }
    // The overlay follows the equalized outline and shows even with after_ off.
    const std::optional<std::vector<double>>& overlay = spectrum_->overlay();
    const std::vector<double>& grid = curveGrid();
    if (!overlay || overlay->size() != grid.size() || size.width() <= 0) return;
    auto gradient = [&](double k) {
        QLinearGradient made(0, 0, size.width(), 0);
        for (size_t i = 0; i < grid.size(); ++i)
            made.setColorAt(std::clamp(eqX(grid[i], size.width()) / size.width(), 0.0, 1.0),
                            tinted(colours.red, std::clamp((*overlay)[i] * k, 0.0, 1.0)));
        return made;
    };
    painter.fillPath(after, QBrush(gradient(0.5)));
    painter.strokePath(after, QPen(QBrush(gradient(1.0)), 1.5));
}

// View ----------------------------------------------------------------------------------------

EqSpectrumView::EqSpectrumView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void EqSpectrumView::setPanelState(EqPanelState* panel) {
    if (panel_ == panel) return;
    if (panel_) {
        disconnect(panel_, nullptr, this, nullptr);
        disconnect(&panel_->spectrum(), nullptr, this, nullptr);
    }
    panel_ = panel;
    if (panel_) {
        connect(panel_, &EqPanelState::changed, this, &EqSpectrumView::follow);
        connect(&panel_->spectrum(), &EqPanelAnalyzer::changed, this, [this] { update(); });
    }
    Q_EMIT panelStateChanged();
    follow();
}

std::shared_ptr<const std::vector<double>> EqSpectrumView::heardOf(const EqPanelState& panel) {
    // Null when no equalization is heard. A solo index outside the bands falls through to the
    // total.
    if (!panel.ready() || !panel.on() || panel.bypassHeld()) return nullptr;
    if (panel.soloOn()) {
        const int index = panel.soloIndex();
        if (index >= 0 && index < panel.bandCount()) return EqCurveModel::soloResponse(panel.bands()[index]);
    }
    const std::shared_ptr<const EqCurveModel>& model = panel.curves();
    if (!model) return nullptr;
    // Shares ownership of the model while pointing at its total, so the total lives as long as a
    // painter holds it.
    return std::shared_ptr<const std::vector<double>>(model, &model->total());
}

void EqSpectrumView::follow() {
    if (!panel_ || !panel_->ready()) return;
    // Null for another kind of analyzer, and then the painter draws nothing.
    const auto* spectrum = qobject_cast<const EqSpectrum*>(&panel_->spectrum());
    EqSpectrumPainter next(spectrum, heardOf(*panel_), panel_->eq()->spectrumBefore(), panel_->eq()->spectrumAfter());
    if (painter_ && !next.shouldRepaint(*painter_)) return;
    painter_ = std::move(next);
    update();
}

void EqSpectrumView::paint(QPainter* painter) {
    if (!painter_) return;
    ++paints_;
    painter_->paint(*painter, size());
    Q_EMIT painted();
}

} // namespace app
