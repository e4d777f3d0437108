/*
 * Measures across repeated ticks how long the pointer stays inside, and fires once until it has
 * left.
 */
#include "app/mini/hot_corner_watch.h"

namespace app {

std::optional<bool> HotCornerWatch::tick(bool inside) {
    if (!inside) {
        enteredUs_.reset();
        armed_ = true;
        if (!engaged_) return std::nullopt;
        engaged_ = false;
        return false;
    }
    if (!armed_ || engaged_) return std::nullopt;
    const qint64 now = clock_.monotonicUs();
    // Entered at 1,000,000 µs, a tick at 1,150,000 gives none and one at 1,200,000 fires.
    if (!enteredUs_) enteredUs_ = now;
    if (now - *enteredUs_ < dwellUs) return std::nullopt;
    engaged_ = true;
    return true;
}

void HotCornerWatch::reset() {
    engaged_ = false;
    enteredUs_.reset();
    armed_ = true;
}

void HotCornerWatch::disarm() {
    engaged_ = false;
    enteredUs_.reset();
    armed_ = false;
}

} // namespace app
