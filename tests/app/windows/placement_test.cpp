// Where second windows go on desktops of one or more displays: fitting, the display that holds a
// rectangle, remembered displays and their labels, corners, sliding in, the tray, and the
// logical layout of monitors with their own scales.
#include "app/windows/placement.h"
#include "app/windows/screen_layout.h"

#include "tests/app/windows/geometry_text.h"

#include <gtest/gtest.h>

#include <optional>

using app::DisplayInfo;
using app::PhysicalMonitor;
using app::Placement;
using app::ScreenCorner;
using app::ScreenLayout;
using app::TrayEdge;

namespace {

// Left, top, right, bottom, as the layouts below are easiest read.
QRectF rectLtrb(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

// Without a work area the whole display counts as usable, as if it had no taskbar. The scale comes
// before the primary flag, so a primary display has to spell out its scale too.
DisplayInfo display(const QString& name, QRectF rect, double scale = 1.0, bool primary = false, std::optional<QRectF> work = {}) {
    return DisplayInfo{name, rect, work.value_or(rect), scale, primary};
}

// Two 1920 × 1080 displays side by side; the right one is primary and has a taskbar of 40.
const QList<DisplayInfo> sideBySide{
    display(QStringLiteral("Left"), rectLtrb(0, 0, 1920, 1080)),
    display(QStringLiteral("Right"), rectLtrb(1920, 0, 3840, 1080), 1.0, true, rectLtrb(1920, 0, 3840, 1040)),
};

} // namespace

// The size is first cut to that of the area, then the position is moved just far enough. For the
// second case, 300 × 200 fits, so the left edge becomes 1000 - 300 = 700 and the top 800 - 200 =
// 600. A rectangle that already fits keeps its place.
TEST(Placement, fitIntoShrinksAndMovesARectangleIntoTheArea) {
    const QRectF area = rectLtrb(0, 0, 1000, 800);
    struct Case {
        QRectF rect;
        QRectF expected;
    } cases[] = {
        {rectLtrb(100, 100, 400, 300), rectLtrb(100, 100, 400, 300)},    // inside: unchanged
        {rectLtrb(900, 700, 1200, 900), rectLtrb(700, 600, 1000, 800)},  // over the bottom-right: moved in
        {rectLtrb(-50, -20, 250, 180), rectLtrb(0, 0, 300, 200)},        // over the top-left
        {rectLtrb(-100, 50, 1500, 2000), rectLtrb(0, 0, 1000, 800)},     // larger: exactly the area
    };
    for (const Case& c : cases) EXPECT_EQ(Placement::fitInto(c.rect, area), c.expected) << describe(c.rect);
}

TEST(Placement, holdingPicksByCentreThenOverlapThenDistance) {
    // A gap of 200 between two displays.
    const QList<DisplayInfo> apart{display(QStringLiteral("A"), rectLtrb(0, 0, 1000, 1000)),
                                   display(QStringLiteral("B"), rectLtrb(1200, 0, 2200, 1000))};
    // Each rule decides only where the one before it can't. The rectangle from 850 to 1450 has its
    // centre at 1150, in the gap, so overlap decides: 150 on A against 250 on B. The one from 1050
    // to 1190 overlaps neither, so distance decides: 50 to A against 10 to B. On a tie the display
    // listed first wins.
    struct Case {
        QRectF rect;
        QString expected;
    } cases[] = {
        {rectLtrb(100, 100, 300, 300), QStringLiteral("A")},      // centre on A
        {rectLtrb(1800, 100, 2000, 300), QStringLiteral("B")},    // centre on B
        {rectLtrb(700, 100, 1300, 300), QStringLiteral("A")},     // centre in the gap, 300 on A and 100 on B
        {rectLtrb(850, 100, 1450, 300), QStringLiteral("B")},     // centre in the gap, 150 on A and 250 on B
        {rectLtrb(1000, 100, 1200, 300), QStringLiteral("A")},    // in the gap, as near to both: the earlier
        {rectLtrb(1050, 100, 1190, 300), QStringLiteral("B")},    // in the gap, nearer to B
        {rectLtrb(-900, 2000, -800, 2100), QStringLiteral("A")},  // far outside: the nearest
        {rectLtrb(5000, -900, 5100, -800), QStringLiteral("B")},
    };
    for (const Case& c : cases) {
        const std::optional<DisplayInfo> held = Placement::holding(apart, c.rect);
        ASSERT_TRUE(held) << describe(c.rect);
        EXPECT_EQ(held->name, c.expected) << describe(c.rect);
    }
    // With no displays there is nothing to fall back on, so callers must be ready for an empty
    // result.
    EXPECT_FALSE(Placement::holding({}, rectLtrb(0, 0, 10, 10)));
}

TEST(Placement, clampOntoFitsIntoTheWorkAreaOfTheHoldingDisplay) {
    // The centre (3800, 1050) is on the right display, whose work area ends at 1040, above the
    // taskbar. The 200 × 100 rectangle therefore ends at 3840 and 1040, which puts its top-left at
    // (3640, 940).
    EXPECT_EQ(Placement::clampOnto(rectLtrb(3700, 1000, 3900, 1100), sideBySide), rectLtrb(3640, 940, 3840, 1040));
    // Without displays the rectangle comes back unchanged instead of failing.
    EXPECT_EQ(Placement::clampOnto(rectLtrb(10, 10, 50, 50), {}), rectLtrb(10, 10, 50, 50));
}

TEST(Placement, displaysAreRememberedByKeyAndFoundByNameWhenTheyMove) {
    EXPECT_EQ(sideBySide.at(1).key(), QStringLiteral("Right@1920,0"));
    // Edges are rounded to whole numbers with halves away from zero: -1279.5 gives -1280 and 0.5
    // gives 1. An unnamed display still gets a key, starting with the @.
    EXPECT_EQ(display(QString(), rectLtrb(-1279.5, 0.5, 0, 720)).key(), QStringLiteral("@-1280,1"));
    EXPECT_EQ(sideBySide.at(1).debugText(),
              QStringLiteral("DisplayInfo(Right@1920,0, work Rect(1920, 0, 3840, 1040), x1, primary)"));

    // The right display has since moved above the left one.
    const QList<DisplayInfo> moved{sideBySide.at(0), display(QStringLiteral("Right"), rectLtrb(0, -1080, 1920, 0))};
    // The stored "Right@1920,0" equals no current key, so the name before the @ finds the display
    // at its new place. A bare name works as well. An empty key and a missing one both match
    // nothing.
    struct Case {
        std::optional<QString> key;
        std::optional<QString> expected; // the display's key
    } cases[] = {
        {QStringLiteral("Left@0,0"), QStringLiteral("Left@0,0")},
        {QStringLiteral("Right@1920,0"), QStringLiteral("Right@0,-1080")},
        {QStringLiteral("Right"), QStringLiteral("Right@0,-1080")},
        {QStringLiteral("Gone@0,0"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<DisplayInfo> found = Placement::matching(moved, c.key);
        // Keys are compared, not names, which proves that the result describes the display where
        // it is now and not where it was remembered.
        EXPECT_EQ(found ? std::optional<QString>(found->key()) : std::nullopt, c.expected) << c.key.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST(Placement, pickPrefersTheRememberedDisplayThenTheNearThenThePrimary) {
    EXPECT_EQ(Placement::pick(sideBySide, QStringLiteral("Left@0,0"))->name, QStringLiteral("Left"));
    // The remembered display is gone, so the one holding the near rectangle wins, even though the
    // other is primary.
    EXPECT_EQ(Placement::pick(sideBySide, QStringLiteral("Gone@0,0"), rectLtrb(10, 10, 20, 20))->name, QStringLiteral("Left"));
    EXPECT_EQ(Placement::pick(sideBySide)->name, QStringLiteral("Right"));
    const QList<DisplayInfo> noPrimary{display(QStringLiteral("One"), rectLtrb(0, 0, 10, 10)),
                                       display(QStringLiteral("Two"), rectLtrb(10, 0, 20, 10))};
    // With no primary display marked, the first in the list is taken.
    EXPECT_EQ(Placement::pick(noPrimary)->name, QStringLiteral("One"));
    // A remembered key can't produce a display from an empty list.
    EXPECT_FALSE(Placement::pick({}, QStringLiteral("Left@0,0")));
}

// A name that occurs once stands alone. Two of a name are told apart as left and right, or as
// above and below when their left edges are equal. Three or more are numbered by position, not by
// their order in the list.
TEST(Placement, labelsTellDisplaysOfOneNameApartByPlace) {
    struct Case {
        const char* what;
        QList<DisplayInfo> displays;
        // From display key to label. The keys stay distinct where the names are equal, so they can
        // tell which label belongs to which display.
        QMap<QString, QString> expected;
    } cases[] = {
        {"side by side, listed right first",
         {display(QStringLiteral("Studio"), rectLtrb(1920, 0, 3840, 1080)), display(QStringLiteral("Studio"), rectLtrb(0, 0, 1920, 1080))},
         {{QStringLiteral("Studio@1920,0"), QStringLiteral("Studio, right")},
          {QStringLiteral("Studio@0,0"), QStringLiteral("Studio, left")}}},
        {"stacked with equal left edges",
         {display(QStringLiteral("Studio"), rectLtrb(0, 1080, 1920, 2160)), display(QStringLiteral("Studio"), rectLtrb(0, 0, 1920, 1080))},
         {{QStringLiteral("Studio@0,1080"), QStringLiteral("Studio, below")},
          {QStringLiteral("Studio@0,0"), QStringLiteral("Studio, above")}}},
        {"three in a row",
         {display(QStringLiteral("Studio"), rectLtrb(1920, 0, 3840, 1080)), display(QStringLiteral("Studio"), rectLtrb(0, 0, 1920, 1080)),
          display(QStringLiteral("Studio"), rectLtrb(3840, 0, 5760, 1080))},
         {{QStringLiteral("Studio@0,0"), QStringLiteral("Studio, 1")},
          {QStringLiteral("Studio@1920,0"), QStringLiteral("Studio, 2")},
          {QStringLiteral("Studio@3840,0"), QStringLiteral("Studio, 3")}}},
        {"unnamed ones grouped under Display, a named one alone",
         {display(QString(), rectLtrb(0, 0, 1920, 1080)), display(QStringLiteral("Dell"), rectLtrb(1920, 0, 3840, 1080)),
          display(QString(), rectLtrb(3840, 0, 5760, 1080))},
         {{QStringLiteral("@0,0"), QStringLiteral("Display, left")},
          {QStringLiteral("Dell@1920,0"), QStringLiteral("Dell")},
          {QStringLiteral("@3840,0"), QStringLiteral("Display, right")}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Placement::labels(c.displays), c.expected) << c.what;
}

// The window keeps 16 from both edges of its corner: at the bottom right, 3840 - 16 - 360 = 3464
// and 1040 - 16 - 68 = 956. These are edges of the work area, so the taskbar below 1040 stays
// free.
TEST(Placement, cornersAndHotCorners) {
    const QRectF work = rectLtrb(1920, 0, 3840, 1040);
    const QSizeF mini(360, 68);
    struct Case {
        ScreenCorner corner;
        QRectF window;
        // A square of 40 in the very corner of the work area, independent of the window's size.
        QRectF hotSquare;
        // The window extended to the corner of the work area. It covers the strip of 16 between
        // them, so a pointer going from the corner to the window never leaves the region.
        QRectF hotRegion;
    } cases[] = {
        {ScreenCorner::topLeft, rectLtrb(1936, 16, 2296, 84), rectLtrb(1920, 0, 1960, 40), rectLtrb(1920, 0, 2296, 84)},
        {ScreenCorner::topRight, rectLtrb(3464, 16, 3824, 84), rectLtrb(3800, 0, 3840, 40), rectLtrb(3464, 0, 3840, 84)},
        {ScreenCorner::bottomLeft, rectLtrb(1936, 956, 2296, 1024), rectLtrb(1920, 1000, 1960, 1040), rectLtrb(1920, 956, 2296, 1040)},
        {ScreenCorner::bottomRight, rectLtrb(3464, 956, 3824, 1024), rectLtrb(3800, 1000, 3840, 1040), rectLtrb(3464, 956, 3840, 1040)},
    };
    for (const Case& c : cases) {
        const QRectF window = Placement::inCorner(work, mini, c.corner);
        EXPECT_EQ(window, c.window) << app::toString(c.corner).toStdString();
        EXPECT_EQ(Placement::hotSquare(work, c.corner), c.hotSquare) << app::toString(c.corner).toStdString();
        EXPECT_EQ(Placement::hotRegion(window, c.corner, work), c.hotRegion) << app::toString(c.corner).toStdString();
        // The text form must read back as the same corner.
        EXPECT_EQ(app::screenCornerFromString(app::toString(c.corner)), c.corner);
    }
    // A window larger than the work area is fitted into it.
    EXPECT_EQ(Placement::inCorner(rectLtrb(0, 0, 300, 200), QSizeF(400, 100), ScreenCorner::bottomRight), rectLtrb(0, 84, 300, 184));
}

// The start point is just outside the display, on a side where the window wouldn't show on a
// neighbour. The sideways route is tried before the vertical one, and only one coordinate differs
// from the final place, so the slide is straight.
TEST(Placement, slideStartComesFromWhereNoOtherDisplayIs) {
    const QSizeF mini(360, 68);
    const DisplayInfo& left = sideBySide.at(0);
    const DisplayInfo& right = sideBySide.at(1);
    const QRectF rightCorner = Placement::inCorner(right.work, mini, ScreenCorner::bottomRight);
    // Nothing lies to the right of the right-most display.
    EXPECT_EQ(Placement::slideStart(rightCorner, ScreenCorner::bottomRight, right, sideBySide), QPointF(3840, rightCorner.top()));
    // The right display blocks the left one's right side: it comes up from below.
    const QRectF leftCorner = Placement::inCorner(left.work, mini, ScreenCorner::bottomRight);
    // The corner window starts at 1920 - 16 - 360 = 1544. It keeps that left edge and begins with
    // its top at 1080, just below the display.
    EXPECT_EQ(Placement::slideStart(leftCorner, ScreenCorner::bottomRight, left, sideBySide), QPointF(leftCorner.left(), 1080));
    // Blocked both ways by displays to the right and below.
    QList<DisplayInfo> grid = sideBySide;
    grid.append(display(QStringLiteral("Below"), rectLtrb(0, 1080, 1920, 2160)));
    // An empty result means that there is no free side to slide in from, and a caller has to place
    // the window without one.
    EXPECT_FALSE(Placement::slideStart(leftCorner, ScreenCorner::bottomRight, left, grid));
    // A left corner slides in from the left edge, the window's width outside.
    const QRectF topLeft = Placement::inCorner(left.work, mini, ScreenCorner::topLeft);
    // Coming from the left, the start is 0 - 360, so that the window's right edge touches the
    // display's edge. From the right, the display's edge itself is the start.
    EXPECT_EQ(Placement::slideStart(topLeft, ScreenCorner::topLeft, left, sideBySide), QPointF(-360, 16));
}

// The offset is multiplied by the scale, rounded and divided again. At scale 2, 0.3 becomes 0.6,
// rounds to 1 and comes back as 0.5, so a snapped offset may well be a fraction in logical pixels.
TEST(Placement, snapPutsOffsetsOnWholePhysicalPixels) {
    struct Case {
        QPointF offset;
        double scale;
        QPointF expected;
    } cases[] = {
        {QPointF(10.2, 8.0), 1.5, QPointF(10.0, 8.0)},      // 15.3 physical rounds to 15
        {QPointF(10.4, 20.6), 0, QPointF(10, 21)},          // no scale: whole logical pixels
        {QPointF(-2.5, 2.5), 1, QPointF(-3, 3)},            // halves away from zero
        {QPointF(0.3, 0.8), 2, QPointF(0.5, 1.0)},
    };
    for (const Case& c : cases) {
        const QPointF snapped = Placement::snap(c.offset, c.scale);
        // Dividing by a scale such as 1.5 can leave a rounding error in the last digits, so the
        // comparison allows for it.
        EXPECT_DOUBLE_EQ(snapped.x(), c.expected.x()) << describe(c.offset) << " at " << c.scale;
        EXPECT_DOUBLE_EQ(snapped.y(), c.expected.y()) << describe(c.offset) << " at " << c.scale;
    }
}

// The popover is centred on the icon along the taskbar and stands 12 away from it. For the first
// case the icon's centre is 1712, so the left edge is 1712 - 150 = 1562, and the bottom is 1040 -
// 12 = 1028. Near the end of the taskbar centring gives way: a right edge of 2052 is pulled back
// to 1920 - 12 = 1908.
TEST(Placement, besideTheTrayOnEveryEdge) {
    const QSizeF popover(300, 220);
    const QRectF full = rectLtrb(0, 0, 1920, 1080);
    struct Case {
        // Printed on failure, as several cases differ only in the icon or the work area.
        const char* what;
        QRectF work;
        QRectF icon;
        TrayEdge edge;
        QRectF expected;
    } cases[] = {
        {"taskbar at the bottom", rectLtrb(0, 0, 1920, 1040), rectLtrb(1700, 1048, 1724, 1072), TrayEdge::bottom,
         rectLtrb(1562, 808, 1862, 1028)},
        {"icon near the right edge: kept 12 from the side", rectLtrb(0, 0, 1920, 1040), rectLtrb(1890, 1048, 1914, 1072),
         TrayEdge::bottom, rectLtrb(1608, 808, 1908, 1028)},
        {"taskbar at the top", rectLtrb(0, 40, 1920, 1080), rectLtrb(1700, 8, 1724, 32), TrayEdge::top, rectLtrb(1562, 52, 1862, 272)},
        {"taskbar on the left", rectLtrb(60, 0, 1920, 1080), rectLtrb(18, 900, 42, 924), TrayEdge::left, rectLtrb(72, 802, 372, 1022)},
        {"taskbar on the right", rectLtrb(0, 0, 1860, 1080), rectLtrb(1878, 900, 1902, 924), TrayEdge::right,
         rectLtrb(1548, 802, 1848, 1022)},
        {"icon inside the work area near the bottom", rectLtrb(0, 0, 1920, 1080), rectLtrb(1700, 1050, 1724, 1074), TrayEdge::bottom,
         rectLtrb(1562, 818, 1862, 1038)},
    };
    for (const Case& c : cases) {
        const QList<DisplayInfo> displays{display(QStringLiteral("Main"), full, 1.0, true, c.work)};
        // The last case has no taskbar to go by, as the work area is the full display. The bottom
        // is chosen because the icon is 6 from it, and the popover then keeps its 12 from the
        // icon's top: 1050 - 12 = 1038.
        EXPECT_EQ(Placement::trayEdge(c.icon, displays.first()), c.edge) << c.what;
        EXPECT_EQ(Placement::besideTray(c.icon, popover, displays), std::optional<QRectF>(c.expected)) << c.what;
    }
    EXPECT_FALSE(Placement::besideTray(rectLtrb(0, 0, 10, 10), popover, {}));
    // At 150 % the top-left lands on whole physical pixels.
    const QList<DisplayInfo> scaled{display(QStringLiteral("Main"), rectLtrb(0, 0, 1280, 720), 1.5, true, rectLtrb(0, 0, 1280, 693.3))};
    // Centring gives a left edge of 1108.1 - 150 = 958.1, which is 1437.15 physical pixels.
    // Snapped to 1437 it becomes 958.
    const std::optional<QRectF> placed = Placement::besideTray(rectLtrb(1100.1, 697, 1116.1, 713), popover, scaled);
    ASSERT_TRUE(placed);
    EXPECT_DOUBLE_EQ(placed->left() * 1.5, std::round(placed->left() * 1.5));
    EXPECT_DOUBLE_EQ(placed->top() * 1.5, std::round(placed->top() * 1.5));
    // Only the position is snapped; the size stays as asked for.
    EXPECT_EQ(placed->size(), popover);
}

TEST(Placement, draggedFollowsThePointer) {
    // The arguments are the window's start, the pointer's start and the pointer now. The window
    // moves by the pointer's travel, (90 - 150, 400 - 220) = (-60, 180), from where it started, so
    // rounding errors can't add up over a drag.
    EXPECT_EQ(Placement::dragged(QPointF(100, 200), QPointF(150, 220), QPointF(90, 400)), QPointF(40, 380));
}

// Dividing each physical rectangle by its own scale would leave gaps and overlaps, so monitors are
// attached to neighbours that are already placed, beginning with the primary. In the first case
// the 4K monitor shrinks to 1920 wide and the next one starts there, not at 3840.
TEST(ScreenLayout, arrangeGivesEveryMonitorItsOwnLogicalSize) {
    struct Case {
        const char* what;
        QList<PhysicalMonitor> monitors;
        // In the order of the monitors given, whatever order they were placed in.
        QList<QRectF> expected;
    } cases[] = {
        {"4K at 200 % with a 1080p monitor to its right",
         {{rectLtrb(0, 0, 3840, 2160), 2.0, true}, {rectLtrb(3840, 0, 5760, 1080), 1.0, false}},
         {rectLtrb(0, 0, 1920, 1080), rectLtrb(1920, 0, 3840, 1080)}},
        {"the primary listed second, a 150 % monitor to its left and offset downwards",
         {{rectLtrb(-2880, 300, 0, 1920), 1.5, false}, {rectLtrb(0, 0, 1920, 1080), 1.0, true}},
         {rectLtrb(-1920, 300, 0, 1380), rectLtrb(0, 0, 1920, 1080)}},
        {"above and below",
         {{rectLtrb(0, 0, 1920, 1080), 1.0, true}, {rectLtrb(480, -2160, 4320, 0), 2.0, false}, {rectLtrb(0, 1080, 1920, 2160), 0, false}},
         {rectLtrb(0, 0, 1920, 1080), rectLtrb(480, -1080, 2400, 0), rectLtrb(0, 1080, 1920, 2160)}},
        {"placed against a monitor placed earlier in the same pass",
         {{rectLtrb(0, 0, 1000, 1000), 1.0, true}, {rectLtrb(1000, 0, 2000, 1000), 2.0, false}, {rectLtrb(2000, 0, 3000, 1000), 1.0, false}},
         {rectLtrb(0, 0, 1000, 1000), rectLtrb(1000, 0, 1500, 500), rectLtrb(1500, 0, 2500, 1000)}},
        {"placed in a later pass",
         {{rectLtrb(0, 0, 1000, 1000), 1.0, true}, {rectLtrb(2000, 0, 3000, 1000), 1.0, false}, {rectLtrb(1000, 0, 2000, 1000), 2.0, false}},
         {rectLtrb(0, 0, 1000, 1000), rectLtrb(1500, 0, 2500, 1000), rectLtrb(1000, 0, 1500, 500)}},
        {"a monitor touching nothing is placed alone",
         {{rectLtrb(0, 0, 1920, 1080), 1.0, true}, {rectLtrb(4000, 0, 7840, 2160), 2.0, false}},
         {rectLtrb(0, 0, 1920, 1080), rectLtrb(2000, 0, 3920, 1080)}},
        {"no primary: the first unplaced is placed alone",
         {{rectLtrb(1920, 0, 3840, 1080), 1.0, false}, {rectLtrb(0, 0, 1920, 1080), 1.0, false}},
         {rectLtrb(1920, 0, 3840, 1080), rectLtrb(0, 0, 1920, 1080)}},
    };
    // An offset along the shared edge is converted with the placed neighbour's scale: the 150 %
    // monitor keeps its 300 because the primary is at 100 %. A scale of 0 counts as 1. A monitor
    // that touches nothing is divided by its own scale, so 4000 at 200 % becomes 2000.
    for (const Case& c : cases) EXPECT_EQ(ScreenLayout::arrange(c.monitors), c.expected) << c.what;
}

// Position and size may use different monitors. The first rectangle starts on the 4K one, so its
// corner is halved to (1900, 50). Most of it lies on the other, at scale 1, so its size stays 400
// × 200.
TEST(ScreenLayout, toLogicalConvertsThroughTheMonitorsOfTheRectangle) {
    const QList<PhysicalMonitor> monitors{{rectLtrb(0, 0, 3840, 2160), 2.0, true}, {rectLtrb(3840, 0, 5760, 1080), 1.0, false}};
    struct Case {
        QRectF rect;
        QRectF expected;
    } cases[] = {
        {rectLtrb(3800, 100, 4200, 300), rectLtrb(1900, 50, 2300, 250)},  // starts on the 4K, mostly on the other: its scale for the size
        {rectLtrb(100, 200, 700, 600), rectLtrb(50, 100, 350, 300)},
        {rectLtrb(6000, 100, 6100, 200), rectLtrb(4080, 100, 4180, 200)}, // outside both: the nearest monitor
    };
    // In the last case the point is measured from the nearest monitor's corner: 6000 - 3840 =
    // 2160, added to its logical left of 1920, gives 4080.
    for (const Case& c : cases) EXPECT_EQ(ScreenLayout::toLogical(c.rect, monitors), c.expected) << describe(c.rect);
    // With no monitors there is no scale to apply, and the rectangle passes through unchanged.
    EXPECT_EQ(ScreenLayout::toLogical(rectLtrb(1, 2, 3, 4), {}), rectLtrb(1, 2, 3, 4));
}
