#pragma once

#include "app/eq/ui/panel/eq_panel_analyzer.h"
#include "app/eq/ui/panel/eq_ticker.h"

#include <QMetaObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class EqPanelState;
class EqTap;
class TrackPcm;

// How far the heard signal goes over full scale, rounded up to 0.1 dB: the largest over of the
// last 1.5 s, counted in frames.
struct EqOverHold {
    static constexpr double holdSeconds = 1.5;
    std::optional<double> over;
    double since = 0;
    // One frame of `dt` seconds with this frame's over in dB (none without); true when `over`
    // changed.
    bool frame(std::optional<double> frameOver, double dt);
};

// The live spectrum behind the panel's curves and the watch for clipping. It decodes the playing
// track a second time (the shared TrackPcm), reads it at the player position plus 80 ms, and
// measures the levels on the curve grid; the equalized copy (EqTap over the controller's chain)
// tells by how many dB the heard signal goes over full scale, and which frequencies carry it.
// At most one frame in 30 ms; it stops itself once paused and faded. UI thread only.
class EqSpectrum final : public EqPanelAnalyzer {
    Q_OBJECT

public:
    static constexpr int size = 4096;
    static constexpr double binHz = 44100.0 / size;
    static constexpr double aheadSeconds = 0.080;
    static constexpr qint64 minFrameUs = 30000;
    static constexpr double flashSeconds = 0.5;
    static constexpr double silentDb = -120;

    using Levels = std::vector<double>;
    using PcmStarter = std::function<std::shared_ptr<TrackPcm>(const QString& uri)>;

    EqSpectrum(PlayerService& player, EqController& eq, EqTicker::Maker tickers = &EqTicker::timed);
    // An analyzer that never runs and shows these levels, kept only with one per grid frequency.
    explicit EqSpectrum(const Levels& levels);
    ~EqSpectrum() override;

    void follow(bool active) override;
    std::optional<double> over() const override { return hold_.over; }
    const std::optional<Levels>& levels() const { return levels_; }
    const std::optional<Levels>& overlay() const { return overlay_; }
    bool ticking() const { return ticker_ && ticker_->running(); }
    // Frames processed since the analyzer was made, and the seconds the last one covered.
    int frames() const { return frames_; }
    double lastDt() const { return lastDt_; }
    double flash() const { return flash_; }

    // One frame of the ticker.
    void tick(qint64 elapsedUs);

    // The levels of interleaved stereo samples on the curve grid, in dB; a full-scale sine reads
    // 0 dB at its grid point, silence -120 dB. Not reentrant (shared work arrays).
    static Levels measure(const std::vector<float>& samples);
    // dB over full scale of the samples' peak times `gain`, or none when it stays at or under 1.
    static std::optional<double> overDbOf(const std::vector<float>& samples, double gain);
    // 0..1 per grid frequency: 1 for the loudest, 0 for 12 dB or more below it; none without an
    // over.
    static std::optional<Levels> clipBands(const std::vector<float>& samples, double gain);

    // How a PCM source is started; the real shared decode unless a test says otherwise.
    PcmStarter startPcm;

private:
    void wake();
    void release();
    std::optional<std::vector<float>> heard(double t0, double t1);

    QPointer<PlayerService> player_;
    QPointer<EqController> eq_;
    EqTicker::Maker tickers_;
    std::unique_ptr<EqTicker> ticker_;
    QMetaObject::Connection playerWake_;

    std::shared_ptr<TrackPcm> pcm_;
    std::optional<QString> trackId_;
    std::unique_ptr<EqTap> tap_;
    std::shared_ptr<TrackPcm> tapPcm_;
    bool retune_ = true;

    std::optional<Levels> levels_;
    std::optional<Levels> clip_;
    std::optional<Levels> overlay_;
    double flash_ = 0;
    EqOverHold hold_;

    bool following_ = false;
    bool framed_ = false;
    qint64 lastElapsed_ = 0;
    int frames_ = 0;
    double lastDt_ = 0;
};

// The spectrum areas: before the equalizer, after it (the levels plus the heard response), and
// the red marks of the frequencies that clip. Levels and overlay are read at paint time.
class EqSpectrumPainter {
public:
    using Curve = std::vector<double>;

    EqSpectrumPainter(const EqSpectrum* spectrum, std::shared_ptr<const Curve> heard, bool before, bool after)
        : spectrum_(spectrum), heard_(std::move(heard)), before_(before), after_(after) {}
    void paint(QPainter& painter, QSizeF size) const;
    // The heard curves compare by identity.
    bool shouldRepaint(const EqSpectrumPainter& old) const {
        return old.heard_ != heard_ || old.before_ != before_ || old.after_ != after_ || old.spectrum_ != spectrum_;
    }

private:
    const EqSpectrum* spectrum_;
    std::shared_ptr<const Curve> heard_;
    bool before_;
    bool after_;
};

// The spectrum layer of the plot, between the grid and the curves: repainted on every frame of
// the panel's analyzer and when what is heard or the two switches change.
class EqSpectrumView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/eq/ui/panel/eq_panel.h")
    Q_PROPERTY(app::EqPanelState* panelState READ panelState WRITE setPanelState NOTIFY panelStateChanged)
    // How often it was painted, for the tests.
    Q_PROPERTY(int paints READ paints NOTIFY painted)

public:
    explicit EqSpectrumView(QQuickItem* parent = nullptr);
    EqPanelState* panelState() const { return panel_; }
    void setPanelState(EqPanelState* panel);
    int paints() const { return paints_; }
    void paint(QPainter* painter) override;

    // The response being heard: none while off or bypassed, the soloed band's own response, else
    // the total.
    static std::shared_ptr<const std::vector<double>> heardOf(const EqPanelState& panel);

Q_SIGNALS:
    void panelStateChanged();
    void painted();

private:
    void follow();

    QPointer<EqPanelState> panel_;
    std::optional<EqSpectrumPainter> painter_;
    int paints_ = 0;
};

} // namespace app
