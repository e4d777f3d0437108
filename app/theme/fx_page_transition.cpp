/*
 * Computes the opacity, offset and scale of pages during a route change. Each public effect passes
 * its animation value through interval(), which cuts out a part of the animation and shapes it
 * with one of the two curves; nothing is stored between calls.
 */
#include "app/theme/fx_page_transition.h"

#include <algorithm>
#include <cmath>

namespace app {

double FxPageTransition::easeOutCubic(double t) {
    // At t = 0.5 this gives (-0.5)³ + 1 = 0.875.
    const double u = t - 1;
    return u * u * u + 1;
}

// The toolkit's plain ease-out: the cubic Bézier (0, 0, 0.58, 1), solved for x by bisection.
double FxPageTransition::easeOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    // One coordinate of the curve at parameter s, with ends 0 and 1 and inner control values a and
    // b.
    const auto bezier = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double low = 0, high = 1;
    // x grows with s, so halving closes in on the s whose x is t; 40 halvings leave an error of
    // about 1e-12.
    for (int step = 0; step < 40; ++step) {
        const double mid = (low + high) / 2;
        if (bezier(0.0, 0.58, mid) < t) low = mid;
        else high = mid;
    }
    return bezier(0.0, 1.0, (low + high) / 2);
}

double FxPageTransition::interval(double t, double begin, double end, double (*curve)(double)) {
    // `begin` and `end` must differ. For the veil's 0 to 0.65, t = 0.325 gives 0.5, and anything
    // past 0.65 stays at 1.
    const double local = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return curve(local);
}

double FxPageTransition::enterOpacity(double own) {
    return interval(own, 0.15, 1.0, &easeOutCubic);
}

double FxPageTransition::enterOffset(double own) {
    return 0.02 * (1 - interval(own, 0.0, 1.0, &easeOutCubic));
}

double FxPageTransition::coveredScale(double covering) {
    return 1.0 - 0.03 * interval(covering, 0.0, 1.0, &easeOut);
}

double FxPageTransition::veilOpacity(double covering) {
    return interval(covering, 0.0, 0.65, &easeOut);
}

} // namespace app
