// The collapsing hero's rules: what shows at each scroll offset, the fades, the photo's dim and
// the fold room, without a window.
#include "app/ui/fx/pages/collapsing_hero_rules.h"

#include <gtest/gtest.h>


namespace {

using Rules = app::CollapsingHeroRules;

struct OffsetCase {
    double offset; // scroll offset of a hero 400 px tall when expanded
    double t;
    double eyebrowOpacity, eyebrowSize;
    double actionsOpacity, actionsSize;
    double barWidth; // -1: strictly between 0 and 1
    double barOpacity;
    double photo;
    double libraryTag; // -1: gone
    int titleLines;
};

TEST(CollapsingHero, scrollOffsetsFoldEachPartAtItsThreshold) {
    const double E = 400; // t = offset / 320
    const QList<OffsetCase> cases = {
        {0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 2},
        {56, 0.175, 0.5, 0.65, 1, 1, 0, 0, 0.78125, 0.5, 2},
        {112, 0.35, 0, 0.3, 1, 1, 0, 0, 0.5625, -1, 2},      // label, details and tag transparent
        {160, 0.5, 0, 0, 1, 1, 0, 0, 0.375, -1, 1},          // label and details folded; one title line
        {176, 0.55, 0, 0, 0.75, 1, -1, -1, 0.3125, -1, 1},   // bar actions coming in
        {192, 0.6, 0, 0, 0.5, 1, 1, -1, 0.25, -1, 1},        // bar actions full width
        {224, 0.7, 0, 0, 0, 0, 1, -1, 0.125, -1, 1},         // action row gone
        {256, 0.8, 0, 0, 0, 0, 1, 1, 0, -1, 1},              // bar actions opaque, photo gone
        {320, 1, 0, 0, 0, 0, 1, 1, 0, -1, 1},
        {900, 1, 0, 0, 0, 0, 1, 1, 0, -1, 1},                // pinned at the bar
    };
    for (const OffsetCase& c : cases) {
        const double height = std::max(Rules::barHeight, E - c.offset);
        const double t = Rules::fraction(E, height);
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        EXPECT_NEAR(t, c.t, 1e-12);
        EXPECT_NEAR(Rules::eyebrow(t).opacity, c.eyebrowOpacity, 1e-9);
        EXPECT_NEAR(Rules::eyebrow(t).size, c.eyebrowSize, 1e-9);
        EXPECT_EQ(Rules::details(t), Rules::eyebrow(t));
        EXPECT_NEAR(Rules::actions(t).opacity, c.actionsOpacity, 1e-9);
        EXPECT_NEAR(Rules::actions(t).size, c.actionsSize, 1e-9);
        const auto bar = Rules::barActions(t);
        if (c.barWidth < 0) {
            EXPECT_GT(bar.size, 0);
            EXPECT_LT(bar.size, 1);
        } else {
            EXPECT_NEAR(bar.size, c.barWidth, 1e-6);
        }
        if (c.barOpacity < 0) {
            EXPECT_GT(bar.opacity, 0);
            EXPECT_LT(bar.opacity, 1);
        } else {
            EXPECT_NEAR(bar.opacity, c.barOpacity, 1e-6);
        }
        EXPECT_NEAR(Rules::photoAt(t), c.photo, 1e-12);
        const auto tag = Rules::libraryTag(t);
        if (c.libraryTag < 0) {
            EXPECT_FALSE(tag.has_value());
        } else {
            EXPECT_NEAR(tag.value_or(-1), c.libraryTag, 1e-12);
        }
        EXPECT_EQ(Rules::titleLines(t), c.titleLines);
    }
    // The art and title shrink to the bar's sizes.
    EXPECT_EQ(Rules::artEdge(232, 1), 48);
    EXPECT_EQ(Rules::artEdge(180, 0.5), 114);
    EXPECT_EQ(Rules::titleSize(52, 1), 24);
    // A hero no taller than the bar is folded from the start.
    EXPECT_EQ(Rules::fraction(80, 80), 1);
    EXPECT_EQ(Rules::fraction(60, 80), 1);
}

TEST(CollapsingHero, fadesFollowTheExpandedCurveAndTurnIntoARampWhenFolded) {
    const double E = 360;
    const auto open = Rules::heroFade(E, 0, std::nullopt);
    ASSERT_EQ(open.size(), 13);
    EXPECT_EQ(open.first().position, 0);
    EXPECT_EQ(open.last().position, 1);
    // Transparent down to the 25 % line, then rising.
    for (int i = 0; i <= 3; ++i) EXPECT_NEAR(open[i].alpha, 0, 1e-9) << i;
    for (int i = 4; i <= 12; ++i) EXPECT_GT(open[i].alpha, open[i - 1].alpha) << i;

    const auto squeezed = Rules::heroFade(E, 0.5, 200.0);
    ASSERT_EQ(squeezed.size(), 14);
    EXPECT_NEAR(squeezed[12].position, 200.0 / 202, 1e-12);
    EXPECT_EQ(squeezed[13].position, 1);
    EXPECT_NEAR(squeezed[13].alpha, Rules::lerp(Rules::ground(E), 1, 0.5), 1e-12);

    const auto folded = Rules::heroFade(E, 1, std::nullopt);
    for (int i = 0; i <= 12; ++i) EXPECT_NEAR(folded[i].alpha, i / 12.0, 1e-12) << i;

    const auto spill = Rules::spillFade(E, 0);
    ASSERT_EQ(spill.size(), 14);
    EXPECT_NEAR(spill[0].alpha, Rules::ground(E), 1e-12);
    EXPECT_NEAR(spill[1].position, 2.0 / 182, 1e-12);
    EXPECT_NEAR(spill[13].position, 1, 1e-12);
    // The strip continues the hero's ground below its bottom edge.
    EXPECT_NEAR(spill[1].alpha, Rules::ground(E), 1e-9);
    EXPECT_NEAR(spill[13].alpha, 1, 1e-9);
    for (const auto& stop : Rules::spillFade(E, 1)) EXPECT_NEAR(stop.alpha, 1, 1e-12);
}

TEST(CollapsingHero, photosAreDimmedByTheirDistanceFromThePanelsLuma) {
    struct DimCase {
        double light;
        double dim;
    };
    for (const DimCase& c : {DimCase{0, 0}, DimCase{Rules::panelLuma, 0}, DimCase{Rules::panelLuma + 0.25, 0},
                             DimCase{0.5, 1 - 0.25 / (0.5 - Rules::panelLuma)}, DimCase{1, 0.66}}) {
        EXPECT_NEAR(Rules::dimFor(c.light), c.dim, 1e-12) << c.light;
    }
    // The 80th percentile of the opaque pixels' luma: ten pixels, index round(9 × 0.8) = 7.
    QByteArray rgba;
    for (int i = 0; i < 10; ++i) rgba.append(QByteArray(3, char(i * 20))).append(char(255));
    rgba.append(QByteArray(3, char(255))).append(char(100)); // translucent white is left out
    EXPECT_NEAR(Rules::lightOf(rgba).value_or(-1), 140 / 255.0, 1e-9);
    EXPECT_FALSE(Rules::lightOf(QByteArray(16, '\0')).has_value());
}

TEST(CollapsingHero, foldRoomLetsALittleLongerPageFoldAndAFittingPageStay) {
    struct RoomCase {
        double before;
        double room;
    };
    const double viewport = 700;
    const double fold = 320;
    for (const RoomCase& c : {RoomCase{500, 0}, RoomCase{700, 0}, RoomCase{800, 220}, RoomCase{1020, 0},
                              RoomCase{3000, 0}}) {
        EXPECT_EQ(Rules::foldRoom(fold, c.before, viewport), c.room) << c.before;
    }
}

TEST(CollapsingHero, seamSnapsToThePixelGridAndTheLinkNotifiesOnlyOnChange) {
    EXPECT_NEAR(Rules::seam(100.7, 1.5), 151 / 1.5, 1e-12);
    EXPECT_EQ(Rules::seam(100.7, 1), 100);
    EXPECT_EQ(Rules::seam(100.5, 2), 100.5);

    app::HeroSpillLink link;
    int changed = 0;
    QObject::connect(&link, &app::HeroSpillLink::changed, [&] { ++changed; });
    link.set(QUrl(QStringLiteral("file:///photo.jpg")), 412);
    link.set(QUrl(QStringLiteral("file:///photo.jpg")), 412);
    EXPECT_EQ(changed, 1);
    link.set(QUrl(QStringLiteral("file:///photo.jpg")), 400);
    link.set(QUrl(), 400);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(link.extent(), 400);
}

} // namespace
