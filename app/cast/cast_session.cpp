/*
 * Plays a sequence of items on one speaker and mirrors what it does. load() publishes an item,
 * sends it and lines up the following one, while timed calls of read() pass the speaker's state to
 * follow(), which corrects phase, position and current item. Requests to the speaker queue up in
 * command(), one at a time. loads_ numbers the loads: code that awaits keeps a copy and gives up
 * when the number has moved on. closed_ and ending_ bar further work once an ending starts.
 */
#include "app/cast/cast_session.h"

#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/cast/cast_refused.h"

#include <cstdlib>
#include <type_traits>

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr qint64 reachedWaitMs = 5'000;
constexpr qint64 loadingReadMs = 300;
constexpr qint64 commandReadMs = 700;
constexpr qint64 stuckMs = 4'000;
constexpr qint64 seekRetryMs = 250;
// 13 attempts with 12 waits of 250 ms between them give a speaker about 3 s, plus its answer
// times, to accept the start position.
constexpr int seekAttempts = 13;
constexpr int failedReadsToGiveUp = 3;
constexpr ks::Duration jumpAbove = 1'500'000us;
constexpr ks::Duration endWithin = 5'000'000us;
constexpr ks::Duration nudgeTo = 1s;

// follow() compares this text with the address the speaker reports, so the encoding has to be the
// same each time.
QString textOf(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

std::optional<QString> keyOf(const std::optional<CastItem>& item) {
    if (!item) return std::nullopt;
    return item->key;
}

} // namespace

QString toString(CastEnd end) {
    switch (end) {
    case CastEnd::unreachable: return QStringLiteral("unreachable");
    case CastEnd::takenOver: return QStringLiteral("takenOver");
    case CastEnd::blocked: return QStringLiteral("blocked");
    }
    return QStringLiteral("unreachable");
}

// Sessions have to be owned by a shared_ptr, because the coroutines keep themselves alive with
// shared_from_this() and the timers use weak_from_this().
std::shared_ptr<CastSession> CastSession::make(std::unique_ptr<ks::CastSpeaker> speaker,
                                               std::unique_ptr<CastFileHostPort> files, CastHooks hooks, Ended ended,
                                               Failed failed, ks::Clock& clock) {
    return std::shared_ptr<CastSession>(new CastSession(std::move(speaker), std::move(files), std::move(hooks),
                                                        std::move(ended), std::move(failed), clock));
}

CastSession::CastSession(std::unique_ptr<ks::CastSpeaker> speaker, std::unique_ptr<CastFileHostPort> files,
                         CastHooks hooks, Ended ended, Failed failed, ks::Clock& clock)
    : speaker_(std::move(speaker)), files_(std::move(files)), hooks_(std::move(hooks)), ended_(std::move(ended)),
      failed_(std::move(failed)), clock_(clock), markAtUs_(clock.monotonicUs()) {}

CastSession::~CastSession() {
    cancelTimers();
    // Dropped without an end: the speaker's connection still goes; the file host closes itself.
    if (!closed_ && speaker_) speaker_->close();
}

// ---- position

void CastSession::setPosition(ks::Duration at) {
    // The mark and its clock time belong together: position() adds the time elapsed since this
    // moment.
    mark_ = at;
    markAtUs_ = clock_.monotonicUs();
}

// Estimated between readings: a mark of 10 s set 3 s ago gives 13 s, or 12 s if the item lasts 12
// s. The estimate moves just while playing and ready; an unknown or zero duration sets no cap.
ks::Duration CastSession::position() const {
    const ks::Duration elapsed =
        playing_ && phase_ == CastPhase::ready ? ks::Duration{clock_.monotonicUs() - markAtUs_} : ks::Duration{0};
    const ks::Duration at = mark_ + elapsed;
    if (item_ && item_->duration && *item_->duration > ks::Duration{0} && *item_->duration < at) return *item_->duration;
    return at;
}

// Counts from the moment the speaker accepted the track, so preparing or converting a file does
// not use up the stuck time.
qint64 CastSession::loadClockMs() const { return clock_.monotonicMs() - loadClockStartMs_; }

void CastSession::tell() {
    if (hooks_.changed) hooks_.changed(this);
}

