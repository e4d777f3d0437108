// The equalizer panel's real QML over the real controller: it renders its regions, clicks on the
// empty plot add bands where they land, points drag, the graphic sliders set gains, and the
// panel's keys undo and redo. Screenshots: the panel on with bands and one selected, and the
// graphic view.
#include "tests/app/eq/ui/panel/eq_panel_world.h"

#include "app/eq/eq_curves.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/window/eq_panel_size.h"
#include "app/eq/ui/eq_tokens.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::EqPanelWorld;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

// The plot's rectangle in the window.
QRectF plotRect(QmlScene& scene) {
    // Pointer events are sent in window coordinates, so the tests add their offsets to this
    // rectangle's top left. Without the item the rectangle is empty, and checks of its width or
    // height fail instead of a null pointer being read.
    QQuickItem* plot = scene.item(QStringLiteral("eqPlot"));
    return plot ? plot->mapRectToScene(QRectF(0, 0, plot->width(), plot->height())) : QRectF();
}

// GoogleTest builds the fixture anew for each test, so bands, undo steps and the clock's time do
// not carry over from one test to the next.
class EqPanelScreen : public ::testing::Test {
protected:
    // A flat profile without bands, so that the first band added is band 0.
    void clearBands() {
        while (!world.eq.editedBands().isEmpty()) world.eq.removeBand(0);
        // Moves past the time in which edits join into one undo step, so that the removals are not
        // merged with the test's first edit.
        world.clock.advance(1000);
    }
    // Bands and view set on the controller before this call are there when the panel is first
    // built. A second call replaces the world's scene, and items taken from the earlier one are
    // then gone.
    QmlScene& show(QSize size = QSize(960, 720)) {
        QmlScene& scene = world.show(kstest::panelQml, size);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and so cannot stand in a function that returns one.
        EXPECT_TRUE(scene.waitForFrame());
        return scene;
    }
    EqPanelWorld world;
};

} // namespace

