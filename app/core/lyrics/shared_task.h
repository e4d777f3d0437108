#pragma once

#include "ks_core/base/clock.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace app {

// A gate that coroutines wait at until it is opened once; those that come later pass at once.
// Used on one thread only.
class Latch {
public:
    bool isOpen() const { return state_->open; }

    // Lets every waiting coroutine go on, in the order they came, before this returns.
    void open() {
        if (state_->open) return;
        state_->open = true;
        auto waiting = std::move(state_->waiting);
        for (const auto& waiter : waiting) {
            if (waiter->resumed) continue;
            waiter->resumed = true;
            waiter->handle.resume();
        }
    }

    auto wait() const { return Awaiter{state_, nullptr, 0}; }

    // Waits at most `timeoutMs` on `clock`; the answer is whether the latch opened in time.
    auto waitAtMost(ks::Clock& clock, qint64 timeoutMs) const { return Awaiter{state_, &clock, timeoutMs}; }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        bool resumed = false;
    };
    struct State {
        bool open = false;
        std::vector<std::shared_ptr<Waiter>> waiting;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        ks::Clock* clock;
        qint64 timeoutMs;
        std::shared_ptr<ks::ClockTimer> timer{};

        bool await_ready() const noexcept { return state->open; }
        void await_suspend(std::coroutine_handle<> handle) {
            auto waiter = std::make_shared<Waiter>(Waiter{handle});
            state->waiting.push_back(waiter);
            if (!clock) return;
            timer = clock->makeTimer();
            timer->onTimeout = [waiter] {
                if (waiter->resumed) return;
                waiter->resumed = true;
                waiter->handle.resume();
            };
            timer->start(timeoutMs);
        }
        bool await_resume() noexcept {
            if (timer) timer->stop();
            return state->open;
        }
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The outcome of one running task that any number of callers may wait for. The task starts when
// the SharedTask is made; its value is copied to each caller, its failure rethrown to each.
template <typename T>
class SharedTask {
public:
    explicit SharedTask(QCoro::Task<T> task) : outcome_(std::make_shared<Outcome>()) {
        drive(outcome_, std::move(task));
    }

    bool isDone() const { return outcome_->done.isOpen(); }

    QCoro::Task<T> wait() const {
        auto outcome = outcome_;
        auto done = outcome->done.wait(); // named: GCC 12 destroys awaited temporaries twice
        co_await done;
        co_return take(*outcome);
    }

    // As wait, but gives up after `timeoutMs` on `clock` with the failure that `timedOut` makes;
    // the task runs on.
    QCoro::Task<T> waitAtMost(ks::Clock& clock, qint64 timeoutMs, std::function<std::exception_ptr()> timedOut) const {
        auto outcome = outcome_;
        auto inTime = outcome->done.waitAtMost(clock, timeoutMs); // named, as in wait
        const bool done = co_await inTime;
        if (!done) std::rethrow_exception(timedOut());
        co_return take(*outcome);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct Outcome {
        Latch done;
        std::optional<Stored> value;
        std::exception_ptr failure;
    };

    static QCoro::Task<void> drive(std::shared_ptr<Outcome> outcome, QCoro::Task<T> task) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                outcome->value.emplace();
            } else {
                outcome->value.emplace(co_await task);
            }
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done.open();
    }

    static T take(const Outcome& outcome) {
        if (outcome.failure) std::rethrow_exception(outcome.failure);
        if constexpr (!std::is_void_v<T>) return *outcome.value;
    }

    std::shared_ptr<Outcome> outcome_;
};

// Starts a task and lets it run to its end without anyone waiting for it; its failure is dropped.
inline void detach(QCoro::Task<void> task) { (void)task; }

} // namespace app