// The state is settled before the hooks run, so they see an idle session. item_ is kept.
void CastSession::fail(const CastItem& item) {
    loaded_.reset();
    playing_ = false;
    phase_ = CastPhase::idle;
    tell();
    if (failed_) failed_(item);
}

// ---- commands to the speaker

template <typename T>
QCoro::Task<T> CastSession::command(std::function<QCoro::Task<T>()> request) {
    const std::shared_ptr<CastSession> self = shared_from_this();
    // The swap happens before the first suspension, so requests run in the order of their calls.
    // `mine` is held separately because later callers replace chain_.
    const std::shared_ptr<ks::OneShot> previous = std::exchange(chain_, std::make_shared<ks::OneShot>());
    const std::shared_ptr<ks::OneShot> mine = chain_;
    // Each request is bounded by the speaker's own time-outs, so the chain always moves on.
    if (previous && !previous->signalled()) co_await ks::nextSignal(previous.get(), &ks::OneShot::fired);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            // Tested after the wait, since the session may have closed while this request was
            // queued.
            if (closed_) throw ks::Error(QStringLiteral("Casting to this speaker has ended."));
            co_await request();
        } catch (...) {
            failure = std::current_exception();
        }
        // Signalled on success and failure alike; otherwise one failed request would block all
        // later ones.
        mine->signal();
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            if (closed_) throw ks::Error(QStringLiteral("Casting to this speaker has ended."));
            result.emplace(co_await request());
        } catch (...) {
            failure = std::current_exception();
        }
        mine->signal();
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

// For requests whose failure should not disturb the caller: errors, including that of a closed
// session, are just logged.
QCoro::Task<void> CastSession::tryCommand(std::function<QCoro::Task<void>()> request) {
    try {
        co_await command<void>(std::move(request));
    } catch (...) {
        ks::debugLog(QStringLiteral("cast: ") + ks::messageOf(std::current_exception()));
    }
}

// Calls the speaker directly because begin() already runs inside command(). Queuing here would
// wait for the very request that is running.
QCoro::Task<void> CastSession::tryPause() {
    try {
        co_await speaker_->pause();
    } catch (const ks::CastRefused&) {
    }
}

// ---- loading

QCoro::Task<CastLoad> CastSession::prepare(CastItem item) {
    // One retry: the first failure is logged, the second reaches the caller. The retry stands
    // outside the handler because C++ does not allow co_await in a catch block.
    bool again = false;
    try {
        co_return co_await files_->prepare(item);
    } catch (...) {
        ks::debugLog(QStringLiteral("cast: could not prepare %1: %2").arg(item.title, ks::messageOf(std::current_exception())));
        again = true;
    }
    Q_ASSERT(again);
    co_return co_await files_->prepare(item);
}

QCoro::Task<void> CastSession::load(CastItem item, bool play, CastStartAt at) {
    const std::shared_ptr<CastSession> self = shared_from_this();
    if (closed_ || ending_) co_return;
    // From here on, an older load still waiting somewhere sees a different number and gives up
    // without touching the state.
    const quint64 n = ++loads_;
    std::optional<CastLoad> reused;
    // The item was already published when it was lined up, so that load is taken over before next_
    // is cleared below.
    if (next_ && next_->item.sameAs(item)) reused = next_;
    item_ = item;
    loaded_.reset();
    next_.reset();
    playing_ = play;
    phase_ = CastPhase::loading;
    // A first estimate for display; begin() asks `at` again when the track has been set.
    setPosition(at ? at() : ks::Duration{0});
    tell();

    CastLoad load;
    if (reused) {
        load = *reused;
    } else {
        bool failed = false;
        try {
            load = co_await prepare(item);
        } catch (...) {
            if (n == loads_) ks::debugLog(QStringLiteral("cast: ") + ks::messageOf(std::current_exception()));
            failed = true;
        }
        if (failed) {
            // A superseded load fails silently. Otherwise the speaker is told to stop, as it was
            // not given this track and may still be playing the previous one.
            if (n == loads_ && !closed_) {
                fail(item);
                const std::function<QCoro::Task<void>()> stopSpeaker = [this] { return speaker_->stop(); };
                co_await tryCommand(stopSpeaker);
            }
            co_return;
        }
    }
    if (n != loads_ || closed_) co_return;

    bool failed = false;
    try {
        const std::function<QCoro::Task<void>()> setTrack = [this, n, load, at] { return setTrackAndBegin(n, load, at); };
        co_await command<void>(setTrack);
    } catch (...) {
        if (n == loads_ && !closed_) ks::debugLog(QStringLiteral("cast: ") + ks::messageOf(std::current_exception()));
        failed = true;
    }
    if (failed) {
        if (n == loads_ && !closed_) fail(item);
        co_return;
    }
    if (n != loads_ || closed_) co_return;

    // Waits up to 5 s for a first fetch. A speaker that accepts the track but cannot connect to
    // this computer would otherwise sit silent, so the session is ended and reported as blocked.
    const bool reached = co_await files_->reached(reachedWaitMs);
    if (n != loads_ || closed_) co_return;
    if (!reached) {
        co_await handBack();
        co_return;
    }
    // A paused start is complete at this point. A playing one stays in the loading phase until a
    // reading confirms it.
    if (!playing_) {
        phase_ = CastPhase::ready;
        tell();
    }
    readSoon();
    co_await lineUp();
}

