#pragma once

#include "ks_core/base/clock.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kstest {

// A clock that only moves when told to. advance() fires the timers that fall due on the way,
// in time order (ties in the order they were started), with the clock set to each timer's due time.
class FakeClock final : public ks::Clock {
public:
    explicit FakeClock(qint64 startMs = 1'767'225'600'000); // 2026-01-01T00:00:00Z
    ~FakeClock() override;

    qint64 nowMs() const override { return now_ + slept_; }
    qint64 monotonicMs() const override { return now_ - start_; }
    std::unique_ptr<ks::ClockTimer> makeTimer() override;

    void advance(qint64 ms);
    // The computer sleeps for `ms`: the wall clock moves on, while the timers (which stand still
    // in sleep, as the system's do) and the steady count stay where they were.
    void sleepFor(qint64 ms) { slept_ += std::max<qint64>(0, ms); }
    int activeTimerCount() const;
    // When the next active timer falls due, or none when no timer runs.
    std::optional<qint64> nextDueMs() const;

private:
    class FakeTimer;
    friend class FakeTimer;

    qint64 start_;
    qint64 now_;
    qint64 slept_ = 0;
    quint64 sequence_ = 0;
    std::vector<FakeTimer*> timers_;
};

} // namespace kstest
