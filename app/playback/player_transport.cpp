// Play and pause with their fades, moving through the queue, shuffle and repeat.

#include "app/playback/player_service.h"

#include "app/core/combined_backend.h"
#include "ks_core/slices.h"

#include <QPointer>

#include <algorithm>

namespace app {

namespace {

constexpr qint64 fadeStepUs = 15'000;
constexpr int stopSteps = 40;
constexpr qint64 stopStepMs = 20;

} // namespace

QCoro::Task<void> PlayerService::sendVolume() {
    co_await player_->setVolume(engineVolume(levelDb_, volume_) * sleepFade_ * fadeGain_);
}

QCoro::Task<bool> PlayerService::fadePause(double target) {
    const quint64 mine = ++fadeGeneration_;
    const double start = fadeGain_;
    const qint64 lengthUs = std::chrono::duration_cast<std::chrono::microseconds>(pauseFade_).count();
    const qint64 steps = std::max<qint64>(1, lengthUs / fadeStepUs);
    const qint64 stepMs = lengthUs / steps / 1000;
    QPointer<PlayerService> self(this);
    for (qint64 i = 1; i <= steps; ++i) {
        co_await clock_.sleep(stepMs);
        if (!self || fadeGeneration_ != mine) co_return false;
        fadeGain_ = start + static_cast<double>(i) * (target - start) / static_cast<double>(steps);
        co_await sendVolume();
    }
    co_return true;
}

QCoro::Task<void> PlayerService::fadeBackIn() { co_await fadePause(1.0); }

QCoro::Task<void> PlayerService::play() {
    if (bookLoaded()) {
        // While a book loads, this asks for playback once it is in.
        co_await audiobook_->resume();
        co_return;
    }
    if (completed()) {
        co_await player_->pause();
        co_await player_->seek(0);
    }
    const bool fades = pauseFade_.count() > 0;
    const bool fadeIn = fades && (!player_->playing() || fadeGain_ < 1.0);
    if (fadeIn && !player_->playing()) {
        ++fadeGeneration_;
        fadeGain_ = 0.0;
        co_await sendVolume();
    }
    QCoro::Task<void> starting = player_->play();
    if (fadeIn) detach(fadeBackIn(), "the fade-in");
    co_await starting;
}

QCoro::Task<void> PlayerService::pause() {
    keepHeard();
    if (pauseFade_.count() > 0 && playing()) {
        const bool done = co_await fadePause(0.0);
        if (!done) co_return;
    }
    co_await player_->pause();
    ++fadeGeneration_;
    if (fadeGain_ != 1.0) {
        fadeGain_ = 1.0;
        co_await sendVolume();
    }
}

QCoro::Task<void> PlayerService::toggle() {
    if (playing()) co_await pause();
    else co_await play();
}

QCoro::Task<void> PlayerService::playOrResume(CombinedBackend* backend, ks::LibraryFilter libraries) {
    if (!bookLoaded() && !hasQueue()) co_await playEverything(backend, std::move(libraries));
    else co_await play();
}

QCoro::Task<void> PlayerService::playPause(CombinedBackend* backend, std::function<ks::LibraryFilter()> libraries) {
    if (currentEntry()) {
        co_await toggle();
        co_return;
    }
    ks::LibraryFilter chosen;
    if (libraries) chosen = libraries();
    co_await playOrResume(backend, std::move(chosen));
}

QCoro::Task<void> PlayerService::skipBy(ks::Duration delta) {
    if (bookLoading()) co_return;
    const QList<QueueEntryPtr> all = loaded();
    const std::optional<int> from = at();
    if (!from || *from >= all.size()) co_return;
    ks::Duration target = positionNow() + delta;
    int n = *from;
    if (bookLoaded()) {
        while (target < ks::Duration{0} && n > 0) {
            const ks::Duration before = all[n - 1]->track.duration;
            if (before <= ks::Duration{0}) break;
            target += before;
            --n;
        }
        while (n + 1 < all.size()) {
            const ks::Duration length = all[n]->track.duration;
            if (length <= ks::Duration{0} || target < length) break;
            target -= length;
            ++n;
        }
    }
    if (target < ks::Duration{0}) target = ks::Duration{0};
    const ks::Duration length = all[n]->track.duration;
    if (length > ks::Duration{0} && length < target) target = length;
    if (completed()) co_await player_->pause();
    if (n != *from) co_await player_->seek(target.count(), n);
    else co_await player_->seek(target.count());
    if (audiobook_ && bookLoaded()) audiobook_->tellPaused(target, n);
}

QCoro::Task<void> PlayerService::previous() {
    if (bookLoaded()) {
        co_await skipBy(-std::chrono::seconds(15));
        co_return;
    }
    const bool wasCompleted = completed();
    if (wasCompleted) co_await player_->pause();
    if (player_->positionUs() > 3'000'000 || !player_->hasPrevious()) {
        co_await player_->seek(0);
        if (heard_) heardAt_ = ks::Duration{0};
    } else {
        co_await skipToIndex(*player_->previousIndex(), false);
    }
    if (wasCompleted) co_await player_->play();
}

QCoro::Task<void> PlayerService::next() {
    if (bookLoaded()) {
        co_await skipBy(std::chrono::seconds(30));
        co_return;
    }
    const std::optional<int> to = player_->nextIndex();
    if (to) co_await skipToIndex(*to, true);
}

QCoro::Task<void> PlayerService::skipToIndex(int index, bool forward) {
    Q_UNUSED(forward);
    const QList<QueueEntryPtr> all = loaded();
    if (index >= 0 && index < all.size()) co_await levelTo(all[index], true);
    try {
        co_await player_->seek(0, index);
    } catch (...) {
        // The levelling follows the entry that stays current.
        detach(levelTo(currentEntry(), true), "levelling");
        throw;
    }
}

QCoro::Task<void> PlayerService::fadeOutAndStop() {
    try {
        // A speaker's place comes back here, where it is kept; this machine does not start.
        co_await stopCasting(false, false);
    } catch (...) {
        // Quitting goes on whatever the speaker says.
    }
    ++fadeGeneration_;
    keepHeard();
    cancelLevelling();
    try {
        if (playing()) {
            const double v = player_->volume();
            for (int i = 1; i <= stopSteps; ++i) {
                co_await player_->setVolume(v * (stopSteps - i) / stopSteps);
                co_await clock_.sleep(stopStepMs);
            }
        }
        co_await player_->stop();
    } catch (...) {
        // Quitting goes on whatever the player says.
    }
}

QCoro::Task<void> PlayerService::setSpeed(double speed) {
    if (!bookLoaded()) co_return;
    co_await player_->setSpeed(std::clamp(speed, 0.5, 3.0));
    audiobook_->tellPlace();
    Q_EMIT changed();
}

// ---- shuffle and repeat

QCoro::Task<void> PlayerService::replaceFrom(int index, QList<QueueEntryPtr> entries) {
    if (parked_) {
        parked_->entries = parked_->entries.mid(0, index) + entries;
        co_return;
    }
    const int count = static_cast<int>(player_->sequence().size());
    const bool wasRebuilding = rebuilding_;
    rebuilding_ = true;
    try {
        ks::Slicer slicer(clock_);
        QList<ks::AudioSource> sources = co_await sourcesOf(std::move(entries));
        // A long list's last slice of sources does not run on into the player's edit.
        if (slicer.isDue()) co_await slicer.pause();
        // With no share of its list here, the player removes and appends in place: no copy of
        // every source, and no fresh memory to touch.
        releaseSequence();
        co_await player_->removeAudioSourceRange(index, count);
        releaseSequence();
        co_await player_->insertAudioSources(index, std::move(sources));
    } catch (...) {
        rebuilding_ = wasRebuilding;
        throw;
    }
    rebuilding_ = wasRebuilding;
    detach(topUp(), "endless top-up");
}

QCoro::Task<void> PlayerService::setShuffle(bool on) {
    if (shuffle_ == on) co_return;
    shuffle_ = on;
    const std::optional<int> c = currentIndex();
    if (c) {
        // The queue as it is now; the steps below give way to the event loop, and this view stays.
        const QList<QueueEntryPtr> all = entries();
        ks::Slicer slicer(clock_);
        // The upcoming context entries, which change places among themselves; explicit entries
        // keep theirs.
        QList<qsizetype> places;
        for (qsizetype k = qsizetype{*c} + 1; k < all.size(); ++k) {
            if (!all[k]->isExplicit) places.append(k);
            if (slicer.isDue()) co_await slicer.pause();
        }
        if (places.size() >= 2) {
            const qsizetype from = places.first();
            const TrackAt trackAt = [&all, &places](qsizetype j) -> const ks::Track& { return all[places[j]]->track; };
            // Which of the places the entry that goes to each place comes from.
            QList<qsizetype> order;
            if (on) order = co_await shuffledPositions(places.size(), trackAt, &all[from - 1]->track);
            else order = co_await contextPositions(places.size(), trackAt);
            QList<QueueEntryPtr> rebuilt;
            rebuilt.reserve(all.size() - from);
            ks::Slicer rebuilding(clock_);
            qsizetype next = 0;
            for (qsizetype k = from; k < all.size(); ++k) {
                const bool moves = next < places.size() && places[next] == k;
                rebuilt.append(moves ? all[places[order[next++]]] : all[k]);
                if (rebuilding.isDue()) co_await rebuilding.pause();
            }
            co_await replaceFrom(static_cast<int>(from), std::move(rebuilt));
        }
    }
    Q_EMIT changed();
}

QCoro::Task<void> PlayerService::cycleRepeat() {
    repeat_ = repeat_ == RepeatMode::off ? RepeatMode::all : repeat_ == RepeatMode::all ? RepeatMode::one : RepeatMode::off;
    if (!bookLoaded()) co_await player_->setLoopMode(loopModeOf(repeat_));
    Q_EMIT changed();
}

} // namespace app
