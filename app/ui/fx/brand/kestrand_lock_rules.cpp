/*
 * Gives the lockup's drawing as functions of time: wave and letter turn a moment into opacity,
 * movement and blur, and ksWave turns amplitude and phase into points. No animation state is kept,
 * so moments can be asked for in any order.
 */
#include "app/ui/fx/brand/kestrand_lock_rules.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double lockSmoothstep(double x) { return x * x * (3 - 2 * x); }

double letterEase(double o) {
    static const QEasingCurve curve = [] {
        QEasingCurve made(QEasingCurve::BezierSpline);
        made.addCubicBezierSegment(QPointF(0.16, 1), QPointF(0.3, 1), QPointF(1, 1));
        return made;
    }();
    return curve.valueForProgress(o);
}

} // namespace

KsLockTimeline KsLockTimeline::of(KsLockMode mode) {
    switch (mode) {
    case KsLockMode::intro: return {2.47, std::numeric_limits<double>::infinity()};
    // Ends at 1.572 s, inside the 1.92 s draw-in that wave tests first, so the waveLeaves of 0 is
    // not reached during the run.
    case KsLockMode::glimpse: return {1.572, 0};
    case KsLockMode::farewell: return {6.4, 4.48};
    }
    return {2.47, std::numeric_limits<double>::infinity()};
}

KsLockRules::Wave KsLockRules::wave(const KsLockTimeline& timeline, double t) {
    if (t < 1.92) {
        const double g = clamp01(t / 1.92);
        const double h = std::pow(1 - g, 3);
        return {clamp01(t / 0.32), 17 * (0.3 + 0.7 * (1 - h)), 14.137166941154069 * h};
    }
    Wave settled{1, 17, 0};
    const double b = timeline.waveLeaves;
    if (t >= b) {
        const double g = clamp01((t - b) / 1.152);
        const double h = std::pow(g, 2.2);
        // In the farewell the fade starts at 4.48 + 0.768 = 5.248 s and ends at 5.632 s, together
        // with the flattening.
        settled = {1 - clamp01((t - b - 0.768) / 0.384), 17 * (1 - h), -10.995574287564276 * h};
    }
    return settled;
}

KsLockRules::Letter KsLockRules::letter(int index, double t) {
    // Letters start 42 ms apart: index 7 runs from 1.194 s to 2.344 s, within the intro's 2.47 s.
    double o = clamp01((t - 0.9 - 0.042 * index) / 1.15);
    if (o > 0 && o < 1) o = letterEase(o);
    if (o <= 0) return {};
    return {o, 0.066 * letterUnit * (1 - o), 0.32 * letterUnit * (1 - o)};
}

QPolygonF ksWave(double amplitude, double phase) {
    QPolygonF points;
    points.reserve(161);
    for (int i = 0; i <= 160; ++i) {
        const double u = i / 160.0;
        const double phi = 2 * M_PI * (0.8 * u + 1.2 * u * u) + phase;
        const double s = lockSmoothstep(clamp01((u - 0.38) / 0.34));
        // The sine term skews the crests on the left and fades out between u = 0.38 and 0.72,
        // leaving a plain cosine on the right.
        points << QPointF(7 + 106 * u, 30 - amplitude * std::cos(phi + (1 - s) * 0.32 * std::sin(phi)));
    }
    return points;
}

} // namespace app
