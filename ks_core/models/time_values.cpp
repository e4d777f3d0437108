/*
 * Turns millisecond counts into microsecond values; the limit is the largest microsecond count
 * divided by 1000, because a larger input would overflow when multiplied.
 */
#include "ks_core/models/time_values.h"

#include <limits>

namespace ks {

std::optional<Duration> durationFromMs(qint64 ms) {
    constexpr qint64 limit = std::numeric_limits<Duration::rep>::max() / 1000;
    if (ms > limit || ms < -limit) return std::nullopt;
    return std::chrono::milliseconds(ms);
}

std::optional<TimePoint> timeFromEpochMs(qint64 ms) {
    auto duration = durationFromMs(ms);
    if (!duration) return std::nullopt;
    return TimePoint(*duration);
}

} // namespace ks
