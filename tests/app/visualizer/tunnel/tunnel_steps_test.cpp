// The per-frame steps of the tunnel: junctions planned ahead of the view, beat pulses timed onto
// the beats, rainbow passages on a drop, the sky of stars and streaks, and the bound of the
// presence cache.

#include "app/visualizer/tunnel/tunnel_scene.h"

#include "tests/app/visualizer/tunnel/tunnel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using app::TunnelScene;

TEST(TunnelJunctions, AreSpacedByTheFlightTime) {
    struct Case {
        double speed;
        double least;
        double most;
    };
    for (const Case c : {Case{22, 396, 792}, Case{5, 300, 300}, Case{40, 720, 1440}}) {
        SCOPED_TRACE(c.speed);
        TunnelScene scene(31, 0);
        scene.speed = c.speed;
        scene.junctionsStep();
        for (int i = 0; i < 12; ++i) {
            const double before = scene.nextJunction;
            scene.distance = before - 263.6; // the next one is due now
            scene.junctions.clear();
            scene.junctionsStep();
            const double base = scene.junctions.empty() ? before : scene.junctions.back().at;
            const double gap = scene.nextJunction - std::max(base, scene.distance + 243.6);
            EXPECT_GE(gap, c.least - 1e-9);
            EXPECT_LE(gap, c.most + 1e-9);
        }
    }
}

TEST(TunnelJunctions, AreMadeAheadOfTheViewAndDroppedBehindIt) {
    TunnelScene scene(12, 0);
    // The camera has fallen far behind the due distance: junctions are placed 243.6 ahead until the
    // next one is due beyond 263.6.
    scene.nextJunction = -2000;
    scene.junctionsStep();
    ASSERT_FALSE(scene.junctions.empty());
    EXPECT_GE(scene.junctions.front().at, 243.6);
    EXPECT_GT(scene.nextJunction, 263.6);

    TunnelScene flight(12, 0);
    kstest::ScriptedPlayer player(flight);
    int forks = 0, joins = 0, outside = 0;
    std::vector<double> seen;
    player.play(0, 240, [&] {
        for (const auto& junction : flight.junctions) {
            if (std::find(seen.begin(), seen.end(), junction.at) != seen.end()) continue;
            seen.push_back(junction.at);
            EXPECT_GE(junction.at - flight.distance, 243.6 - 1);
            const auto& arm = *junction.arms.front();
            if (arm.width != 0) {
                ++joins;
                EXPECT_LE(junction.arms.size(), 2u);
                continue;
            }
            ++forks;
            // On a bend the branch leaves on the outside of it.
            const app::PathFrame f = flight.path.frameAt(junction.at);
            app::Vec3 bend = flight.path.frameAt(junction.at + 70).position - f.position;
            bend = bend - f.forward * bend.dot(f.forward);
            if (bend.length() > 2) {
                EXPECT_GT((arm.points[40] - arm.points[0]).dot(bend * -1.0), 0);
                ++outside;
            }
        }
        // Junctions far behind the camera are gone.
        for (const auto& junction : flight.junctions) EXPECT_GT(junction.at + 60 + 400, flight.distance);
    });
    EXPECT_GT(forks + joins, 5);
    EXPECT_GT(joins, 0);
    EXPECT_LT(flight.junctions.size(), seen.size());
}

TEST(TunnelJunctions, NoForkWhereThePathRolls) {
    // Long stretches (scale 6) hold long rolls; find a place where each of the twelve candidates rolls.
    for (int seed = 0; seed < 40; ++seed) {
        TunnelScene scene(seed, 0);
        scene.path.scale = 6;
        for (double x = 100; x < 30000; x += 20) {
            bool rolls = true;
            for (int i = 0; i < 12 && rolls; ++i) {
                const double c = x + 15.0 * i;
                rolls = std::abs(scene.path.twistedAt(c + 80) - scene.path.twistedAt(c - 10)) > 0.35;
            }
            if (!rolls) continue;
            app::SeededRandom random(99), untouched(99);
            EXPECT_FALSE(scene.makeFork(random, x));
            EXPECT_EQ(random.nextDouble(), untouched.nextDouble()); // nothing was drawn
            return;
        }
    }
    FAIL() << "no rolling stretch found";
}

struct Launch {
    double at;   // music time of the frame that sent it
    bool head;
    bool rail;
};

