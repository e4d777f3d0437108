// The wormhole's centre line, its arms and the camera that rides it.

#include "app/visualizer/tunnel/junction.h"
#include "app/visualizer/tunnel/wormhole.h"
#include "app/visualizer/tunnel/wormhole_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using app::PathFrame;
using app::Vec3;
using app::WormholePath;
using app::tunnel::pi;

void expectSame(const PathFrame& a, const PathFrame& b) {
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.forward, b.forward);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.up, b.up);
}

TEST(WormholePath, StartsAtTheOriginHeadingAlongZ) {
    WormholePath path(7, 1000);
    EXPECT_EQ(path.firstIndex(), 2000);
    const PathFrame f = path.frameAt(1000);
    EXPECT_EQ(f.position, (Vec3{0, 0, 0}));
    EXPECT_EQ(f.forward, (Vec3{0, 0, 1}));
    EXPECT_EQ(f.right, (Vec3{1, 0, 0}));
    EXPECT_EQ(f.up, (Vec3{0, 1, 0}));
    // Before the first sample reads the first sample.
    expectSame(path.frameAt(900), f);
}

TEST(WormholePath, TheSameSeedGivesTheSamePathWhateverTheQueries) {
    WormholePath stepped(42, 500);
    WormholePath leaping(42, 500);
    leaping.frameAt(500 + 3000); // grows far ahead at once
    std::vector<double> distances;
    for (double s = 500; s < 3500; s += 0.5) distances.push_back(s);
    for (const double s : distances) {
        stepped.frameAt(s);
    }
    // Read back in reverse on one and forwards on the other, and a trim in between changes nothing ahead.
    leaping.trim(1200, 100);
    for (auto it = distances.rbegin(); it != distances.rend(); ++it) {
        if (*it < 1200) break;
        SCOPED_TRACE(*it);
        expectSame(stepped.frameAt(*it), leaping.frameAt(*it));
        EXPECT_EQ(stepped.twistedAt(*it), leaping.twistedAt(*it));
    }
    WormholePath other(43, 500);
    EXPECT_NE(other.frameAt(1500).position, stepped.frameAt(1500).position);
}

// Every stretch is stepped through before it is used: but for the first stretch and the steering
// turns the direction of travel never strays from the galaxy.
TEST(WormholePath, KeepsToTheGalaxyOverTwoHundredSeeds) {
    const Vec3 galaxy = WormholePath::galaxy();
    int checked = 0, steered = 0;
    for (int seed = 0; seed < 200; ++seed) {
        WormholePath path(seed, 0);
        path.scale = 1 + (seed % 4); // some paths draw wild stretches
        double worst = 1;
        for (double s = 0; s < 3000; s += 0.5) {
            path.frameAt(s);
            if (path.firstStretch() || path.steered()) {
                steered += path.steered();
                continue;
            }
            worst = std::min(worst, path.tangentOf(path.count() - 1).dot(galaxy));
            ++checked;
        }
        EXPECT_GE(worst, 0.47) << "seed " << seed;
    }
    EXPECT_GT(checked, 100000);
    EXPECT_GT(steered, 0); // some stretches had to be replaced by a steering turn
}

TEST(WormholePath, TrimKeepsTheReachAndSkipsSmallCuts) {
    WormholePath path(3, 0);
    path.frameAt(400);
    path.trim(300, 54);
    const double kept = double(path.firstIndex()) * WormholePath::step;
    EXPECT_LE(300 - kept, 54 + 4.5);
    EXPECT_GE(300 - kept, 54);
    // Fewer than nine samples to go: nothing goes.
    const std::int64_t first = path.firstIndex();
    path.trim(300 + 4, 54);
    EXPECT_EQ(path.firstIndex(), first);
    path.trim(300 + 4.5, 54);
    EXPECT_GT(path.firstIndex(), first);
}

