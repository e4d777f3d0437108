/*
 * Applies equalizer chains through one coroutine, drain, which loops until no work is left. apply,
 * rebuilt and the two timers only record what is wanted and call start, so no two batches reach
 * the sink at once. current_ holds the chain with its live values, applied_ the text last set as
 * "af"; while they differ, the settle timer keeps looking for a moment to bring the text up to
 * date.
 */
#include "app/eq/eq_engine.h"

#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>

namespace app {

EqEngine::EqEngine(EqSink& sink, ks::Clock& clock)
    : sink_(sink), settleTimer_(clock.makeTimer()), retryTimer_(clock.makeTimer()) {
    settleTimer_->onTimeout = [this] { settle(); };
    retryTimer_->onTimeout = [this] {
        resendWanted_ = true;
        start();
    };
}

EqEngine::~EqEngine() = default;

void EqEngine::apply(EqChain chain) {
    pending_ = std::move(chain);
    start();
}

void EqEngine::rebuilt() {
    // When the texts agree, a graph rebuilt from "af" already has the live values, and a chain
    // without filters has none to restore.
    if (current_.af() == applied_ || current_.filters().empty()) return;
    resendWanted_ = true;
    retries_ = 0;
    start();
}

void EqEngine::start() {
    // A running drain checks the wishes again before it ends, so whatever was recorded meanwhile
    // is picked up by its next pass.
    if (draining_) return;
    draining_ = true;
    ks::runDetached(drain(), QStringLiteral("the equalizer chain could not be applied: "));
}

QCoro::Task<void> EqEngine::drain() {
    // The engine can be destroyed while the coroutine waits, so self is checked after each
    // co_await before a member is touched.
    const QPointer<EqEngine> self(this);
    for (;;) {
        if (!pending_ && !rebuildWanted_ && !resendWanted_) {
            draining_ = false;
            co_return;
        }
        const bool fromPending = pending_.has_value();
        const bool fullSet = rebuildWanted_ && !fromPending;
        const bool resend = resendWanted_ && !fromPending;
        EqChain target = fromPending ? std::move(*pending_) : current_;
        pending_.reset();
        // The flags are cleared before the first wait, so a wish that arrives during it survives
        // for the next pass. A waiting chain goes ahead of both.
        rebuildWanted_ = false;
        resendWanted_ = false;
        try {
            std::optional<QList<EqCommand>> commands;
            if (resend) commands = target.allValues();
            else if (!fullSet) commands = target.commandsFrom(current_);

            if (!commands) {
                const QString text = target.af();
                // Setting "af" makes libmpv build a new graph, so an unchanged text is not sent
                // again.
                if (text != applied_) {
                    co_await sink_.setFilterString(text);
                    if (!self) co_return;
                }
                applied_ = text;
                current_ = std::move(target);
                continue;
            }
            if (commands->isEmpty()) {
                current_ = std::move(target);
                continue;
            }
            bool refused = false;
            for (const EqCommand& command : *commands) {
                const bool taken = co_await sink_.sendCommand(command.key, command.value, command.target);
                if (!self) co_return;
                if (!taken) refused = true;
            }
            // A player made from now on starts with the new values.
            sink_.keepFilterString(target.af());
            settleLater();
            // current_ is still the chain from before this batch here; it is replaced only further
            // down.
            if (refused && (resend || current_.af() != applied_)) {
                if (retries_++ >= maxRetries) {
                    ks::debugLog(QStringLiteral("the equalizer's filter commands were refused %1 times; they wait for "
                                                "the next new graph")
                                     .arg(maxRetries));
                } else {
                    retryTimer_->stop();
                    retryTimer_->start(100);
                }
            }
            // A refused batch whose players were built from the applied text is left to the settle
            // check, which brings them up to date.
            current_ = std::move(target);
        } catch (...) {
            if (!self) co_return;
            ks::debugLog(QStringLiteral("the equalizer chain could not be applied: ") +
                         ks::messageOf(std::current_exception()));
            // pending_ is left alone, so a chain that came in during the failed attempt is still
            // applied by the next pass, and compared with the failed chain instead of the earlier
            // one.
            cancelTimers();
            rebuildWanted_ = false;
            resendWanted_ = false;
            current_ = EqChain::failed();
        }
    }
}

void EqEngine::settleLater(qint64 delayMs) {
    settleTimer_->stop();
    settleTimer_->start(delayMs);
}

// Rewrites "af", and so rebuilds the graphs, only while nothing plays.
void EqEngine::settle() {
    if (current_.af() == applied_) return;
    // Rewriting the text now would disturb the sound, so the check comes back every second until
    // playback has stopped.
    if (sink_.anyPlaying()) {
        settleLater(1000);
        return;
    }
    rebuildWanted_ = true;
    start();
}

void EqEngine::cancelTimers() {
    settleTimer_->stop();
    retryTimer_->stop();
}

} // namespace app
