#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/slices.h"

#include <memory>

namespace kstest {

// A clock whose microseconds move on by a slice's whole budget at every reading: every sliced loop
// gives way to the event loop after each step, however fast the build that runs it. Its wall clock
// stands at 0, and it makes no timers.
class SteppingClock final : public ks::Clock {
public:
    qint64 nowMs() const override { return 0; }
    qint64 monotonicMs() const override { return monotonicUs() / 1000; }
    qint64 monotonicUs() const override { return us_ += ks::Slicer::budgetUs; }
    std::unique_ptr<ks::ClockTimer> makeTimer() override { return nullptr; }

private:
    mutable qint64 us_ = 0;
};

} // namespace kstest
