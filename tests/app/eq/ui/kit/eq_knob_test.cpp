// The equalizer's rotary knob: its scale and spoken values, and the real QML turned by keys,
// the wheel, drags and typing, with the owner writing each reported value back.
#include "app/eq/ui/kit/eq_knob_dial.h"

#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>

#include <cmath>

using kstest::QmlScene;
using kstest::runUntil;

namespace {

// The ratio between two neighbouring semitones, about 1.0595. On the logarithmic scale a step
// multiplies or divides by it, where the gain knob adds or subtracts 0.5.
const double semitone = std::pow(2.0, 1.0 / 12);

// A frequency knob (20 Hz … 20 kHz, a semitone a step, snapped to two digits) and a gain knob
// (±24 dB, 0.5 dB a step). Each reports into `calls`/`last` and, while `writesBack`, its owner
// takes the value. A mouse area and key handler behind them count what they let through.
QString knobsQml(bool enabled) {
    // arg() replaces every place of the lowest marker, so the first call fills both "enabled"
    // lines and the second the step. Seventeen digits let the QML parse exactly the double used
    // here. The knobs' values are bound to the root's properties, so a turn lasts only because
    // onChanged writes it back there.
    return QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    color: "#16151a"
    property bool writesBack: true
    property int calls: 0
    property real last: NaN
    property real freq: 1000
    property real gain: 0
    property int wheelsThrough: 0
    property int keysThrough: 0
    function report(v) { calls++; last = v }
    Keys.onPressed: (event) => keysThrough++
    MouseArea { anchors.fill: parent; onWheel: (wheel) => root.wheelsThrough++ }
    Row {
        x: 20; y: 20
        spacing: 16
        EqKnob {
            objectName: "freqKnob"
            width: 64
            enabled: %1
            caption: "Freq"; label: "Frequency"; unit: root.freq >= 1000 ? "kHz" : "Hz"
            text: Eq.fmtHz(root.freq)
            value: root.freq; min: 20; max: 20000; resetTo: 1000
            log: true; step: %2; hz: true
            snap: (v) => Eq.snapFreq(v)
            onChanged: (v) => { root.report(v); if (root.writesBack) root.freq = v }
        }
        EqKnob {
            objectName: "gainKnob"
            width: 64
            enabled: %1
            caption: "Gain"; label: "Gain"; unit: "dB"
            text: Eq.fmtDb(root.gain)
            value: root.gain; min: -24; max: 24; resetTo: 0; step: 0.5; origin: 0
            onChanged: (v) => { root.report(v); if (root.writesBack) root.gain = v }
        }
    }
}
)").arg(enabled ? QStringLiteral("true") : QStringLiteral("false")).arg(semitone, 0, 'g', 17);
}

class EqKnob : public ::testing::Test {
protected:
    // Has to come first in a test, since the other helpers use `scene` without checking it.
    QmlScene& show(bool enabled = true) {
        scene = std::make_unique<QmlScene>(knobsQml(enabled), QSize(240, 140));
        EXPECT_TRUE(scene->waitForFrame());
        return *scene;
    }
    QQuickItem* knob(const char* name) { return scene->item(QString::fromLatin1(name)); }
    // Both knobs have a dial with the same object name, so it is looked up inside the given knob
    // and not in the whole scene.
    QQuickItem* dialOf(QQuickItem* knob) { return kstest::itemNamed(knob, QStringLiteral("eqKnobDial")); }
    QPointF dialCentre(QQuickItem* knob) { return scene->centreOf(dialOf(knob)); }
    // The counters are cleared after the value is set, so a report caused by the setting itself
    // would not be counted. Afterwards `last` is NaN until a knob reports.
    void setRoot(const char* name, QVariant value) {
        scene->root()->setProperty(name, value);
        scene->root()->setProperty("calls", 0);
        scene->root()->setProperty("last", std::nan(""));
    }
    int calls() { return scene->root()->property("calls").toInt(); }
    double last() { return scene->root()->property("last").toDouble(); }
    double freq() { return scene->root()->property("freq").toDouble(); }
    double gain() { return scene->root()->property("gain").toDouble(); }
    // The angle is in Qt's eighths of a degree, where 120 is one notch of a common wheel.
    // sendEvent delivers the event before it returns, so the result can be checked right away.
    void wheel(QPointF at, QPoint angle) {
        QWheelEvent event(at, scene->window().mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&scene->window(), &event);
    }
    std::unique_ptr<QmlScene> scene;
};

} // namespace

