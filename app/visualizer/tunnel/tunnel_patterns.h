#pragma once

#include "app/visualizer/tunnel/vec3.h"

#include <cstdint>
#include <utility>

namespace app {

// The look of the tunnel along its length, as pure functions of the path distance (and small
// integers): size, hue, polygon sides and rotation of the rings, fog, wall runs, rails and their
// dashes. Nothing is stored, so the same distance always looks the same. All built on one 31-bit
// integer hash.
struct TunnelPatterns {
    struct WallRun {
        int kind = 0;
        double start = 0;
        double length = 0;
    };
    struct WallPattern {
        int kind = 0;
        double edge = 0;
    };
    struct RailPattern {
        double swing = 0;
        double wave = 0;
        double ripple = 0;
    };

    // 0..2³¹ − 1; only the low 31 bits of n matter.
    static int hash(std::int64_t n);

    static double sizeOf(std::int64_t block);
    static double sizeAt(double s);
    static double radiusAt(double s);
    static double widest(double s) { return radiusAt(s) * 2.4; }
    static double tint(std::int64_t block);
    static double hueAt(double s);
    static double shapeOf(std::int64_t block);
    static double sidesAt(double s);
    static double rotAt(double s);
    static double fogAt(double depth);
    static double ringShape(double sides, double angle, double bulge, double roundness);
    static Vec3 ringCorner(const Vec3& centre, const Vec3& right, const Vec3& up, int i, int n, double radius,
                           double sides, double rotation);
    static WallRun wallRun(std::int64_t block);
    static WallPattern wallAt(double s);
    static bool wallPanel(int kind, std::int64_t ring, int panel);
    static RailPattern railPattern(double s);
    static int railOn(std::int64_t group, int rail);
    static double railDash(int rail, double s);
    static bool streakActive(std::int64_t beats, std::int64_t a, std::int64_t b);

    // A per-block value that holds for the first fraction `hold` of each block of `length` and
    // then glides into the next block's value.
    template <typename Value>
    static double blended(double s, double length, double hold, Value value) {
        const double q = s / length;
        const double k = std::floor(q);
        const double v = tunnel::clamp01((q - k - hold) / (1 - hold));
        const double a = value(std::int64_t(k));
        return a + tunnel::smootherstep(v) * (value(std::int64_t(k) + 1) - a);
    }
};

} // namespace app
