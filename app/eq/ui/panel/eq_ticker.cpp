/*
 * Runs a callback every 16 ms from a precise Qt timer, passing the microseconds since the start.
 */
#include "app/eq/ui/panel/eq_ticker.h"

namespace app {

std::unique_ptr<EqTicker> EqTicker::timed(Tick tick) { return std::make_unique<EqTimedTicker>(std::move(tick)); }

EqTimedTicker::EqTimedTicker(Tick tick) : tick_(std::move(tick)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(16);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick_(since_.nsecsElapsed() / 1000); });
}

void EqTimedTicker::start() {
    // Starting again while running must not reset the elapsed time.
    if (timer_.isActive()) return;
    since_.start();
    timer_.start();
}

} // namespace app
