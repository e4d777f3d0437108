// The level, engine volume, applied dB and headroom of the levelling settings.

#include "app/playback/loudness_settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The cases fill this by position: track gain, album gain, track peak, album peak. Gains are in dB
// and peaks are linear.
struct Tags {
    std::optional<double> gain, albumGain, peak, albumPeak;
};

ks::Track trackWith(const Tags& tags) {
    ks::Track track;
    track.id = QStringLiteral("t");
    track.gain = tags.gain;
    track.albumGain = tags.albumGain;
    track.peak = tags.peak;
    track.albumPeak = tags.albumPeak;
    return track;
}

app::LoudnessSettings settings(bool on, bool byAlbum, double preamp, bool preventClipping) {
    return app::LoudnessSettings{on, byAlbum, preamp, preventClipping};
}

TEST(LoudnessLevel, Cases) {
    struct Case {
        const char* name;
        app::LoudnessSettings settings;
        Tags tags;
        std::optional<double> level;
    };
    // The highest gain that keeps a peak of 0.5 within full scale. It is only an upper limit: a
    // gain of -5 dB with the same peak stays at -5.
    const double capAtHalf = -20 * std::log10(0.5); // about 6.02
    // The mode picks which gain is preferred, and the other one stands in when it is missing. The
    // preamp is added to the gain, so -5 + 2.5 gives -2.5. The cap follows the same preference: in
    // the album peak case the track peak of 1.0 would hold the level at 0 dB, but the album peak
    // of 0.5 allows 6.02.
    const std::vector<Case> cases = {
        {"off", settings(false, false, 0, true), {-5.0, -4.0, 0.5, 0.5}, std::nullopt},
        {"no gain", settings(true, false, 0, true), {std::nullopt, std::nullopt, 0.5, 0.5}, std::nullopt},
        {"track gain", settings(true, false, 0, true), {-5.0, -4.0, 0.5, 0.5}, -5.0},
        {"album mode takes the album gain", settings(true, true, 0, true), {-5.0, -4.0, 0.5, 0.5}, -4.0},
        {"album mode with only a track gain", settings(true, true, 0, true), {-5.0, std::nullopt, 0.5, 0.5}, -5.0},
        {"track mode with only an album gain", settings(true, false, 0, true), {std::nullopt, -4.0, 0.5, 0.5}, -4.0},
        {"preamp", settings(true, false, 2.5, true), {-5.0, std::nullopt, 0.5, std::nullopt}, -2.5},
        {"clipping prevention caps at the peak", settings(true, false, 0, true), {8.0, std::nullopt, 0.5, std::nullopt}, capAtHalf},
        {"without clipping prevention", settings(true, false, 0, false), {8.0, std::nullopt, 0.5, std::nullopt}, 8.0},
        {"the album peak stands in", settings(true, false, 0, true), {8.0, std::nullopt, std::nullopt, 0.5}, capAtHalf},
        {"album gain uses the album peak", settings(true, true, 0, true), {8.0, 8.0, 1.0, 0.5}, capAtHalf},
        {"a peak of 0 never caps", settings(true, false, 0, true), {8.0, std::nullopt, 0.0, std::nullopt}, 8.0},
        {"no peak never caps", settings(true, false, 0, true), {8.0, std::nullopt, std::nullopt, std::nullopt}, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> level = c.settings.levelDbFor(trackWith(c.tags));
        ASSERT_EQ(level.has_value(), c.level.has_value());
        if (c.level) EXPECT_NEAR(*level, *c.level, 1e-9);
    }
}

TEST(LoudnessLevel, EngineVolumeAndAppliedDb) {
    // The engine volume is on a cubic scale, so a level multiplies it by 10^(dB/60): 12 dB gives
    // 10^0.2, about 1.585. The result is limited to 2.0.
    EXPECT_NEAR(app::engineVolume(12.0, 1.0), 1.585, 1e-3);
    EXPECT_DOUBLE_EQ(app::engineVolume(20.0, 1.0), 2.0); // cut from about 2.154
    EXPECT_NEAR(app::engineVolume(-6.0, 1.0), 0.794, 1e-3);
    EXPECT_DOUBLE_EQ(app::engineVolume(std::nullopt, 0.7), 0.7);
    // The user's volume is held to 0..1, with or without a level.
    EXPECT_DOUBLE_EQ(app::engineVolume(std::nullopt, 1.4), 1.0);
    EXPECT_DOUBLE_EQ(app::engineVolume(std::nullopt, -0.2), 0.0);
    // The volume is cut to 1.0 before the level applies; otherwise this would give about 1.03.
    EXPECT_NEAR(app::engineVolume(-6.0, 1.3), 0.794, 1e-3);
    // The level that remains after the limit: a volume of 2.0 amounts to 60 log10(2), or 18.06 dB,
    // of the 20 asked for.
    EXPECT_NEAR(app::appliedDb(1.0, 20.0), 18.06, 1e-2);
    // At volume 0 there is no ratio to take a level from, so the requested one comes back
    // unchanged.
    EXPECT_DOUBLE_EQ(app::appliedDb(0.0, 20.0), 20.0);
    EXPECT_NEAR(app::appliedDb(0.5, 3.0), 3.0, 1e-9);
}

// Headroom is the distance from the levelled peak to full scale: minus the sum of the peak in dB
// and the level. For the album case, a peak of 0.25 is -12.04 dB and the level is -3, which leaves
// 15.04; the track's own values would leave 12.02.
TEST(LoudnessLevel, Headroom) {
    // Gain -6 with peak 0.5: level -6, peak at -6.02 dB, 12.02 dB to full scale.
    EXPECT_NEAR(settings(true, false, 0, true).headroomDbFor(trackWith({-6.0, std::nullopt, 0.5, std::nullopt})), 12.02, 1e-2);
    // Gain +3 with a full-scale peak: capped at 0 dB, no headroom.
    EXPECT_DOUBLE_EQ(settings(true, false, 0, true).headroomDbFor(trackWith({3.0, std::nullopt, 1.0, std::nullopt})), 0.0);
    // Levelling off: only the peak counts.
    EXPECT_NEAR(settings(false, false, 0, true).headroomDbFor(trackWith({-6.0, std::nullopt, 0.5, std::nullopt})), 6.02, 1e-2);
    // In album mode the album peak counts.
    EXPECT_NEAR(settings(true, true, 0, true).headroomDbFor(trackWith({-6.0, -3.0, 0.5, 0.25})), 15.04, 1e-2);
    // Nothing known: no headroom.
    EXPECT_DOUBLE_EQ(settings(true, false, 0, true).headroomDbFor(trackWith({})), 0.0);
}

} // namespace
