#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/models/playback_state.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace app {

class CombinedBackend;
class PlayerService;

// Tells the source of the playing track what happens to it: playing or paused at each change,
// every 10 s while it plays, and stopped (at the furthest place heard) once it stops being
// current. The combined library routes each report to the source that owns the track. Reports
// are sent without waiting; a failure is logged. UI thread only.
class PlaybackReporter : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds period{10};

    explicit PlaybackReporter(PlayerService& service, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~PlaybackReporter() override;

    // Follows the service's changes from now on.
    void attach();

private:
    void onChange();
    void notePosition();
    void startTimer(CombinedBackend* backend, const ks::Track& track);
    static void report(CombinedBackend* backend, const ks::Track& track, ks::PlaybackState state, ks::Duration position);

    PlayerService& service_;
    ks::Clock& clock_;
    std::optional<ks::Track> reported_;
    QPointer<CombinedBackend> reportedTo_;
    bool lastPlaying_ = false;
    std::unique_ptr<ks::ClockTimer> timer_;
    ks::Duration noted_{0};
};

} // namespace app
