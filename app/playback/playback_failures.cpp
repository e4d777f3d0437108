/*
 * Decides what happens when a queued entry cannot be opened: skip it, or hold playback and probe
 * its source until it answers. onEvent queues the failures, and a single drain passes them to
 * onLoadFailed, which holds the queue, probes, and then either moves on or sets hold_ and starts
 * the retries. look probes again and resumes, while onPosition and onPlayer end a hold once
 * playback advances or the user goes elsewhere. After an await the object may be gone, so self is
 * checked before members are used again.
 */
#include "app/playback/playback_failures.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/playback/source_probe.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace app {

namespace {

constexpr qint64 staleLastMs = 300'000;
constexpr qint64 tellAgainMs = 5'000;
constexpr ks::Duration failureNearEnd = std::chrono::seconds(10);

void runDetached(QCoro::Task<void> task) { ks::runDetached(std::move(task), QStringLiteral("playback failures: ")); }

QString capitalised(const QString& text) {
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace

PlaybackFailures::PlaybackFailures(PlayerService& service, ks::Clock& clock, QObject* parent)
    : QObject(parent), service_(service), clock_(clock) {
    // The clock is captured by reference, so it must outlive this object and its running probes.
    probe_ = [&clock](QUrl address) { return sourceAnswers(std::move(address), probeTimeout, clock); };
}

PlaybackFailures::~PlaybackFailures() { stopRetrying(); }

void PlaybackFailures::attach() {
    if (attached_) return;
    attached_ = true;
    QueuePlayer* player = &service_.castable();
    connect(player, &QueuePlayer::playbackEventOccurred, this, &PlaybackFailures::onEvent);
    connect(player, &QueuePlayer::positionChanged, this, &PlaybackFailures::onPosition);
    connect(&service_, &PlayerService::changed, this, &PlaybackFailures::onPlayer);
}

QString PlaybackFailures::messageFor(const std::optional<QString>& title) {
    if (!title) return QStringLiteral("Could not open the rest of the queue.");
    return QStringLiteral("Could not open \u201C") + *title + QStringLiteral("\u201D.");
}

QString PlaybackFailures::volumeName(const QString& root) {
    static const QRegularExpression drive(QStringLiteral(R"(^[A-Za-z]:\\?$)"));
    return drive.match(root).hasMatch() ? root.left(2) : root;
}

std::optional<qint64> PlaybackFailures::heldEntryId() const {
    if (!hold_) return std::nullopt;
    return hold_->entry->id;
}

bool PlaybackFailures::isCurrent(const QueueEntryPtr& entry) const {
    const QueueEntryPtr current = service_.currentEntry();
    return current && entry && current->id == entry->id;
}

// ---- the player's streams

void PlaybackFailures::onEvent(const ks::PlaybackEvent& event) {
    if (!event.errorCode) return;
    const QList<QueueEntryPtr> loaded = service_.loaded();
    // With this code the error message holds the index of the failed entry as text; text that is
    // not an index into the loaded entries is ignored.
    if (*event.errorCode == 2) {
        bool isNumber = false;
        const int index = event.errorMessage.value_or(QString()).toInt(&isNumber);
        if (!isNumber || index < 0 || index >= loaded.size()) return;
        lastFailureMoves_ = moves_;
        // The entries, the playing state and the move count are kept as they are now, since the
        // queue may have changed by the time drain reaches this failure.
        pending_.push_back(Failure{loaded, index, service_.castable().playing(), moves_});
        if (handling_) return;
        // One failure is handled at a time, each after the player's own report has run its course.
        handling_ = true;
        QTimer::singleShot(0, this, [this] { runDetached(drain()); });
        return;
    }
    std::optional<int> index;
    if (event.currentIndex >= 0 && event.currentIndex < loaded.size()) index = event.currentIndex;
    onGiveUp(index);
}

// Handles the errors that do not name a failed entry: pauses and tells the user, with a title if
// the index is within the loaded entries. It stays silent when a load failure was already noted
// since the last hold, which shows as equal move counts.
void PlaybackFailures::onGiveUp(std::optional<int> index) {
    if (hold_ || handling_) return;
    // The player told of the entries it could not open on its way here: their handling has
    // already said what there is to say.
    if (lastFailureMoves_ == moves_) return;
    const QList<QueueEntryPtr> loaded = service_.loaded();
    std::optional<QString> title;
    if (index && *index >= 0 && *index < loaded.size()) title = loaded[*index]->track.title;
    runDetached(service_.pause());
    Q_EMIT message(messageFor(title));
}

void PlaybackFailures::onPosition() {
    const QueueEntryPtr current = service_.currentEntry();
    if (!current || !service_.playing()) return;
    const ks::Duration position = service_.positionNow();
    // Only progress within the same entry proves that it plays. That ends the run of skips and any
    // hold, whereas a jump to another entry proves nothing.
    if (last_ && last_->entryId == current->id && position > last_->position) {
        skipped_ = 0;
        if (hold_ && !handling_) release();
    }
    // Zero is not kept, so an entry that stands at its start without opening does not wipe out the
    // place where listening was.
    if (position <= ks::Duration{0}) return;
    last_ = Last{position, current->id, clock_.nowMs()};
}

void PlaybackFailures::onPlayer() {
    if (!hold_ || handling_ || isCurrent(hold_->entry)) return;
    // Started again, the held entry fails to open once more and the player runs on past it by
    // itself before it says so: that is not the user moving on, and the failure comes next.
    if (service_.castable().playing()) {
        const QList<QueueEntryPtr> loaded = service_.loaded();
        const auto held = std::find_if(loaded.begin(), loaded.end(),
                                       [&](const QueueEntryPtr& e) { return e->id == hold_->entry->id; });
        const std::optional<int> current = service_.currentIndex();
        // With the held entry at index 3, playing at index 4 keeps the hold, while playing at
        // index 1 releases it.
        if (held != loaded.end() && current && *current > held - loaded.begin()) return;
    }
    release();
}

// ---- load failures

QCoro::Task<void> PlaybackFailures::drain() {
    QPointer<PlaybackFailures> self(this);
    while (!pending_.empty()) {
        const Failure failure = pending_.front();
        pending_.pop_front();
        // Told before the latest hold: the hold has stopped the run it came from.
        if (failure.moves != moves_) continue;
        try {
            co_await onLoadFailed(failure);
        } catch (...) {
            ks::debugLog(QStringLiteral("playback failure not handled: ") + ks::messageOf(std::current_exception()));
        }
        if (!self) co_return;
    }
    // Cleared only once the queue is empty: until then onEvent just adds to pending_, and no
    // second drain starts.
    handling_ = false;
}

QCoro::Task<bool> PlaybackFailures::holdAt(QueueEntryPtr entry, ks::Duration position) {
    // Counted before the service is asked, so failures noted earlier are already out of date: one
    // noted at count 4 is dropped by drain once the count is 5.
    ++moves_;
    co_return co_await service_.holdAt(std::move(entry), position);
}

QCoro::Task<bool> PlaybackFailures::answers(std::optional<QUrl> address) {
    // Without an address there is nothing to probe, and the failure is put down to the entry
    // itself. onLoadFailed asks away first, so an offline source does not end up here.
    if (!address) co_return true;
    co_return co_await probe_(*address);
}

QCoro::Task<void> PlaybackFailures::onLoadFailed(Failure failure) {
    QPointer<PlaybackFailures> self(this);
    const QueueEntryPtr failed = failure.loaded[failure.index];
    const qint64 now = clock_.nowMs();

    if (hold_) {
        // During a hold only the held entry matters: its failing again means that it was started
        // while its source was still away.
        if (failed->id != hold_->entry->id) co_return;
        const std::shared_ptr<Hold> hold = hold_;
        // Once set, resume stays set, so a play pressed during the hold takes effect when the
        // source answers.
        hold->resume = hold->resume || failure.wasPlaying;
        co_await holdAt(hold->entry, hold->position);
        // Compared by pointer: a hold released or replaced during the await must not be told of or
        // retried.
        if (!self || hold_ != hold) co_return;
        if (clock_.nowMs() - hold->toldMs > tellAgainMs) {
            Q_EMIT message((hold->signedOut ? QStringLiteral("Still signed out of ") : QStringLiteral("Still can\u2019t reach ")) +
                           hold->place + QStringLiteral("."));
            hold->toldMs = clock_.nowMs();
        }
        retryNow();
        co_return;
    }

    // Where to hold: where listening was, unless that was long ago or near the end of the track
    // before the failed one.
    QueueEntryPtr at = failed;
    // Say the track before the failed one lasts 200 s. Last heard at 120 s, it has 80 s left and
    // is held there; last heard at 195 s, it has only 5 s left, and the failed entry is held at 0
    // instead. If the failed entry was itself the last one heard, it is held at its own position.
    ks::Duration position{0};
    if (last_ && now - last_->atMs < staleLastMs) {
        if (last_->entryId == failed->id) {
            position = last_->position;
        } else if (failure.index > 0 && failure.loaded[failure.index - 1]->id == last_->entryId) {
            const QueueEntryPtr previous = failure.loaded[failure.index - 1];
            if (previous->track.duration - last_->position > failureNearEnd) {
                at = previous;
                position = last_->position;
            }
        }
    }
    // Held before the probe, so the player does not run on through the queue while the answer is
    // awaited.
    const bool held = co_await holdAt(at, position);
    if (!self || !held) co_return;

    const std::optional<QUrl> address = service_.streamUriOf(failed);
    std::optional<Away> gone;
    if (!address) gone = away(failed);
    bool answered = false;
    if (!gone) answered = co_await answers(address);
    // If the user moved to another entry during the probe, the queue is left as they put it.
    if (!self || !isCurrent(at)) co_return;

    const ks::Duration start{0};
    if (answered) {
        const int before = skipped_;
        ++skipped_;
        // The count bounds a run of entries that do not open: with 3 loaded, the first two
        // failures move on, and at the third 2 + 1 is not below 3, so the run ends with a message.
        if (failure.index + 1 < failure.loaded.size() && before + 1 < service_.loaded().size()) {
            const QueueEntryPtr next = failure.loaded[failure.index + 1];
            const bool moved = co_await holdAt(next, start);
            if (!self) co_return;
            if (moved) {
                if (failure.wasPlaying) runDetached(service_.play());
                co_return;
            }
        }
        // Reached at the end of the queue, at the skip limit, or when the service did not take the
        // next entry.
        co_await holdAt(failed, start);
        if (!self) co_return;
        skipped_ = 0;
        Q_EMIT message(messageFor(failed->track.title));
        co_return;
    }

    auto hold = std::make_shared<Hold>();
    hold->entry = at;
    hold->position = position;
    hold->failed = failed;
    hold->address = address;
    hold->place = gone ? gone->name : where(failed, address);
    hold->signedOut = gone && gone->signedOut;
    hold->resume = failure.wasPlaying;
    hold->toldMs = clock_.nowMs();
    // Set only now that the source is known to be away, so holding() stays false for the short
    // holds made while probing or skipping.
    hold_ = hold;
    Q_EMIT message((hold->signedOut ? QStringLiteral("Signed out of ") : QStringLiteral("Can\u2019t reach ")) + hold->place +
                   QStringLiteral("."));
    const std::optional<QString> tag = CombinedBackend::tagOf(failed->track.id);
    if (CombinedBackend* backend = service_.backend(); backend && CombinedBackend::isServerTag(tag))
        backend->unreachable(*tag);
    retries_ = 0;
    scheduleRetry();
}

std::optional<PlaybackFailures::Away> PlaybackFailures::away(const QueueEntryPtr& entry) const {
    CombinedBackend* backend = service_.backend();
    if (!backend) return std::nullopt;
    const std::optional<QString> tag = CombinedBackend::tagOf(entry->track.id);
    // An entry that still has an owner is not away, whatever its tag says.
    if (!tag || backend->ownerOf(entry->track.id)) return std::nullopt;
    const std::optional<QString> name = backend->offlineNameOf(*tag);
    if (!name) return std::nullopt;
    return Away{*name, backend->needsSignIn(*tag)};
}

QString PlaybackFailures::where(const QueueEntryPtr& entry, const std::optional<QUrl>& address) const {
    if (address && address->isLocalFile()) return volumeName(volumeOf(address->toLocalFile()));
    const std::optional<QString> tag = CombinedBackend::tagOf(entry->track.id);
    if (CombinedBackend* backend = service_.backend(); backend && CombinedBackend::isServerTag(tag))
        return backend->nameOf(*tag);
    return address ? address->host() : QString();
}

// ---- probing again

void PlaybackFailures::scheduleRetry() {
    // Retries 0 to 4 take the five delays in turn; from then on the index stays at 4, which is 30
    // s.
    const qint64 delay = scheduleMs[static_cast<size_t>(std::min(retries_, 4))];
    ++retries_;
    startRetry(delay);
}

void PlaybackFailures::retryNow() {
    // Starts the schedule over, so if the immediate probe fails the next one follows after 3 s.
    retries_ = 0;
    startRetry(0);
}

void PlaybackFailures::startRetry(qint64 delayMs) {
    stopRetrying();
    if (delayMs == 0) {
        // At once, though not inside the step that asked for it.
        QTimer::singleShot(0, this, [this] { runDetached(look()); });
        return;
    }
    retryTimer_ = clock_.makeTimer();
    retryTimer_->onTimeout = [this] { runDetached(look()); };
    retryTimer_->start(delayMs);
}

void PlaybackFailures::stopRetrying() {
    if (retryTimer_) retryTimer_->stop();
}

QCoro::Task<void> PlaybackFailures::look() {
    const std::shared_ptr<Hold> hold = hold_;
    // A look queued with no delay is not cancelled by stopRetrying, so it can run after its hold
    // has ended.
    if (!hold) co_return;
    QPointer<PlaybackFailures> self(this);
    // A failure without an address asks the service again at each look, as one may be available by
    // now. Here, unlike in answers, having none counts as no answer.
    const std::optional<QUrl> address = hold->address ? hold->address : service_.streamUriOf(hold->failed);
    bool answered = false;
    if (address) answered = co_await probe_(*address);
    if (!self || hold_ != hold) co_return;
    if (!answered) {
        scheduleRetry();
        co_return;
    }
    // Released before the message, so that its receivers already see holding() as false; the local
    // pointer keeps the hold's data alive for the lines below.
    release();
    Q_EMIT message(capitalised(hold->place) + QStringLiteral(" is back."));
    if (hold->resume && isCurrent(hold->entry)) runDetached(service_.play());
}

void PlaybackFailures::release() {
    hold_.reset();
    stopRetrying();
}

} // namespace app
