// The tunnel's vectors and its look along the path: the hash, the ring outline, the fog and the
// block patterns that hold and then glide into the next block.

#include "app/visualizer/tunnel/tunnel_patterns.h"
#include "app/visualizer/tunnel/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using app::TunnelPatterns;
using app::Vec3;
using app::tunnel::pi;

// Compares component by component, for results that go through a sine and a cosine: cos(pi / 2)
// comes out near 6e-17 in doubles, so the turned vectors cannot be compared exactly as the others
// here are.
void expectNear(const Vec3& a, const Vec3& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(TunnelVectors, OperationsGiveTheirFormulas) {
    // The length is 5, from 9 + 16 = 25, so each component is divided by 5.
    EXPECT_EQ((Vec3{3, 0, 4}.unit()), (Vec3{0.6, 0, 0.8}));
    // A zero vector has no direction and must stay zero. Dividing by its length would give NaN,
    // which equals nothing and would fail here.
    EXPECT_EQ((Vec3{0, 0, 0}.unit()), (Vec3{0, 0, 0}));
    // The first frame's forward × right is its up.
    EXPECT_EQ((Vec3{0, 0, 1}.cross(Vec3{1, 0, 0})), (Vec3{0, 1, 0}));
    // Turns are right-handed: a quarter turn about z takes x to y.
    expectNear(Vec3{1, 0, 0}.turned({0, 0, 1}, pi / 2), {0, 1, 0}, 1e-12);
    expectNear(Vec3{0, 1, 0}.turned({1, 0, 0}, pi), {0, -1, 0}, 1e-12);
    // lerp is not clamped.
    EXPECT_EQ((Vec3{0, 0, 0}.lerp({2, 4, 6}, 1.5)), (Vec3{3, 6, 9}));
    EXPECT_EQ((Vec3{1, 2, 3}.dot({4, -5, 6})), 12.0);
}

TEST(TunnelPatterns, HashIsThirtyOneBitsAndZeroAtZero) {
    EXPECT_EQ(TunnelPatterns::hash(0), 0);
    // The arguments include both ends of the 64-bit range and 1 << 40, whose low 31 bits are all
    // zero. The result must not be negative, because callers take it modulo a count.
    for (const std::int64_t n : {std::int64_t(1), std::int64_t(-1), std::int64_t(7919), std::int64_t(1) << 40,
                                 std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(n);
        EXPECT_GE(TunnelPatterns::hash(n), 0);
    }
    // Only the low 31 bits of the argument count.
    EXPECT_EQ(TunnelPatterns::hash(5), TunnelPatterns::hash(5 + (std::int64_t(1) << 31)));
    int below = 0;
    for (int n = 1; n <= 1000; ++n) below += TunnelPatterns::hash(n) % 100 < 50;
    // The hash is fixed, so this count is the same on every run. For fair draws the standard
    // deviation would be about 16, which makes 60 a wide margin.
    EXPECT_NEAR(below, 500, 60); // evenly spread
}

TEST(TunnelPatterns, RingOutlineAndFog) {
    struct Case {
        const char* name;
        double value;
        double expected;
    };
    // The arguments of ringShape are sides, angle, bulge and roundness. A square with its corners
    // at 1 has its edge middles at cos(pi / 4), about 0.707, and a fractional side count mixes the
    // two neighbouring outlines linearly, half and half at 4.5.
    const Case cases[] = {
        {"square corner", TunnelPatterns::ringShape(4, 0, 0, 0), 1},
        {"square edge middle", TunnelPatterns::ringShape(4, pi / 4, 0, 0), std::cos(pi / 4)},
        {"roundness pulls an edge out", TunnelPatterns::ringShape(4, pi / 4, 0, 1), 1},
        {"corner bulge", TunnelPatterns::ringShape(4, 0, 0.02, 0), 1.02},
        {"between square and pentagon",
         TunnelPatterns::ringShape(4.5, 0.3, 0, 0),
         0.5 * TunnelPatterns::ringShape(4, 0.3, 0, 0) + 0.5 * TunnelPatterns::ringShape(5, 0.3, 0, 0)},
        {"fog at the camera", TunnelPatterns::fogAt(0), 1},
        {"fog behind", TunnelPatterns::fogAt(-5), 1},
        {"fog at the view's end", TunnelPatterns::fogAt(83.6), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.value, c.expected, 1e-12);
    }
    EXPECT_GT(TunnelPatterns::fogAt(30), TunnelPatterns::fogAt(60));
    // A corner lies on the outline of its ring.
    const Vec3 corner = TunnelPatterns::ringCorner({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 6, 2, 4, 0);
    // Corner 0 with no rotation lies straight along the right vector, so x alone carries the
    // radius of 2 times the outline.
    EXPECT_NEAR(corner.x, 2 * TunnelPatterns::ringShape(4, 0, 0.02, 0.07), 1e-12);
}

TEST(TunnelPatterns, BlockValuesHoldThenGlide) {
    struct Case {
        const char* name;
        double (*at)(double);
        double block;
        double held;
    };
    // Each value holds for the first part of its block, 315 of 450 units or 120 of 300. The hue
    // also carries a slow sine over the whole path, which has to be subtracted before its hold can
    // be seen.
    const Case cases[] = {
        {"size", &TunnelPatterns::sizeAt, 450, 315},
        {"sides", &TunnelPatterns::sidesAt, 300, 120},
        {"hue without its sine", [](double s) { return TunnelPatterns::hueAt(s) - 34 * std::sin(0.0078 * s); }, 300, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int glides = 0;
        // Negative blocks are included because rounding toward zero instead of down would pick the
        // wrong block there.
        for (int k = -3; k < 40; ++k) {
            const double start = k * c.block;
            const double value = c.at(start);
            for (double x = 0; x <= c.held; x += c.held / 16) EXPECT_NEAR(c.at(start + x), value, 1e-9) << k << " " << x;
            // By the block's end it has reached the next block's value.
            EXPECT_NEAR(c.at(start + c.block - 1e-9), c.at(start + c.block), 1e-6);
            // Neighbouring blocks may draw the same value, so a single block need not glide. The
            // count only has to show that some do, since a constant function would pass the checks
            // above.
            glides += std::abs(c.at(start + c.block) - value) > 1e-9;
        }
        EXPECT_GT(glides, 0);
    }
    for (int k = 0; k < 60; ++k) {
        const double size = TunnelPatterns::sizeOf(k);
        EXPECT_TRUE(size == 0.5 || size == 1 || size == 1.7 || size == 2.8) << size;
        EXPECT_GE(TunnelPatterns::shapeOf(k), 3);
        EXPECT_LE(TunnelPatterns::shapeOf(k), 8);
    }
}

TEST(TunnelPatterns, WallRunsAndRailDashes) {
    int runs = 0, empty = 0;
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        const auto run = TunnelPatterns::wallRun(k);
        if (run.kind == 0) {
            ++empty;
            for (double s = k * 1000.0; s < (k + 1) * 1000.0; s += 50) EXPECT_EQ(TunnelPatterns::wallAt(s).kind, 0);
            continue;
        }
        ++runs;
        EXPECT_GE(run.length, 300);
        EXPECT_LE(run.length, 850);
        EXPECT_GE(run.start, k * 1000.0);
        // A run stays inside its own 1000-unit block, so runs of neighbouring blocks cannot
        // overlap.
        EXPECT_LE(run.start + run.length, (k + 1) * 1000.0);
        EXPECT_NEAR(TunnelPatterns::wallAt(run.start).edge, 0, 1e-9);
        EXPECT_NEAR(TunnelPatterns::wallAt(run.start + run.length).edge, 0, 1e-9);
        // The edge rises from 0 at both ends and must be full by the middle, which in the shortest
        // run of 300 is 150 units in.
        EXPECT_EQ(TunnelPatterns::wallAt(run.start + run.length / 2).edge, 1);
        EXPECT_EQ(TunnelPatterns::wallAt(run.start + run.length / 2).kind, run.kind);
    }
    EXPECT_NEAR(runs, 140, 25); // 70 % of the blocks

    // A solid 60-unit segment is 1 throughout its held part; a dashed one is 0 between its dashes.
    int solid = 0, dashed = 0;
    for (int k = 0; k < 100; ++k) {
        // This has to be the same draw that railDash makes for rail 3 in segment k; with another
        // key the solid and dashed cases below would be matched to the wrong segments.
        const int c = TunnelPatterns::hash(k * 11 + 29);
        // Both start at the opposite extreme, so the samples alone decide them.
        double low = 1, high = 0;
        for (double x = 0; x < 36; x += 0.25) {
            const double dash = TunnelPatterns::railDash(3, k * 60 + x);
            low = std::min(low, dash);
            high = std::max(high, dash);
        }
        // For example, 562 has remainder 62 and (562 >> 8) % 5 = 2, so it counts as dashed. 1074
        // gives 4 there and, like 0, is left unchecked.
        if (c % 100 < 12) {
            ++solid;
            EXPECT_EQ(low, 1.0) << k;
        } else if (const int period = (c >> 8) % 5; period >= 1 && period <= 3) {
            // Periods of 20, 11 and 6 units show both a dash and a gap within the held part.
            ++dashed;
            EXPECT_EQ(low, 0.0) << k;
            EXPECT_EQ(high, 1.0) << k;
        }
    }
    // Without at least one segment of each sort, the checks in the loop could pass by never
    // running.
    EXPECT_GT(solid, 0);
    EXPECT_GT(dashed, 0);
}

} // namespace
