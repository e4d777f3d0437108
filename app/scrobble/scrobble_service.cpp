#include "app/scrobble/scrobble_service.h"

#include "app/scrobble/scrobble_error.h"
#include "app/state/preferences.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/own_thread_call.h"

#include <algorithm>
#include <exception>

namespace app {
namespace {

QCoro::Task<void> noSaveYet() { co_return; }

} // namespace

ScrobbleService::ScrobbleService(QString id, Preferences& preferences, ks::Clock& clock, QObject* parent)
    : QObject(parent), preferences_(preferences), clock_(clock), id_(std::move(id)), retry_(clock.makeTimer()),
      lastSave_(std::make_shared<SharedTask<void>>(noSaveYet())) {
    retry_->onTimeout = [this] { send(); };
}

ScrobbleService::~ScrobbleService() {
    *alive_ = false;
    retry_->stop();
}

bool ScrobbleService::takes(const Listen&) const { return true; }

bool ScrobbleService::retryScheduled() const { return retry_->isActive(); }

void ScrobbleService::setSending(bool on) {
    if (sending_ == on) return;
    sending_ = on;
    Q_EMIT changed();
    send();
}

// ---- taking plays

void ScrobbleService::counted(const Listen& listen) {
    if (!counting() || !takes(listen)) return;
    queue_.append(listen);
    if (queue_.size() > mostQueued) {
        const qsizetype over = queue_.size() - mostQueued;
        queue_.remove(0, over);
        firstSerial_ += over;
    }
    save();
    Q_EMIT changed();
    send();
}

void ScrobbleService::started(const Listen& listen) {
    if (!counting() || refused_ || !takes(listen)) return;
    announceLoose(this, alive_, listen);
}

QCoro::Task<void> ScrobbleService::announceLoose(ScrobbleService* self, std::shared_ptr<bool> alive, Listen listen) {
    const qint64 generation = self->generation_;
    const QString id = self->id_;
    try {
        QCoro::Task<void> announcing = self->announce(std::move(listen));
        co_await std::move(announcing);
    } catch (const ScrobbleError& error) {
        const ScrobbleFailure failure = error.failure();
        if (*alive && (failure == ScrobbleFailure::badToken || failure == ScrobbleFailure::badKey))
            self->refuse(generation);
    } catch (...) {
        ks::debugLog(id + QStringLiteral(" now playing failed: ") + ks::messageOf(std::current_exception()));
    }
}

void ScrobbleService::refuse(qint64 generation) {
    if (generation != generation_ || refused_) return;
    refused_ = true;
    Q_EMIT changed();
}

void ScrobbleService::connectedAgain() {
    ++generation_;
    refused_ = false;
    retry_->stop();
    backOffMs_ = 0;
    Q_EMIT changed();
    send();
}

QCoro::Task<void> ScrobbleService::forgetQueue() {
    ++generation_;
    refused_ = false;
    retry_->stop();
    backOffMs_ = 0;
    firstSerial_ += queue_.size();
    queue_.clear();
    Q_EMIT changed();
    save();
    QCoro::Task<void> removed = lastSave();
    co_await std::move(removed);
}

// ---- the send loop

void ScrobbleService::send() {
    if (loopRunning_ || retry_->isActive()) return;
    sendLoop(this, alive_);
}

QCoro::Task<void> ScrobbleService::sendLoop(ScrobbleService* self, std::shared_ptr<bool> alive) {
    self->loopRunning_ = true;
    // However the loop ends, a later play may start another.
    struct Ended {
        ScrobbleService* self;
        std::shared_ptr<bool> alive;
        ~Ended() {
            if (*alive) self->loopRunning_ = false;
        }
    };
    const Ended ended{self, alive};
    const QString id = self->id_;
    qsizetype oneAtATime = 0;
    try {
        for (;;) {
            if (self->queue_.isEmpty() || !self->counting() || self->refused_) co_return;
            const qint64 generation = self->generation_;
            const qsizetype size = std::min<qsizetype>(oneAtATime > 0 ? 1 : self->batchSize(), self->queue_.size());
            const qint64 firstSerial = self->firstSerial_;
            QList<Listen> batch = self->queue_.mid(0, size);
            std::exception_ptr failure;
            try {
                QCoro::Task<void> submitting = self->submit(std::move(batch));
                co_await std::move(submitting);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive) co_return;
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const ScrobbleError& error) {
                    switch (error.failure()) {
                    case ScrobbleFailure::badToken:
                    case ScrobbleFailure::badKey:
                    case ScrobbleFailure::expired:
                        // Turned down for credentials the user has replaced since: the batch goes
                        // again with the new ones (after a disconnection the queue is empty).
                        if (generation != self->generation_) continue;
                        self->refuse(generation);
                        co_return;
                    case ScrobbleFailure::unreachable:
                    case ScrobbleFailure::busy:
                        self->later(error.retryAfterMs());
                        co_return;
                    case ScrobbleFailure::refused:
                        if (size > 1) {
                            oneAtATime = size;
                            continue;
                        }
                        ks::debugLog(id + QStringLiteral(" refused a play, dropped: ") + error.text().value_or(QString()));
                        break;
                    }
                } catch (...) {
                    ks::debugLog(id + QStringLiteral(" send failed: ") + ks::messageOf(std::current_exception()));
                    self->later(std::nullopt);
                    co_return;
                }
            }
            self->dropSent(firstSerial, size);
            self->backOffMs_ = 0;
            self->save();
            Q_EMIT self->changed();
            if (oneAtATime > 0) --oneAtATime;
        }
    } catch (...) {
        ks::debugLog(id + QStringLiteral(" send failed: ") + ks::messageOf(std::current_exception()));
    }
}

