#pragma once

#include "app/artwork/rate_limiter.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>

namespace app {

// Runs tasks one at a time in the order they were asked for, and lets at most `limit` of them
// start within any `windowMs`: the next one waits until the oldest of those starts leaves the
// window. Used on one thread only; it must outlive the tasks it runs.
class WindowLimiter {
public:
    static constexpr int limit = 20;
    static constexpr qint64 windowMs = 60'000;

    explicit WindowLimiter(ks::Clock& clock) : clock_(clock), inner_(0, clock) {}

    // As RateLimiter::run. A skip test is asked again after a wait for the window, where one that
    // throws fails the task with its failure.
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> task, std::function<bool()> skip = {}) {
        std::function<QCoro::Task<T>()> windowed = [this, task = std::move(task), skip]() {
            return startInWindow<T>(task, skip);
        };
        co_return co_await inner_.run<T>(std::move(windowed), skip);
    }

private:
    template <typename T>
    QCoro::Task<T> startInWindow(std::function<QCoro::Task<T>()> task, std::function<bool()> skip) {
        qint64 now = clock_.monotonicMs();
        dropOld(now);
        if (int(starts_.size()) >= limit) {
            co_await clock_.sleep(starts_.front() + windowMs - now);
            if (skip && skip()) throw TaskSkipped();
            now = clock_.monotonicMs();
            starts_.pop_front();
        }
        starts_.push_back(now);
        co_return co_await task();
    }

    void dropOld(qint64 now) {
        while (!starts_.empty() && starts_.front() <= now - windowMs) starts_.pop_front();
    }

    ks::Clock& clock_;
    RateLimiter inner_;
    std::deque<qint64> starts_;
};

} // namespace app
