// The player bar's width rules, the track roll's direction and motion, the levelling card's
// figures and its hover timing, and the speaker menu's lines.
#include "app/ui/now_playing/bar/levelling_card.h"
#include "app/ui/now_playing/bar/levelling_hover.h"
#include "app/ui/now_playing/bar/now_playing_bar.h"
#include "app/ui/now_playing/bar/track_roll.h"
#include "app/state/app_settings.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using Equalizer = app::NowPlayingBarLayout::Equalizer;
using app::LevellingCard;

TEST(NowPlayingBarLayout, theWidthTableWithoutEqualizerOrSpeakers) {
    struct Case {
        double width;
        double centre;
        double side;
        bool full;
        double slider;
        bool stars;
    };
    // F 352, M 168.
    const Case cases[] = {
        {1184, 400, 352, true, 92, true},
        {1100, 400, 310, false, 92, true},
        {900, 400, 210, false, 0, false}, // the slider would be 38 px: the button alone
        {700, 320, 150, false, 0, false},
        {1600, 620, 450, true, 92, true},
    };
    for (const Case& c : cases) {
        const app::NowPlayingBarLayout l = app::NowPlayingBarLayout::of(c.width, Equalizer::none, false);
        EXPECT_DOUBLE_EQ(l.fullSide, 352);
        EXPECT_DOUBLE_EQ(l.minSide, 168);
        EXPECT_DOUBLE_EQ(l.centre, c.centre) << c.width;
        EXPECT_DOUBLE_EQ(l.side, c.side) << c.width;
        EXPECT_EQ(l.full, c.full) << c.width;
        EXPECT_DOUBLE_EQ(l.slider, c.slider) << c.width;
        EXPECT_EQ(l.roomForStars, c.stars) << c.width;
        EXPECT_FALSE(l.eqButton);
    }
}

TEST(NowPlayingBarLayout, theThresholdsWithTheEqualizerButtonAndSpeakers) {
    // E 78, C 44: F 474, M 246.
    const auto at = [](double width) { return app::NowPlayingBarLayout::of(width, Equalizer::buttonOn, true); };
    EXPECT_DOUBLE_EQ(at(1428).fullSide, 474);
    EXPECT_DOUBLE_EQ(at(1428).minSide, 246);
    EXPECT_TRUE(at(1428).full);
    EXPECT_FALSE(at(1427).full);
    EXPECT_GT(at(1076).slider, 0);
    EXPECT_DOUBLE_EQ(at(1075).slider, 0);
    EXPECT_TRUE(at(988).roomForStars);
    EXPECT_FALSE(at(987).roomForStars);
    EXPECT_DOUBLE_EQ(at(972).centre, 400);
    EXPECT_LT(at(971).centre, 400);
    EXPECT_TRUE(at(892).eqButton);
    EXPECT_FALSE(at(891).eqButton);
    EXPECT_DOUBLE_EQ(at(800).centre, 320);
    // In full mode the slider leaves room for the speaker button and the placeholders.
    EXPECT_DOUBLE_EQ(at(1500).slider, std::clamp(at(1500).side - 246 - 4 - 44 - 88, 0.0, 92.0));
}

TEST(NowPlayingBarLayout, theAllowancesFollowTheControllersAndTheHiddenSpeakers) {
    const app::NowPlayingBarLayout off = app::NowPlayingBarLayout::of(1200, Equalizer::buttonOff, false);
    EXPECT_DOUBLE_EQ(off.eqAllowance, 30);
    EXPECT_DOUBLE_EQ(off.castAllowance, 0);
    EXPECT_FALSE(off.eqButton);
    // Hiding the speakers takes C away: full mode starts 88 px narrower.
    EXPECT_TRUE(app::NowPlayingBarLayout::of(1184, Equalizer::none, false).full);
    EXPECT_FALSE(app::NowPlayingBarLayout::of(1184 + 87, Equalizer::none, true).full);
    EXPECT_TRUE(app::NowPlayingBarLayout::of(1184 + 88, Equalizer::none, true).full);
}

