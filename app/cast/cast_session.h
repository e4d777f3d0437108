#pragma once

#include "app/cast/cast_file_host_port.h"
#include "app/cast/cast_session_port.h"
#include "ks_core/base/clock.h"
#include "ks_core/cast/cast_speaker.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ks {
class OneShot;
}

namespace app {

// Why a session ended by itself: the speaker stopped answering, it plays a stream this session
// did not give it, or it never fetched a file from this computer.
enum class CastEnd { unreachable, takenOver, blocked };

QString toString(CastEnd end); // "unreachable", "takenOver", "blocked"

// The queue playing on one network speaker. It has the file host publish the current and the
// next track, tells the speaker to play them, keeps a running position of its own between
// readings, reads the speaker every 2 s (every 300 ms while a track loads) to follow what it
// really does, and recognises its three endings. The castable player owns it and drives it.
//
// Everything runs on the UI thread. Three guards stand in for locks: the command chain (one
// request in flight on the speaker, in call order), the load counter (every asynchronous step
// drops its continuation when a newer load, stop, end or close happened meanwhile) and the
// reading and volume flags (at most one read and one volume request in flight).
class CastSession final : public CastSessionPort, public std::enable_shared_from_this<CastSession> {
public:
    using Ended = std::function<void(CastEnd reason)>;
    using Failed = std::function<void(const CastItem& item)>;

    static constexpr qint64 pollMs = 2'000;

    // Sends nothing to the speaker.
    static std::shared_ptr<CastSession> make(std::unique_ptr<ks::CastSpeaker> speaker,
                                             std::unique_ptr<CastFileHostPort> files, CastHooks hooks, Ended ended,
                                             Failed failed, ks::Clock& clock = ks::Clock::system());
    ~CastSession() override;

    ks::CastSpeaker& speaker() override { return *speaker_; }
    std::optional<CastItem> item() const override { return item_; }
    bool hasTrack() const override { return loaded_.has_value(); }
    bool playWish() const override { return playing_; }
    CastPhase phase() const override { return phase_; }
    ks::Duration position() const override;
    // The load the speaker holds as its current track.
    const std::optional<CastLoad>& loaded() const { return loaded_; }
    bool closed() const { return closed_; }

    void start() override;
    QCoro::Task<void> load(CastItem item, bool play, CastStartAt at) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seek(ks::Duration position) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> lineUp() override;
    void setVolume(int volume) override;
    QCoro::Task<void> end() override;
    // One reading of the speaker.
    QCoro::Task<void> read();

private:
    CastSession(std::unique_ptr<ks::CastSpeaker> speaker, std::unique_ptr<CastFileHostPort> files, CastHooks hooks,
                Ended ended, Failed failed, ks::Clock& clock);

    void setPosition(ks::Duration at);
    qint64 loadClockMs() const;
    void tell();
    void fail(const CastItem& item);

    template <typename T>
    QCoro::Task<T> command(std::function<QCoro::Task<T>()> request);
    QCoro::Task<void> tryCommand(std::function<QCoro::Task<void>()> request);
    QCoro::Task<void> tryPause();
    QCoro::Task<CastLoad> prepare(CastItem item);
    QCoro::Task<void> setTrackAndBegin(quint64 n, CastLoad load, CastStartAt at);
    QCoro::Task<void> begin(CastStartAt at);
    QCoro::Task<void> follow(ks::CastReading reading);
    QCoro::Task<void> stopped();
    QCoro::Task<void> sendVolumes();
    void readSoon();
    void cancelTimers();
    QCoro::Task<void> closeNow();
    QCoro::Task<void> endBy(CastEnd reason);
    QCoro::Task<void> handBack();

    std::unique_ptr<ks::CastSpeaker> speaker_;
    std::unique_ptr<CastFileHostPort> files_;
    CastHooks hooks_;
    Ended ended_;
    Failed failed_;
    ks::Clock& clock_;
    bool replayed_ = false;
    qint64 loadClockStartMs_ = 0;
    std::optional<CastLoad> loaded_;
    std::optional<CastLoad> next_;
    std::optional<QString> preparing_;
    std::optional<CastItem> item_;
    std::unique_ptr<ks::ClockTimer> poll_;
    std::unique_ptr<ks::ClockTimer> readSoon_;
    bool closed_ = false;
    bool ending_ = false;
    bool reading_ = false;
    int failedReads_ = 0;
    quint64 loads_ = 0; // the load counter
    std::shared_ptr<ks::OneShot> chain_; // the end of the last command queued
    CastPhase phase_ = CastPhase::idle;
    bool playing_ = false;
    ks::Duration mark_{0};
    qint64 markAtUs_ = 0;
    std::optional<int> pendingVolume_;
    bool sendingVolume_ = false;
};

} // namespace app
