/*
 * Pairs clicks by time: click() compares each click with the one remembered before it, so clicks
 * at 0, 300 and 500 ms give false, true, false.
 */
#include "app/ui/books/double_click_gate.h"

namespace app {

namespace {

ks::Clock* gateClock = nullptr;

} // namespace

DoubleClickGate::DoubleClickGate(QObject* parent) : QObject(parent), clock_(gateClock ? gateClock : &ks::Clock::system()) {}

void DoubleClickGate::useClock(ks::Clock* clock) { gateClock = clock; }

bool DoubleClickGate::click() {
    const qint64 now = clock_->nowMs();
    if (last_ && now - *last_ < withinMs) {
        last_.reset();
        return true;
    }
    last_ = now;
    return false;
}

} // namespace app
