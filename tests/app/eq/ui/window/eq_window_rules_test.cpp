// The equalizer window's rules over displays given as values: how far it may grow, how an
// opening limits a saved growth, where it opens, and what an edge pull does.

#include "app/eq/ui/window/eq_window.h"

#include <gtest/gtest.h>

namespace {

using app::DisplayInfo;
using app::EqEdge;

// The whole rectangle and the work area are given apart so that a case shows which of them a rule
// measures: the first display below is 1080 high, but a window may use only 1040.
DisplayInfo display(QRectF rect, QRectF work, bool primary = false) {
    DisplayInfo d;
    d.rect = rect;
    d.work = work;
    d.primary = primary;
    return d;
}

// A 1920×1080 display with a 40 px bar at the foot, and a 1280×1024 one to its right.
const QList<DisplayInfo> twoDisplays{display({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true),
                                     display({1920, 0, 1280, 1024}, {1920, 0, 1280, 1024})};
// The panel's size without growth; growth is counted on top of it, so it is also the smallest size
// a pull can reach.
const QSizeF natural(920, 645);

// Per axis, the room is the work area less the natural size, held at zero. The second display
// gives 1280 - 920 = 360 by 1024 - 645 = 379, while 800 × 600 would give -120 by -45 and so leaves
// none. Without any display there is nothing to measure, and a fixed 4000 × 3000 stands in.
TEST(EqWindowRules, TheRoomIsWhatTheWorkAreaLeavesBesideTheNaturalSize) {
    const struct {
        const char* what;
        std::optional<QRectF> rect;
        QList<DisplayInfo> displays;
        QSizeF room;
    } cases[] = {
        {"no displays", std::nullopt, {}, {4000, 3000}},
        {"no rectangle: the largest work area", std::nullopt, twoDisplays, {1000, 395}},
        {"on the second display", QRectF(2000, 100, 920, 645), twoDisplays, {360, 379}},
        {"held by no display: the largest", QRectF(-5000, -5000, 10, 10), twoDisplays, {1000, 395}},
        {"smaller than the panel: none", std::nullopt, {display({0, 0, 800, 600}, {0, 0, 800, 600})}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(app::eqWindowRoom(natural, c.rect, c.displays), c.room);
    }
    // A saved growth of 500 × 300 where 200 × 300 fits opens at 200 × 300.
    EXPECT_EQ(app::eqOpeningGrow(QSizeF(500, 300), QSizeF(200, 395)), QSizeF(200, 300));
    // With no saved growth the window opens at its natural size, however much room there is.
    EXPECT_EQ(app::eqOpeningGrow(std::nullopt, QSizeF(200, 395)), QSizeF(0, 0));
}

// A saved place wins but is pushed inside a work area: x = 4000 lies past both displays, so the
// right edge lands on 3200 and y stays 200. Centring halves what is left over, so the main window
// gives 200 + (1280 - 920) / 2 = 380 and 100 + (800 - 645) / 2 = 177.5.
TEST(EqWindowRules, ItOpensAtItsSavedPlaceOrOverTheMainWindowOrCentred) {
    const QSizeF size(920, 645);
    const struct {
        const char* what;
        std::optional<QPointF> saved;
        std::optional<QRectF> main;
        QList<DisplayInfo> displays;
        QPointF at;
    } cases[] = {
        {"saved and on screen", QPointF(100, 80), std::nullopt, twoDisplays, {100, 80}},
        {"saved on a display that is gone: on the nearest, inside its work area", QPointF(4000, 200), std::nullopt,
         twoDisplays, {3200 - 920, 200}},
        {"saved below the foot bar: moved up", QPointF(100, 900), std::nullopt, twoDisplays, {100, 1040 - 645}},
        {"centred on the main window", std::nullopt, QRectF(200, 100, 1280, 800), twoDisplays, {380, 177.5}},
        {"main window minimised: centred on the primary's work area", std::nullopt, std::nullopt, twoDisplays,
         {500, 197.5}},
        {"no displays", std::nullopt, std::nullopt, {}, {100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(app::eqWindowPlace(c.saved, size, c.main, c.displays), c.at);
    }
}

// The new growth is the starting growth plus the cursor's move times the edge's factor, held
// between zero and the room. A starting growth above the room becomes the limit itself, so 1200
// stays 1200 when pulled out and drops to 1100 when pulled in by 100.
TEST(EqWindowRules, APullGrowsTowardsItsEdgeAndStopsAtTheNaturalSizeAndTheRoom) {
    const QRectF bounds(500, 200, 920, 645);
    const QSizeF room(1000, 395);
    const struct {
        const char* what;
        EqEdge edge;
        QSizeF startGrow;
        QPointF move; // of the cursor from where the pull started
        QSizeF grow;
        QPointF topLeft;
    } cases[] = {
        {"left edge 40 to the left: 40 wider, 40 further left", EqEdge::left, {0, 0}, {-40, 0}, {40, 0}, {460, 200}},
        {"left edge back to its start", EqEdge::left, {0, 0}, {0, 0}, {0, 0}, {500, 200}},
        {"right edge: the window stays", EqEdge::right, {0, 0}, {60, 30}, {60, 0}, {500, 200}},
        {"inwards past the natural size: growth 0", EqEdge::bottomRight, {20, 10}, {-300, -300}, {0, 0}, {500, 200}},
        {"top-left: both edges move", EqEdge::topLeft, {0, 0}, {-10, -20}, {10, 20}, {490, 180}},
        {"beyond the room: held at the room", EqEdge::bottom, {0, 0}, {0, 900}, {0, 395}, {500, 200}},
        {"already beyond the room: shrinks but grows no further", EqEdge::right, {1200, 0}, {50, 0}, {1200, 0},
         {500, 200}},
        {"already beyond the room, pulled in", EqEdge::right, {1200, 0}, {-100, 0}, {1100, 0}, {500, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The pull keeps the cursor's starting point, and each call gets the cursor's present
        // position, so the result depends on their difference and not on earlier steps.
        const app::EqPull pull{c.edge, c.startGrow, QPointF(700, 700), bounds};
        const app::EqPulled pulled = app::eqPulled(pull, room, QPointF(700, 700) + c.move);
        EXPECT_EQ(pulled.grow, c.grow);
        // The corner moves only for a left or top edge, by as much as the window grows, which
        // keeps the opposite edge still.
        EXPECT_EQ(pulled.topLeft, c.topLeft);
    }
    // The factors and cursors of the eight handles.
    EXPECT_EQ(app::eqEdgeFactors(EqEdge::topRight).horizontal, 1);
    // Minus one because moving up, towards smaller y, makes the window taller.
    EXPECT_EQ(app::eqEdgeFactors(EqEdge::topRight).vertical, -1);
    EXPECT_EQ(app::eqEdgeFactors(EqEdge::topRight).cursor, Qt::SizeBDiagCursor);
    EXPECT_EQ(app::eqEdgeFactors(EqEdge::bottomRight).cursor, Qt::SizeFDiagCursor);
}

} // namespace
