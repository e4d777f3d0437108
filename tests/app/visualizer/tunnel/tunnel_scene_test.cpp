// The tunnel scene: its construction and ring layout, the music's width, containment and the
// frame's clock, speed and rolls, stepped with scripted play, pause and seek positions.

#include "app/visualizer/tunnel/tunnel_scene.h"

#include "tests/app/visualizer/tunnel/tunnel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using app::TunnelScene;
using app::tunnel::pi;
constexpr double sceneDt = 1.0 / 60;

std::vector<std::int64_t> gridIndices(const TunnelScene& scene) {
    std::vector<std::int64_t> out;
    for (const auto& ring : scene.rings)
        if (!ring.half) out.push_back(ring.index);
    return out;
}

TEST(TunnelScene, ANewSceneLaysOutItsRings) {
    TunnelScene scene(77, 1000);
    EXPECT_EQ(scene.distance, 1000);
    EXPECT_EQ(scene.clock, 0);
    EXPECT_EQ(scene.speed, 22);
    ASSERT_EQ(scene.particles.size(), 90u);
    for (const auto& speck : scene.particles) {
        EXPECT_LE(speck.radius, 0.9);
        EXPECT_GE(speck.size, 0.3);
        EXPECT_LT(speck.kind, 3);
    }
    const auto indices = gridIndices(scene);
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(indices.front(), 180);
    EXPECT_EQ(indices.back(), 197);
    EXPECT_EQ(indices.size(), 18u);
    EXPECT_EQ(scene.ringRadii.size(), 18u);
    // Without a timeline every ring is 1.625 times the base radius, and the room is 0.
    for (const auto& ring : scene.rings) {
        EXPECT_NEAR(ring.radius, TunnelScene::radiusAt(1000 + ring.depth) * 1.625, 1e-9);
        EXPECT_EQ(ring.fog, TunnelScene::fogAt(ring.depth));
    }
    EXPECT_EQ(scene.widthAt(10), 1.625);
    EXPECT_EQ(scene.roomAt(10), 0);
    // No junction lies within the first 263.6 units.
    EXPECT_GE(scene.nextJunction, 1000 + 263.6);
    EXPECT_LT(scene.nextJunction, 1000 + 463.6);

    EXPECT_NEAR(scene.radiusAtZ(scene.rings.front().depth - 5), scene.rings.front().radius, 1e-12);
    EXPECT_NEAR(scene.radiusAtZ(500), scene.rings.back().radius, 1e-12);
    scene.rings.clear();
    EXPECT_EQ(scene.radiusAtZ(10), 3);
}

TEST(TunnelScene, TheSameSeedFliesTheSameFlight) {
    TunnelScene a(5, 300), b(5, 300);
    kstest::ScriptedPlayer playA(a), playB(b);
    playA.play(0, 20);
    playB.play(0, 20);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.camera.position, b.camera.position);
    EXPECT_EQ(a.rings.size(), b.rings.size());
    EXPECT_EQ(a.starPositions, b.starPositions);
    EXPECT_EQ(a.junctions.size(), b.junctions.size());
}

TEST(TunnelScene, SpacingFollowsTheSpeedSetting) {
    struct Case {
        int setting;
        double beatLength;
        double ringGap;
    };
    const Case cases[] = {{-3, 1.375, 1.375}, {0, 1.375, 1.375}, {1, 2.75, 2.75}, {2, 5.5, 5.5},
                          {3, 11, 5.5},       {4, 22, 5.5},       {5, 44, 5.5},   {9, 44, 5.5}};
    TunnelScene scene(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        scene.speedSetting = c.setting;
        EXPECT_EQ(scene.beatLength(), c.beatLength);
        EXPECT_EQ(scene.ringGap(), c.ringGap);
    }
    scene.speedSetting = 3;
    EXPECT_EQ(scene.behind(), 11);
    struct Speed {
        int setting;
        double bpm;
        double speed;
    };
    const Speed speeds[] = {{3, 120, 22}, {0, 120, 2.75}, {5, 120, 88}, {5, 200, 100}, {0, 60, 2}, {7, 120, 88}};
    for (const Speed& c : speeds) {
        SCOPED_TRACE(c.setting);
        EXPECT_NEAR(TunnelScene::syncSpeed(c.setting, c.bpm), c.speed, 1e-12);
    }
}