TEST(WormholePath, UntwistHoldsTheRollFromWhereItBegan) {
    // A roll stretch drawn without wildness turns about its own axis and hardly bends.
    WormholePath path(11, 0);
    double s = 0;
    while (s < 50000 && !(path.stretchKind() == WormholePath::Kind::Roll && !path.steered())) path.frameAt(s += 0.5);
    ASSERT_LT(s, 50000) << "no roll stretch";
    const double from = path.stretchStart();
    const double to = from + path.stretchLength();
    ASSERT_GT(std::abs(path.twistedAt(to) - path.twistedAt(from)), 2.5);
    const Vec3 startRight = path.frameAt(from).right;
    double rolled = 1;
    for (double x = from; x <= to; x += 1) rolled = std::min(rolled, path.frameAt(x).right.dot(startRight));
    EXPECT_LT(rolled, 0.5);
    path.untwist = 1;
    path.untwistFrom = path.twistedAt(from);
    double held = 1;
    for (double x = from; x <= to; x += 1) held = std::min(held, path.frameAt(x).right.dot(startRight));
    EXPECT_GT(held, 0.95);
}

TEST(CourseNear, FindsTheNearestPointOfThePath) {
    WormholePath path(5, 0);
    const app::CourseNear shortSpan(path, 10, 11.5);
    EXPECT_EQ(shortSpan.count(), 1);
    const app::CourseNear near(path, 0, 400);
    EXPECT_EQ(near.count(), 201);
    const PathFrame f = path.frameAt(137.3);
    const auto [s, apart] = near.nearest(f.position + f.right * 2.5);
    EXPECT_NEAR(s, 137.3, 0.05);
    EXPECT_NEAR(apart, 2.5, 0.01);
}

TEST(TunnelArm, ForksSeparateOrAreRejected) {
    WormholePath path(5, 0);
    const double at = 200;
    const app::CourseNear near(path, at - 200, at + 360);
    const PathFrame f = path.frameAt(at);
    // A branch that bends away clears the tunnel.
    const auto arm = app::TunnelArm::fork(near, f.right, at, 0.9, 150, 45);
    ASSERT_TRUE(arm);
    EXPECT_EQ(arm->frameAt(0).position, f.position);
    EXPECT_EQ(arm->frameAt(1e6).position, arm->points.back());
    EXPECT_EQ(arm->fade(0), 1);
    EXPECT_EQ(arm->fade((arm->size() - 1) / 2.0), 1);
    EXPECT_EQ(arm->fade(arm->size() - 1), 0);
    EXPECT_GT(arm->begin, 0);
    EXPECT_EQ(arm->from, at + arm->begin - 2);
    EXPECT_GT(arm->to, at);
    EXPECT_NEAR(arm->nearestAt(0), at, 0.5);

    // One that never turns never leaves the tunnel's axis far enough.
    EXPECT_FALSE(app::TunnelArm::fork(near, f.right, at, 0, 150, 45));
    // A side tube along the tunnel never clears it within 90 units; one across it does.
    EXPECT_FALSE(app::TunnelArm::join(near, at, 0.02, 0, 0, 40, 150, 0, at + 20000, 0.7));
    const auto across = app::TunnelArm::join(near, at, pi / 2, 0, 0, 40, 150, 0, at + 20000, 0.7);
    ASSERT_TRUE(across);
    EXPECT_EQ(across->width, 0.7);
    EXPECT_EQ(across->begin, 0);
    EXPECT_LT(across->from, at);
    EXPECT_GT(across->to, at);
}

