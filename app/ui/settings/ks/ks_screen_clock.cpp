/*
 * Keeps one clock pointer for the whole process; it is not owned, so a clock set here has to
 * outlive its use.
 */
#include "app/ui/settings/ks/ks_screen_clock.h"

namespace app {
namespace {

ks::Clock* screenClock = nullptr;

} // namespace

ks::Clock& ksScreenClock() { return screenClock ? *screenClock : ks::Clock::system(); }

void setKsScreenClock(ks::Clock* clock) { screenClock = clock; }

} // namespace app
