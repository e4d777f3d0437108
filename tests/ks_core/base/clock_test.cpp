/*
 * Takes a millisecond reading between two microsecond ones, which must enclose it after
 * whole-number division: 5,999 us counts as 5 ms.
 */
#include "ks_core/base/clock.h"

#include <gtest/gtest.h>

TEST(SystemClock, countsMicrosecondsInStepWithItsMilliseconds) {
    const ks::Clock& clock = ks::Clock::system();
    const qint64 before = clock.monotonicUs();
    const qint64 ms = clock.monotonicMs();
    const qint64 after = clock.monotonicUs();
    EXPECT_LE(before, after);
    EXPECT_LE(before / 1000, ms);
    EXPECT_LE(ms, after / 1000);
}
