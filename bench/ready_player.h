#pragma once

// A player for the benchmarks of the player service: it holds its list in memory and takes every
// change at once, so that what a benchmark sees is the service's own share of the work.
#include "app/playback/queue_player.h"

#include <algorithm>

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
        const bool before = index <= index_;
        if (index == list_.size() && list_.isDetached()) {
            // At the end of a list nobody else holds: in place, into the room it may have.
            const int count = int(sources.size());
            list_.append(std::move(sources));
            if (before) index_ += count;
            Q_EMIT sequenceStateChanged();
            co_return;
        }
        QList<ks::AudioSource> joined = list_.first(index);
        joined.reserve(list_.size() + sources.size());
        joined.append(sources);
        joined.append(list_.sliced(index));
        list_ = std::move(joined);
        if (before) index_ += int(sources.size());
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> removeAudioSourceAt(int index) override {
        list_.removeAt(index);
        if (index < index_) --index_;
        Q_EMIT sequenceStateChanged();
        co_return;
    }
    QCoro::Task<void> removeAudioSourceRange(int start, int end) override {
        if (list_.isDetached()) {
            list_.remove(start, end - start);
        } else {
            // A new list of what stays, rather than a copy of every source first.
            QList<ks::AudioSource> kept = list_.first(start);
            kept.append(list_.sliced(end));
            list_ = std::move(kept);
        }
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
    bool playing_ = false;
};

} // namespace ksbench
