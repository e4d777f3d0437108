#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace ks {

// A length of time as precise as a source gives it.
using Duration = std::chrono::microseconds;
// A moment in UTC.
using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

// Whole milliseconds, cut toward zero: 1,999.9 ms is 1999 and -1.5 ms is -1.
inline qint64 wholeMilliseconds(Duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// Milliseconds since the Unix epoch, rounded toward negative infinity: 0.5 ms before the epoch is -1.
inline qint64 epochMilliseconds(TimePoint time) {
    return std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// Nothing when the count of milliseconds lies beyond what a Duration or TimePoint can hold.
std::optional<Duration> durationFromMs(qint64 ms);
std::optional<TimePoint> timeFromEpochMs(qint64 ms);

} // namespace ks