TEST_F(EqPanelScreen, ItRendersItsRegionsAtTheNaturalSize) {
    QmlScene& scene = show();
    for (const char* name : {"eqHeader", "eqSlots", "eqPlot", "eqFooter", "eqCurves"})
        EXPECT_NE(scene.item(QString::fromLatin1(name)), nullptr) << name;
    QQuickItem* panel = scene.item(QStringLiteral("eqPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_DOUBLE_EQ(panel->width(), 920);
    const QRectF plot = plotRect(scene);
    EXPECT_DOUBLE_EQ(plot.width(), 880);
    EXPECT_DOUBLE_EQ(plot.height(), 260);
    // The 10 is the x of EqPanelSize in the test's QML. The width adds up as 20 + 880 + 20 = 920.
    EXPECT_DOUBLE_EQ(plot.left() - 10, 20) << "20 on each side of the plot";
    EXPECT_EQ(scene.property("eqPanelSize", "implicitWidth").toDouble(), 920);
    // The last height is held statically rather than by this scene, so it is polled until it
    // equals the height of the panel shown here.
    EXPECT_TRUE(runUntil([&] { return app::EqPanelSize::lastHeight() == panel->height(); }, 2s))
        << app::EqPanelSize::lastHeight() << " " << panel->height() << " " << scene.property("eqPanelSize", "implicitHeight").toDouble();
}

TEST_F(EqPanelScreen, AClickOnTheEmptyPlotAddsABellWhereItLands) {
    world.eq.setOn(true);
    clearBands();
    QmlScene& scene = show();
    const QRectF plot = plotRect(scene);
    // Offsets are from the plot's top left. The frequency scale is logarithmic: half the width
    // gives sqrt(20 × 20000) ≈ 632 Hz. Half a pixel below the top edge is 13.5 × (1 − 0.5 / 130) ≈
    // 13.45 dB, which the 0.11 tolerance allows for.
    struct Case {
        double x;
        double y;
        double freq;
        double gain;
    };
    // Clicks are a second apart, so each is an undo step of its own.
    const Case cases[] = {
        {0.5, plot.height() / 2, 20, 0},
        {plot.width() / 2, 0.5, 632, 13.5},
        {plot.width() - 0.5, plot.height() - 0.5, 20000, -13.5},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq);
        scene.click(plot.topLeft() + QPointF(c.x, c.y));
        // Fatal on failure, because reading band n below needs the list to have grown.
        ASSERT_TRUE(runUntil([&] { return world.eq.editedBands().size() == n + 1; }, 3s));
        const app::EqBand band = world.eq.editedBands().at(n);
        EXPECT_EQ(band.shape, app::EqShape::bell);
        // The tolerance is relative because a pixel covers a constant ratio, not a constant number
        // of hertz: half a pixel of 880 is about 0.4 percent anywhere on the scale.
        EXPECT_NEAR(band.freq, c.freq, c.freq * 0.01);
        EXPECT_NEAR(band.gain, c.gain, 0.11);
        EXPECT_EQ(kstest::panelStateOf(scene)->selected(), n) << "the new band is selected";
        ++n;
        world.clock.advance(1000);
    }
    scene.save(QStringLiteral("eq_panel_three_bands"));
}

TEST_F(EqPanelScreen, AtTwentyFourBandsAClickAddsNothing) {
    clearBands();
    // The frequencies run from 30 Hz to about 12.5 kHz (30 × 1.3^23), inside the scale. At 0 dB
    // the points lie on the middle line, well away from the click in the top left corner.
    for (int i = 0; i < 24; ++i) world.eq.addBand(EqPanelWorld::bell(30 * std::pow(1.3, i), 0));
    // Shows that the full number was accepted; with fewer bands the unchanged count below would
    // prove nothing about the limit.
    ASSERT_EQ(world.eq.editedBands().size(), 24);
    QmlScene& scene = show();
    const QRectF plot = plotRect(scene);
    scene.click(plot.topLeft() + QPointF(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(world.eq.editedBands().size(), 24);
}

namespace {

// Qt counts the angle in eighths of a degree, so 120 is one notch of a common wheel. sendEvent
// delivers at once and does not take the event over, so it can live on the stack and callers can
// read the result right after.
void sendWheel(QmlScene& scene, QPointF at, int angleY) {
    QWheelEvent event(at, scene.window().mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&scene.window(), &event);
}

} // namespace

TEST_F(EqPanelScreen, APointDragsSnappedAsOneUndoStepAndKeysAndTheWheelStepIt) {
    world.eq.setOn(true);
    clearBands();
    world.eq.addBand(EqPanelWorld::bell(1000, 0));
    world.clock.advance(1000);
    QmlScene& scene = show();
    const QRectF plot = plotRect(scene);
    QQuickItem* point = scene.item(QStringLiteral("p0"));
    ASSERT_NE(point, nullptr);
    // The point's centre is in window coordinates while eqX counts from the plot's left edge: 1
    // kHz is at 880 × log(50) / log(1000) ≈ 498.4.
    EXPECT_NEAR(scene.centreOf(point).x() - plot.left(), app::eqX(1000, 880), 0.5);

    // A drag in small steps across 1,234 Hz and up to +6 dB: snapped to 1,200 Hz.
    const QPointF from = scene.centreOf(point);
    const QPointF to = plot.topLeft() + QPointF(app::eqX(1234, 880), app::eqY(6, 13.5, 260));
    scene.mousePress(from);
    // The ten moves spread over 500 ms of the test's clock, and the single Ctrl+Z below must still
    // take back all of them.
    for (int i = 1; i <= 10; ++i) {
        scene.mouseMove(from + (to - from) * (i / 10.0));
        world.clock.advance(50);
    }
    scene.mouseRelease(to);
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(0).freq, 1200);
    EXPECT_NEAR(world.eq.editedBands().at(0).gain, 6, 0.051);
    // The arrow key further down goes to the item with focus, so the drag has to leave the focus
    // on the point.
    EXPECT_TRUE(point->hasActiveFocus());

    // Ctrl+Z undoes the whole drag at once, Ctrl+Shift+Z and Ctrl+Y redo.
    world.clock.advance(1000);
    scene.keyClick(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(0).freq, 1000);
    scene.keyClick(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(0).freq, 1200);
    // Undoes once more so that Ctrl+Y has something to redo.
    scene.keyClick(Qt::Key_Z, Qt::ControlModifier);
    scene.keyClick(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(0).freq, 1200);

    // Right: a twelfth of an octave up.
    scene.keyClick(Qt::Key_Right);
    // 1200 × 2^(1/12) = 1271.36, rounded to a tenth. The key's step is not snapped to round values
    // as the drag was.
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(0).freq, 1271.4);

    // Alt and a drag of 80 px upwards: the Q doubles twice.
    world.clock.advance(1000);
    // Taken afresh, because the drag and the arrow key have moved the point since its centre was
    // last read.
    const QPointF at = scene.centreOf(point);
    scene.mousePress(at);
    // Built by hand to carry the Alt modifier. In Qt a move names no button of its own and lists
    // the held ones separately. From a Q of 1, 80 px at 40 px per doubling give 2² = 4.
    QMouseEvent altMove(QEvent::MouseMove, at - QPointF(0, 80), at - QPointF(0, 80), scene.window().mapToGlobal(at - QPointF(0, 80)),
                        Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QCoreApplication::sendEvent(&scene.window(), &altMove);
    scene.mouseRelease(at - QPointF(0, 80));
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(0).q, 4.0);

    // The wheel turned away from the user narrows, towards widens.
    const double q = world.eq.editedBands().at(0).q;
    sendWheel(scene, scene.centreOf(point), 120);
    EXPECT_GT(world.eq.editedBands().at(0).q, q);
    sendWheel(scene, scene.centreOf(point), -120);
    // The first notch back only undoes the one above; the second brings the Q below where it
    // started.
    sendWheel(scene, scene.centreOf(point), -120);
    EXPECT_LT(world.eq.editedBands().at(0).q, q);
    scene.save(QStringLiteral("eq_panel_point_dragged"));
}

TEST_F(EqPanelScreen, TheGraphicSlidersSetGainsAndADoublePressResetsOne) {
    world.eq.setOn(true);
    world.eq.setView(app::EqView::graphic);
    // The bands are not cleared in this test: slider g5 and band 5 match only while the flat set
    // is in place.
    ASSERT_TRUE(app::isGraphicSet(world.eq.editedBands(), 10)) << "a fresh profile is the flat 10-band set";
    QmlScene& scene = show();
    const QRectF plot = plotRect(scene);
    ASSERT_EQ(scene.item(QStringLiteral("p0")), nullptr) << "no points in the graphic view";
    QQuickItem* slider = scene.item(QStringLiteral("g5"));
    ASSERT_NE(slider, nullptr);
    const double x = scene.centreOf(slider).x();
    EXPECT_NEAR(x - plot.left(), app::eqX(1000, 880), 0.5) << "the sixth slider stands at 1 kHz";

    // A press sets the gain under the pointer, in 0.5 dB steps.
    scene.click(QPointF(x, plot.top() + app::eqY(6.2, 13.5, 260)));
    // 6.2 dB lies between the steps 6.0 and 6.5 and goes to the nearer one.
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(5).gain, 6);
    // A second press 300 ms later is a double press: 0 dB.
    world.clock.advance(300);
    // Pressed at the height of 3 dB, so a gain of 0 can come only from the reset and not from the
    // pointer's position.
    scene.click(QPointF(x, plot.top() + app::eqY(3, 13.5, 260)));
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(5).gain, 0);
    // 400 ms apart, the second press starts a drag of its own.
    world.clock.advance(1000);
    scene.click(QPointF(x, plot.top() + app::eqY(-4, 13.5, 260)));
    world.clock.advance(400);
    // Had this counted as a double press, the gain would be 0. With the 300 ms case above, this
    // puts the limit between 300 and 400 ms.
    scene.click(QPointF(x, plot.top() + app::eqY(10.5, 13.5, 260)));
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(5).gain, 10.5);
    // Page Up from +10.5 stops at the scale's +12.
    ASSERT_TRUE(slider->hasActiveFocus());
    scene.keyClick(Qt::Key_PageUp);
    // The plot reaches 13.5 dB to leave a margin, but a band's gain ends at the scale itself.
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(5).gain, 12);
    scene.keyClick(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(5).gain, 11.9);
    EXPECT_EQ(scene.item(QStringLiteral("eqGraphicValues"))->isVisible(), true);
    scene.save(QStringLiteral("eq_panel_graphic"));
}

