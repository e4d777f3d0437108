#pragma once

#include "ks_core/base/clock.h"

#include <optional>

namespace app {

// Tells when the pointer has rested in a hot corner long enough to fire, and when it has left
// again after firing. Fed by a poll; the dwell is measured on the clock between polls.
class HotCornerWatch {
public:
    static constexpr qint64 dwellUs = 200'000;

    explicit HotCornerWatch(ks::Clock& clock) : clock_(clock) {}

    // True when the corner fires now, false when the pointer left after it fired, else none.
    std::optional<bool> tick(bool inside);
    void reset();
    // As reset, but the corner fires again only after the pointer has left it once.
    void disarm();

    bool engaged() const { return engaged_; }
    bool armed() const { return armed_; }

private:
    ks::Clock& clock_;
    std::optional<qint64> enteredUs_;
    bool engaged_ = false;
    bool armed_ = true;
};

} // namespace app
