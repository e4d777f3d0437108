/*
 * Puts one player interface over two outputs: the local player, which keeps the queue and the
 * current index throughout, and a cast session, which supplies phase, play wish and position while
 * attached. A queue change here schedules queueMoved, which brings the speaker in line; a speaker
 * that moves on by itself comes back through the advanced hook and moves the local index. Casting
 * attaches a session at once when nothing plays here; otherwise the session waits in pending_
 * until the speaker plays and the local sound can fade out. Members may change or the player may
 * go during a co_await, so the longer methods hold their own session pointer and test a QPointer
 * before going on.
 */
#include "app/cast/castable_player.h"

#include "app/cast/clock_wait.h"
#include "app/playback/local_player.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>
#include <QTimer>

#include <cstdlib>

namespace app {

namespace {

constexpr int fadeSteps = 10;
// How long cast() leaves a session pending before giving it up; local playback goes on meanwhile.
constexpr qint64 handOverLimitMs = 60'000;
// Applies to each of the two waits in advanced() separately, so together they may take up to 10 s.
constexpr qint64 followLimitMs = 5'000;
constexpr qint64 tickMs = 200;
// Has to stay above startAhead, or the deliberate 2 s lead would itself count as a gap and cause a
// seek at the hand-over.
constexpr ks::Duration seekAbove = std::chrono::seconds(4);
constexpr ks::Duration startAhead = std::chrono::seconds(2);

// Microseconds in, seconds out for the log: 1500000 gives "1.500 s".
QString secondsOf(ks::Duration position) {
    return QStringLiteral("%1 s").arg(static_cast<double>(position.count()) / 1e6, 0, 'f', 3);
}

// Freezes the position at the time of the call, unlike the start function in cast(), which reads
// the local position when the speaker asks for it.
CastStartAt fixedAt(ks::Duration at) {
    return [at] { return at; };
}

// Not a lambda: the session may drop its hooks while the follow is under way.
QCoro::Task<void> followSpeaker(QPointer<CastablePlayer> player, CastItem item) {
    // Both parameters live in this coroutine's own frame, so they outlast the hook that was
    // called; a lambda's captures would go with it.
    if (player) co_await player->advanced(std::move(item));
}

} // namespace

CastablePlayer::CastablePlayer(std::unique_ptr<QueuePlayer> local, ks::Clock& clock, QObject* parent)
    : QueuePlayer(parent), clock_(clock), local_(std::move(local)) {
    QueuePlayer* here = local_.get();
    connect(here, &QueuePlayer::sequenceStateChanged, this, &QueuePlayer::sequenceStateChanged);
    connect(here, &QueuePlayer::playerStateChanged, this, &QueuePlayer::playerStateChanged);
    connect(here, &QueuePlayer::playbackEventOccurred, this, &QueuePlayer::playbackEventOccurred);
    connect(here, &QueuePlayer::castChanged, this, &QueuePlayer::castChanged);
    connect(here, &QueuePlayer::positionChanged, this, [this](qint64 positionUs) {
        // With a session attached, tick() reports the speaker's position, and letting both through
        // would make it jump between the two. A pending session leaves session_ empty, so local
        // positions still pass during a hand-over.
        if (!session_) Q_EMIT positionChanged(positionUs);
    });
}

CastablePlayer::~CastablePlayer() {
    detachSequence();
    // Members are destroyed after this body but before the QObject base, so without this a signal
    // from the dying local player could still reach this object.
    disconnect(local_.get(), nullptr, this, nullptr);
}

QCoro::Task<void> CastablePlayer::dispose() {
    detachSequence();
    ticks_.reset();
    disconnect(local_.get(), nullptr, this, nullptr);
    if (auto* here = qobject_cast<LocalPlayer*>(local_.get())) co_await here->dispose();
}

// ---- state

ks::ProcessingState CastablePlayer::processingState() const {
    if (!session_) return local_->processingState();
    switch (session_->phase()) {
    case CastPhase::loading: return ks::ProcessingState::Loading;
    case CastPhase::completed: return ks::ProcessingState::Completed;
    // A session that was stopped or has loaded nothing yet reports Ready, like one that can play.
    case CastPhase::idle:
    case CastPhase::ready: break;
    }
    return ks::ProcessingState::Ready;
}

bool CastablePlayer::playing() const { return session_ ? session_->playWish() : local_->playing(); }

qint64 CastablePlayer::positionUs() const { return session_ ? session_->position().count() : local_->positionUs(); }

std::optional<CastItem> CastablePlayer::itemAt(std::optional<int> index) const {
    const QList<ks::AudioSource> sources = local_->sequence();
    // A missing hook, no index and an index outside the queue all give none, so callers need a
    // single test.
    if (!castItemOf || !index || *index < 0 || *index >= sources.size()) return std::nullopt;
    return castItemOf(sources[*index]);
}

std::optional<CastItem> CastablePlayer::followingItem() const { return itemAt(local_->nextIndex()); }

// ---- the queue stays here

QCoro::Task<void> CastablePlayer::setAudioSources(QList<ks::AudioSource> sources, int index,
                                                  std::optional<qint64> positionUs) {
    co_await local_->setAudioSources(std::move(sources), index, positionUs);
}

QCoro::Task<void> CastablePlayer::insertAudioSources(int index, QList<ks::AudioSource> sources) {
    co_await local_->insertAudioSources(index, std::move(sources));
}

QCoro::Task<void> CastablePlayer::removeAudioSourceAt(int index) { co_await local_->removeAudioSourceAt(index); }

QCoro::Task<void> CastablePlayer::removeAudioSourceRange(int start, int end) {
    co_await local_->removeAudioSourceRange(start, end);
}

QCoro::Task<void> CastablePlayer::editsEnded() { co_await local_->editsEnded(); }

QCoro::Task<void> CastablePlayer::moveAudioSource(int from, int to) { co_await local_->moveAudioSource(from, to); }

QCoro::Task<void> CastablePlayer::clearAudioSources() { co_await local_->clearAudioSources(); }

QCoro::Task<void> CastablePlayer::setLoopMode(ks::LoopMode mode) { co_await local_->setLoopMode(mode); }

QCoro::Task<void> CastablePlayer::setSpeed(double speed) { co_await local_->setSpeed(speed); }

QCoro::Task<void> CastablePlayer::setVolume(double volume) {
    // With a session attached the value is dropped, so it cannot disturb the fade or the local
    // volume restored after it.
    if (!session_) co_await local_->setVolume(volume);
}

// ---- transport

QCoro::Task<void> CastablePlayer::play() {
    if (!session_) {
        co_await local_->play();
        co_return;
    }
    // A copy of its own, since session_ may be emptied or replaced while the call is suspended.
    const std::shared_ptr<CastSessionPort> session = session_;
    const std::optional<CastItem> item = currentItem();
    if (!item) co_return;
    const std::optional<CastItem> there = session->item();
    const bool same = there && there->sameAs(*item);
    // A load still under way counts as well, so that pressing play does not start it over.
    if (same && (session->hasTrack() || session->phase() == CastPhase::loading)) {
        co_await session->play();
        co_return;
    }
    // Stopped on the speaker: it starts again where it stopped; another item where the local
    // player stands.
    const ks::Duration at = same ? session->position() : ks::Duration{local_->positionUs()};
    const CastStartAt startAt = fixedAt(at);
    co_await session->load(*item, true, startAt);
}

QCoro::Task<void> CastablePlayer::pause() {
    if (session_) {
        const std::shared_ptr<CastSessionPort> session = session_;
        co_await session->pause();
        co_return;
    }
    co_await local_->pause();
}

// The session stays attached: a later play() finds the same item without a track and loads it
// again at the position the session kept.
QCoro::Task<void> CastablePlayer::stop() {
    if (session_) {
        const std::shared_ptr<CastSessionPort> session = session_;
        co_await session->stop();
    }
    co_await local_->stop();
}

QCoro::Task<void> CastablePlayer::cue(int index, qint64 positionUs) {
    if (session_) {
        co_await QueuePlayer::cue(index, positionUs);
        co_return;
    }
    co_await local_->cue(index, positionUs);
}

QCoro::Task<void> CastablePlayer::seek(qint64 positionUs, std::optional<int> index) {
    // The local player moves even while casting, because it holds the index. Comparing the items
    // before this would send a position meant for another index to the track now on the speaker.
    co_await local_->seek(positionUs, index);
    if (!session_) co_return;
    const std::shared_ptr<CastSessionPort> session = session_;
    const std::optional<CastItem> item = currentItem();
    const std::optional<CastItem> there = session->item();
    // Another item reaches the speaker through the queue following.
    const ks::Duration position{positionUs};
    if (item && there && there->sameAs(*item)) co_await session->seek(position);
}

// ---- following the speaker

QCoro::Task<void> CastablePlayer::advanced(CastItem item) {
    const QList<ks::AudioSource> sources = local_->sequence();
    std::optional<int> target;
    const std::optional<int> next = local_->nextIndex();
    // The next index goes first because an item can be in the queue twice: with A, B, A and B
    // current, a plain search would find index 0 where the speaker moved on to index 2.
    if (const std::optional<CastItem> there = itemAt(next); there && there->sameAs(item)) target = next;
    for (int i = 0; !target && i < sources.size(); ++i)
        if (const std::optional<CastItem> there = itemAt(i); there && there->sameAs(item)) target = i;
    if (!target || target == local_->currentIndex()) co_return;
    const int to = *target;
    QPointer<CastablePlayer> self(this);
    QueuePlayer* here = local_.get();
    // Holds queueMoved back while the local index lags behind; it would otherwise take the old
    // track for the wanted one and load it on the speaker again. A count, since follows can
    // overlap, and each way out has to lower it.
    ++following_;
    try {
        if (here->processingState() == ks::ProcessingState::Loading) {
            std::function<bool()> loaded = [here] { return here->processingState() != ks::ProcessingState::Loading; };
            // The result is not looked at: after the limit the seek is tried all the same.
            co_await waitUntil(here, &QueuePlayer::playerStateChanged, loaded, clock_, followLimitMs);
        }
        bool reached = false;
        if (self) {
            co_await here->seek(0, to);
            std::function<bool()> arrived = [here, to] { return here->currentIndex() == to; };
            // The index may change after the seek has returned, so the signal is awaited too;
            // running out of time is only logged.
            reached = co_await waitUntil(here, &QueuePlayer::sequenceStateChanged, arrived, clock_, followLimitMs);
        }
        if (self && !reached) ks::debugLog(QStringLiteral("cast: the queue did not get to %1").arg(to));
    } catch (...) {
        if (self) --following_;
        throw;
    }
    if (self) --following_;
}

// ---- hand-over to a speaker

CastHooks CastablePlayer::hooks() {
    // A session may call its hooks after the player is gone; they then report no following item
    // and do nothing else.
    QPointer<CastablePlayer> self(this);
    CastHooks made;
    made.following = [self]() -> std::optional<CastItem> {
        if (!self) return std::nullopt;
        return self->followingItem();
    };
    made.advanced = [self](CastItem item) { return followSpeaker(self, std::move(item)); };
    made.changed = [self](CastSessionPort* session) {
        if (self) self->speakerChanged(session);
    };
    return made;
}

QCoro::Task<void> CastablePlayer::cast(CastConnect connect) {
    // Read before endCast, after which both would come from the local player. Going from one
    // speaker playing at 90 s to another, the new one thus loads at 90 s and plays, although
    // nothing plays here.
    const bool wasPlaying = playing();
    const ks::Duration at{positionUs()};
    QPointer<CastablePlayer> self(this);
    if (session_) co_await endCast(false);
    if (!self) co_return;
    const std::shared_ptr<CastSessionPort> session = connect(hooks());
    if (!session) throw ks::Error(QStringLiteral("The speaker could not be reached."));
    const std::optional<CastItem> item = currentItem();
    session->start();
    if (item && local_->playing()) {
        pending_ = session;
        handOverDone_ = std::make_shared<OneShot>();
        // A copy to wait on, because endHandOver clears the member.
        const std::shared_ptr<OneShot> done = handOverDone_;
        Q_EMIT castChanged();
        QueuePlayer* here = local_.get();
        // The speaker starts a little ahead of where this machine is when it gets there, so that
        // the two overlap for the fade rather than leave a gap.
        const CastStartAt startAt = [here] { return ks::Duration{here->positionUs()} + startAhead; };
        ks::runDetached(session->load(*item, true, startAt), QStringLiteral("cast: the speaker did not load: "));
        const bool handedOver = co_await OneShot::wait(done, clock_, handOverLimitMs);
        // If handOver has already taken the session, pending_ no longer matches and a slow
        // hand-over is left to finish.
        if (!handedOver && self && pending_ == session) co_await endCast(false);
        co_return;
    }
    attach(session);
    if (!item) co_return;
    const CastStartAt startAt = fixedAt(at);
    co_await session->load(*item, wasPlaying, startAt);
}

void CastablePlayer::speakerChanged(CastSessionPort* session) {
    // Changes of the attached session are passed on; those of a pending one are held back until it
    // is ready and meant to play, as the state shown is still the local player's.
    if (!pending_ || session != pending_.get()) {
        Q_EMIT castChanged();
        return;
    }
    if (session->playWish() && session->phase() == CastPhase::ready)
        ks::runDetached(handOver(pending_), QStringLiteral("cast: the hand-over failed: "));
}

QCoro::Task<void> CastablePlayer::handOver(std::shared_ptr<CastSessionPort> session) {
    // Cleared before anything suspends, so that the next change of this session cannot start a
    // second hand-over. The parameter keeps the session alive.
    pending_.reset();
    const bool wasPlaying = local_->playing();
    const ks::Duration here{local_->positionUs()};
    attach(session);
    QPointer<CastablePlayer> self(this);
    std::exception_ptr failure;
    try {
        if (wasPlaying) {
            const std::optional<CastItem> item = currentItem();
            const std::optional<CastItem> there = session->item();
            if (item && there && there->sameAs(*item)) {
                const ks::Duration gap = session->position() - here;
                // With 100 s here and 102 s on the speaker the gap stays; at 105 s the speaker is
                // sent back to 100 s.
                if (std::abs(gap.count()) > seekAbove.count()) co_await session->seek(here);
            } else {
                // The queue moved on while the speaker was loading.
                co_await queueMoved();
            }
        } else {
            // Playback was paused here while the speaker loaded, and that pause carries over; the
            // fade below then returns at once.
            co_await session->pause();
        }
        if (self) co_await fadeOutHere();
    } catch (...) {
        // Kept until endHandOver has run, since cast() would otherwise wait out its whole limit.
        failure = std::current_exception();
    }
    if (self) endHandOver();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> CastablePlayer::fadeOutHere() {
    if (!local_->playing()) co_return;
    QueuePlayer* here = local_.get();
    QPointer<CastablePlayer> self(this);
    const double volume = here->volume();
    const qint64 stepMs = handoverFade.count() / fadeSteps;
    for (int i = 1; i <= fadeSteps; ++i) {
        // Linear from the volume at the start: 0.8 goes to 0.72, 0.64 and so on, and the last step
        // reaches 0.
        co_await here->setVolume(volume * (fadeSteps - i) / fadeSteps);
        co_await clock_.sleep(stepMs);
        if (!self) co_return;
    }
    // Pausing comes before the volume is restored, or the track would be heard at full level
    // again.
    co_await here->pause();
    co_await here->setVolume(volume);
}

void CastablePlayer::endHandOver() {
    // Wakes the cast() that is waiting; a second call finds nothing to signal.
    if (handOverDone_) handOverDone_->signal();
    handOverDone_.reset();
}

void CastablePlayer::attach(std::shared_ptr<CastSessionPort> session) {
    // Set before the signals, so that a listener reading the state gets the speaker's.
    session_ = std::move(session);
    Q_EMIT sessionChanged();
    detachSequence();
    sequenceWatch_ = connect(local_.get(), &QueuePlayer::sequenceStateChanged, this, &CastablePlayer::scheduleQueueMoved);
    // Run once by hand, as the queue may have changed before the watch was connected.
    scheduleQueueMoved();
    ticks_ = clock_.makeTimer();
    ticks_->setRepeating(true);
    ticks_->onTimeout = [this] { tick(); };
    ticks_->start(tickMs);
    tick();
    Q_EMIT castChanged();
}

// The session's position runs on between readings, so it is sampled here five times a second.
void CastablePlayer::tick() {
    if (session_) Q_EMIT positionChanged(session_->position().count());
}

void CastablePlayer::detachSequence() {
    // Disconnects by handle, which leaves the constructor's forwarding of the same signal in
    // place.
    if (sequenceWatch_) disconnect(sequenceWatch_);
    sequenceWatch_ = {};
}

void CastablePlayer::scheduleQueueMoved() {
    // On a turn of its own, so that it reads the settled queue.
    QTimer::singleShot(0, this, [this] { ks::runDetached(queueMoved(), QStringLiteral("cast: the speaker did not follow: ")); });
}

QCoro::Task<void> CastablePlayer::queueMoved() {
    if (!session_ || following_ >= 1) co_return;
    const std::shared_ptr<CastSessionPort> session = session_;
    const std::optional<CastItem> item = currentItem();
    if (item) {
        const std::optional<CastItem> there = session->item();
        if (there && there->sameAs(*item)) {
            // The current track is unchanged, but the one after it may not be.
            co_await session->lineUp();
        } else {
            const CastStartAt fromStart = fixedAt(ks::Duration{0});
            // Passing the play wish on keeps a paused speaker paused on the new track.
            co_await session->load(*item, session->playWish(), fromStart);
        }
        co_return;
    }
    if (session->hasTrack() || session->phase() == CastPhase::loading) co_await session->stop();
}

// ---- back to this machine

QCoro::Task<void> CastablePlayer::endCast(bool resume, bool ended) {
    if (pending_) {
        // The local player was not handed over yet, so there is no position to bring back and
        // resume has no effect. Taking the session out first keeps its further changes from
        // starting a hand-over.
        const std::shared_ptr<CastSessionPort> session = std::exchange(pending_, {});
        QPointer<CastablePlayer> self(this);
        if (!ended) co_await session->end();
        if (!self) co_return;
        endHandOver();
        Q_EMIT castChanged();
        co_return;
    }
    if (!session_) co_return;
    const std::shared_ptr<CastSessionPort> session = std::exchange(session_, {});
    // Position and wish are read before the session ends, which may change them. A completed track
    // counts as not playing, so it is not started again here.
    const ks::Duration at = session->position();
    const bool wasPlaying = session->playWish() && session->phase() != CastPhase::completed;
    detachSequence();
    ticks_.reset();
    QPointer<CastablePlayer> self(this);
    if (!ended) co_await session->end();
    if (!self) co_return;
    Q_EMIT sessionChanged();
    bool failed = false;
    QString why;
    try {
        // A failed seek is logged and the return goes on, so listeners still learn that casting is
        // over.
        co_await local_->seek(at.count());
    } catch (...) {
        failed = true;
        why = ks::messageOf(std::current_exception());
    }
    if (failed) ks::debugLog(QStringLiteral("cast: could not go back to %1: %2").arg(secondsOf(at), why));
    if (!self) co_return;
    Q_EMIT positionChanged(local_->positionUs());
    Q_EMIT castChanged();
    if (resume && wasPlaying) ks::runDetached(local_->play(), QStringLiteral("cast: did not resume: "));
}

} // namespace app