TEST_F(EqPanelScreen, TheEditIsSavedToPreferencesAndReachesThePlayersChain) {
    world.eq.setOn(true);
    clearBands();
    QmlScene& scene = show();
    const QRectF plot = plotRect(scene);
    scene.click(plot.topLeft() + QPointF(app::eqX(1000, 880), app::eqY(6, 13.5, 260)));
    ASSERT_EQ(world.eq.editedBands().size(), 1);
    // Only the newest chain counts, since earlier ones may predate the edit. The emptiness check
    // comes first because last() must not be called on an empty list.
    ASSERT_TRUE(runUntil([&] { return !world.sink.chains.isEmpty() && world.sink.chains.last().contains(QLatin1String("f=1000")) && world.sink.chains.last().contains(QLatin1String("g=6")); }, 3s))
        << (world.sink.chains.isEmpty() ? std::string("no chain") : world.sink.chains.last().toStdString());
    world.clock.advance(5000);
    ASSERT_TRUE(runUntil([&] { return world.preferences.getString(QStringLiteral("eq.v1")).has_value(); }, 3s));
    const QString saved = *world.preferences.getString(QStringLiteral("eq.v1"));
    // A missing key or index yields an undefined JSON value and in the end an empty array, so a
    // changed layout shows up as a wrong band count below.
    const QJsonObject profile =
        QJsonDocument::fromJson(saved.toUtf8()).object()[QLatin1String("outputs")][0][QLatin1String("profile")].toObject();
    const QJsonArray bands = profile[QLatin1String("bands")].toArray();
    ASSERT_EQ(bands.size(), 1) << saved.toStdString();
    EXPECT_EQ(bands[0][QLatin1String("f")].toDouble(), 1000);
    EXPECT_EQ(bands[0][QLatin1String("g")].toDouble(), 6);
}