TEST(TunnelScene, QuietPassagesWidenTheTunnel) {
    // Full for 30 s, then quiet to the end of the features: the passage opens and never closes.
    // Loud for 30 s, then quiet to the end of the features (50 s).
    app::FeatureChunk chunk;
    const size_t frames = 5000;
    chunk.low.assign(frames, 0);
    chunk.full.assign(frames, 200);
    chunk.beats.assign(frames, 0);
    chunk.bands.assign(frames * 16, kstest::bandCode(0.5));
    chunk.peak = 0;
    for (size_t i = 0; i < frames; ++i)
        for (int b = 0; b < 4; ++b) chunk.bands[i * 16 + size_t(b)] = kstest::bandCode(i < 3000 ? 0.95 : 0.05);
    chunk.end = true;
    auto shaped = std::make_shared<app::TrackFeatures>();
    shaped->append(chunk);

    TunnelScene scene(3, 0);
    scene.timeline = kstest::timelineOf(shaped);
    kstest::ScriptedPlayer player(scene);
    player.play(0, 1);
    ASSERT_TRUE(scene.synced);
    EXPECT_NEAR(scene.widthAt(10), 0.85, 1e-9); // full low end: narrow
    scene.findQuiet(scene.timeline, 49);
    ASSERT_EQ(scene.quiets.size(), 1u);
    EXPECT_NEAR(scene.quiets[0].start, 30.25, 0.75);
    EXPECT_EQ(scene.quiets[0].end, std::numeric_limits<double>::infinity());
    // It stops at the end of the features and resumes there.
    scene.findQuiet(scene.timeline, 200);
    const auto step = scene.quietStep;
    EXPECT_LE(step * 0.25, 51.25);
    scene.findQuiet(scene.timeline, 300);
    EXPECT_EQ(scene.quietStep, step);
    EXPECT_FALSE(scene.presenceAround(scene.timeline, 60));
    // In the open passage the width reaches 1.3, or 2.4 where the passage is flagged.
    const double room = scene.roomAt(40);
    EXPECT_EQ(room, scene.quiets[0].flagged ? 1 : 0);
    EXPECT_NEAR(scene.widthAt(40), 1.3 + 1.1 * room, 1e-9);
    // A new timeline over the same features starts afresh.
    scene.timeline = kstest::timelineOf(shaped);
    scene.findQuiet(scene.timeline, 5);
    EXPECT_TRUE(scene.quiets.empty());
}

TEST(TunnelScene, ContainmentAndWallOpenings) {
    TunnelScene scene(8, 0);
    const auto& ring = scene.rings[4];
    const double s = scene.distance + ring.depth;
    EXPECT_NEAR(scene.outsideTunnel(ring.centre, s), -1, 1e-9);
    for (int i = 0; i < 12; ++i) {
        const app::Vec3 corner = TunnelScene::ringCorner(ring.centre, ring.right, ring.up, i, 12, ring.radius,
                                                          ring.sides, ring.rotation);
        EXPECT_NEAR(scene.outsideTunnel(corner, s), 0, 1e-6) << i;
    }
    const app::Vec3 twice = ring.centre + ring.right * (2 * ring.radius * TunnelScene::ringShape(ring.sides, -ring.rotation, 0.02, 0.07));
    EXPECT_NEAR(scene.outsideTunnel(twice, s), 1, 1e-6);

    std::vector<double> out(8, 42.0);
    EXPECT_FALSE(scene.cutAt({}, ring.centre, ring.right, ring.up, 8, s, ring.radius, ring.sides, ring.rotation, out));
    EXPECT_EQ(out, std::vector<double>(8, 42.0));

    EXPECT_EQ(scene.wallOpen(100), 1);
    auto arm = std::make_shared<app::TunnelArm>();
    arm->from = 100;
    arm->to = 160;
    scene.junctions.push_back({120, {arm}});
    struct Case {
        double s;
        double open;
    };
    for (const Case c : {Case{130, 0}, Case{100, 0}, Case{85, 0.5}, Case{175, 0.5}, Case{70, 1}, Case{40, 1}}) {
        SCOPED_TRACE(c.s);
        EXPECT_NEAR(scene.wallOpen(c.s), c.open, 1e-12);
    }
}