TEST(TrackRoll, whichWayPlaybackWent) {
    const QList<qint64> three{10, 11, 12};
    struct Case {
        QList<qint64> entries;
        qint64 previous;
        std::optional<qint64> current;
        bool repeatAll;
        bool back;
    };
    const Case cases[] = {
        {three, 10, 11, false, false}, // next
        {three, 12, 11, false, true},  // previous
        {three, 12, 10, true, false},  // repeat all wraps forward from the last to the first
        {three, 10, 12, true, true},   // and backward from the first to the last
        {three, 12, 10, false, true},  // without repeat that is a move back
        {{10, 11}, 11, 10, true, true}, // two entries: second to first is back
        {{10, 11}, 10, 11, true, false},
        {three, 99, 11, false, false}, // the previous entry is gone: forward
        {three, 10, std::nullopt, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::TrackRoll::wentBack(c.entries, c.previous, c.current, c.repeatAll), c.back)
            << c.previous << " to " << c.current.value_or(-1);
}

TEST(TrackRoll, goingForwardTheOldContentRisesAndFadesByThreeHundredFifteenMilliseconds) {
    using app::TrackRoll;
    const auto at = [](double ms) { return ms / TrackRoll::durationMs; };
    // The old piece leaves upwards (exit -1), the new comes from below (entry +1).
    EXPECT_DOUBLE_EQ(TrackRoll::offset(0, -1, 1, 0), 0);
    EXPECT_NEAR(TrackRoll::offset(0, -1, 1, 1), -24, 1e-9);
    EXPECT_NEAR(TrackRoll::offset(1, 0, 0, 0), 24, 1e-9);
    EXPECT_NEAR(TrackRoll::offset(1, 0, 1, 0), 0, 1e-9);
    EXPECT_GT(TrackRoll::opacity(1, at(300)), 0);
    EXPECT_DOUBLE_EQ(TrackRoll::opacity(1, at(315)), 0);
    // The new piece shows from 210 ms on and is fully there at the end.
    EXPECT_DOUBLE_EQ(TrackRoll::opacity(at(210), 0), 0);
    EXPECT_GT(TrackRoll::opacity(at(250), 0), 0);
    EXPECT_DOUBLE_EQ(TrackRoll::opacity(1, 0), 1);
    // Halfway through the standard curve is past half of the way.
    EXPECT_GT(std::abs(TrackRoll::offset(0, -1, 1, 0.5)), 12);
}

// The card's reading for a track with these gains, levelled to `level` and applied as `applied`.
LevellingCard::Reading readingOf(std::optional<double> gain, std::optional<double> albumGain,
                                 std::optional<double> level, std::optional<double> applied) {
    LevellingCard::Reading reading;
    ks::Track track;
    track.id = QStringLiteral("f~t1");
    track.albumId = QStringLiteral("f~a1");
    track.gain = gain;
    track.albumGain = albumGain;
    reading.track = track;
    reading.level = level;
    reading.applied = applied;
    return reading;
}

TEST(LevellingCard, wantingSixDecibelsWithThreePointTwoAllowedByThePeak) {
    const LevellingCard::Now now = LevellingCard::of(readingOf(6.0, std::nullopt, 3.2, 3.2), app::LoudnessSettings{});
    EXPECT_EQ(now.state, LevellingCard::State::levelled);
    EXPECT_EQ(LevellingCard::figure(now), QStringLiteral("+3.2"));
    EXPECT_EQ(now.note, QStringLiteral("capped by its peak"));
    EXPECT_EQ(LevellingCard::text(now), QStringLiteral("track gain\ncapped by its peak"));
    EXPECT_DOUBLE_EQ(now.wanted, 6.0);
    EXPECT_DOUBLE_EQ(now.applied, 3.2);
}

TEST(LevellingCard, theSourceOfTheGainAndWhyItIsSmaller) {
    app::LoudnessSettings byAlbum;
    byAlbum.byAlbum = true;
    struct Case {
        std::optional<double> gain, albumGain, level, applied;
        bool album;
        QString source, note;
    };
    const Case cases[] = {
        // By album without an album gain: the track gain.
        {-4.0, std::nullopt, -4.0, -4.0, true, QStringLiteral("track gain"), QString()},
        // By track with only an album gain: the album gain.
        {std::nullopt, -2.0, -2.0, -2.0, false, QStringLiteral("album gain"), QString()},
        {-4.0, -2.0, -2.0, -2.0, true, QStringLiteral("album gain"), QString()},
        // The volume could not give all of it.
        {5.0, std::nullopt, 5.0, 2.0, false, QStringLiteral("track gain"), QStringLiteral("capped by the volume")},
        // Differences under 0.05 dB do not count.
        {5.0, std::nullopt, 4.96, 4.92, false, QStringLiteral("track gain"), QString()},
    };
    for (const Case& c : cases) {
        const LevellingCard::Now now =
            LevellingCard::of(readingOf(c.gain, c.albumGain, c.level, c.applied), c.album ? byAlbum : app::LoudnessSettings{});
        EXPECT_EQ(now.source, c.source);
        EXPECT_EQ(now.note, c.note);
    }
}

TEST(LevellingCard, theMeasuredAndTargetLoudness) {
    const LevellingCard::Now now = LevellingCard::of(readingOf(-6.5, std::nullopt, -6.5, -6.5), app::LoudnessSettings{});
    ASSERT_TRUE(now.measured);
    EXPECT_EQ(LevellingCard::lufs(*now.measured), QStringLiteral("\u221211.5"));
    EXPECT_EQ(LevellingCard::lufs(now.target), QStringLiteral("\u221218.0"));
    app::LoudnessSettings louder;
    louder.preampDb = 4;
    EXPECT_DOUBLE_EQ(LevellingCard::of(readingOf(-6.5, std::nullopt, -2.5, -2.5), louder).target, -14);
}

TEST(LevellingCard, theFiguresAreSignedOnlyFromATwentiethOfADecibel) {
    const std::pair<double, QString> cases[] = {
        {3.2, QStringLiteral("+3.2")},  {-0.02, QStringLiteral("0.0")},       {0.04, QStringLiteral("0.0")},
        {0.05, QStringLiteral("+0.1")}, {-6.0, QStringLiteral("\u22126.0")}, {-0.05, QStringLiteral("\u22120.1")},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(LevellingCard::db(value), text) << value;
}

TEST(LevellingCard, theStatesWithoutALevel) {
    app::LoudnessSettings off;
    off.on = false;
    struct Case {
        LevellingCard::Reading reading;
        app::LoudnessSettings settings;
        QString figure, text;
    };
    LevellingCard::Reading nothing;
    LevellingCard::Reading unmeasured = readingOf(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    LevellingCard::Reading measuring = unmeasured;
    measuring.measuringThis = true;
    LevellingCard::Reading analysing = unmeasured;
    analysing.album = LevellingCard::AlbumProgress{QStringLiteral("f~a1"), 3, 8};
    app::LoudnessSettings byAlbum;
    byAlbum.byAlbum = true;
    const Case cases[] = {
        {nothing, {}, QStringLiteral("\u2014"), QStringLiteral("Nothing playing")},
        {unmeasured, off, QStringLiteral("Off"), QStringLiteral("Every track plays as it is")},
        {unmeasured, {}, QStringLiteral("\u2014"), QStringLiteral("No loudness analysis for this track")},
        {measuring, {}, QStringLiteral("\u2014"), QStringLiteral("Measuring its loudness\u2026")},
        {analysing, byAlbum, QStringLiteral("\u2014"), QStringLiteral("38% Analyzing")},
        // The analysis of the album counts only while levelling by album.
        {analysing, {}, QStringLiteral("\u2014"), QStringLiteral("No loudness analysis for this track")},
    };
    for (const Case& c : cases) {
        const LevellingCard::Now now = LevellingCard::of(c.reading, c.settings);
        EXPECT_EQ(LevellingCard::figure(now), c.figure);
        EXPECT_EQ(LevellingCard::text(now), c.text);
        EXPECT_DOUBLE_EQ(now.applied, 0);
        EXPECT_DOUBLE_EQ(now.target, -18);
    }
}

class LevellingHoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::LevellingHover::setClock(clock);
        hover = std::make_unique<app::LevellingHover>();
        hover->setSettings(&settings);
    }
    void TearDown() override {
        hover.reset();
        app::LevellingHover::setClock(ks::Clock::system());
    }
    kstest::FakeClock clock;
    app::AppSettings settings;
    std::unique_ptr<app::LevellingHover> hover;
};

TEST_F(LevellingHoverTest, theCardOpensOnlyAfterThePointerRestedThreeHundredMilliseconds) {
    hover->overControl(true);
    clock.advance(299);
    hover->overControl(false); // passed over in under 300 ms
    clock.advance(1000);
    EXPECT_FALSE(hover->shown());

    hover->overControl(true);
    clock.advance(300);
    EXPECT_TRUE(hover->up());
}

TEST_F(LevellingHoverTest, movingFromTheControlOntoTheCardKeepsItAndLeavingBothClosesItLater) {
    hover->overControl(true);
    clock.advance(300);
    ASSERT_TRUE(hover->up());
    hover->overControl(false);
    clock.advance(100);
    hover->overCard(true); // the close is cancelled
    clock.advance(1000);
    EXPECT_TRUE(hover->up());

    hover->overCard(false);
    clock.advance(219);
    EXPECT_TRUE(hover->up());
    clock.advance(1);
    EXPECT_TRUE(hover->shown()); // going away: the layer stays until the animation ends
    EXPECT_FALSE(hover->forward());
    hover->closed();
    EXPECT_FALSE(hover->shown());
}

TEST_F(LevellingHoverTest, aHeldButtonKeepsTheCardAsItIsUntilReleased) {
    hover->overControl(true);
    clock.advance(300);
    hover->buttonDown(); // a drag of the slider
    hover->overControl(false);
    clock.advance(1000);
    EXPECT_TRUE(hover->up());
    hover->buttonUp();
    clock.advance(220);
    EXPECT_FALSE(hover->forward());

    // Closed, a held button keeps it closed.
    hover->closed();
    hover->buttonDown();
    hover->overControl(false);
    clock.advance(1000);
    EXPECT_FALSE(hover->shown());
}

TEST_F(LevellingHoverTest, withoutSettingsOrOffScreenTheCardNeverOpens) {
    hover->setSettings(nullptr);
    hover->overControl(true);
    clock.advance(400);
    EXPECT_FALSE(hover->shown());

    hover->overControl(false);
    hover->setSettings(&settings);
    hover->setProperty("onScreen", false);
    hover->overControl(true);
    clock.advance(400);
    EXPECT_FALSE(hover->shown());
}

} // namespace
