// Play and pause with their fades, moving through the queue, shuffle and repeat.

#include "app/playback/player_service.h"

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/slices.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <vector>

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
    ks::Slicer slicer(clock_);
    QList<ks::AudioSource> sources = co_await sourcesOf(std::move(entries));
    // A long list's last slice of sources does not run on into the player's edit.
    if (slicer.isDue()) co_await slicer.pause();
    co_await replaceSourcesFrom(index, std::move(sources));
}

QCoro::Task<void> PlayerService::replaceSourcesFrom(int index, QList<ks::AudioSource> sources) {
    const int count = static_cast<int>(player_->sequence().size());
    const bool wasRebuilding = rebuilding_;
    rebuilding_ = true;
    try {
        // With no share of its list here, the player removes and appends in place: no copy of
        // every source, and no fresh memory to touch.
        releaseSequence();
        // Both edits are asked for at once, so that no other edit of the list comes between them.
        QCoro::Task<void> removing = player_->removeAudioSourceRange(index, count);
        QCoro::Task<void> inserting = player_->insertAudioSources(index, std::move(sources));
        std::exception_ptr failure;
        try {
            co_await removing;
        } catch (...) {
            failure = std::current_exception();
        }
        co_await inserting;
        if (failure) std::rethrow_exception(failure);
    } catch (...) {
        rebuilding_ = wasRebuilding;
        throw;
    }
    rebuilding_ = wasRebuilding;
    detach(topUp(), "endless top-up");
}

namespace {

// Ends a shuffle's turn when it goes out of scope, however the shuffle ends.
class ShuffleTurn {
public:
    ShuffleTurn(QPointer<PlayerService> service, bool& running, std::function<void()> ended)
        : service_(std::move(service)), running_(running), ended_(std::move(ended)) {
        running_ = true;
    }
    ~ShuffleTurn() {
        if (!service_) return;
        running_ = false;
        ended_();
    }
    ShuffleTurn(const ShuffleTurn&) = delete;
    ShuffleTurn& operator=(const ShuffleTurn&) = delete;

private:
    QPointer<PlayerService> service_;
    bool& running_;
    std::function<void()> ended_;
};

} // namespace

QCoro::Task<void> PlayerService::setShuffle(bool on) {
    if (shuffle_ == on) co_return;
    shuffle_ = on;
    const quint64 mine = ++shuffleGeneration_;
    QPointer<PlayerService> self(this);
    // One reorder at a time: a later one reads the queue as the one before it left it, and a
    // reorder that a later one overtook before it changed the queue leaves the queue to that one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (self && shuffling_ && shuffleGeneration_ == mine) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw ks::Error(QStringLiteral("The queue is still being reordered."));
        co_await ks::nextSignal(this, &PlayerService::shuffleEnded, left);
    }
    if (!self || shuffleGeneration_ != mine) co_return;
    const std::function<void()> ended = [this] {
        // Told from the event loop: the next reorder does not start inside the end of this one.
        QMetaObject::invokeMethod(this, [this] { Q_EMIT shuffleEnded(); }, Qt::QueuedConnection);
    };
    const ShuffleTurn turn(self, shuffling_, ended);
    // A new queue, or a later call, takes over.
    const quint64 queue = generation_;
    const auto overtaken = [this, &self, mine, queue] {
        return !self || shuffleGeneration_ != mine || generation_ != queue;
    };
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
        if (overtaken()) co_return;
        if (places.size() >= 2) {
            const qsizetype from = places.first();
            const TrackAt trackAt = [&all, &places](qsizetype j) -> const ks::Track& { return all[places[j]]->track; };
            // Which of the places the entry that goes to each place comes from.
            QList<qsizetype> order;
            if (on) order = co_await shuffledPositions(places.size(), trackAt, &all[from - 1]->track);
            else order = co_await contextPositions(places.size(), trackAt);
            if (overtaken()) co_return;
            // The context entries in their new order.
            QList<qint64> ordered;
            ordered.reserve(order.size());
            for (qsizetype j = 0; j < order.size(); ++j) {
                ordered.append(all[places[order[j]]]->id);
                if (slicer.isDue()) co_await slicer.pause();
            }
            if (overtaken()) co_return;
            co_await reorderUpcoming(std::move(ordered));
            if (!self) co_return;
        }
    }
    Q_EMIT changed();
}

