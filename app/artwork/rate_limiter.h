#pragma once

#include "app/core/lyrics/shared_task.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// The failure of a RateLimiter::run whose caller no longer wanted it when its turn came.
class TaskSkipped : public ks::Error {
public:
    TaskSkipped() : ks::Error(QStringLiteral("The task was no longer wanted.")) {}
};

// Runs tasks one at a time in the order they were asked for, each after the one before has ended
// and no sooner than a minimum gap after the previous start. Used on one thread only; it must
// outlive the tasks it runs.
class RateLimiter {
public:
    RateLimiter(qint64 minimumGapMs, ks::Clock& clock) : gapMs_(minimumGapMs), clock_(clock) {}

    // Runs `task` when its turn comes. `skip` is asked then, and again after the wait for the gap
    // (a test that throws counts as true): true ends the call with TaskSkipped, and the task is
    // never started. Otherwise the call gives the task's value or failure.
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> task, std::function<bool()> skip = {}) {
        auto previous = tail_;
        auto own = std::make_shared<Latch>();
        tail_ = own;
        const OpensWhenDone opener{own};
        if (previous) {
            auto earlierDone = previous->wait(); // named: GCC 12 destroys awaited temporaries twice
            co_await earlierDone;
        }
        if (skips(skip)) throw TaskSkipped();
        if (lastStartMs_) {
            const qint64 waitMs = *lastStartMs_ + gapMs_ - clock_.monotonicMs();
            if (waitMs > 0) {
                co_await clock_.sleep(waitMs);
                if (skips(skip)) throw TaskSkipped();
            }
        }
        lastStartMs_ = clock_.monotonicMs();
        co_return co_await task();
    }

private:
    struct OpensWhenDone {
        std::shared_ptr<Latch> latch;
        ~OpensWhenDone() { latch->open(); }
    };

    static bool skips(const std::function<bool()>& skip) {
        if (!skip) return false;
        try {
            return skip();
        } catch (...) {
            return true;
        }
    }

    qint64 gapMs_;
    ks::Clock& clock_;
    std::shared_ptr<Latch> tail_;
    std::optional<qint64> lastStartMs_;
};

} // namespace app
