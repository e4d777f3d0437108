/*
 * Computes its position from a base and the clock reading at which that base was set, so a test
 * moves playback by advancing the clock and needs no audio. Play, pause and stop go through
 * setPlaying and seek goes through setPosition; both set base and reading anew and then emit their
 * signal. The calls that change the list, the loop mode, the volume or the speed finish at once
 * and change nothing.
 */
#pragma once

// A player for the follower's rules: it holds no list; its position moves with a fake clock while
// it plays, can be made to stand still (as while buffering), and a seek puts it anywhere.
#include "app/playback/queue_player.h"
#include "ks_core/base/clock.h"

namespace kstest {

class SteeredPlayer final : public app::QueuePlayer {
public:
    explicit SteeredPlayer(ks::Clock& clock) : clock_(clock) {}

    // Puts the position there now; with `still` it stays there while playing.
    void setPosition(qint64 positionUs, bool still = false) {
        baseUs_ = positionUs;
        sinceMs_ = clock_.monotonicMs();
        still_ = still;
        Q_EMIT positionChanged(positionUs);
    }
    void setPlaying(bool playing) {
        // The position is read before the reading and the playing flag change. In another order
        // the time played since the last base would be lost on a pause.
        baseUs_ = positionUs();
        sinceMs_ = clock_.monotonicMs();
        playing_ = playing;
        Q_EMIT playerStateChanged();
    }
    QList<qint64> seeks;

    QList<ks::AudioSource> sequence() const override { return {}; }
    std::optional<int> currentIndex() const override { return std::nullopt; }
    std::optional<int> nextIndex() const override { return std::nullopt; }
    std::optional<int> previousIndex() const override { return std::nullopt; }
    ks::ProcessingState processingState() const override { return ks::ProcessingState::Ready; }
    bool playing() const override { return playing_; }
    qint64 positionUs() const override {
        if (!playing_ || still_) return baseUs_;
        // The clock gives milliseconds and the position is in microseconds: a base of 5'000'000
        // set at 200 ms reads 6'500'000 at 1'700 ms.
        return baseUs_ + (clock_.monotonicMs() - sinceMs_) * 1000;
    }
    std::optional<qint64> durationUs() const override { return std::nullopt; }
    double volume() const override { return 1.0; }
    bool casting() const override { return false; }
    QCoro::Task<void> setAudioSources(QList<ks::AudioSource>, int, std::optional<qint64>) override { co_return; }
    QCoro::Task<void> insertAudioSources(int, QList<ks::AudioSource>) override { co_return; }
    QCoro::Task<void> removeAudioSourceAt(int) override { co_return; }
    QCoro::Task<void> removeAudioSourceRange(int, int) override { co_return; }
    QCoro::Task<void> moveAudioSource(int, int) override { co_return; }
    QCoro::Task<void> clearAudioSources() override { co_return; }
    QCoro::Task<void> play() override {
        setPlaying(true);
        co_return;
    }
    QCoro::Task<void> pause() override {
        setPlaying(false);
        co_return;
    }
    QCoro::Task<void> stop() override {
        setPlaying(false);
        co_return;
    }
    QCoro::Task<void> seek(qint64 positionUs, std::optional<int>) override {
        seeks.append(positionUs);
        // Passes still_ on, since the default would let a player that stands still move again
        // after a seek. The index is ignored, as there is no list.
        setPosition(positionUs, still_);
        co_return;
    }
    QCoro::Task<void> setLoopMode(ks::LoopMode) override { co_return; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> setSpeed(double) override { co_return; }
    ks::MediaPlayer* mediaPlayer() const override { return nullptr; }

private:
    // Held by reference, so the clock must outlive the player.
    ks::Clock& clock_;
    qint64 baseUs_ = 0;
    qint64 sinceMs_ = 0;
    bool playing_ = false;
    bool still_ = false;
};

} // namespace kstest
