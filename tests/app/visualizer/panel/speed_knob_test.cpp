// The speed knob's positions under drags, the wheel, keys and double-clicks, and the dial it draws.

#include "app/visualizer/panel/speed_knob.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <numbers>

namespace {

// Feeds the knob's state plain numbers and keys, with no window, and checks what comes out. Each
// Knob holds a state and a spy on its chosen signal, so a test reads the positions asked for as a
// list. The state only asks: a new value becomes its own when the owner calls setValue(), which
// most tests leave out. The last tests check the dial's geometry and colours, which KnobPainter
// works out from its arguments alone.
struct Knob {
    // The spy is already listening while these setters run, so the cases that expect an empty list
    // also show that setting up the state reports nothing.
    explicit Knob(int value, int count = 6, int defaultValue = 3) {
        state.setCount(count);
        state.setDefaultValue(defaultValue);
        state.setValue(value);
    }
    QList<int> chosen() const {
        QList<int> out;
        for (const QList<QVariant>& call : spy) out.append(call.at(0).toInt());
        return out;
    }
    // Must be declared before the spy, which takes its address when it is constructed.
    app::SpeedKnobState state;
    QSignalSpy spy{&state, &app::SpeedKnobState::chosen};
};

TEST(SpeedKnob, KeysWheelAndDoubleClickStepWithinTheEnds) {
    // Negative wheel values turn the knob up, and only the sign counts: three turns of -1 from 1
    // give 2, 3, 4, just as -120 gives one step. At an end nothing is reported, not even the same
    // position again.
    const struct {
        const char* what;
        int from;
        std::function<void(app::SpeedKnobState&)> input;
        QList<int> chosen;
    } cases[] = {
        {"Up at the top end", 5, [](auto& k) { k.key(Qt::Key_Up); }, {}},
        {"Right at the top end", 5, [](auto& k) { k.key(Qt::Key_Right); }, {}},
        {"wheel up at the top end", 5, [](auto& k) { k.wheel(-120); }, {}},
        {"End at the top end", 5, [](auto& k) { k.key(Qt::Key_End); }, {}},
        {"Down at the bottom end", 0, [](auto& k) { k.key(Qt::Key_Down); }, {}},
        {"Left at the bottom end", 0, [](auto& k) { k.key(Qt::Key_Left); }, {}},
        {"wheel down at the bottom end", 0, [](auto& k) { k.wheel(120); }, {}},
        {"Home at the bottom end", 0, [](auto& k) { k.key(Qt::Key_Home); }, {}},
        {"Up and Right", 2, [](auto& k) { k.key(Qt::Key_Up); k.key(Qt::Key_Right); }, {3, 4}},
        {"Home and End", 2, [](auto& k) { k.key(Qt::Key_Home); k.key(Qt::Key_End); }, {0, 5}},
        {"wheel up, then down", 2, [](auto& k) { k.wheel(-120); k.wheel(120); }, {3, 2}},
        {"a purely horizontal scroll", 2, [](auto& k) { k.wheel(0); }, {}},
        // Quick steps before the owner passes the new value add up.
        {"three wheel turns before a rebuild", 1, [](auto& k) { k.wheel(-1); k.wheel(-1); k.wheel(-1); }, {2, 3, 4}},
        {"double-click at the default", 3, [](auto& k) { k.doubleClicked(); }, {}},
        {"double-click elsewhere", 0, [](auto& k) { k.doubleClicked(); }, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Knob knob(c.from);
        c.input(knob.state);
        EXPECT_EQ(knob.chosen(), c.chosen);
    }
}

TEST(SpeedKnob, OnlyTheArrowsHomeAndEndAreTaken) {
    Knob knob(2);
    // The result tells the caller whether the key was used, so that a refused one can go on to
    // others.
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End})
        EXPECT_TRUE(knob.state.key(key)) << key;
    for (int key : {Qt::Key_V, Qt::Key_Escape, Qt::Key_Space, Qt::Key_Return, Qt::Key_PageUp, Qt::Key_Tab})
        EXPECT_FALSE(knob.state.key(key)) << key;
}

TEST(SpeedKnob, ADragMeasuresFromItsStartAt26PixelsAPosition) {
    Knob knob(4);
    // dragMoved() takes the step since the last call, up being negative, and the steps add up. The
    // second move of 10 px already gives round(4 + 20/26) = 5; the later ones stay held at 5 and
    // report nothing more.
    knob.state.dragStarted();
    // Up 60 px: round(4 + 60/26) = 6, held at the last position.
    for (int i = 0; i < 6; ++i) knob.state.dragMoved(-10);
    EXPECT_EQ(knob.chosen(), QList<int>{5});
    // The owner passes the new value; back down, nothing changes until the drag is less than
    // 13 px above its start.
    knob.state.setValue(5);
    knob.state.dragMoved(40); // 20 px above the start: round(4 + 0.77) = 5
    EXPECT_EQ(knob.chosen(), QList<int>{5});
    knob.state.dragMoved(6.5); // 13.5 px
    EXPECT_EQ(knob.chosen(), QList<int>{5});
    knob.state.dragMoved(1); // 12.5 px: round(4.48) = 4
    EXPECT_EQ(knob.chosen(), (QList<int>{5, 4}));
    knob.state.dragEnded();
    EXPECT_FALSE(knob.state.dragging());
}