TEST(EqKnobScale, PlacesValuesOnLinearAndLogarithmicScalesAndStepsWithinTheBounds) {
    const app::EqKnobScale gain{-24, 24, false, 0.5};
    const app::EqKnobScale freq{20, 20000, true, semitone};
    // 0 dB lies in the middle of -24 … 24: (0 + 24) / 48.
    EXPECT_DOUBLE_EQ(gain.t(0), 0.5);
    EXPECT_DOUBLE_EQ(gain.t(99), 1) << "a value is limited before it is placed";
    EXPECT_DOUBLE_EQ(gain.valueAt(-1), -24);
    // The middle of a logarithmic scale is the geometric mean of its ends: √(20 × 20000) ≈
    // 632.456.
    EXPECT_NEAR(freq.t(632.455532), 0.5, 1e-9);
    EXPECT_NEAR(freq.valueAt(0.5), 632.455532, 1e-6);
    EXPECT_DOUBLE_EQ(freq.valueAt(2), 20000);
    EXPECT_DOUBLE_EQ(gain.stepped(0, 6), 3);
    // 23.8 + 0.5 would be 24.3, so the step stops at the bound.
    EXPECT_DOUBLE_EQ(gain.stepped(23.8, 1), 24);
    // The scale itself does not snap: it gives 1059.46, and the 1100 that a key press reports
    // comes from the knob's snap function.
    EXPECT_NEAR(freq.stepped(1000, 1), 1059.4631, 1e-4);
    EXPECT_DOUBLE_EQ(freq.stepped(20, -1), 20);
}