// Plays the drop track and notes the music time at which each pulse was sent: new pulses start at
// the view's far end from where the camera was when the frame began.
std::vector<Launch> launches(TunnelScene& scene, double from, double seconds) {
    std::vector<Launch> out;
    kstest::ScriptedPlayer player(scene, 0.005);
    double far = scene.distance + app::tunnel::viewDepth;
    player.play(from, seconds, [&] {
        const double t = scene.clock - scene.clockOffset;
        for (const auto& p : scene.ringPulses)
            if (p.position >= far - 1e-9) out.push_back({t, p.head, false});
        for (const auto& p : scene.railPulses)
            if (std::abs(p.position - far) < 1e-9) out.push_back({t, false, true}); // a train counts once
        far = scene.distance + app::tunnel::viewDepth;
    });
    return out;
}

TEST(TunnelPulses, ALockedGridTimesEachPulseToItsBeat) {
    TunnelScene scene(3, 0);
    scene.timeline = kstest::dropTimeline();
    const auto sent = launches(scene, 0, 50);
    ASSERT_FALSE(sent.empty());
    struct Lead {
        const char* name;
        bool head;
        bool rail;
        double early;
    };
    for (const Lead kind : {Lead{"lead ring", true, false, 83.6 / 107}, Lead{"ring pulse", false, false, 83.6 / 122},
                            Lead{"rail pulse", false, true, 83.6 / 182}}) {
        SCOPED_TRACE(kind.name);
        EXPECT_NEAR(kind.early, kind.name[1] == 'e' ? 0.78 : (kind.rail ? 0.46 : 0.68), 0.01);
        int count = 0;
        for (const Launch& l : sent) {
            if (l.head != kind.head || l.rail != kind.rail) continue;
            ++count;
            // Nothing is sent for the quiet first 40 s (its beats are too quiet).
            EXPECT_GT(l.at + kind.early, 40 - 0.05);
            // It reaches the camera on a beat or at a fraction of the gap (quarters of 0.5 s).
            const double arrival = l.at + kind.early;
            const double quarter = arrival / 0.125;
            EXPECT_NEAR(quarter, std::round(quarter), 0.005 / 0.125 + 0.01) << arrival;
        }
        EXPECT_GT(count, 0);
    }
    EXPECT_GT(scene.beats, 70); // every grid beat counts, quiet ones too
}

TEST(TunnelPulses, WithoutAGridTheDetectedBeatsSendThem) {
    TunnelScene scene(3, 0);
    scene.timeline = kstest::dropTimeline({}, false);
    kstest::ScriptedPlayer player(scene);
    player.play(0, 39);
    EXPECT_EQ(scene.beats, 0); // no detected beat in the quiet part
    EXPECT_TRUE(scene.ringPulses.empty());
    int flashes = 0;
    player.play(39, 5, [&] { flashes += scene.beatFlash == 1; });
    EXPECT_NEAR(double(scene.beats), 8, 1);
    EXPECT_EQ(flashes, scene.beats);
    EXPECT_FALSE(scene.ringPulses.empty());
}

TEST(TunnelPulses, ASeekSendsNothing) {
    TunnelScene scene(3, 0);
    scene.timeline = kstest::dropTimeline();
    kstest::ScriptedPlayer player(scene);
    player.play(0, 45);
    ASSERT_FALSE(scene.ringPulses.empty());
    const auto beats = scene.beats;
    const double head = scene.ringPulses.back().position;
    const size_t count = scene.ringPulses.size();
    player.frame(70.0);
    EXPECT_EQ(scene.beats, beats);
    EXPECT_LE(scene.ringPulses.size(), count);
    if (!scene.ringPulses.empty()) {
        EXPECT_LT(scene.ringPulses.back().position, head); // in flight, moved on
    }
}

TEST(TunnelPulses, PatternsAndRails) {
    for (std::int64_t a = 0; a < 400; ++a) {
        SCOPED_TRACE(a);
        const auto rings = TunnelScene::ringPulseOffsets(a);
        if (rings.size() == 3) {
            EXPECT_EQ(a % 4, 0);
        }
        const auto rails = TunnelScene::railPulseOffsets(a);
        if (rails.size() == 3) {
            EXPECT_EQ(a % 4, 0);
        }
        EXPECT_GE(TunnelScene::pulseGlow(a, 99), 0.75);
        EXPECT_LE(TunnelScene::pulseGlow(a, 99), 1.4);
    }
    // Over the first 60 % of a block the picked rail is one that the block has.
    for (int block = 0; block < 40; ++block) {
        bool any = false;
        for (int r = 0; r < 16; ++r) any = any || TunnelScene::railOn(block, r);
        if (!any) continue;
        for (int i = 0; i < 6; ++i) {
            const double x = block * 150 + i * 15;
            EXPECT_EQ(TunnelScene::railOn(block, TunnelScene::pickRail(i, 2, x)), 1) << x;
        }
    }
}

