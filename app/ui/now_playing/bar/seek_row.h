#pragma once

#include "ks_core/models/time_values.h"

#include <QString>

namespace app {

// The texts beside the seek bar: the elapsed time, the time left, and the text a time slot is
// measured with, so that the bar never moves while the digits change.
class SeekRow {
public:
    static constexpr double minimumSlot = 38;

    static QString elapsed(ks::Duration position);
    // "-" and the time left; empty without a duration.
    static QString remaining(ks::Duration position, ks::Duration duration);
    // "-" and the duration with every digit written as 0.
    static QString slotText(ks::Duration duration);
};

} // namespace app