TEST(WormholeCamera, SmoothingStagesAndTheLimit) {
    WormholePath path(9, 0);
    app::WormholeCamera camera;
    for (int i = 0; i < 120; ++i) camera.follow(path, i * 0.4, 22, 1.0 / 60, 0, 3, 2.6, 0, 0, 0, 100, 0.8, -0.5);
    const app::WormholeCamera before = camera;
    // No time: the offsets, drifts and skews stay.
    camera.follow(path, 48, 22, 1e-7, 0, 3, 2.6, 0, 0, 0, 100, -0.8, 0.5);
    EXPECT_EQ(camera.aimX, before.aimX);
    EXPECT_EQ(camera.offsetY, before.offsetY);
    EXPECT_EQ(camera.driftX, before.driftX);
    EXPECT_EQ(camera.driftAccel, before.driftAccel);
    EXPECT_EQ(camera.skewY, before.skewY);
    EXPECT_GT(std::hypot(camera.offsetX, camera.offsetY), 0.1);

    // A small limit scales both stages at once, so the offset does not spring back out.
    const double aim = std::hypot(camera.aimX, camera.aimY);
    camera.follow(path, 48.4, 22, 1.0 / 60, 0, 3, 2.6, 0, 0, 0, 0.05, 0.8, -0.5);
    EXPECT_NEAR(std::hypot(camera.offsetX, camera.offsetY), 0.05, 1e-12);
    EXPECT_LT(std::hypot(camera.aimX, camera.aimY), 0.1 * aim);
    for (int i = 1; i <= 30; ++i) {
        camera.follow(path, 48.4 + i * 0.4, 22, 1.0 / 60, 0, 3, 2.6, 0, 0, 0, 0.05, 0.8, -0.5);
        EXPECT_LE(std::hypot(camera.offsetX, camera.offsetY), 0.05 + 1e-12);
    }

    // Without sway it eases back to the centre line, yet rolls by the angle it is given.
    for (int i = 0; i < 600; ++i) camera.follow(path, 60.8 + i * 0.4, 22, 1.0 / 60, 0.7, 0, 0, 0, 0, 0, 100, 0, 0);
    EXPECT_LT(std::hypot(camera.offsetX, camera.offsetY), 1e-6);
}

TEST(WormholeCamera, RacingLineFollowsTheBends) {
    // On the first drift the path hardly turns; inside a quarter turn the line is far off the centre.
    WormholePath path(21, 0);
    const auto [dx, dy] = app::WormholeCamera::racingLine(path, 0);
    EXPECT_LT(std::hypot(dx, dy), 0.2);
    double s = 40;
    while (s < 20000 && !(path.stretchKind() == WormholePath::Kind::Turn && !path.steered())) path.frameAt(s += 0.5);
    ASSERT_LT(s, 20000);
    const double apex = path.stretchStart() + path.stretchLength() / 2;
    const auto [ax, ay] = app::WormholeCamera::racingLine(path, apex);
    EXPECT_GT(std::hypot(ax, ay), 0.5);
    EXPECT_LT(std::hypot(ax, ay), 1);
    EXPECT_EQ(app::WormholeCamera::bankFor(0, 22, 0), 0);
    EXPECT_EQ(app::WormholeCamera::reach(10), 3 * 54 + 20);
}

TEST(CameraRoll, QuickRollsAreRareAndFollowedByCalm) {
    int quick = 0;
    for (int seed = 0; seed < 8; ++seed) {
        SCOPED_TRACE(seed);
        app::CameraRoll roll(seed);
        roll.advance(0);
        EXPECT_EQ(roll.rate, 0);
        EXPECT_EQ(roll.elapsed(), 0);
        double now = 0, lastQuick = -1e9, elapsed = 0;
        bool afterQuick = false;
        for (int i = 0; i < 30 * 60 * 60; ++i) {
            roll.advance(1.0 / 60);
            now += 1.0 / 60;
            const bool began = roll.elapsed() < elapsed;
            elapsed = roll.elapsed();
            if (!began) continue;
            // A segment began this frame, with the overshoot of the last one carried into it.
            EXPECT_LT(roll.elapsed(), 1.0 / 60);
            if (afterQuick) {
                EXPECT_EQ(roll.kind(), app::CameraRoll::Kind::Calm);
            }
            afterQuick = roll.kind() == app::CameraRoll::Kind::Quick;
            if (afterQuick) {
                EXPECT_GT(now - lastQuick, 90);
                lastQuick = now;
                ++quick;
            }
        }
    }
    EXPECT_GT(quick, 0);
}

} // namespace
