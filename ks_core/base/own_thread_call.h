#pragma once

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QThread>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ks {
namespace detail {

template <typename T>
struct OwnThreadCall {
    std::optional<T> value;     // written by the thread before it finishes
    std::exception_ptr failure; // likewise
    std::coroutine_handle<> waiting;
    bool resumed = false;
    bool finished = false;
};

template <typename T>
struct OwnThreadCallAwaiter {
    std::shared_ptr<OwnThreadCall<T>> call;
    QThread* thread;
    ClockTimer* timer;
    qint64 timeoutMs;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        call->waiting = waiting;
        // The thread object lives on the calling thread, so this runs there once the thread has ended.
        QObject::connect(thread, &QThread::finished, thread, [call = call, thread = thread] {
            thread->deleteLater();
            if (call->resumed) return;
            call->resumed = true;
            call->finished = true;
            call->waiting.resume();
        });
        timer->onTimeout = [call = call] {
            if (call->resumed) return;
            call->resumed = true;
            call->waiting.resume();
        };
        timer->start(timeoutMs);
        thread->start();
    }
    void await_resume() const noexcept {}
};

} // namespace detail

// Runs a blocking call in a thread of its own, started for the call and ended after it, so that a
// call that hangs (a share that does not answer) never holds the calling thread. Waits at most
// `timeoutMs` on `clock`: the answer is the call's value, or none when the time ran out, in which
// case the thread is left to finish on its own and is deleted then. A failure of the call is
// rethrown here. Only what `work` captures crosses to the thread, so capture copies.
template <typename T>
QCoro::Task<std::optional<T>> callInOwnThread(std::function<T()> work, Clock& clock, qint64 timeoutMs) {
    auto call = std::make_shared<detail::OwnThreadCall<T>>();
    QThread* thread = QThread::create([work = std::move(work), call] {
        try {
            call->value.emplace(work());
        } catch (...) {
            call->failure = std::current_exception();
        }
    });
    auto timer = clock.makeTimer();
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    detail::OwnThreadCallAwaiter<T> finished{call, thread, timer.get(), timeoutMs};
    co_await finished;
    if (!call->finished) co_return std::nullopt;
    if (call->failure) std::rethrow_exception(call->failure);
    co_return std::move(call->value);
}

} // namespace ks
