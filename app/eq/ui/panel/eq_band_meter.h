#pragma once

#include "app/eq/eq_dynamics.h"
#include "app/eq/ui/panel/eq_panel_analyzer.h"
#include "app/eq/ui/panel/eq_ticker.h"

#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class TrackPcm;

// How far the panel's dynamic bands move and how loud their regions are: the playing track's own
// samples (the shared TrackPcm, at the player position plus 80 ms) fed once each through the
// envelope followers of EqDynamics. It runs while a band is followed and something can move, and
// stops itself otherwise. UI thread only.
class EqBandMeter final : public EqPanelAnalyzer {
    Q_OBJECT

public:
    using Reading = EqDynamics::Reading;
    using PcmStarter = std::function<std::shared_ptr<TrackPcm>(const QString& uri)>;

    static constexpr double aheadSeconds = 0.080;
    static constexpr double seekSeconds = 0.25;

    EqBandMeter(PlayerService& player, EqController& eq, EqTicker::Maker tickers = &EqTicker::timed);
    // A meter that never runs and answers from these readings.
    explicit EqBandMeter(QMap<int, Reading> readings);
    ~EqBandMeter() override;

    void follow(bool active) override;
    // The band's gain movement in dB.
    std::optional<double> reading(int index) const override;
    // Its movement and its detectors' levels; none when the band is not followed or another
    // output than the one in use is edited.
    std::optional<Reading> levels(int index) const;
    bool ticking() const { return ticker_ && ticker_->running(); }
    // Where the samples fed so far end, in seconds of the track.
    std::optional<double> readEnd() const { return readEnd_; }
    // Where the last stretch fed began.
    std::optional<double> lastStart() const { return lastStart_; }

    // One frame of the ticker.
    void tick(qint64 elapsedUs);

    PcmStarter startPcm;

private:
    void retune();
    void wake();
    void release();

    QPointer<PlayerService> player_;
    QPointer<EqController> eq_;
    std::optional<QMap<int, Reading>> fixed_;
    EqDynamics dynamics_{44100};
    EqTicker::Maker tickers_;
    std::unique_ptr<EqTicker> ticker_;
    QMetaObject::Connection playerWake_;

    std::shared_ptr<TrackPcm> pcm_;
    std::optional<QString> trackId_;
    std::optional<double> readEnd_;
    std::optional<double> lastStart_;

    bool following_ = false;
    bool framed_ = false;
    qint64 lastElapsed_ = 0;
};

} // namespace app
