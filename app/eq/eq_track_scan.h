#pragma once

#include "app/eq/eq_chain.h"
#include "app/eq/eq_profile.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class EqController;
class PlayerService;
class TrackPcm;

// Measures the current track through the equalizer while its preamp is on Auto, so that the
// preamp keeps the equalized track from clipping: the track is decoded again (TrackPcm), a whole
// run on a worker finds its peak before and after the equalizer and its loudest blocks, and when
// the curve changes a quick run over those blocks gives an estimate at once, followed by a whole
// run 250 ms after the last change. At most one run of each kind is under way, with one more
// queued behind it. The controller hears every result with the track it belongs to. UI thread only.
class EqTrackScan final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 debounceMs = 250;
    static constexpr qint64 measureTimeoutMs = 15 * 60 * 1000;

    // What a whole run finds; peaks are linear.
    struct Whole {
        double raw = 0;
        double equalized = 0;
        std::vector<qint64> positions;
        double loudest = 0;
    };
    using PcmStarter = std::function<std::shared_ptr<TrackPcm>(const QString& uri)>;
    using MeasureWhole = std::function<QCoro::Task<Whole>(QString path, EqChainRequest request)>;
    using MeasureLoudest =
        std::function<QCoro::Task<double>(QString path, EqChainRequest request, std::vector<qint64> positions)>;

    // Both must outlive the scan.
    EqTrackScan(PlayerService& player, EqController& controller, ks::Clock& clock = ks::Clock::system(),
                QObject* parent = nullptr);
    ~EqTrackScan() override;

    // Follows the player and the controller, and looks at them once now.
    void attach();

    // The curve of the profile alone: no preamp, limiter, dynamics, solo or bypass.
    static EqChainRequest requestFor(const EqProfile& profile);
    // The measurements on workers of their own ("equalizer scan", "equalizer quick scan").
    static QCoro::Task<Whole> measureWholeOnWorker(QString path, EqChainRequest request);
    static QCoro::Task<double> measureLoudestOnWorker(QString path, EqChainRequest request, std::vector<qint64> positions);

    // Replaceable by tests.
    PcmStarter startPcm;
    MeasureWhole measureWhole;
    MeasureLoudest measureLoudest;

    const std::optional<QString>& trackId() const { return trackId_; }
    bool hasPcm() const { return pcm_ != nullptr; }
    bool ready() const { return ready_; }
    const std::optional<std::vector<qint64>>& positions() const { return positions_; }
    int wholeRuns() const { return wholeRuns_; }
    int quickRuns() const { return quickRuns_; }
    bool busy() const { return wholeRunning_ || quickRunning_; }
    // PCMs of earlier tracks kept until no run reads them.
    size_t releasedCount() const { return released_.size(); }

private:
    void changed();
    void pcmSettled(TrackPcm* pcm, bool ready);
    QCoro::Task<void> runWhole();
    QCoro::Task<void> runQuick();
    void startWhole();
    void startQuick();
    void release();
    void letGo();

    PlayerService& player_;
    EqController& controller_;
    std::unique_ptr<ks::ClockTimer> debounce_;
    std::shared_ptr<TrackPcm> pcm_;
    std::optional<QString> trackId_;
    bool ready_ = false;
    std::optional<std::vector<qint64>> positions_;
    bool wholeRunning_ = false;
    bool wholeAgain_ = false;
    bool quickRunning_ = false;
    bool quickAgain_ = false;
    std::vector<std::shared_ptr<TrackPcm>> released_;
    int wholeRuns_ = 0;
    int quickRuns_ = 0;
};

} // namespace app
