/*
 * Decides whether a wheel step jumps or eases to a target, and works out where a running ease
 * stands. `pending_` is the target that steps add up to and `glide_` the curve toward it; they are
 * set and cleared together.
 */
#include "app/ui/fx/pages/wheel_glide.h"

#include <algorithm>
#include <cmath>

namespace app {

double WheelGlide::easeOutCubic(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

WheelGlide::Step WheelGlide::pointerScroll(double delta, double offset, double minExtent, double maxExtent, double nowMs) {
    if (delta == 0) return {};
    const double low = std::min(minExtent, maxExtent), high = std::max(minExtent, maxExtent);
    if (!pending_ && std::abs(delta) < fineStep) {
        glide_.reset();
        return Step{Outcome::jump, std::clamp(offset + delta, low, high), delta > 0};
    }
    // Adds to the target, not to the position: a step of 100 while a glide from 0 to 100 stands at
    // 60 aims at 200, not 160.
    const double target = std::clamp(pending_.value_or(offset) + delta, low, high);
    if (std::abs(target - offset) >= settle) {
        pending_ = target;
        // Each step starts the curve again from where the content is.
        glide_ = Glide{offset, target, nowMs};
        return Step{Outcome::glide, target, delta > 0};
    }
    pending_.reset();
    glide_.reset();
    return Step{Outcome::jump, target, delta > 0};
}

std::optional<double> WheelGlide::offsetAt(double nowMs) {
    if (!glide_) return std::nullopt;
    // At 90 ms, t is 0.5 and a glide from 0 to 100 stands at 87.5.
    const double t = (nowMs - glide_->startMs) / glideMs;
    if (t >= 1) {
        const double end = glide_->to;
        if (pending_ == end) pending_.reset();
        glide_.reset();
        return end;
    }
    return glide_->from + (glide_->to - glide_->from) * easeOutCubic(t);
}

void WheelGlide::interrupt() {
    if (glide_ && pending_ == glide_->to) pending_.reset();
    glide_.reset();
}

} // namespace app