QCoro::Task<void> PlayerService::reorderUpcoming(QList<qint64> ordered) {
    QPointer<PlayerService> self(this);
    QHash<qint64, qsizetype> rank;
    rank.reserve(ordered.size());
    {
        ks::Slicer slicer(clock_);
        for (qsizetype j = 0; j < ordered.size(); ++j) {
            rank.insert(ordered[j], j);
            if (slicer.isDue()) co_await slicer.pause();
        }
    }
    if (!self) co_return;
    // The queue may have changed while the order was worked out (entries added, removed or
    // played): the order is laid over the queue as it stands, as long as it stays so while the
    // new list is made. Upcoming context entries that the order does not know follow those it
    // does, in their own order; explicit entries keep their places.
    for (int tries = 0;; ++tries) {
        // The last try runs without giving way, so that nothing changes the queue under it.
        const bool last = tries == 3;
        // Edits asked for before are in the list first.
        if (!parked_) co_await player_->editsEnded();
        if (!self) co_return;
        const bool wasParked = parked_.has_value();
        const QList<QueueEntryPtr> now = entries();
        QList<ks::AudioSource> sequence;
        if (!wasParked) sequence = player_->sequence();
        const bool bySource = !wasParked && sequence.size() == now.size();
        const std::optional<int> c = currentIndex();
        if (!c) co_return;
        ks::Slicer slicer(clock_);
        QList<qsizetype> places;
        for (qsizetype k = qsizetype{*c} + 1; k < now.size(); ++k) {
            if (!now[k]->isExplicit) places.append(k);
            if (!last && slicer.isDue()) co_await slicer.pause();
        }
        if (!self || places.size() < 2) co_return;
        // The places in the order of their entries' ranks, those the order does not know after
        // the rest in their own order. Entry ids are unique in the queue, so each rank holds one
        // place at most: the places are dealt out by rank, a slice at a time, with no sort.
        std::vector<qsizetype> atRank(std::size_t(ordered.size()), -1);
        QList<qsizetype> unknown;
        for (const qsizetype place : std::as_const(places)) {
            const qsizetype r = rank.value(now[place]->id, -1);
            if (r >= 0 && atRank[std::size_t(r)] < 0) atRank[std::size_t(r)] = place;
            else unknown.append(place);
            if (!last && slicer.isDue()) co_await slicer.pause();
        }
        QList<qsizetype> movers;
        movers.reserve(places.size());
        for (const qsizetype place : atRank) {
            if (place >= 0) movers.append(place);
            if (!last && slicer.isDue()) co_await slicer.pause();
        }
        movers.append(unknown);
        const qsizetype from = places.first();
        // The new list from `from` on, as entries (a parked queue) or as the player's own sources,
        // which need not be made again.
        QList<QueueEntryPtr> rebuilt;
        QList<ks::AudioSource> sources;
        if (bySource) sources.reserve(now.size() - from);
        else rebuilt.reserve(now.size() - from);
        qsizetype next = 0;
        for (qsizetype k = from; k < now.size(); ++k) {
            const bool moves = next < places.size() && places[next] == k;
            const qsizetype taken = moves ? movers[next++] : k;
            // Read through at(): an index into the list itself would detach it from the
            // player's, and the check below would then always see a list changed meanwhile.
            if (bySource) sources.append(sequence.at(taken));
            else rebuilt.append(now[taken]);
            if (!last && slicer.isDue()) co_await slicer.pause();
        }
        // An edit that ran meanwhile, or still runs, makes a new list.
        if (!wasParked && self) co_await player_->editsEnded();
        if (!self || wasParked != parked_.has_value()) co_return;
        const bool same = wasParked ? now.isSharedWith(parked_->entries) : player_->sequence().isSharedWith(sequence);
        if (!same && !last) continue;
        sequence = {};
        if (bySource) co_await replaceSourcesFrom(static_cast<int>(from), std::move(sources));
        else co_await replaceFrom(static_cast<int>(from), std::move(rebuilt));
        co_return;
    }
}

QCoro::Task<void> PlayerService::cycleRepeat() {
    repeat_ = repeat_ == RepeatMode::off ? RepeatMode::all : repeat_ == RepeatMode::all ? RepeatMode::one : RepeatMode::off;
    if (!bookLoaded()) co_await player_->setLoopMode(loopModeOf(repeat_));
    Q_EMIT changed();
}

} // namespace app
