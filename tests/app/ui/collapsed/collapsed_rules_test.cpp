// The compact now-playing view's layout rules (when the queue fits, the cover's side, the
// transport row's sizes), the times strip's layout and texts, and the volume pop button's wheel
// and slider values.
#include "app/ui/collapsed/now_playing_view.h"
#include "app/ui/collapsed/times_layout.h"
#include "app/ui/collapsed/volume_pop_button.h"

#include <gtest/gtest.h>

namespace {

using app::CompactTransportSizes;
using app::NowPlayingViewLayout;
using app::TimesLayout;
using app::VolumePopButtonModel;

TEST(NowPlayingViewLayout, theQueueFitsWhenItKeepsItsLeastHeightUnderTheLeastCover) {
    struct Case {
        double w, h;
        bool fits;
    };
    const Case cases[] = {
        {360, 640, true},  // 640 - 238 - 200 = 202
        {360, 600, false}, // 162
        {200, 700, true},  // 700 - 238 - 160 = 302
        {360, 608, true},  // exactly 170
        {360, 607, false},
        {40, 408, true},   // no content width at all: the cover takes nothing
        {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NowPlayingViewLayout::queueFits(QSizeF(c.w, c.h)), c.fits) << c.w << " x " << c.h;
}

TEST(NowPlayingViewLayout, theCoverSideInBothLayouts) {
    struct Case {
        double w, h;
        bool standalone;
        double block;
        bool queue;
        double cover;
    };
    const Case cases[] = {
        {360, 640, true, 0, true, 232},     // min(320, max(200, 402 - 170))
        {360, 1000, true, 0, true, 320},    // the content width
        {360, 700, true, 0, true, 267.96},  // 462 - 0.42 x 462: the queue takes its share
        {200, 700, true, 0, true, 160},     // never wider than the content
        {360, 640, false, 150, false, 320}, // not a pane of its own: centred, as wide as the content
        {360, 400, false, 150, false, 218}, // 400 - 32 - 150
        {360, 600, true, 150, false, 320},  // the queue does not fit
        {360, 100, false, 150, false, 0},   // no room left for a cover
    };
    for (const Case& c : cases) {
        const NowPlayingViewLayout l = NowPlayingViewLayout::of(QSizeF(c.w, c.h), c.standalone, c.block);
        EXPECT_EQ(l.queueShown, c.queue) << c.w << " x " << c.h;
        EXPECT_NEAR(l.cover, c.cover, 1e-9) << c.w << " x " << c.h;
        EXPECT_DOUBLE_EQ(l.content, std::max(0.0, c.w - 40));
    }
}

TEST(CompactTransportSizes, largerButtonsFrom236PxAndGapsUpTo12) {
    struct Case {
        double width, size, glyph, play, gap;
    };
    const Case cases[] = {
        {236, 36, 19, 52, 10}, // (236 - 144 - 52) / 4
        {235, 32, 17, 44, 12}, // (235 - 128 - 44) / 4 = 15.75, capped
        {200, 32, 17, 44, 7},  // (200 - 128 - 44) / 4
        {400, 36, 19, 52, 12}, // capped
        {150, 32, 17, 44, 0},  // too narrow: no gap, the row scales down
    };
    for (const Case& c : cases) {
        const CompactTransportSizes s = CompactTransportSizes::forWidth(c.width);
        EXPECT_EQ(s.size, c.size) << c.width;
        EXPECT_EQ(s.glyph, c.glyph) << c.width;
        EXPECT_EQ(s.play, c.play) << c.width;
        EXPECT_DOUBLE_EQ(s.gap, c.gap) << c.width;
    }
}

TEST(NowPlayingViewModel, theAlbumLineJoinsTheTitleAndTheYear) {
    EXPECT_EQ(app::NowPlayingViewModel::albumLineOf(QStringLiteral("Tidewater"), 1998), QStringLiteral("Tidewater · 1998"));
    EXPECT_EQ(app::NowPlayingViewModel::albumLineOf(QStringLiteral("Tidewater"), std::nullopt), QStringLiteral("Tidewater"));
    EXPECT_EQ(app::NowPlayingViewModel::albumLineOf(QStringLiteral("   "), 1998), QStringLiteral("1998"));
    EXPECT_EQ(app::NowPlayingViewModel::albumLineOf(QString(), std::nullopt), QString());
}

TEST(TimesLayout, theTimesSitAtTheEndsAndTheTagStaysCentredBetweenThem) {
    struct Case {
        const char* what;
        double stripWidth;
        double played, length;      // the times' widths, 14 px high
        std::optional<double> tag;  // the tag's width when laid out in its room, 12 px high
        double room;
        QRectF tagRect;
    };
    const Case cases[] = {
        {"equal times", 320, 30, 30, 60, 320 - 2 * 38, QRectF(130, 2, 60, 12)},
        {"the wider time decides the room on both sides", 320, 30, 50, 60, 320 - 2 * 58, QRectF(130, 2, 60, 12)},
        {"a tag wider than its room shrinks to it", 320, 40, 40, 400, 224, QRectF(48, 2, 224, 12)},
        {"no room at all", 100, 50, 50, 40, 0, QRectF(50, 2, 0, 12)},
        {"no tag", 320, 30, 30, std::nullopt, 244, QRectF()},
    };
    for (const Case& c : cases) {
        const std::optional<QSizeF> tag = c.tag ? std::optional(QSizeF(*c.tag, 12)) : std::nullopt;
        const TimesLayout l = TimesLayout::place(QSizeF(c.stripWidth, 16), QSizeF(c.played, 14), QSizeF(c.length, 14), tag);
        EXPECT_EQ(l.played, QRectF(0, 1, c.played, 14)) << c.what;
        EXPECT_EQ(l.length, QRectF(c.stripWidth - c.length, 1, c.length, 14)) << c.what;
        EXPECT_DOUBLE_EQ(l.tagRoom, c.room) << c.what;
        EXPECT_EQ(l.tag, c.tagRect) << c.what;
        if (tag) {
            EXPECT_LE(l.played.right(), l.tag.left() + 1e-9) << c.what << ": the tag covers the played time";
            EXPECT_GE(l.length.left(), l.tag.right() - 1e-9) << c.what << ": the tag covers the length";
        }
    }
    // Times wider than the strip are held to it.
    const TimesLayout held = TimesLayout::place(QSizeF(60, 16), QSizeF(90, 20), QSizeF(10, 14));
    EXPECT_EQ(held.played, QRectF(0, 0, 60, 16));
}

TEST(TimesLayout, thePlayedTimeAndTheWholeLength) {
    struct Case {
        qint64 position, duration;
        const char* played;
        const char* length;
    };
    const Case cases[] = {
        {67'000, 245'000, "1:07", "4:05"},
        {67'000, 0, "0:00", ""}, // an unknown length: zero played and no length
        {-5, 245'000, "0:00", "4:05"},
        {3'723'000, 4'000'000, "1:02:03", "1:06:40"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimesLayout::playedText(c.position, c.duration), QString::fromUtf8(c.played)) << c.position;
        EXPECT_EQ(TimesLayout::lengthText(c.duration), QString::fromUtf8(c.length)) << c.duration;
    }
}

TEST(VolumePopButtonModel, theSliderRunsFromOneAtTheTopToZeroAtTheBottom) {
    struct Case {
        double y, value;
    };
    const Case cases[] = {{8, 1}, {128, 0}, {68, 0.5}, {0, 1}, {-40, 1}, {136, 0}, {500, 0}, {98, 0.25}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(VolumePopButtonModel::valueAt(c.y), c.value) << c.y;
}

TEST(VolumePopButtonModel, aWheelNotchIsATenthAndTheEndsHold) {
    struct Case {
        double volume;
        QPointF pixels, angle;
        double after;
    };
    const Case cases[] = {
        {0.5, {}, {0, 120}, 0.6},    // one notch up raises
        {0.5, {}, {0, -120}, 0.4},   // down lowers
        {0.5, {}, {0, -360}, 0.2},
        {0.5, {0, 25}, {0, 120}, 0.525}, // a touch pad's pixels win over the angle
        {1.0, {}, {0, 120}, 1.0},    // at the top, up leaves it
        {0.0, {}, {0, -120}, 0.0},   // at the bottom, down leaves it
        {0.95, {}, {0, 240}, 1.0},
        {0.5, {}, {120, 0}, 0.5},    // a sideways turn does nothing
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VolumePopButtonModel::afterScroll(c.volume, VolumePopButtonModel::scrolledDown(c.pixels, c.angle)),
                    c.after, 1e-12)
            << c.volume << " by " << c.angle.y();
}

TEST(VolumePopButtonModel, theButtonsLookFollowsTheVolumeAndThePanel) {
    VolumePopButtonModel pop; // without a player the volume reads 0
    EXPECT_EQ(pop.icon(), QStringLiteral("volumeMuted"));
    EXPECT_EQ(pop.tone(), QStringLiteral("dim"));
    EXPECT_EQ(pop.tip(), QStringLiteral("Volume"));
    EXPECT_EQ(pop.muteTip(), QStringLiteral("Unmute"));
    pop.toggleOpen();
    EXPECT_TRUE(pop.open());
    EXPECT_EQ(pop.tone(), QStringLiteral("accent"));
    EXPECT_EQ(pop.tip(), QString()) << "no tip while the panel is open";
    pop.toggleOpen();
    EXPECT_FALSE(pop.open());
}

} // namespace
