#pragma once

#include "ks_core/base/clock.h"

namespace app {

// The clock of the KS Server screens that QML makes (countdowns, copy feedback, the search
// wait, the day a code ran out): the system's, unless a test or benchmark sets its own.
ks::Clock& ksScreenClock();
// None goes back to the system clock.
void setKsScreenClock(ks::Clock* clock);

} // namespace app
