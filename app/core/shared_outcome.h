#pragma once

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace app {

// The end of one operation that several callers wait for: each waiter gets the value it ended
// with. Only the first finish counts. Waiters are resumed in the order they came, at the finish.
template <typename T>
class SharedOutcome {
public:
    bool isDone() const { return done_; }
    const T& value() const { return value_; }

    void finish(T value) {
        if (done_) return;
        value_ = std::move(value);
        done_ = true;
        std::vector<std::coroutine_handle<>> waiting = std::move(waiting_);
        for (const std::coroutine_handle<> each : waiting) each.resume();
    }

    // Completes with the value once the outcome is finished; at once when it is.
    static QCoro::Task<T> wait(std::shared_ptr<SharedOutcome> outcome) {
        struct Awaiter {
            SharedOutcome* outcome;
            bool await_ready() const noexcept { return outcome->done_; }
            void await_suspend(std::coroutine_handle<> waiting) { outcome->waiting_.push_back(waiting); }
            T await_resume() const { return outcome->value_; }
        };
        Awaiter settled{outcome.get()};
        co_return co_await settled;
    }

private:
    bool done_ = false;
    T value_{};
    std::vector<std::coroutine_handle<>> waiting_;
};

} // namespace app