TEST(TunnelRainbow, ADropStartsAPassageWithBarsOnTheBeats) {
    TunnelScene scene(3, 0);
    scene.timeline = kstest::dropTimeline();
    kstest::ScriptedPlayer player(scene);
    int mostAhead = 0;
    double peak = 0;
    player.play(0, 56, [&] {
        int ahead = 0;
        for (const auto& bar : scene.rainbowBars) ahead += bar.head > scene.distance;
        mostAhead = std::max(mostAhead, ahead);
        peak = std::max(peak, scene.rainbow);
    });
    EXPECT_EQ(scene.rainbowFrom, 40);
    EXPECT_GE(scene.lastRainbow, 40);
    EXPECT_GE(scene.rainbowUntil, 50);
    EXPECT_LE(scene.rainbowUntil, 55);
    EXPECT_GT(peak, 0.99);
    EXPECT_GE(mostAhead, 1);
    EXPECT_LE(mostAhead, 2); // one bar, or a bar and its companion
    for (const auto& bar : scene.rainbowBars) {
        EXPECT_GE(bar.speed, 30 * 0.96);
        EXPECT_LE(bar.speed, 55 * 1.06);
        EXPECT_GE(bar.radial, 0.35);
        EXPECT_LE(bar.radial, 0.8);
    }
    // Half rings join the grid while the rainbow shows.
    TunnelScene during(3, 0);
    during.timeline = kstest::dropTimeline();
    kstest::ScriptedPlayer again(during);
    again.play(0, 43);
    EXPECT_TRUE(std::any_of(during.rings.begin(), during.rings.end(), [](const auto& r) { return r.half; }));
    const auto radii = during.ringRadii;
    EXPECT_EQ(radii.size(), size_t(std::count_if(during.rings.begin(), during.rings.end(), [](const auto& r) { return !r.half; })));
    // A seek back into the passage cancels it.
    again.frame(41.0);
    EXPECT_EQ(during.rainbowFrom, TunnelScene::minusInfinity);
    EXPECT_EQ(during.rainbowUntil, TunnelScene::minusInfinity);
}

