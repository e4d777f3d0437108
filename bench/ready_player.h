#pragma once

// A player for the benchmarks of the player service: it holds its list in memory and takes every
// change at once, except that, as the real player does, it joins a large insert on a thread of its
// own and lets a large removal go there, so that what a benchmark sees is the service's own share
// of the work.
#include "app/playback/queue_player.h"
#include "ks_core/base/list_edits.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>

namespace ksbench {

class ReadyPlayer final : public app::QueuePlayer {
public:
    QList<ks::AudioSource> sequence() const override { return list_; }
    std::optional<int> currentIndex() const override {
        if (list_.isEmpty()) return std::nullopt;
        return std::clamp(index_, 0, int(list_.size()) - 1);
    }
    std::optional<int> nextIndex() const override {
        const auto at = currentIndex();
        if (!at || *at + 1 >= list_.size()) return std::nullopt;
        return *at + 1;
    }
    std::optional<int> previousIndex() const override {
        const auto at = currentIndex();
        if (!at || *at == 0) return std::nullopt;
        return *at - 1;
    }
    ks::ProcessingState processingState() const override { return ks::ProcessingState::Ready; }
    bool playing() const override { return playing_; }
    qint64 positionUs() const override { return 0; }
    std::optional<qint64> durationUs() const override { return std::nullopt; }
    double volume() const override { return 1.0; }
    bool casting() const override { return false; }
    QCoro::Task<void> setAudioSources(QList<ks::AudioSource> sources, int index, std::optional<qint64>) override {
        list_ = std::move(sources);
        index_ = index;
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> insertAudioSources(int index, QList<ks::AudioSource> sources) override {
        // As the real player does: a large join is made on a thread of its own.
        const bool before = index <= index_;
        const int count = int(sources.size());
        ++editing_;
        QList<ks::AudioSource> joined = co_await ks::withInserted(list_, index, std::move(sources));
        --editing_;
        list_ = std::move(joined);
        if (before) index_ += count;
        Q_EMIT sequenceStateChanged();
    }
    QCoro::Task<void> editsEnded() override {
        for (int waited = 0; editing_ > 0 && waited < 10'000; ++waited) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    QCoro::Task<void> removeAudioSourceAt(int index) override {
        list_.removeAt(index);
        if (index < index_) --index_;
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> removeAudioSourceRange(int start, int end) override {
        // As the real player does: what a large removal lets go is freed on a thread of its own.
        ks::removeRange(list_, start, end);
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> moveAudioSource(int from, int to) override {
        list_.move(from, to);
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> clearAudioSources() override {
        list_.clear();
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> play() override {
        playing_ = true;
        co_return;
    }
    QCoro::Task<void> pause() override {
        playing_ = false;
        co_return;
    }
    QCoro::Task<void> stop() override {
        playing_ = false;
        co_return;
    }
    QCoro::Task<void> seek(qint64, std::optional<int> index) override {
        if (index) {
            index_ = *index;
            Q_EMIT sequenceStateChanged();
        }
        co_return;
    }
    QCoro::Task<void> setLoopMode(ks::LoopMode) override { co_return; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> setSpeed(double) override { co_return; }
    ks::MediaPlayer* mediaPlayer() const override { return nullptr; }

private:
    QList<ks::AudioSource> list_;
    int index_ = 0;
    int editing_ = 0; // joins still running
    bool playing_ = false;
};

} // namespace ksbench