QCoro::Task<void> CastSession::setTrackAndBegin(quint64 n, CastLoad load, CastStartAt at) {
    // A newer load may have started while this request waited in the queue.
    if (n != loads_) co_return;
    co_await speaker_->setTrack(load);
    // Set after the speaker has accepted the track; until then follow() ignores readings, which
    // could still describe the previous one.
    loaded_ = load;
    loadClockStartMs_ = clock_.monotonicMs();
    replayed_ = false;
    co_await begin(at);
}

// Tries to seek before playing and, if refused, plays first and retries. A start at zero needs no
// seek. Other errors than a refusal end the load at once.
QCoro::Task<void> CastSession::begin(CastStartAt at) {
    const auto startAt = [&at] { return at ? at() : ks::Duration{0}; };
    ks::Duration d = startAt();
    setPosition(d);
    bool sought = d == ks::Duration{0};
    if (!sought) {
        try {
            co_await speaker_->seek(d);
            sought = true;
        } catch (const ks::CastRefused&) {
            // Some speakers take a seek only once they play.
        }
    }
    // A refused seek forces playback even for a paused start; the pause at the end undoes it.
    if (playing_ || !sought) co_await speaker_->play();
    for (int attempt = 1; !sought && attempt <= seekAttempts; ++attempt) {
        // The start follows a local player that still runs, so it moves on between attempts.
        d = startAt();
        setPosition(d);
        bool refused = false;
        try {
            co_await speaker_->seek(d);
            sought = true;
        } catch (const ks::CastRefused&) {
            // The last refusal is passed on, so load() reports the item as failed.
            if (attempt == seekAttempts) throw;
            refused = true;
        }
        if (refused) co_await clock_.sleep(seekRetryMs);
    }
    if (!playing_ && d > ks::Duration{0}) co_await tryPause();
}

// Brings the speaker's next track in line with hooks_.following(). It does nothing when the keys
// already agree, including when both are none, or when no track is loaded.
QCoro::Task<void> CastSession::lineUp() {
    const std::shared_ptr<CastSession> self = shared_from_this();
    if (closed_) co_return;
    const quint64 n = loads_;
    const std::optional<CastItem> following = hooks_.following ? hooks_.following() : std::nullopt;
    const std::optional<QString> linedUp = next_ ? std::optional<QString>(next_->item.key) : std::nullopt;
    if (keyOf(following) == linedUp || !loaded_) co_return;
    // Another call is already preparing this item; publishing it twice would be wasted work.
    if (following && preparing_ == following->key) co_return;
    preparing_ = keyOf(following);
    std::optional<CastLoad> prepared;
    if (following) {
        bool failed = false;
        try {
            prepared = co_await prepare(*following);
        } catch (...) {
            ks::debugLog(QStringLiteral("cast: nothing lined up: ") + ks::messageOf(std::current_exception()));
            failed = true;
        }
        if (failed) {
            preparing_.reset();
            co_return;
        }
    }
    preparing_.reset();
    // Preparing can take a while, and the result belongs to the load that was current when it
    // began.
    if (n != loads_ || closed_) co_return;
    next_ = prepared;
    try {
        // With nothing following, `prepared` is empty and setNext() is called without a load.
        const std::function<QCoro::Task<void>()> setNext = [this, prepared] { return speaker_->setNext(prepared); };
        co_await command<void>(setNext);
        // Reported after the speaker has taken the new next track, so the list names the current
        // load and its successor.
        QList<CastLoad> inUse;
        if (loaded_) inUse.append(*loaded_);
        if (next_) inUse.append(*next_);
        files_->keepOnly(inUse);
    } catch (const ks::CastRefused&) {
        // The speaker has no next track: the session loads the following item itself.
        if (n == loads_) next_.reset();
    } catch (...) {
        ks::debugLog(QStringLiteral("cast: nothing lined up: ") + ks::messageOf(std::current_exception()));
    }
}

