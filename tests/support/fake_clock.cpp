/*
 * Keeps a list of raw pointers to the timers it has handed out and moves time by jumping from one
 * due time to the next. A timer enters the list when it is made and leaves it when destroyed,
 * while the clock's destructor cuts the link from its side, so either may go first. Clock and
 * timers share one sequence counter that settles equal due times.
 */
#include "tests/support/fake_clock.h"

#include <algorithm>

namespace kstest {

class FakeClock::FakeTimer final : public ks::ClockTimer {
public:
    explicit FakeTimer(FakeClock* clock) : clock_(clock) { clock_->timers_.push_back(this); }
    ~FakeTimer() override {
        if (!clock_) return;
        auto& timers = clock_->timers_;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }

    void start(qint64 intervalMs) override {
        interval_ = std::max<qint64>(0, intervalMs);
        // Counted from now_, which leaves out the time slept, so sleepFor() never brings a timer
        // nearer.
        due_ = clock_->now_ + interval_;
        order_ = ++clock_->sequence_;
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    FakeClock* clock_;
    qint64 interval_ = 0;
    qint64 due_ = 0;
    quint64 order_ = 0;
    bool active_ = false;
};

FakeClock::FakeClock(qint64 startMs) : start_(startMs), now_(startMs) {}

FakeClock::~FakeClock() {
    for (auto* timer : timers_) timer->clock_ = nullptr;
}

std::unique_ptr<ks::ClockTimer> FakeClock::makeTimer() { return std::make_unique<FakeTimer>(this); }

void FakeClock::advance(qint64 ms) {
    const qint64 target = now_ + std::max<qint64>(0, ms);
    // The earliest timer is looked up afresh on each turn, because a callback may start, stop or
    // destroy timers.
    for (;;) {
        FakeTimer* next = nullptr;
        for (auto* timer : timers_) {
            if (!timer->active_ || timer->due_ > target) continue;
            if (!next || timer->due_ < next->due_ || (timer->due_ == next->due_ && timer->order_ < next->order_))
                next = timer;
        }
        if (!next) break;
        now_ = next->due_;
        if (next->isRepeating()) {
            // At least 1 ms: with an interval of 0 the timer would stay due and the loop would
            // never end.
            next->due_ = now_ + std::max<qint64>(1, next->interval_);
            next->order_ = ++sequence_;
        } else {
            next->active_ = false;
        }
        auto callback = next->onTimeout; // the callback may destroy the timer
        if (callback) callback();
    }
    now_ = target;
}

int FakeClock::activeTimerCount() const {
    return int(std::count_if(timers_.begin(), timers_.end(), [](auto* timer) { return timer->active_; }));
}

std::optional<qint64> FakeClock::nextDueMs() const {
    std::optional<qint64> next;
    for (auto* timer : timers_) {
        if (timer->active_ && (!next || timer->due_ < *next)) next = timer->due_;
    }
    return next;
}

} // namespace kstest
