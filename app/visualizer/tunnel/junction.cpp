/*
 * Builds the centre lines of tunnel branches and checks them against the tunnel they leave. fork()
 * and join() choose a start frame and a bend, grow() steps the line out in unit steps, and
 * clearing() measures each sample through CourseNear and turns down an arm that stays too close or
 * comes back. Only then are the nearest and apart tables filled, which the overlap span and the
 * later lookups between samples rely on.
 */
#include "app/visualizer/tunnel/junction.h"

#include "app/visualizer/tunnel/tunnel_patterns.h"
#include "app/visualizer/tunnel/wormhole.h"

#include <cmath>
#include <limits>

namespace app {

using namespace tunnel;

// Samples the path every 2 units, starting no earlier than its first index allows: 100 to 107
// gives 4 samples, the last at 106. At least one is taken even when the span is empty. The path is
// kept by pointer and must outlive this object.
CourseNear::CourseNear(WormholePath& path, double from, double to) : path_(&path) {
    first_ = std::max(from, double(path.firstIndex()) * WormholePath::step);
    count_ = std::max(int(std::floor((to - first_) / 2)) + 1, 1);
    xyz_.reserve(size_t(count_) * 3);
    for (int k = 0; k < count_; ++k) {
        const Vec3 p = path.frameAt(first_ + 2.0 * k).position;
        xyz_.insert(xyz_.end(), {p.x, p.y, p.z});
    }
}

// Scans all samples for the closest, then refines it twice by sliding along the path's tangent by
// the offset's forward part, at most 2 units each time. On a straight stretch the first slide
// already lands on the nearest point. The distance is measured again at the refined place.
std::pair<double, double> CourseNear::nearest(const Vec3& p) const {
    int best = 0;
    double bestSquared = std::numeric_limits<double>::infinity();
    for (int k = 0; k < count_; ++k) {
        const double dx = p.x - xyz_[size_t(k) * 3];
        const double dy = p.y - xyz_[size_t(k) * 3 + 1];
        const double dz = p.z - xyz_[size_t(k) * 3 + 2];
        const double squared = dx * dx + dy * dy + dz * dz;
        if (squared < bestSquared) {
            bestSquared = squared;
            best = k;
        }
    }
    double s = first_ + 2.0 * best;
    for (int i = 0; i < 2; ++i) {
        const PathFrame f = path_->frameAt(s);
        s += std::clamp((p - f.position).dot(f.forward), -2.0, 2.0);
    }
    return {s, (p - path_->frameAt(s).position).length()};
}

// The part of v at right angles to the unit vector n, at length 1. When v runs along n nothing is
// left, so an axis stands in: x, or y when n itself lies close to x, as for n = (1, 0, 0).
Vec3 TunnelArm::square(const Vec3& v, const Vec3& n) {
    Vec3 w = v - n * v.dot(n);
    if (w.length() <= 1e-6) {
        const Vec3 h = std::abs(n.x) >= 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        w = h - n * h.dot(n);
    }
    return w.unit();
}

// Gives ceil(length) + 1 samples. Each step turns the tangent towards `toward` by about rate
// radians, with the rate taken at the middle of the step, and stops bending once they line up.
void TunnelArm::grow(const Vec3& p0, const Vec3& t0, const Vec3& r0, const std::function<double(double)>& rate,
                     const Vec3& toward, double length) {
    Vec3 t = t0.unit();
    Vec3 r = square(r0, t);
    Vec3 p = p0;
    points = {p};
    tangents = {t};
    rights = {r};
    ups = {t.cross(r)};
    const int steps = int(std::ceil(length));
    for (int i = 0; i < steps; ++i) {
        const Vec3 across = toward - t * toward.dot(t);
        const Vec3 bend = across.length() >= 1e-6 ? across.unit() * rate(i + 0.5) : Vec3{};
        const Vec3 next = (t + bend).unit();
        // Advancing by the mean of the old and new tangents keeps the line smooth through a bend.
        const Vec3 nextPoint = p + (t + next) * 0.5;
        // Carrying the last right vector on, rather than picking a new one, keeps the frame from
        // spinning about the arm.
        r = square(r, next);
        points.push_back(nextPoint);
        tangents.push_back(next);
        rights.push_back(r);
        ups.push_back(next.cross(r));
        p = nextPoint;
        t = next;
    }
}

std::optional<TunnelArm> TunnelArm::fork(const CourseNear& near, const Vec3& direction, double at, double turn,
                                         double length, double turnLength) {
    WormholePath& path = near.path();
    TunnelArm arm;
    // A sine-squared bump that starts and ends at 0 and adds up to `turn`: 0.6 over 60 units peaks
    // at 0.02 halfway. After it a slight bend of 0.003 remains.
    const auto rate = [turn, turnLength](double x) {
        if (x >= turnLength) return 0.003;
        const double s = std::sin(pi * x / turnLength);
        return 2 * turn / turnLength * s * s;
    };
    const PathFrame f = path.frameAt(at);
    arm.grow(f.position, f.forward, f.right, rate, direction, length);

    std::optional<int> begin;
    // `begin` is filled in as a side effect, which works because clearing() calls this in sample
    // order. At i = 40 the nearest tunnel distance may be at most 30 away from at + 40.
    const std::optional<int> clear = arm.clearing(near, [at, &begin](int i, double n, double apart) {
        if (!begin && apart >= 0.12 * TunnelPatterns::radiusAt(at + i)) begin = i;
        const bool clear = apart >= 1.05 * (TunnelPatterns::widest(n) + TunnelPatterns::widest(at + i));
        // Before it clears, the branch must stay near its own stretch of the tunnel.
        return std::pair{clear, std::abs(n - (at + i)) <= 0.5 * i + 10 && i <= 130};
    });
    if (!begin || !clear) return std::nullopt;
    double to = at;
    // The overlap reaches past the farthest tunnel distance met up to the clear sample, by twice
    // the width there.
    for (int j = 0; j <= *clear; ++j)
        to = std::max(to, arm.nearest_[size_t(j)] + 2 * TunnelPatterns::widest(arm.nearest_[size_t(j)]));
    arm.to = to;
    arm.begin = *begin;
    arm.from = at + *begin - 2;
    arm.start = at;
    arm.origin = at;
    arm.width = 0;
    arm.hue = 0;
    arm.twist = 0;
    return arm;
}

std::optional<TunnelArm> TunnelArm::join(const CourseNear& near, double at, double tilt, double bendRate,
                                         double bendRoll, double hue, double length, double around, double origin,
                                         double width) {
    WormholePath& path = near.path();
    const PathFrame f = path.frameAt(at);
    // `around` picks the side of the tunnel, `tilt` the angle away from its forward direction, and
    // `bendRoll` turns the bend about the tube's own starting axis.
    const Vec3 side = f.right * std::cos(around) + f.up * std::sin(around);
    const Vec3 t0 = f.forward * std::cos(tilt) + side * std::sin(tilt);
    const Vec3 r0 = square(side, t0);
    const Vec3 u0 = t0.cross(r0);
    const Vec3 bend = r0 * std::cos(bendRoll) + u0 * std::sin(bendRoll);
    TunnelArm arm;
    arm.grow(f.position, t0, r0, [bendRate](double) { return bendRate; }, bend, length);

    const double w = TunnelPatterns::widest(at) * width;
    const std::optional<int> clear = arm.clearing(near, [at, w](int i, double n, double apart) {
        // At i = 30 the nearest tunnel distance may be at most 50 from `at`; a tube not clear by
        // sample 90 is turned down.
        return std::pair{apart >= 1.1 * (TunnelPatterns::widest(n) + w), std::abs(n - at) <= i + 20 && i <= 90};
    });
    if (!clear) return std::nullopt;
    double from = std::numeric_limits<double>::infinity();
    double to = -std::numeric_limits<double>::infinity();
    // The clear sample is 0 or later, so this runs at least once and replaces both infinities.
    for (int j = 0; j <= *clear; ++j) {
        const double nj = arm.nearest_[size_t(j)];
        from = std::min(from, nj - (TunnelPatterns::widest(nj) + w));
        to = std::max(to, nj + TunnelPatterns::widest(nj) + w);
    }
    arm.from = from;
    arm.to = to;
    arm.start = at;
    arm.begin = 0;
    arm.twist = 0;
    arm.width = width;
    arm.hue = hue;
    arm.origin = origin;
    return arm;
}

std::optional<int> TunnelArm::clearing(const CourseNear& near,
                                       const std::function<std::pair<bool, bool>(int, double, double)>& test) {
    const int n = size();
    nearest_.assign(size_t(n), 0.0);
    apart_.assign(size_t(n), 0.0);
    std::optional<int> clear;
    for (int i = 0; i < n; ++i) {
        const auto [nearestDistance, apart] = near.nearest(points[size_t(i)]);
        nearest_[size_t(i)] = nearestDistance;
        apart_[size_t(i)] = apart;
        const auto [isClear, allowed] = test(i, nearestDistance, apart);
        // Once one sample is clear, a later one that isn't rejects the whole arm: not clear,
        // clear, clear gives 1, but not clear, clear, not clear gives none.
        if (clear) {
            if (!isClear) return std::nullopt;
        } else if (isClear) {
            clear = i;
        } else if (!allowed) {
            return std::nullopt;
        }
    }
    return clear;
}

// Splits x into a sample index and a fraction, with x held to the arm's ends. The index stops at n
// - 2 so that i + 1 exists: with 5 samples, x = 4 gives (3, 1). The arm needs at least two
// samples.
std::pair<int, double> TunnelArm::place(double x) const {
    const int n = size();
    const double c = std::clamp(x, 0.0, double(n - 1));
    const int i = std::clamp(int(std::floor(c)), 0, n - 2);
    return {i, c - i};
}

PathFrame TunnelArm::frameAt(double x) const {
    const auto [i, f] = place(x);
    PathFrame frame;
    // Blended vectors are no longer of unit length or square to each other, so forward is fixed
    // first, right is squared to it, and up follows from both.
    frame.forward = tangents[size_t(i)].lerp(tangents[size_t(i) + 1], f).unit();
    frame.right = orthogonalTo(rights[size_t(i)].lerp(rights[size_t(i) + 1], f), frame.forward);
    frame.up = frame.forward.cross(frame.right);
    frame.position = points[size_t(i)].lerp(points[size_t(i) + 1], f);
    return frame;
}

double TunnelArm::tableAt(const std::vector<double>& table, double x) const {
    const auto [i, f] = place(x);
    return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * f;
}

double TunnelArm::nearestAt(double x) const { return tableAt(nearest_, x); }
double TunnelArm::apartAt(double x) const { return tableAt(apart_, x); }

// With a last sample of 100, x = 50 still gives 1, x = 75 gives 0.5 and x = 100 gives 0.
double TunnelArm::fade(double x) const {
    const double last = double(size() - 1);
    return smootherstep(clamp01((last - x) / (0.5 * last)));
}

} // namespace app