void ScrobbleService::dropSent(qint64 firstSerial, qsizetype count) {
    // Only the plays of the batch go: a queue emptied meanwhile stays empty, and plays that the
    // limit pushed out are not counted twice.
    const qint64 end = firstSerial + count;
    const qsizetype drop = std::clamp<qint64>(end - firstSerial_, 0, queue_.size());
    queue_.remove(0, drop);
    firstSerial_ += drop;
}

void ScrobbleService::later(std::optional<qint64> delayMs) {
    qint64 delay = 0;
    if (delayMs) {
        delay = std::max<qint64>(0, *delayMs);
    } else {
        backOffMs_ = std::clamp(backOffMs_ * 2, shortestRetryMs, longestRetryMs);
        delay = backOffMs_;
    }
    retry_->start(delay);
}

// ---- the stored queue

void ScrobbleService::save() {
    ++savesAsked_;
    // A round under way goes round again for this one.
    if (saving_) return;
    saving_ = true;
    lastSave_ = std::make_shared<SharedTask<void>>(saveRounds(this, alive_));
}

QCoro::Task<void> ScrobbleService::saveRounds(ScrobbleService* self, std::shared_ptr<bool> alive) {
    Preferences& preferences = self->preferences_;
    const QString id = self->id_;
    const QString key = self->queueKey();
    // Saves asked for while a round runs are folded into the next: it writes the queue as it is then.
    while (*alive && self->savesDone_ < self->savesAsked_) {
        const quint64 upTo = self->savesAsked_;
        try {
            if (self->queue_.isEmpty()) {
                self->savesDone_ = upTo;
                co_await preferences.remove(key);
                continue;
            }
            // A long queue's text is made apart from the UI thread; it shares the plays, never
            // changing them.
            std::function<std::string()> work = [listens = self->queue_] { return Listen::listText(listens); };
            QCoro::Task<std::optional<std::string>> making =
                ks::callInOwnThread<std::string>(std::move(work), ks::Clock::system(), saveBuildLimitMs);
            std::optional<std::string> text = co_await std::move(making);
            if (!*alive) break;
            if (!text) throw ks::Error(QStringLiteral("The queue was not made ready to store in time."));
            // The queue changed again meanwhile: the next round's text replaces this one.
            if (self->savesAsked_ > upTo) continue;
            self->savesDone_ = upTo;
            QCoro::Task<void> storing = preferences.setUtf8String(key, std::move(*text));
            co_await std::move(storing);
        } catch (...) {
            if (*alive) self->savesDone_ = std::max(self->savesDone_, upTo);
            ks::debugLog(id + QStringLiteral(" queue save failed: ") + ks::messageOf(std::current_exception()));
        }
    }
    if (*alive) self->saving_ = false;
}

QCoro::Task<void> ScrobbleService::lastSave() const {
    const std::shared_ptr<SharedTask<void>> last = lastSave_;
    QCoro::Task<void> waiting = last->wait();
    co_await std::move(waiting);
}

void ScrobbleService::loadQueue() {
    const std::optional<nlohmann::ordered_json> stored = preferences_.value(queueKey());
    if (stored) {
        if (!stored->is_string()) {
            keepUnreadable(stored->dump(), QStringLiteral("the stored value is not a text"));
        } else {
            const std::string& text = stored->get_ref<const std::string&>();
            Listen::ReadList read = Listen::readList(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
            if (read.failure) keepUnreadable(text, *read.failure);
            queue_.append(std::move(read.listens));
            if (queue_.size() > mostQueued) {
                const qsizetype over = queue_.size() - mostQueued;
                queue_.remove(0, over);
                firstSerial_ += over;
            }
        }
    }
    Q_EMIT changed();
    send();
}

void ScrobbleService::keepUnreadable(const std::string& text, const QString& failure) {
    const QString badKey = queueKey() + QStringLiteral(".bad");
    ks::debugLog(QStringLiteral("%1 queue unreadable: %2; its text is kept under %3").arg(id_, failure, badKey));
    const std::optional<nlohmann::ordered_json> kept = preferences_.value(badKey);
    if (kept && kept->is_string() && kept->get_ref<const std::string&>() == text) return;
    const auto keeping = [](Preferences& preferences, QString key, std::string text, QString id) -> QCoro::Task<void> {
        try {
            co_await preferences.setUtf8String(std::move(key), std::move(text));
        } catch (...) {
            ks::debugLog(id + QStringLiteral(" unreadable queue not kept: ") + ks::messageOf(std::current_exception()));
        }
    };
    keeping(preferences_, badKey, text, id_);
}

} // namespace app
