#pragma once

#include "app/state/settings_enums.h"
#include "app/visualizer/sidebar/sample_reader.h"
#include "app/visualizer/sidebar/meter_bars.h"
#include "app/visualizer/sidebar/stereo_meters.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

namespace app {

class EqController;
class EqTap;
class PlayerService;
class TrackPcm;

// What the sidebar shows and how, from the analyzer preferences.
struct AnalyzerParams {
    bool collapsed = false;
    bool scope = false;
    AnalyzerSpeed speed = AnalyzerSpeed::medium;
    PeakHold peakHold = PeakHold::medium;
    AnalyzerColors colors = AnalyzerColors::classic;
    LevelMeter meter = LevelMeter::vu;
    int range = 36;
    int bands = 20;
    bool postEq = true;
};

// The colours of a scheme, bottom of a bar to its top, at the stops 0, 0.32, 0.65 and 1.
struct AnalyzerColorsLook {
    static std::array<QColor, 4> colorsOn(AnalyzerColors colors);
    static QColor capOn(AnalyzerColors colors);
    static QColor highlightOn(AnalyzerColors colors);
    static constexpr std::array<double, 4> stops = {0.0, 0.32, 0.65, 1.0};
};

// The view-model of the sidebar analyzer: once per display frame it reads the playing track's
// private decode at the play position plus 80 ms (through a copy of the equalizer when asked),
// measures the spectrum, the trace or the stereo meters, and moves the bars. It runs only while
// something plays or is still lit, and only while its drawing can be seen. UI thread only.
class SpectrumAnalyzer final : public QObject {
    Q_OBJECT

public:
    // The player (and the equalizer, when there is one) must outlive the analyzer.
    SpectrumAnalyzer(PlayerService& player, EqController* eq, AnalyzerParams params, QObject* parent = nullptr);
    ~SpectrumAnalyzer() override;

    const AnalyzerParams& params() const { return params_; }
    void setParams(const AnalyzerParams& params);

    // One frame at `elapsedMs` of the ticker.
    void tick(qint64 elapsedMs);
    bool ticking() const { return ticker_.isActive(); }
    // Whether the drawing can be seen (shown at first): an unseen analyzer stands still and
    // measures nothing until it is seen again.
    void setShown(bool shown);
    bool shown() const { return shown_; }

    const Spectrum& spectrum() const { return *spectrum_; }
    const StereoLevels& levelBars() const { return levelBars_; }
    const ScopeTrace& trace() const { return trace_; }
    const StereoMeters& meters() const { return meters_; }
    quint64 repaintCount() const { return repaint_; }
    bool hasTap() const { return tap_ != nullptr; }

Q_SIGNALS:
    void repaint();

private:
    void wake();
    SampleReader reader();
    void releasePcm();

    PlayerService& player_;
    EqController* eq_;
    AnalyzerParams params_;
    QTimer ticker_;
    QElapsedTimer clock_;
    std::unique_ptr<Spectrum> spectrum_;
    StereoLevels levelBars_;
    ScopeTrace trace_;
    StereoMeters meters_;
    std::optional<double> lastEnd_;
    quint64 repaint_ = 0;
    qint64 lastElapsed_ = 0;
    std::shared_ptr<TrackPcm> pcm_;
    std::optional<QString> trackId_;
    std::unique_ptr<EqTap> tap_;
    bool eqDirty_ = true;
    bool shown_ = true;
};

} // namespace app