TEST(TunnelRainbow, NoPassageWithoutATrustedGridAtSlowSettingsOrEarly) {
    struct Case {
        const char* name;
        bool locked;
        int setting;
    };
    const Case cases[] = {{"unlocked grid", false, 3}, {"setting 2", true, 2}, {"setting 0", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TunnelScene scene(3, 0);
        scene.speedSetting = c.setting;
        scene.timeline = kstest::dropTimeline({}, c.locked);
        kstest::ScriptedPlayer player(scene, 0.02);
        double peak = 0;
        player.play(0, 52, [&] { peak = std::max(peak, scene.rainbow); });
        EXPECT_EQ(scene.rainbowFrom, TunnelScene::minusInfinity);
        EXPECT_TRUE(scene.rainbowBars.empty());
        EXPECT_EQ(peak, 0);
    }
    // A drop at 15 s starts nothing before 20 s (a strong downbeat may start one from then on).
    TunnelScene early(3, 0);
    kstest::SyntheticTrack track;
    track.quietUntil = 15;
    early.timeline = kstest::dropTimeline(track);
    kstest::ScriptedPlayer player(early, 0.02);
    double peakBefore = 0;
    player.play(0, 30, [&] {
        if (early.clock - early.clockOffset < 20) peakBefore = std::max(peakBefore, early.rainbow);
    });
    EXPECT_EQ(peakBefore, 0);
    EXPECT_TRUE(early.rainbowFrom == TunnelScene::minusInfinity || early.rainbowFrom >= 20);

    // The drop test needs each of its sixteen times covered: not at the end of the features.
    kstest::SyntheticTrack shortTrack;
    shortTrack.seconds = 42;
    const auto features = kstest::dropTimeline(shortTrack);
    EXPECT_FALSE(TunnelScene::dropAt(*features, 40));
    EXPECT_TRUE(TunnelScene::dropAt(*kstest::dropTimeline(), 40));
}

TEST(TunnelStars, DustPatchesAndStreaksComeFromTheirBlocks) {
    TunnelScene scene(17, 5000);
    for (const double distance : {5000.0, 5001.3, 5422.0, 7777.7, 19999.9}) {
        SCOPED_TRACE(distance);
        scene.distance = distance;
        scene.layoutStars();
        int dust = 0;
        for (int j = 0; j < scene.starCount; ++j) dust += scene.starAttributes[size_t(j) * 4 + 3] == 230;
        EXPECT_TRUE(dust == 1176 || dust == 1188) << dust;
        const int patches = scene.starCount - dust;
        EXPECT_LE(scene.starCount, TunnelScene::starRoom);
        // Each block with a patch adds 140..239 stars (the last one may be cut at the room's end).
        EXPECT_TRUE(patches == 0 || patches >= 140 || scene.starCount == TunnelScene::starRoom) << patches;
        for (int j = 0; j < scene.starCount; ++j) {
            const double kind = scene.starAttributes[size_t(j) * 4];
            const double colour = scene.starAttributes[size_t(j) * 4 + 1];
            EXPECT_TRUE(kind >= 1 && kind <= 4);
            EXPECT_TRUE(colour >= 0 && colour <= 5);
        }
        // The same distance twice gives identical lists.
        const auto positions = scene.starPositions;
        const auto attributes = scene.starAttributes;
        scene.layoutStars();
        EXPECT_EQ(scene.starPositions, positions);
        EXPECT_EQ(scene.starAttributes, attributes);
    }
    int withStreaks = 0;
    for (std::int64_t block = 40; block < 140; ++block) {
        const auto made = scene.makeStreaks(block);
        if (made.empty()) continue;
        ++withStreaks;
        EXPECT_GE(made.size(), 3u);
        EXPECT_LE(made.size(), 8u);
        for (const auto& streak : made) {
            EXPECT_GE(streak.points.size(), 3u);
            EXPECT_LE(streak.points.size(), 21u);
            EXPECT_EQ(streak.segment, block);
        }
    }
    EXPECT_NEAR(withStreaks, 58, 15);
    EXPECT_EQ(TunnelScene::streakPointCount(5), 3);
    EXPECT_EQ(TunnelScene::streakPointCount(59.9), 21);
    for (std::int64_t a = 0; a < 300; ++a) {
        const auto [c1, c2] = TunnelScene::stretchColours(a);
        EXPECT_NE(c1, c2);
        EXPECT_GE(std::min(c1, c2), 1);
        EXPECT_LE(std::max(c1, c2), 5);
    }
}

TEST(TunnelStars, CachedStreaksAreTheFreshOnes) {
    TunnelScene scene(17, 5000);
    kstest::ScriptedPlayer player(scene);
    player.play(0, 5);
    ASSERT_FALSE(scene.streaks.empty());
    // Blocks from the camera's on; those further behind may lie where the path has been trimmed.
    const auto first = std::int64_t(std::floor((scene.distance - 30) / 110));
    for (const auto& [block, cached] : scene.streakCache) {
        if (block <= first) continue;
        SCOPED_TRACE(block);
        const auto fresh = scene.makeStreaks(block);
        ASSERT_EQ(fresh.size(), cached.size());
        for (size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(fresh[i].points, cached[i].points);
            EXPECT_EQ(fresh[i].width, cached[i].width);
            EXPECT_EQ(fresh[i].hueShift, cached[i].hueShift);
        }
    }
    // Blocks well behind the camera leave the cache.
    EXPECT_GE(scene.streakCache.begin()->first, first - 3);
}

// After a long run the presence cache is full of the recent past; a seek back to the start used to
// leave it full and scan it before every lookup. It is pruned at most once a frame and never
// passes its cap.
TEST(TunnelPresenceCache, StaysBoundedAcrossALongRunAndASeekBack) {
    kstest::SyntheticTrack track;
    track.seconds = 660;
    track.quietUntil = 30;
    TunnelScene scene(23, 0);
    scene.timeline = kstest::dropTimeline(track);
    kstest::ScriptedPlayer player(scene, 0.1);
    size_t largest = 0;
    int frames = 0;
    const auto watch = [&] {
        largest = std::max(largest, scene.presenceCache.size());
        ++frames;
    };
    player.play(0, 600, watch);
    EXPECT_LE(largest, TunnelScene::presenceCap);
    EXPECT_GT(scene.presencePrunes, 0);
    const int prunesBefore = scene.presencePrunes;
    int pruneFrames = 0;
    player.play(0, 120, [&] {
        watch();
        pruneFrames += scene.presencePrunes > prunesBefore + pruneFrames;
    });
    EXPECT_LE(largest, TunnelScene::presenceCap);
    // At most one prune a frame, and once pruned after the seek nothing of the long run is left.
    EXPECT_GT(scene.presencePrunes, prunesBefore);
    EXPECT_LE(scene.presencePrunes - prunesBefore, pruneFrames);
    for (const auto& [key, value] : scene.presenceCache) EXPECT_LE(key * 0.05, 200) << key;
    EXPECT_LE(scene.presencePrunes, frames);
}

} // namespace