// A real junction: the arm's own rings and its overlap with the tunnel.
TEST(TunnelScene, ArmsCutTheRingsTheyOverlap) {
    TunnelScene scene(13, 0);
    kstest::ScriptedPlayer player(scene);
    double flown = 0;
    while (scene.junctions.empty() && flown < 600) player.play(flown, 1), flown += 1;
    ASSERT_FALSE(scene.junctions.empty());
    const app::TunnelJunction junction = scene.junctions.front();
    // Fly until the junction is in view.
    while (junction.at - scene.distance > 40 && flown < 600) player.play(flown, 1), flown += 1;
    ASSERT_FALSE(scene.armRings.empty());
    int cut = 0, overlapping = 0;
    std::vector<double> out(16);
    for (const auto& ring : scene.rings) {
        if (ring.arms.empty()) continue;
        ++overlapping;
        cut += scene.cutRing(ring, 16, out);
    }
    EXPECT_GT(overlapping, 0);
    EXPECT_GT(cut, 0);
    // A point behind a fork arm's start is outside it whatever its distance from the axis.
    for (const auto& arm : junction.arms) {
        if (arm->width != 0) continue;
        const app::PathFrame f = arm->frameAt(arm->begin);
        EXPECT_EQ(scene.outsideArm(*arm, f.position - f.forward * 3, arm->start + arm->begin), 1);
    }
}

TEST(TunnelSceneAdvance, PausedAndReducedMotionDrift) {
    TunnelScene scene(2, 0);
    kstest::ScriptedPlayer player(scene);
    player.pause(10);
    EXPECT_NEAR(scene.clock, 3.5, 1e-9);
    EXPECT_NEAR(scene.distance, 77, 1e-6); // 35 % of 22 units a second
    EXPECT_FALSE(scene.synced);
    EXPECT_EQ(scene.presenceLevel, 0.6);

    TunnelScene calm(2, 0);
    kstest::ScriptedPlayer still(calm);
    still.play(0, 3);
    calm.rollOn = true;
    const double angle = calm.rollAngle;
    const double clock = calm.clock;
    for (int i = 0; i < 600; ++i) still.frame(3 + i * sceneDt, true);
    EXPECT_FALSE(calm.synced);
    EXPECT_NEAR(calm.clock - clock, 10 * 0.15, 1e-9);
    EXPECT_EQ(calm.rollAngle, angle);
    EXPECT_LT(calm.pointerWeight, 1e-3);
    EXPECT_LT(calm.swayRoom, 1e-3);
    EXPECT_LT(calm.fastLevel, 1e-3);
}

TEST(TunnelSceneAdvance, TheClockFollowsThePlayPosition) {
    TunnelScene scene(4, 0);
    kstest::ScriptedPlayer player(scene);
    player.pause(1);
    const double clock = scene.clock;
    const double distance = scene.distance;
    // The first synced frame takes an offset and moves nothing.
    player.frame(12.0);
    EXPECT_TRUE(scene.synced);
    EXPECT_EQ(scene.clock, clock);
    EXPECT_EQ(scene.distance, distance);
    EXPECT_NEAR(scene.clock - scene.clockOffset, 12.0, 1e-12);
    player.play(12 + sceneDt, 2);

    // A jump of 0.3 s is pulled in by half the frame time of the error per frame.
    const double offset = scene.clockOffset;
    player.play(14.3, 0.5);
    EXPECT_EQ(scene.clockOffset, offset);
    const double err = player.position + scene.clockOffset - scene.clock;
    EXPECT_LT(err, 0.3);
    EXPECT_GT(err, 0.2);
    player.play(player.position, 20);
    EXPECT_LT(std::abs(player.position - sceneDt + scene.clockOffset - scene.clock), 0.03);

    // A jump of 0.5 s takes a new offset in one frame, and the flight does not jump.
    const double before = scene.clock;
    player.frame(player.position + 0.5);
    EXPECT_EQ(scene.clock, before);
    EXPECT_NEAR(scene.clock - scene.clockOffset, player.position + 0.5, 1e-9);

    // A reset syncs again on the next frame.
    scene.reset();
    player.frame(3.0);
    EXPECT_NEAR(scene.clock - scene.clockOffset, 3.0, 1e-12);
}