// ---- following the speaker

void CastSession::start() {
    // The timer holds a weak pointer, so polling does not keep a dropped session alive.
    poll_ = clock_.makeTimer();
    poll_->setRepeating(true);
    const std::weak_ptr<CastSession> weak = weak_from_this();
    poll_->onTimeout = [weak] {
        if (const std::shared_ptr<CastSession> session = weak.lock())
            ks::runDetached(session->read(), QStringLiteral("cast: "));
    };
    poll_->start(pollMs);
}

void CastSession::readSoon() {
    if (closed_) return;
    readSoon_ = clock_.makeTimer();
    const std::weak_ptr<CastSession> weak = weak_from_this();
    readSoon_->onTimeout = [weak] {
        if (const std::shared_ptr<CastSession> session = weak.lock())
            ks::runDetached(session->read(), QStringLiteral("cast: "));
    };
    // While loading, the next reading comes after 300 ms; after a command the speaker gets 700 ms.
    readSoon_->start(phase_ == CastPhase::loading ? loadingReadMs : commandReadMs);
}

void CastSession::cancelTimers() {
    if (poll_) poll_->stop();
    if (readSoon_) readSoon_->stop();
}

QCoro::Task<void> CastSession::read() {
    const std::shared_ptr<CastSession> self = shared_from_this();
    // The poll and the early reading can overlap; the later one is dropped instead of queuing
    // behind the first.
    if (reading_ || closed_) co_return;
    reading_ = true;
    // A reading requested before a new load describes the old track and is discarded below.
    const quint64 n = loads_;
    ks::CastReading reading;
    bool answered = true;
    try {
        const std::function<QCoro::Task<ks::CastReading>()> readSpeaker = [this] { return speaker_->read(); };
        reading = co_await command<ks::CastReading>(readSpeaker);
    } catch (...) {
        if (!closed_) ks::debugLog(QStringLiteral("cast: no reading: ") + ks::messageOf(std::current_exception()));
        answered = false;
    }
    // Clears the guard and, while the session is loading, schedules another reading, so progress
    // is watched every 300 ms or so and not just at the poll interval.
    const auto settle = [this] {
        reading_ = false;
        if (phase_ == CastPhase::loading && !closed_) readSoon();
    };
    if (!answered) {
        // Failures must be consecutive: any answered reading resets the count, and the third in a
        // row ends the session.
        if (++failedReads_ >= failedReadsToGiveUp && !closed_) co_await endBy(CastEnd::unreachable);
        settle();
        co_return;
    }
    failedReads_ = 0;
    if (n != loads_ || closed_) {
        settle();
        co_return;
    }
    // The error is held back so that settle() runs first; otherwise reading_ would stay set and no
    // later reading would start.
    std::exception_ptr failure;
    try {
        co_await follow(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    settle();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> CastSession::follow(ks::CastReading reading) {
    if (!loaded_) co_return;
    // The speaker has moved on to the lined-up track by itself. That load becomes the current one,
    // the owner is told, and a new successor is lined up.
    if (next_ && reading.uri == textOf(next_->url)) {
        loaded_ = std::exchange(next_, std::nullopt);
        item_ = loaded_->item;
        phase_ = CastPhase::ready;
        setPosition(reading.position);
        const CastItem moved = loaded_->item;
        if (hooks_.advanced) co_await hooks_.advanced(moved);
        if (closed_) co_return;
        tell();
        co_await lineUp();
        co_return;
    }
    // A foreign address means that someone else is using the speaker. An empty one says nothing
    // about the track, so the state is still evaluated.
    if (!reading.uri.isEmpty() && reading.uri != textOf(loaded_->url)) {
        co_await endBy(CastEnd::takenOver);
        co_return;
    }
    switch (reading.state) {
    case ks::CastState::playing: {
        const CastPhase before = phase_;
        const bool wasPlaying = playing_;
        // With 60 s expected, a reading of 61 s is within tolerance and 62 s is a jump. Zero does
        // not count as one.
        const bool jumped = std::abs((reading.position - position()).count()) > jumpAbove.count() &&
                            reading.position > ks::Duration{0};
        playing_ = true;
        phase_ = CastPhase::ready;
        // Small differences are left alone, so that the displayed position does not jitter with
        // each reading.
        if (before != CastPhase::ready || !wasPlaying || jumped) setPosition(reading.position);
        tell();
        // A speaker stuck at the start of the track is nudged, once per load.
        if (reading.position == ks::Duration{0} && !replayed_ && loadClockMs() >= stuckMs) {
            // Set before the request is awaited, so a further reading cannot send a second nudge.
            replayed_ = true;
            const std::function<QCoro::Task<void>()> nudge = [this] { return speaker_->seek(nudgeTo); };
            co_await tryCommand(nudge);
        }
        break;
    }
    case ks::CastState::paused:
        // During the first 4 s of a load, a paused reading is taken as part of starting up, not as
        // a pause by the user.
        if (phase_ == CastPhase::loading && loadClockMs() < stuckMs) break;
        playing_ = false;
        phase_ = CastPhase::ready;
        setPosition(reading.position);
        tell();
        break;
    case ks::CastState::loading:
        if (phase_ != CastPhase::loading) {
            phase_ = CastPhase::loading;
            tell();
        }
        break;
    case ks::CastState::stopped: co_await stopped(); break;
    }
}

// Tells a natural end from a failure. A stop that arrives while the session is not meant to play
// needs no reaction.
QCoro::Task<void> CastSession::stopped() {
    if (!playing_ || !item_) co_return;
    if (phase_ == CastPhase::loading) {
        // An early stop may just precede playback, so it counts as a failure after 4 s.
        if (loadClockMs() >= stuckMs) fail(*item_);
        co_return;
    }
    const ks::Duration d = item_->duration ? *item_->duration : ks::Duration{0};
    // For a 200 s item, stopping at 196 s is an end and at 190 s a failure. Without a known
    // duration the two cannot be told apart, and it counts as a failure.
    if (d <= ks::Duration{0} || d - position() >= endWithin) {
        fail(*item_);
        co_return;
    }
    // Reached when the speaker stopped at the end without moving on by itself, so the session
    // loads the following item or completes.
    const std::optional<CastItem> following = hooks_.following ? hooks_.following() : std::nullopt;
    if (!following) {
        loaded_.reset();
        next_.reset();
        phase_ = CastPhase::completed;
        setPosition(d);
        tell();
        co_return;
    }
    item_ = following;
    if (hooks_.advanced) co_await hooks_.advanced(*following);
    if (closed_) co_return;
    const CastStartAt fromStart = [] { return ks::Duration{0}; };
    // Runs within read(), whose guard holds off other readings until the load returns; settle()
    // then resumes them.
    co_await load(*following, true, fromStart);
}

// ---- transport

QCoro::Task<void> CastSession::play() {
    const std::shared_ptr<CastSession> self = shared_from_this();
    playing_ = true;
    if (phase_ == CastPhase::completed) phase_ = CastPhase::ready;
    // Restarts the clock at the mark, so time spent paused is not added to the position.
    setPosition(mark_);
    tell();
    const std::function<QCoro::Task<void>()> sendPlay = [this] { return speaker_->play(); };
    // A QCoro task starts as soon as it is created, so the request is queued before the reading is
    // scheduled and awaited afterwards.
    QCoro::Task<void> sent = tryCommand(sendPlay);
    readSoon();
    co_await std::move(sent);
}

QCoro::Task<void> CastSession::pause() {
    const std::shared_ptr<CastSession> self = shared_from_this();
    // Taken before playing_ is cleared; afterwards the time since the last mark would be lost.
    const ks::Duration at = position();
    playing_ = false;
    // After completion the speaker has nothing to pause, so no request is sent.
    if (phase_ == CastPhase::completed) {
        phase_ = CastPhase::idle;
        loaded_.reset();
        setPosition(at);
        tell();
        co_return;
    }
    setPosition(at);
    tell();
    const std::function<QCoro::Task<void>()> sendPause = [this] { return speaker_->pause(); };
    co_await tryCommand(sendPause);
}

QCoro::Task<void> CastSession::seek(ks::Duration to) {
    const std::shared_ptr<CastSession> self = shared_from_this();
    // Shown at once, before the speaker confirms. With nothing loaded, this is all that happens.
    setPosition(to);
    tell();
    if (!loaded_) co_return;
    const std::function<QCoro::Task<void>()> sendSeek = [this, to] { return speaker_->seek(to); };
    QCoro::Task<void> sent = tryCommand(sendSeek);
    readSoon();
    co_await std::move(sent);
}

QCoro::Task<void> CastSession::stop() {
    const std::shared_ptr<CastSession> self = shared_from_this();
    // Makes a load in progress give up, so it cannot start playback after the stop.
    ++loads_;
    const ks::Duration at = position();
    loaded_.reset();
    next_.reset();
    playing_ = false;
    phase_ = CastPhase::idle;
    setPosition(at);
    tell();
    const std::function<QCoro::Task<void>()> sendStop = [this] { return speaker_->stop(); };
    co_await tryCommand(sendStop);
}

// With 10 being sent, calls for 20 and 30 leave just 30 waiting, so the speaker gets 10 and then
// 30.
void CastSession::setVolume(int volume) {
    pendingVolume_ = volume;
    if (sendingVolume_) return;
    ks::runDetached(sendVolumes(), QStringLiteral("cast: "));
}

QCoro::Task<void> CastSession::sendVolumes() {
    const std::shared_ptr<CastSession> self = shared_from_this();
    sendingVolume_ = true;
    // Only the newest value of a burst goes out after the one in flight.
    while (pendingVolume_) {
        // Emptied before the request is awaited, so a value set meanwhile is noticed by the next
        // turn of the loop.
        const int level = *std::exchange(pendingVolume_, std::nullopt);
        const std::function<QCoro::Task<void>()> sendLevel = [this, level] { return speaker_->setVolume(level); };
        co_await tryCommand(sendLevel);
    }
    sendingVolume_ = false;
}

// ---- endings

QCoro::Task<void> CastSession::end() {
    const std::shared_ptr<CastSession> self = shared_from_this();
    if (closed_ || ending_) co_return;
    // closed_ has to stay false for now, because command() would otherwise reject the stop and
    // release below.
    ending_ = true;
    cancelTimers();
    ++loads_;
    // A failed stop does not prevent the release. Both form one queued request, so no other
    // command can come between them.
    const auto stopAndRelease = [](ks::CastSpeaker* speaker) -> QCoro::Task<void> {
        try {
            co_await speaker->stop();
        } catch (...) {
        }
        co_await speaker->release();
    };
    const std::function<QCoro::Task<void>()> stopThenRelease = [this, stopAndRelease] { return stopAndRelease(speaker_.get()); };
    co_await tryCommand(stopThenRelease);
    co_await closeNow();
}

QCoro::Task<void> CastSession::closeNow() {
    if (closed_) co_return;
    // Set before the first wait: a second call returns at once, and requests still queued fail
    // instead of reaching the speaker.
    closed_ = true;
    ++loads_;
    cancelTimers();
    co_await files_->close();
    speaker_->close();
}

QCoro::Task<void> CastSession::endBy(CastEnd reason) {
    if (closed_ || ending_) co_return;
    ending_ = true;
    // No stop or release: the speaker is gone, or someone else's now.
    co_await closeNow();
    ks::debugLog(QStringLiteral("cast: the session ended: ") + toString(reason));
    if (ended_) ended_(reason);
}

// The speaker still answers commands here, so it is stopped and released through end() before the
// owner learns the reason.
QCoro::Task<void> CastSession::handBack() {
    co_await end();
    ks::debugLog(QStringLiteral("cast: the speaker fetched nothing from this computer"));
    if (ended_) ended_(CastEnd::blocked);
}

} // namespace app
