#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ks {
namespace detail {

// What a wait on a signal hands back: the signal's one argument, or a tuple of its arguments.
template <typename>
struct SignalValue;
template <typename R, typename C, typename... Args>
struct SignalValue<R (C::*)(Args...)> {
    using type = std::tuple<std::remove_cvref_t<Args>...>;
};
template <typename R, typename C, typename Arg>
struct SignalValue<R (C::*)(Arg)> {
    using type = std::remove_cvref_t<Arg>;
};

// Waits for one emission of a sender's signal. Emissions reach the waiter through the event loop
// (never inside the emitting code) and land on a receiver that the wait owns: when the wait ends,
// the receiver goes and takes with it every emission still queued, so a signal fired twice in a
// turn, or fired while the time ran out, cannot reach a wait that has ended. The wait also ends
// when the sender is destroyed, on a later turn. Copies of the awaiter share one wait.
template <typename Sender, typename Signal>
class SignalWait {
public:
    using Value = typename SignalValue<Signal>::type;

    SignalWait(Sender* sender, Signal signal, std::chrono::milliseconds timeout)
        : state_(std::make_shared<State>(sender, signal, timeout)) {}

    bool await_ready() const noexcept { return state_->sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        State* state = state_.get();
        state->waiting = waiting;
        state->receiver = std::make_unique<QObject>();
        QObject* receiver = state->receiver.get();
        QObject::connect(
            state->sender.data(), state->signal, receiver,
            [state](auto&&... args) {
                if (!state->waiting) return;
                state->value.emplace(std::forward<decltype(args)>(args)...);
                state->end();
            },
            Qt::QueuedConnection);
        QObject::connect(state->sender.data(), &QObject::destroyed, receiver, [state] { state->end(); },
                         Qt::QueuedConnection);
        if (state->timeout.count() >= 0) {
            auto* timer = new QTimer(receiver);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, receiver, [state] { state->end(); }, Qt::QueuedConnection);
            timer->start(state->timeout);
        }
    }

    std::optional<Value> await_resume() { return std::move(state_->value); }

private:
    struct State {
        State(Sender* s, Signal sig, std::chrono::milliseconds t) : sender(s), signal(sig), timeout(t) {}
        // The first of the signal, the time-out and the sender's end resumes the waiter; the
        // waiter may end the wait, and the receiver with it, before the resume returns.
        void end() {
            if (!waiting) return;
            std::exchange(waiting, {}).resume();
        }
        QPointer<Sender> sender;
        Signal signal;
        std::chrono::milliseconds timeout;
        std::coroutine_handle<> waiting;
        std::optional<Value> value;
        std::unique_ptr<QObject> receiver;
    };
    std::shared_ptr<State> state_;
};

} // namespace detail

// The sender's next emission of `signal`: its argument (a tuple when it has several), or none when
// `timeout` passed first or the sender was destroyed. A coroutine that waits on a signal of its own
// object must check that the object is still there once the wait ends. A negative time-out waits
// without limit.
template <typename Sender, typename Signal>
QCoro::Task<std::optional<typename detail::SignalValue<Signal>::type>>
nextSignal(Sender* sender, Signal signal, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1)) {
    detail::SignalWait<Sender, Signal> wait(sender, signal, timeout);
    co_return co_await wait;
}

} // namespace ks