TEST(TunnelSceneAdvance, SpeedLocksToATrustedTempo) {
    struct Case {
        const char* name;
        int setting;
        std::optional<double> bpm;
        double confidence;
        double speed;
    };
    const Case cases[] = {
        {"no tempo", 3, std::nullopt, 0.9, 22},
        {"200 bpm at the fastest setting", 5, 200, 0.9, 100},
        {"140 bpm", 3, 140, 0.9, TunnelScene::syncSpeed(3, 140)},
        {"an unsure tempo counts as 120", 3, 150, 0.1, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TunnelScene scene(6, 0);
        scene.speedSetting = c.setting;
        auto features = kstest::featuresOf({});
        if (c.bpm) features->tempo = kstest::gridOf(*c.bpm, 80, true, c.confidence);
        scene.timeline = kstest::timelineOf(features);
        kstest::ScriptedPlayer player(scene);
        player.play(0, 15);
        EXPECT_NEAR(scene.speed, c.speed, 0.01 * c.speed);
    }
}

TEST(TunnelSceneAdvance, ALockedGridPullsTheRingsOntoTheBeats) {
    {
        TunnelScene scene(6, 0);
        scene.timeline = kstest::dropTimeline();
        kstest::ScriptedPlayer player(scene);
        player.play(0, 40);
        // On a beat a grid ring is at the camera.
        const double t = scene.clock - scene.clockOffset;
        const auto& beats = scene.timeline->grid()->beats;
        const double next = beats[TunnelScene::beatAfter(beats, t)];
        const double there = scene.distance + scene.speed * (next - t);
        const double off = app::tunnel::positiveMod(there - scene.ringPhase, scene.ringGap());
        EXPECT_LT(std::min(off, scene.ringGap() - off), 0.05);
    }
    {
        // An unsure tempo does not set the speed, yet its locked grid still pulls the rings.
        TunnelScene scene(6, 0);
        kstest::SyntheticTrack track;
        track.bpm = 150;
        scene.timeline = kstest::dropTimeline(track, true, 0.1);
        kstest::ScriptedPlayer player(scene);
        player.play(0, 20);
        EXPECT_EQ(scene.speed, 22);
        EXPECT_NE(scene.ringPhase, 0);
    }
    // An unlocked grid leaves the ring grid where it is.
    TunnelScene loose(6, 0);
    loose.timeline = kstest::dropTimeline({}, false);
    kstest::ScriptedPlayer player(loose);
    player.play(0, 20);
    EXPECT_EQ(loose.ringPhase, 0);
}

TEST(TunnelSceneAdvance, RollsWindBackWhenOffAndReturnWithoutASpin) {
    TunnelScene scene(19, 0);
    kstest::ScriptedPlayer player(scene);
    double flown = 0;
    // Fly until the camera has rolled a good part of a turn.
    while (std::abs(scene.rollAngle) < 2 && flown < 900) player.play(flown, 5), flown += 5;
    ASSERT_GE(std::abs(scene.rollAngle), 2);
    scene.rollOn = false;
    player.play(flown, 30);
    flown += 30;
    const double turns = scene.rollAngle / (2 * pi);
    EXPECT_NEAR(turns, std::round(turns), 0.01);
    EXPECT_EQ(scene.twistBlend, 0);
    EXPECT_EQ(scene.path.untwist, 1);

    // On again: the path's untwist reference moves by whole turns only, so the camera's up does not jump.
    const app::Vec3 up = scene.camera.up;
    const double reference = scene.path.untwistFrom;
    scene.rollOn = true;
    player.frame(flown);
    const double moved = (scene.path.untwistFrom - reference) / (2 * pi);
    EXPECT_NEAR(moved, std::round(moved), 1e-9);
    EXPECT_GT(scene.camera.up.dot(up), 0.999);
    double lowest = 1;
    app::Vec3 last = scene.camera.up;
    player.play(flown + sceneDt, 10, [&] {
        lowest = std::min(lowest, scene.camera.up.dot(last));
        last = scene.camera.up;
    });
    EXPECT_GT(lowest, 0.995); // no frame turns the view by more than a few degrees
}

} // namespace
