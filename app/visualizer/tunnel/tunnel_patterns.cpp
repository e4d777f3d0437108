/*
 * Turns path distances and block numbers into the tunnel's look by hashing integers and adding
 * slow sines. Per-block values such as size, tint and side count pass through blended, which holds
 * each one and then glides to the next. Rings get their outline from ringShape, while walls, rails
 * and streaks compare hash remainders with fixed shares.
 */
#include "app/visualizer/tunnel/tunnel_patterns.h"

#include <array>
#include <cmath>

namespace app {

using namespace tunnel;

// Unsigned arithmetic wraps by definition, so negative n is fine. The shifts feed high bits into
// the low ones, on which the remainders taken by callers depend. Note that hash(0) is 0.
int TunnelPatterns::hash(std::int64_t n) {
    std::uint32_t a = (std::uint32_t(n) * 0x9e3779b1u) & 0x7fffffffu;
    a ^= a >> 15;
    a = (a * 739982445u) & 0x7fffffffu;
    a ^= a >> 13;
    return int(a);
}

double TunnelPatterns::sizeOf(std::int64_t k) {
    // Both blocks of a pair share the hall test (truncating division, as written).
    if (hash((k / 2) * 3301 + 5) % 100 < 17) return 2.8;
    // Outside halls, remainders 0 to 24 give 0.5, 25 to 69 give 1 and 70 to 99 give 1.7.
    const int r = hash(k * 6151 + 77) % 100;
    if (r < 25) return 0.5;
    if (r >= 70) return 1.7;
    return 1;
}

double TunnelPatterns::sizeAt(double s) { return blended(s, 450, 0.7, &TunnelPatterns::sizeOf); }

// The sines keep the last factor within 0.65 to 1.35, so the radius stays between 0.975 and 11.34.
double TunnelPatterns::radiusAt(double s) {
    return sizeAt(s) * 3 * (1 + 0.25 * std::sin(0.0077 * s + 0.8) + 0.1 * std::sin(0.0195 * s));
}

// One of seven steps of 40 from −120 to 120.
double TunnelPatterns::tint(std::int64_t k) { return (hash(k + 91) % 7 - 3) * 40.0; }

double TunnelPatterns::hueAt(double s) {
    return blended(s, 300, 0.4, &TunnelPatterns::tint) + 34 * std::sin(0.0078 * s);
}

double TunnelPatterns::shapeOf(std::int64_t k) {
    const double kd = double(k);
    return std::clamp(std::round(5.5 + 2.2 * std::sin(0.55 * kd + 1.3) + 0.5 * std::sin(1.3 * kd + 0.4)), 3.0, 8.0);
}

// Whole while a block holds and fractional during the glide, which ringShape reads as a mix of two
// polygons.
double TunnelPatterns::sidesAt(double s) { return blended(s, 300, 0.4, &TunnelPatterns::shapeOf); }

double TunnelPatterns::rotAt(double s) { return 0.0145 * s + 0.3 * std::sin(0.0123 * s); }

// The first factor stays at 1 until f = 0.45 and then falls to 0 at f = 1, so far rings vanish
// smoothly; the second dims gently from the start.
double TunnelPatterns::fogAt(double z) {
    const double f = clamp01((z - nearPlane) / 83.25);
    return smootherstep(clamp01((1 - f) / 0.55)) * std::pow(1 - 0.7 * f, 1.15);
}

namespace {
// Centre to outline of the regular m-gon with corners at 2πj/m on the unit circle.
double tunnelPolygonReach(int m, double theta) {
    // Folds theta into one wedge, negative angles included. For m = 4 a corner gives 1 and the
    // middle of an edge cos 45° = 0.707.
    const double wedge = 2 * pi / m;
    return std::cos(pi / m) / std::cos(theta - std::floor(theta / wedge) * wedge - pi / m);
}
} // namespace

// With sides = 5.25 the outline is three quarters pentagon and one quarter hexagon. Roundness
// pulls it towards the unit circle, and bulge pushes corners out and edge middles in.
double TunnelPatterns::ringShape(double sides, double angle, double bulge, double roundness) {
    const double nf = std::floor(sides);
    const int n = int(nf);
    const double t = sides - nf;
    const double p = tunnelPolygonReach(n, angle) * (1 - t) + tunnelPolygonReach(n + 1, angle) * t;
    return (p + (1 - p) * roundness) * (bulge * (std::cos(n * angle) * (1 - t) + std::cos((n + 1) * angle) * t) + 1);
}

Vec3 TunnelPatterns::ringCorner(const Vec3& centre, const Vec3& right, const Vec3& up, int i, int n, double radius,
                                double sides, double rotation) {
    const double a = 2 * pi * i / n;
    // The sample angle stays fixed in the frame while the outline turns beneath it. The constants
    // 0.02 and 0.07 must equal those in outsideTunnel and outsideArm, or the containment tests
    // would use another wall.
    const double r = radius * ringShape(sides, a - rotation, 0.02, 0.07);
    return centre + right * (std::cos(a) * r) + up * (std::sin(a) * r);
}

// Chained hashes give separate draws for presence, kind, length and start. About 30% of blocks
// have no run. A length of 500 leaves 500 spare, so a middle draw starts it 250 into the block; a
// run never leaves its block, and wallAt need look at just one.
TunnelPatterns::WallRun TunnelPatterns::wallRun(std::int64_t k) {
    const int m = hash(k * 4253 + 61);
    const int e = hash(std::int64_t(m) + 7);
    const int g = hash(std::int64_t(e) + 11);
    const int q = hash(std::int64_t(g) + 13);
    if ((m % 1000) / 1000.0 < 0.3) return {0, double(k) * 1000, 0};
    const double length = 300 + 550.0 * (g % 100000) / 100000;
    const int kind = (e & 3) + 1;
    const double start = double(k) * 1000 + (1000 - length) * (q % 100000) / 100000;
    return {kind, start, length};
}

TunnelPatterns::WallPattern TunnelPatterns::wallAt(double s) {
    const WallRun run = wallRun(std::int64_t(std::floor(s / 1000)));
    if (run.kind == 0) return {};
    const double c = (s - run.start) / run.length;
    if (!(c > 0 && c < 1)) return {};
    // Edge rises over the first 30% of the run and falls over the last: c = 0.15 gives 0.5.
    return {run.kind, std::clamp(std::min(c, 1 - c), 0.0, 0.3) / 0.3};
}

bool TunnelPatterns::wallPanel(int kind, std::int64_t ring, int panel) {
    switch (kind) {
    case 1:
        return true;
    case 2:
        return std::sin((panel + 0.5) * 2 * pi / 16) < 0;
    case 3:
        return hash(ring * 7907 + panel * 131 + 17) % 100 < 35;
    case 4:
        // A band four panels wide that advances one panel per ring. The second modulo handles
        // negative differences: panel 0 on ring 14 gives 2 and is lit.
        return ((panel - ring) % 16 + 16) % 16 < 4;
    default:
        return false;
    }
}

// Holds a row for 143 units of each 260 and glides through the rest. The straight row appears
// twice, doubling its chance.
TunnelPatterns::RailPattern TunnelPatterns::railPattern(double s) {
    static constexpr std::array<RailPattern, 6> rows = {{
        {0, 0, 0}, {2.4, 0, 0}, {0, 0.45, 0}, {1.2, 0.3, 0.12}, {0, 0, 0}, {-2.4, 0, 0},
    }};
    const double q = s / 260;
    const double k = std::floor(q);
    const double v = smootherstep(clamp01((q - k - 0.55) / 0.45));
    const RailPattern& a = rows[size_t(hash(std::int64_t(k) * 5 + 17) % 6)];
    const RailPattern& b = rows[size_t(hash((std::int64_t(k) + 1) * 5 + 17) % 6)];
    return {a.swing + v * (b.swing - a.swing), a.wave + v * (b.wave - a.wave), a.ripple + v * (b.ripple - a.ripple)};
}

int TunnelPatterns::railOn(std::int64_t group, int rail) {
    static constexpr std::array<double, 5> densities = {0.25, 0.4, 0.55, 0.75, 1.0};
    const double density = densities[size_t(hash(group * 7 + 3) % 5)];
    // The quotient stays below 1, so density 1.0 switches on every rail of the group.
    return (hash(group * 131 + rail * 17 + 5) % 1000) / 1000.0 < density ? 1 : 0;
}

double TunnelPatterns::railDash(int rail, double s) {
    static constexpr std::array<std::pair<double, double>, 5> dashes = {{{36, 0.62}, {20, 0.55}, {11, 0.5}, {6, 0.45}, {48, 0.3}}};
    const auto cut = [rail, s](std::int64_t k) {
        const int c = hash(k * 11 + 29);
        if (c % 100 < 12) return 1.0;
        const auto [period, duty] = dashes[size_t((c >> 8) % 5)];
        // Each rail is shifted by 0.37 of a period so that dashes don't line up. With period 20
        // and duty 0.55 a dash is full from 1.6 to 11 and gone at 12.6.
        const double phi = positiveMod(s / period + rail * 0.37 + (c % 1000) / 1000.0, 1.0);
        return std::min(smoothstep(clamp01(phi / 0.08)), smoothstep(clamp01((duty + 0.08 - phi) / 0.08)));
    };
    return blended(s, 60, 0.6, cut);
}

bool TunnelPatterns::streakActive(std::int64_t beats, std::int64_t a, std::int64_t b) {
    return hash(beats * 7919 + a * 131 + b * 17) % 100 < 40;
}

} // namespace app