TEST(EqKnobScale, SpeaksValuesWithTheirPrecisionAndUnit) {
    struct Case {
        double x;
        const char* unit;
        const char* spoken;
    };
    // Frequencies are in hertz even when the unit shown is kHz, and are then spoken as the bare
    // number: 1200 × 1.0595 ≈ 1271. The decimals shrink as the size grows, whatever the sign: -3.5
    // gets two, 12.34 one and -150.4 none. A value that rounds to zero loses its minus sign.
    const Case cases[] = {
        {1200 * semitone, "kHz", "1271"}, {1200 / semitone, "kHz", "1133"}, {500 * semitone, "Hz", "530 Hz"},
        {500 / semitone, "Hz", "472 Hz"}, {12.34, "dB", "12.3 dB"},         {-3.5, "dB", "-3.50 dB"},
        {0.707, "", "0.71"},              {-0.001, "dB", "0.00 dB"},        {-150.4, "ms", "-150 ms"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::eqKnobSay(c.x, QString::fromLatin1(c.unit)), QString::fromUtf8(c.spoken)) << c.x;
}

TEST_F(EqKnob, KeysStepSnapJumpAndReachTheBoundsReportingOnlyChanges) {
    show();
    QQuickItem* f = knob("freqKnob");
    f->forceActiveFocus();
    struct Step {
        int key;
        double from;
        double reported; // NaN: no call
    };
    const double none = std::nan("");
    // Up from 1000 gives 1059.5, which snaps to 1100, and from there 1165.4 snaps to 1200. Down
    // from 1000 gives 943.9 and so 940. At a bound the limited value equals the current one, so
    // nothing is reported.
    const Step steps[] = {
        {Qt::Key_Up, 1000, 1100},   {Qt::Key_Up, 1100, 1200},   {Qt::Key_Down, 1000, 940},
        {Qt::Key_Left, 1000, 940},  {Qt::Key_Right, 1000, 1100}, {Qt::Key_Down, 20, none},
        {Qt::Key_Home, 1234, 20},   {Qt::Key_End, 1234, 20000},  {Qt::Key_Home, 20, none},
        {Qt::Key_End, 20000, none},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.key << " from " << s.from);
        setRoot("freq", s.from);
        scene->keyClick(s.key);
        // NaN never equals itself, so the "no call" mark has to be tested with isnan.
        if (std::isnan(s.reported)) {
            EXPECT_EQ(calls(), 0);
        } else {
            EXPECT_EQ(calls(), 1);
            EXPECT_DOUBLE_EQ(last(), s.reported);
        }
    }

    // Every semitone moves the snapped value: the two-digit snap never holds a step back.
    setRoot("freq", 20);
    // The tightest spot is 100, where the snap moves in tens: a semitone adds 5.9, just over the
    // half that rounds up to 110. The range holds about 119.6 semitones, so 120 presses cover its
    // length, and the loop ends early once the top is reached.
    for (int i = 0; i < 120 && freq() < 20000; ++i) {
        const double before = freq();
        scene->keyClick(Qt::Key_Up);
        ASSERT_GT(freq(), before) << "stuck at " << before;
    }

    QQuickItem* g = knob("gainKnob");
    g->forceActiveFocus();
    setRoot("gain", 0);
    scene->keyClick(Qt::Key_PageUp);
    // A page is six steps of 0.5. The two presses that follow go from 3 to 0 and on to -3.
    EXPECT_DOUBLE_EQ(last(), 3);
    scene->keyClick(Qt::Key_PageDown);
    scene->keyClick(Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(gain(), -3);
    // A held key repeats its steps.
    setRoot("gain", 0);
    scene->keyPress(Qt::Key_Up);
    // Repeats arrive as further presses without a release. The first press and three repeats make
    // four steps, so 2 dB.
    for (int i = 0; i < 3; ++i) scene->keyPress(Qt::Key_Up, Qt::NoModifier, true);
    scene->keyRelease(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(gain(), 2);
    // Other keys pass on to what holds the knob.
    const int through = scene->root()->property("keysThrough").toInt();
    scene->keyClick(Qt::Key_A);
    EXPECT_EQ(scene->root()->property("keysThrough").toInt(), through + 1);
    // Both texts are one step away from the present 2 dB and use the spoken format with two
    // decimals.
    EXPECT_EQ(g->property("increasedText").toString(), QStringLiteral("2.50 dB"));
    EXPECT_EQ(g->property("decreasedText").toString(), QStringLiteral("1.50 dB"));
}

TEST_F(EqKnob, ADragMeasuresFromThePressAndSaturatesAndShiftScalesTheWholeDistance) {
    show();
    QQuickItem* g = knob("gainKnob");
    // Starting at the bottom makes the distances easy to follow: 220 px cover the whole 48 dB, so
    // 110 px up is half of it and lands on 0.
    setRoot("gain", -24);
    const QPointF at = dialCentre(g);
    scene->mousePress(at);
    EXPECT_TRUE(g->hasActiveFocus()) << "a press focuses the knob";
    EXPECT_TRUE(dialOf(g)->property("focused").toBool());
    scene->mouseMove(at - QPointF(0, 110));
    EXPECT_NEAR(gain(), 0, 1e-9);
    scene->mouseMove(at - QPointF(7, 220)); // sideways movement is ignored
    EXPECT_NEAR(gain(), 24, 1e-9);
    scene->mouseMove(at - QPointF(0, 300));
    const int saturated = calls();
    scene->mouseMove(at - QPointF(0, 250));
    EXPECT_EQ(calls(), saturated) << "still above the point where the scale ended";
    EXPECT_DOUBLE_EQ(gain(), 24);
    // The distance is still taken from the press, so 110 px means 0 dB again. Had the overshoot
    // shifted the start, the knob would stand somewhere else here.
    scene->mouseMove(at - QPointF(0, 110));
    EXPECT_NEAR(gain(), 0, 1e-9);
    scene->mouseMove(at);
    EXPECT_NEAR(gain(), -24, 1e-9) << "back at the press, back at the start";

    // Shift after 100 px up moves the value to 10/220 of the scale above the start, and back.
    scene->mouseMove(at - QPointF(0, 100));
    EXPECT_NEAR(gain(), -24 + 48 * 100.0 / 220, 1e-9);
    scene->keyPress(Qt::Key_Shift, Qt::ShiftModifier);
    // With Shift held the full 100 px count as 10, which is about -21.8 dB in place of -2.2. The
    // key alone changes the value, with no mouse movement, and its release brings the old one
    // back.
    EXPECT_NEAR(gain(), -24 + 48 * 10.0 / 220, 1e-9);
    scene->keyRelease(Qt::Key_Shift);
    EXPECT_NEAR(gain(), -24 + 48 * 100.0 / 220, 1e-9);
    scene->mouseRelease(at - QPointF(0, 100));
    scene->mouseMove(at - QPointF(0, 200));
    EXPECT_NEAR(gain(), -24 + 48 * 100.0 / 220, 1e-9) << "no drag after the release";
    EXPECT_TRUE(g->hasActiveFocus()) << "the knob keeps the focus after the press";
}

TEST_F(EqKnob, TheWheelStepsOnlyOnAVerticalScrollAndADoubleClickResets) {
    show();
    QQuickItem* f = knob("freqKnob");
    QQuickItem* g = knob("gainKnob");
    setRoot("freq", 1000);
    wheel(dialCentre(f), QPoint(0, 120));
    EXPECT_DOUBLE_EQ(freq(), 1100);
    // One notch down from 1100 is 1038.3, which snaps to 1000, so these two notches cancel out.
    wheel(dialCentre(f), QPoint(0, -120));
    EXPECT_DOUBLE_EQ(freq(), 1000);
    wheel(dialCentre(f), QPoint(120, 0));
    EXPECT_DOUBLE_EQ(freq(), 1000) << "a sideways scroll does not lower the knob";
    // The two vertical notches. The sideways scroll reported nothing, yet it did not reach the
    // mouse area behind the knob either.
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(scene->root()->property("wheelsThrough").toInt(), 0) << "the knob claims its scrolls";

    setRoot("gain", 0);
    QTest::mouseDClick(&scene->window(), Qt::LeftButton, Qt::NoModifier, dialCentre(g).toPoint());
    // A double click also contains ordinary presses and releases, and those must not report a
    // value either.
    EXPECT_EQ(calls(), 0) << "already at the reset value";
    setRoot("gain", 5);
    QTest::mouseDClick(&scene->window(), Qt::LeftButton, Qt::NoModifier, dialCentre(g).toPoint());
    EXPECT_EQ(calls(), 1);
    EXPECT_DOUBLE_EQ(gain(), 0);
}

TEST_F(EqKnob, TypedValuesAreLimitedButNotSnapped) {
    show();
    QQuickItem* f = knob("freqKnob");
    QQuickItem* value = kstest::itemNamed(f, QStringLiteral("eqKnobValue"));
    ASSERT_NE(value, nullptr);
    setRoot("freq", 1000);
    // A double click on the value opens the field, unlike one on the dial, which resets the knob.
    // The waits below are needed because keys sent before the field has the focus would not reach
    // it.
    QTest::mouseDClick(&scene->window(), Qt::LeftButton, Qt::NoModifier, scene->centreOf(value).toPoint());
    ASSERT_TRUE(runUntil([&] { return value->property("editing").toBool(); }));
    QQuickItem* field = kstest::itemNamed(value, QStringLiteral("eqValueField"));
    ASSERT_TRUE(runUntil([&] { return field->hasActiveFocus(); }));
    // Each edit applies at once: "1" is limited to 20, "12" is 20 again (no call), "1234" stays
    // unsnapped, and 123456 is limited to the top.
    struct Typed {
        char key;
        int calls;
        double last;
    };
    // The owner writes 20 back after the first key, but the field has to keep the typed "1", or
    // the next keys would not build 12 and then 123. 1234 stays as it is, where the snap would
    // make it 1200.
    const Typed typed[] = {
        {'1', 1, 20}, {'2', 1, 20}, {'3', 2, 123}, {'4', 3, 1234}, {'5', 4, 12345}, {'6', 5, 20000},
    };
    for (const Typed& t : typed) {
        QTest::keyClick(&scene->window(), t.key);
        EXPECT_EQ(calls(), t.calls) << "after key " << t.key;
        EXPECT_DOUBLE_EQ(last(), t.last);
    }
}

TEST_F(EqKnob, ADisabledKnobTakesNoGestureNoKeyAndNoFocus) {
    show(false);
    QQuickItem* g = knob("gainKnob");
    // 5 is not the reset value, so a double click that got through would show up as a call.
    setRoot("gain", 5);
    EXPECT_DOUBLE_EQ(g->opacity(), 0.4);
    const QPointF at = dialCentre(g);
    scene->mousePress(at);
    scene->mouseMove(at - QPointF(0, 100));
    scene->mouseRelease(at - QPointF(0, 100));
    QTest::mouseDClick(&scene->window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    EXPECT_FALSE(g->hasActiveFocus());
    wheel(at, QPoint(0, 120));
    EXPECT_EQ(scene->root()->property("wheelsThrough").toInt(), 1) << "the scroll goes on to what holds it";
    g->forceActiveFocus();
    EXPECT_FALSE(g->hasActiveFocus());
    QQuickItem* value = kstest::itemNamed(g, QStringLiteral("eqKnobValue"));
    QTest::mouseDClick(&scene->window(), Qt::LeftButton, Qt::NoModifier, scene->centreOf(value).toPoint());
    // Gives an edit that starts through the event queue the chance to do so before the check that
    // none did.
    QCoreApplication::processEvents();
    EXPECT_FALSE(value->property("editing").toBool());
    // Covers all the gestures above at once, since the counter was last cleared when the gain was
    // set.
    EXPECT_EQ(calls(), 0);
}

TEST_F(EqKnob, DrawsTheArcFromItsOriginAndShowsHowItLooks) {
    show();
    setRoot("gain", 9);
    setRoot("freq", 5000);
    knob("gainKnob")->forceActiveFocus();
    ASSERT_TRUE(scene->waitForFrame());
    QQuickItem* dial = dialOf(knob("gainKnob"));
    EXPECT_DOUBLE_EQ(dial->property("originPosition").toDouble(), 0.5);
    // 9 dB is 9 + 24 = 33 above the bottom of a 48 dB scale. The frequency knob sets no origin, so
    // its arc starts at 0.
    EXPECT_DOUBLE_EQ(dial->property("position").toDouble(), 33.0 / 48);
    EXPECT_DOUBLE_EQ(dialOf(knob("freqKnob"))->property("originPosition").toDouble(), 0);
    const QImage shot = scene->grab();
    // The value arc runs clockwise from the top of the gain dial (0 dB) to 9 dB; the left of
    // the top is bare track.
    const QPointF c = dialCentre(knob("gainKnob"));
    const double radius = 12 * 38.0 / 30;
    // The y axis points down in the image, so the angle grows clockwise from the right and 270 is
    // the top. 295 is thus 25 degrees to the right of the top, inside the value arc, and 245 is as
    // far to the left.
    const auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return shot.pixelColor((c + QPointF(std::cos(a), std::sin(a)) * radius).toPoint());
    };
    const QColor arc = at(295);
    // The blue channel tells the two apart: the arc's colour lies above 150 and the bare track's
    // below.
    EXPECT_LT(at(245).blue(), 150) << at(245).name().toStdString();
    EXPECT_GT(arc.blue(), 150) << arc.name().toStdString();
    scene->save(QStringLiteral("eq_knob"));
}
