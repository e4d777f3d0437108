/*
 * Simulates playback by arithmetic on a clock. The shared state is a base position and the clock
 * reading taken with it: loading, clearing, seeking and each change between playing and paused set
 * both anew, and a position asked for while playing is worked out from them. Edits to the list
 * finish before their signal goes out, so a listener reads the new state.
 */
#pragma once

// A player that holds its list of sources and plays it on a fake clock: its position moves with
// the clock while it plays, a seek puts it anywhere, and nothing ever reaches a sound device.

#include "app/playback/queue_player.h"
#include "ks_core/base/clock.h"

namespace kstest {

class ClockedPlayer final : public app::QueuePlayer {
public:
    explicit ClockedPlayer(ks::Clock& clock) : clock_(clock) {}

    QList<ks::AudioSource> sequence() const override { return sources_; }
    // An empty list has no current item, though index_ stays at 0 for the next sources.
    std::optional<int> currentIndex() const override {
        if (sources_.isEmpty()) return std::nullopt;
        return index_;
    }
    std::optional<int> nextIndex() const override {
        if (index_ + 1 < sources_.size()) return index_ + 1;
        return std::nullopt;
    }
    std::optional<int> previousIndex() const override {
        if (index_ > 0 && !sources_.isEmpty()) return index_ - 1;
        return std::nullopt;
    }
    ks::ProcessingState processingState() const override { return ks::ProcessingState::Ready; }
    bool playing() const override { return playing_; }
    // With a base of 2'000'000 and 1500 ms since, the answer is 3'500'000. No duration limits it,
    // and reaching a track's end does not move index_.
    qint64 positionUs() const override {
        if (!playing_) return baseUs_;
        return baseUs_ + (clock_.monotonicMs() - sinceMs_) * 1000;
    }
    std::optional<qint64> durationUs() const override { return std::nullopt; }
    double volume() const override { return 1.0; }
    bool casting() const override { return false; }

    QCoro::Task<void> setAudioSources(QList<ks::AudioSource> sources, int index, std::optional<qint64> positionUs) override {
        sources_ = std::move(sources);
        index_ = index;
        place(positionUs.value_or(0));
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> insertAudioSources(int index, QList<ks::AudioSource> sources) override {
        for (int i = 0; i < sources.size(); ++i) sources_.insert(index + i, sources[i]);
        // Sources put at or before the current item push it back: index_ 2 with three inserted at
        // 1 becomes 5. The size check leaves out a list that was empty before, where index_ must
        // stay 0.
        if (index <= index_ && sources_.size() > sources.size()) index_ += int(sources.size());
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> removeAudioSourceAt(int index) override { return removeAudioSourceRange(index, index + 1); }
    QCoro::Task<void> removeAudioSourceRange(int start, int end) override {
        sources_.remove(start, end - start);
        // The end is exclusive. Removing 1 to 3 with index_ 5 leaves 3, the same source as before.
        if (index_ >= end) index_ -= end - start;
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> moveAudioSource(int from, int to) override {
        sources_.move(from, to);
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> clearAudioSources() override {
        sources_.clear();
        index_ = 0;
        place(0);
        Q_EMIT sequenceStateChanged();
        co_return;
    }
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
    QCoro::Task<void> seek(qint64 positionUs, std::optional<int> index) override {
        place(positionUs);
        // The position is placed before either signal. Seeking within the current item emits only
        // positionChanged.
        if (index && *index != index_) {
            index_ = *index;
            Q_EMIT sequenceStateChanged();
        }
        Q_EMIT positionChanged(positionUs);
        co_return;
    }
    QCoro::Task<void> setLoopMode(ks::LoopMode) override { co_return; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> setSpeed(double) override { co_return; }
    ks::MediaPlayer* mediaPlayer() const override { return nullptr; }

private:
    void place(qint64 positionUs) {
        baseUs_ = positionUs;
        sinceMs_ = clock_.monotonicMs();
    }
    void setPlaying(bool playing) {
        if (playing == playing_) return;
        // Must come before the flag changes. On a pause it freezes the time played so far; on a
        // start it takes a fresh clock reading, without which the paused time would count as
        // played.
        place(positionUs());
        playing_ = playing;
        Q_EMIT playerStateChanged();
    }

    ks::Clock& clock_;
    QList<ks::AudioSource> sources_;
    int index_ = 0;
    qint64 baseUs_ = 0;
    qint64 sinceMs_ = 0;
    bool playing_ = false;
};

} // namespace kstest
