#pragma once

#include "app/cast/cast_session_port.h"
#include "app/playback/queue_player.h"
#include "ks_core/base/clock.h"

#include <QMetaObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace ks {
class OneShot;
}

namespace app {

// The one player the player service drives. It owns the player on this machine, which keeps the
// queue, the current index, the loop mode and the speed at all times, and at most one speaker
// session. Queue edits and index moves go to the local player and the speaker follows; play,
// pause, seek, stop, the position and the processing state go to the speaker while one is
// attached. UI thread only.
//
// `castChanged` is told whenever the owner must read the player again because of the speaker;
// `sessionChanged` when a session is attached or let go.
class CastablePlayer final : public QueuePlayer {
    Q_OBJECT

public:
    // The length of the fade here when a speaker takes over.
    static constexpr std::chrono::milliseconds handoverFade{300};

    CastablePlayer(std::unique_ptr<QueuePlayer> local, ks::Clock& clock, QObject* parent = nullptr);
    ~CastablePlayer() override;

    QueuePlayer& local() const { return *local_; }
    // Makes the speaker's item for a source of the queue; the player service sets it.
    std::function<std::optional<CastItem>(const ks::AudioSource& source)> castItemOf;

    CastSessionPort* session() const { return session_.get(); }
    CastSessionPort* pendingSession() const { return pending_.get(); }
    bool casting() const override { return session_ != nullptr; }
    bool castConnecting() const { return pending_ != nullptr; }
    // Above zero while the local index is being moved after the speaker's own move.
    int followCount() const { return following_; }

    QList<ks::AudioSource> sequence() const override { return local_->sequence(); }
    std::optional<int> currentIndex() const override { return local_->currentIndex(); }
    std::optional<int> nextIndex() const override { return local_->nextIndex(); }
    std::optional<int> previousIndex() const override { return local_->previousIndex(); }
    ks::ProcessingState processingState() const override;
    bool playing() const override;
    qint64 positionUs() const override;
    std::optional<qint64> durationUs() const override { return local_->durationUs(); }
    double volume() const override { return local_->volume(); }
    double speed() const override { return local_->speed(); }

    QCoro::Task<void> setAudioSources(QList<ks::AudioSource> sources, int index,
                                      std::optional<qint64> positionUs) override;
    QCoro::Task<void> insertAudioSources(int index, QList<ks::AudioSource> sources) override;
    QCoro::Task<void> removeAudioSourceAt(int index) override;
    QCoro::Task<void> removeAudioSourceRange(int start, int end) override;
    QCoro::Task<void> editsEnded() override;
    QCoro::Task<void> moveAudioSource(int from, int to) override;
    QCoro::Task<void> clearAudioSources() override;

    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> stop() override;
    // A speaker is stopped and moved; here the local queue rests without opening the entry.
    QCoro::Task<void> cue(int index, qint64 positionUs) override;
    QCoro::Task<void> seek(qint64 positionUs, std::optional<int> index = std::nullopt) override;
    QCoro::Task<void> setLoopMode(ks::LoopMode mode) override;
    // Only here: a speaker's volume is set through its session.
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> setSpeed(double speed) override;
    ks::MediaPlayer* mediaPlayer() const override { return local_->mediaPlayer(); }

    // Hands playback to the speaker that `connect` makes. While the local player plays, the
    // speaker loads the track in the background and takes over once ready (at most 60 s);
    // otherwise it is attached at once and loaded at the local place.
    QCoro::Task<void> cast(CastConnect connect);
    // Brings playback back here at the speaker's place; `resume` plays on when the speaker was
    // playing; `ended` when the session has ended by itself and needs no end.
    QCoro::Task<void> endCast(bool resume, bool ended = false);
    // Lets go of the local player; a session is left as it is.
    QCoro::Task<void> dispose();

    // The session's hooks; public so that a session made elsewhere can be driven the same way.
    std::optional<CastItem> followingItem() const;
    QCoro::Task<void> advanced(CastItem item);

Q_SIGNALS:
    void sessionChanged();

private:
    std::optional<CastItem> itemAt(std::optional<int> index) const;
    std::optional<CastItem> currentItem() const { return itemAt(local_->currentIndex()); }
    CastHooks hooks();
    void speakerChanged(CastSessionPort* session);
    QCoro::Task<void> handOver(std::shared_ptr<CastSessionPort> session);
    QCoro::Task<void> fadeOutHere();
    void attach(std::shared_ptr<CastSessionPort> session);
    void detachSequence();
    void scheduleQueueMoved();
    QCoro::Task<void> queueMoved();
    void endHandOver();
    void tick();

    ks::Clock& clock_;
    std::unique_ptr<QueuePlayer> local_;
    std::shared_ptr<CastSessionPort> session_;
    std::shared_ptr<CastSessionPort> pending_;
    std::shared_ptr<ks::OneShot> handOverDone_;
    QMetaObject::Connection sequenceWatch_;
    std::unique_ptr<ks::ClockTimer> ticks_;
    int following_ = 0;
};

} // namespace app