TEST(SpeedKnob, ADragShorterThanHalfAPositionChangesNothing) {
    // 12.9 / 26 is just under 0.5 and rounds to no step; half a position is 13 px.
    for (double dy : {12.9, -12.9}) {
        Knob knob(2);
        knob.state.dragStarted();
        knob.state.dragMoved(dy);
        knob.state.dragEnded();
        EXPECT_TRUE(knob.chosen().isEmpty()) << dy;
    }
}

TEST(SpeedKnob, ItIsActiveWhileDraggedOrFocusedAndSaysSoEachTime) {
    Knob knob(2);
    // Each of the four calls sends a report, even where the answer stays true, so a listener must
    // expect repeats.
    QSignalSpy activity(&knob.state, &app::SpeedKnobState::activity);
    knob.state.dragStarted();
    knob.state.setFocused(true);
    knob.state.dragEnded(); // still focused
    knob.state.setFocused(false);
    QList<bool> reported;
    for (const QList<QVariant>& call : activity) reported.append(call.at(0).toBool());
    EXPECT_EQ(reported, (QList<bool>{true, true, true, false}));
}

TEST(SpeedKnob, OnePositionNeverChangesAndDrawsOneTickAtTheLowerLeft) {
    Knob knob(0, 1, 0);
    knob.state.key(Qt::Key_Up);
    knob.state.key(Qt::Key_End);
    knob.state.wheel(-120);
    knob.state.dragStarted();
    // 200 px is more than seven positions up, yet the only position there is holds it at 0.
    knob.state.dragMoved(-200);
    EXPECT_TRUE(knob.chosen().isEmpty());

    // With a single position there are no gaps to share the 270 degrees among, so the tick rests
    // at the start of the arc.
    const app::KnobPainter::Dial dial = app::KnobPainter::dial(56, 0, 0, 1, false);
    ASSERT_EQ(dial.ticks.size(), 1u);
    const QPointF outer = dial.ticks[0].line.p2();
    // The centre is (28, 28) and y grows downwards, so a smaller x and a larger y mean lower left.
    EXPECT_LT(outer.x(), 28);
    EXPECT_GT(outer.y(), 28);
}

TEST(KnobPainter, PositionsSpread270DegreesThroughTheTopWithTheChosenTickLonger) {
    // The sine and cosine of 45 degrees. Six positions leave five gaps of 270 / 5 = 54 degrees, so
    // 2.5 lies 135 degrees from the lower left start, straight up.
    const double s = std::sqrt(0.5);
    const struct {
        double position;
        QPointF direction;
    } cases[] = {{0, {-s, s}}, {2.5, {0, -1}}, {5, {s, s}}};
    for (const auto& c : cases) {
        const QPointF d = app::KnobPainter::direction(c.position, 6);
        EXPECT_NEAR(d.x(), c.direction.x(), 1e-9) << c.position;
        EXPECT_NEAR(d.y(), c.direction.y(), 1e-9) << c.position;
    }
    // Neighbours 54 degrees apart.
    const QPointF a = app::KnobPainter::direction(1, 6), b = app::KnobPainter::direction(2, 6);
    // The dot product of two unit vectors is the cosine of the angle between them.
    EXPECT_NEAR(std::acos(a.x() * b.x() + a.y() * b.y()) * 180 / std::numbers::pi, 54, 1e-9);

    // The drawn position 2.5 and the chosen 4 differ, so the checks can tell which of them the
    // ticks follow and which the pointer.
    const app::KnobPainter::Dial dial = app::KnobPainter::dial(56, 2.5, 4, 6, true);
    ASSERT_EQ(dial.ticks.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool chosen = i == 4;
        // Ticks start at 0.72 of the radius 28: the chosen one is 0.27 * 28 = 7.56 long, the
        // others 0.18 * 28 = 5.04.
        EXPECT_NEAR(dial.ticks[i].line.length(), (chosen ? 0.99 - 0.72 : 0.9 - 0.72) * 28, 1e-9);
        EXPECT_EQ(dial.ticks[i].width, chosen ? 2.6 : 1.8);
        EXPECT_EQ(dial.ticks[i].colour, chosen ? QColor::fromRgba(0xFF7C4DFF) : QColor(0x8C, 0x89, 0x95, 150));
    }
    // The pointer follows the drawn (animated) position, straight up here; the ring is violet
    // while focused.
    EXPECT_NEAR(dial.pointer.p2().x(), 28, 1e-9);
    EXPECT_NEAR(dial.pointer.p2().y(), 28 - 0.52 * 28, 1e-9);
    EXPECT_EQ(dial.ringColour, QColor::fromRgba(0xFF7C4DFF));
    EXPECT_EQ(dial.ringWidth, 1.6);
    EXPECT_EQ(app::KnobPainter::dial(56, 2, 2, 6, false).ringWidth, 1.0);
}

} // namespace
