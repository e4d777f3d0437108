#pragma once

#include <optional>

namespace app {

// The scroll position of a smooth-wheel view between wheel steps: a coarse step starts a short
// glide to its target (steps during a glide add to the target), a fine one moves the content at
// once. Times are steady milliseconds; the owner applies the offsets it is given.
class WheelGlide {
public:
    static constexpr double glideMs = 180;
    static constexpr double fineStep = 20; // steps below this move the content directly
    static constexpr double settle = 0.5;  // a target this close is jumped to

    enum class Outcome {
        passOn,  // a step of 0: the view's own handling
        jump,    // set the offset to `jumpTo` now
        glide,   // a glide runs; follow offsetAt
    };
    struct Step {
        Outcome outcome = Outcome::passOn;
        double jumpTo = 0;
        bool towardEnd = false; // the user's scroll direction, for a glide
    };

    // One wheel step of `delta` logical pixels (positive toward the end) at the offset, within
    // the scroll extents.
    Step pointerScroll(double delta, double offset, double minExtent, double maxExtent, double nowMs);
    // The offset of the running glide at that time, or none when no glide runs. A glide that has
    // reached its end stops running, and its target stops being pending.
    std::optional<double> offsetAt(double nowMs);
    // Another scroll activity (a drag, a jump, a fling) took over.
    void interrupt();

    bool gliding() const { return glide_.has_value(); }
    std::optional<double> pendingTarget() const { return pending_; }

    static double easeOutCubic(double t);

private:
    struct Glide {
        double from = 0;
        double to = 0;
        double startMs = 0;
    };
    std::optional<Glide> glide_;
    std::optional<double> pending_;
};

} // namespace app
