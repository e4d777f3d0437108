#pragma once

#include "app/core/source_life.h"

#include <QCoroTask>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <memory>
#include <type_traits>

namespace app {

// Lets a fixed number of tasks run at once; the others wait their turn in the order they came.
// A finishing task hands its slot straight to the first waiter, which resumes from the event
// loop rather than inside the finishing task. A running task keeps the gate; once the source is
// gone, each waiter still gets its turn, and fails with SourceGone without starting its task.
class PlexGate : public std::enable_shared_from_this<PlexGate> {
public:
    explicit PlexGate(SourceLife::Token life, int capacity = 4) : life_(std::move(life)), free_(capacity) {}
    PlexGate(const PlexGate&) = delete;
    PlexGate& operator=(const PlexGate&) = delete;

    // The gate must be held by a shared pointer.
    template <typename MakeTask>
    auto run(MakeTask makeTask) -> std::invoke_result_t<MakeTask&> {
        const std::shared_ptr<PlexGate> self = shared_from_this();
        Enter entering{this};
        co_await entering;
        Leave leave{this};
        life_.ensureAlive();
        co_return co_await makeTask();
    }

    int freeSlots() const { return free_; }
    qsizetype waiting() const { return std::ssize(waiters_); }

private:
    struct Enter {
        PlexGate* gate;
        bool await_ready() {
            if (gate->free_ == 0) return false;
            --gate->free_;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { gate->waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };
    struct Leave {
        PlexGate* gate;
        ~Leave() { gate->release(); }
    };

    void release() {
        if (waiters_.empty()) {
            ++free_;
            return;
        }
        const std::coroutine_handle<> next = waiters_.front();
        waiters_.pop_front();
        // Not bound to the source: a waiter must resume even when the source went meanwhile.
        QTimer::singleShot(0, [next] { next.resume(); });
    }

    SourceLife::Token life_;
    int free_;
    std::deque<std::coroutine_handle<>> waiters_;
};

} // namespace app
