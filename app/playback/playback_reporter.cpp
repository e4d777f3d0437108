/*
 * Reports the playback of the current track to its backend: when the track changes, when playing
 * turns to paused or back, and at a fixed period while playing. onChange compares the service with
 * what was last reported, closes the old track and starts the timer for the new one.
 */
#include "app/playback/playback_reporter.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <exception>

namespace app {

namespace {

// Takes the track by value because report does not wait for the task. A failed report is only
// logged and not sent again.
QCoro::Task<void> sendReport(QPointer<CombinedBackend> backend, ks::Track track, ks::PlaybackState state,
                             ks::Duration position) {
    try {
        if (backend) co_await backend->reportPlayback(std::move(track), state, position);
    } catch (...) {
        ks::debugLog(QStringLiteral("timeline report failed: ") + ks::messageOf(std::current_exception()));
    }
}

ks::PlaybackState stateOf(bool playing) { return playing ? ks::PlaybackState::playing : ks::PlaybackState::paused; }

} // namespace

PlaybackReporter::PlaybackReporter(PlayerService& service, ks::Clock& clock, QObject* parent)
    : QObject(parent), service_(service), clock_(clock) {}

PlaybackReporter::~PlaybackReporter() = default;

void PlaybackReporter::attach() { connect(&service_, &PlayerService::changed, this, &PlaybackReporter::onChange); }

void PlaybackReporter::report(CombinedBackend* backend, const ks::Track& track, ks::PlaybackState state,
                              ks::Duration position) {
    // 185 s in a 180 s track is reported as 180 s; with a duration of zero there is no upper
    // bound.
    if (track.duration > ks::Duration{0} && position > track.duration) position = track.duration;
    if (position < ks::Duration{0}) position = ks::Duration{0};
    sendReport(QPointer<CombinedBackend>(backend), track, state, position);
}

void PlaybackReporter::onChange() {
    const std::optional<ks::Track> track = service_.current();
    CombinedBackend* backend = service_.backend();
    const bool playing = service_.playing();
    const std::optional<QString> id = track ? std::optional<QString>(track->id) : std::nullopt;
    const std::optional<QString> reportedId = reported_ ? std::optional<QString>(reported_->id) : std::nullopt;
    if (id != reportedId) {
        // The stop goes to the backend that was told of the old track, with the noted position,
        // since the service may already give that of the new one.
        if (reported_ && reportedTo_) report(reportedTo_, *reported_, ks::PlaybackState::stopped, noted_);
        reported_ = track;
        reportedTo_ = backend;
        noted_ = ks::Duration{0};
        if (track && backend) report(backend, *track, stateOf(playing), service_.positionNow());
    } else if (track && backend && playing != lastPlaying_) {
        report(backend, *track, stateOf(playing), service_.positionNow());
    }
    lastPlaying_ = playing;
    notePosition();
    // The timeout holds the track and backend it was started with, so every change stops it and
    // starts it afresh.
    if (timer_) timer_->stop();
    if (playing && track && backend) startTimer(backend, *track);
}

void PlaybackReporter::notePosition() {
    const ks::Duration now = service_.positionNow();
    // A fall to below 1 s is ignored, so a reset does not wipe out the final position: after 170
    // s, 0.4 s leaves 170 s, but a seek back to 60 s is noted.
    if (now >= noted_ || now > std::chrono::microseconds(999'999)) noted_ = now;
}

void PlaybackReporter::startTimer(CombinedBackend* backend, const ks::Track& track) {
    if (!timer_) {
        timer_ = clock_.makeTimer();
        timer_->setRepeating(true);
    }
    // The backend may be deleted between two ticks; the pointer is then null and the tick sends
    // nothing.
    QPointer<CombinedBackend> to(backend);
    timer_->onTimeout = [this, to, track] {
        notePosition();
        if (to) report(to, track, ks::PlaybackState::playing, service_.positionNow());
    };
    timer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(period).count());
}

} // namespace app
