#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/base/detached_task.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// Hands values to a slow receiver one at a time: while one request is in flight, a newer value
// replaces the one waiting, so the receiver gets the latest value once the request before it has
// ended and never a backlog (a drag of the seek bar or the volume slider sends many values a
// second). A request that has not ended within `stuckMs` no longer holds the next one back.
template <typename T>
class LatestWins {
public:
    static constexpr qint64 stuckMs = 2000;
    using Send = std::function<QCoro::Task<void>(T value)>;

    explicit LatestWins(Send send, ks::Clock& clock = ks::Clock::system())
        : state_(std::make_shared<State>(State{std::move(send), &clock})) {}

    void push(T value) {
        State& state = *state_;
        state.waiting = std::move(value);
        if (state.busy && state.clock->monotonicMs() - state.sentAt < stuckMs) return;
        state.busy = true;
        ++state.generation;
        ks::runDetached(drain(state_, state.generation), QStringLiteral("sending the latest value: "));
    }

    // Requests handed to the receiver so far.
    int sent() const { return state_->sent; }
    bool busy() const { return state_->busy; }

private:
    struct State {
        Send send;
        ks::Clock* clock = nullptr;
        std::optional<T> waiting;
        bool busy = false;
        quint64 generation = 0;
        qint64 sentAt = 0;
        int sent = 0;
    };

    // Shares the state, so a request still in flight when the owner goes ends harmlessly.
    static QCoro::Task<void> drain(std::shared_ptr<State> state, quint64 generation) {
        while (state->generation == generation && state->waiting) {
            T value = std::move(*state->waiting);
            state->waiting.reset();
            state->sentAt = state->clock->monotonicMs();
            ++state->sent;
            QCoro::Task<void> request = state->send(std::move(value));
            try {
                co_await std::move(request);
            } catch (...) {
                ks::debugLog(QStringLiteral("a request failed: ") + ks::messageOf(std::current_exception()));
            }
        }
        if (state->generation == generation) state->busy = false;
    }

    std::shared_ptr<State> state_;
};

} // namespace app
