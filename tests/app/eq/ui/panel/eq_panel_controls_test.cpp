// The equalizer panel's keys, sizes, bypass, preamp and the card of bands the graphic view
// cannot show, on the real QML over the real controller.
#include "tests/app/eq/ui/panel/eq_panel_world.h"

#include "app/eq/eq_curves.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/eq_tokens.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTest>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::EqPanelWorld;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

// The panel in a root that counts the keys the panel left alone, grown by `grow`.
QString grownPanelQml(QSizeF grow) {
    // The markers %1 and %2 each appear twice, and one arg call fills every copy of its marker, so
    // the outer size item and the panel inside it get the same growth.
    return QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#0b0b0f"
    property int keysThrough: 0
    Keys.onPressed: (event) => keysThrough++
    EqPanelSize {
        objectName: "eqPanelSize"
        x: 10; y: 10
        grow: Qt.size(%1, %2)
        EqPanel { grow: Qt.size(%1, %2); onClose: () => {} }
    }
}
)").arg(grow.width()).arg(grow.height());
}

// Gives an item's rectangle in scene coordinates, so items under different parents can be compared
// and the centre can be passed straight to the mouse helpers. A name that is not found yields an
// empty rectangle instead of a crash.
QRectF rectOf(QmlScene& scene, const char* name) {
    QQuickItem* item = scene.item(QString::fromLatin1(name));
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

class EqPanelControls : public ::testing::Test {
protected:
    // Waits for a frame before returning, so callers read geometry that has been laid out. The
    // wait is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QmlScene& show(QSizeF grow = {0, 0}, QSize size = QSize(1400, 900)) {
        QmlScene& scene = world.show(grownPanelQml(grow), size);
        EXPECT_TRUE(scene.waitForFrame());
        return scene;
    }
    // Makes the edited bands exactly this list, in this order. Removing index 0 until none are
    // left works for any starting count, since the rest move down.
    void only(const QList<app::EqBand>& bands) {
        while (!world.eq.editedBands().isEmpty()) world.eq.removeBand(0);
        // The order matters to callers: the band at index n is the one they look up as point
        // "p<n>".
        for (const app::EqBand& band : bands) world.eq.addBand(band);
        world.clock.advance(1000);
    }
    // GoogleTest builds a new fixture for each test, so bands, undo steps and bypass do not carry
    // over between tests. Within one test, repeated calls to show() work on the same controller.
    EqPanelWorld world;
};

} // namespace

TEST_F(EqPanelControls, AGrownPanelGivesTheWidthToThePlotAndTheSlotGaps) {
    struct Case {
        QSizeF grow;
        double panel;
        QSizeF plot;
        double gap;
    };
    // Added width goes whole to the panel and the plot, and half to each of the two slot gaps: for
    // 200, 920 + 200 = 1120, 880 + 200 = 1080 and 8 + 200 / 2 = 108. Added height goes to the plot
    // alone, 260 + 100 = 360.
    const Case cases[] = {
        {{0, 0}, 920, {880, 260}, 8},
        {{200, 100}, 1120, {1080, 360}, 108},
        {{300, 0}, 1220, {1180, 260}, 158},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grow.width());
        QmlScene& scene = show(c.grow);
        EXPECT_DOUBLE_EQ(rectOf(scene, "eqPanel").width(), c.panel);
        EXPECT_EQ(rectOf(scene, "eqPlot").size(), c.plot);
        const QRectF preset = rectOf(scene, "eqPresetSlot");
        const QRectF correction = rectOf(scene, "eqCorrectionSlot");
        const QRectF output = rectOf(scene, "eqOutputSlot");
        EXPECT_DOUBLE_EQ(preset.width(), 288) << "slots keep their natural width";
        EXPECT_DOUBLE_EQ(correction.left() - preset.right(), c.gap);
        EXPECT_DOUBLE_EQ(output.left() - correction.right(), c.gap);
        if (c.grow.width() == 200) scene.save(QStringLiteral("eq_panel_grown"));
    }
}

TEST_F(EqPanelControls, KeysOnAPointStepOnceWhereTheyShouldAndUndoIsAlwaysThePanels) {
    app::EqBand cut = EqPanelWorld::bell(80, 0);
    // The helper makes a bell, so the cut is had by changing its shape and slope before the band
    // is added.
    cut.shape = app::EqShape::lowCut;
    cut.slope = 96;
    only({cut, EqPanelWorld::bell(1000, 3), EqPanelWorld::bell(5000, -3)});
    QmlScene& scene = show();
    QQuickItem* root = scene.root();

    // "]" on a cut already at 96 dB/oct changes nothing and adds no undo step.
    QQuickItem* first = scene.item(QStringLiteral("p0"));
    ASSERT_NE(first, nullptr);
    first->forceActiveFocus();
    // Adding the bands may itself have left undo steps, so the test compares with the state before
    // the key instead of expecting a fixed answer.
    const bool couldUndo = world.eq.canUndo();
    scene.keyClick(Qt::Key_BracketRight);
    EXPECT_EQ(world.eq.editedBands().at(0).slope, 96);
    EXPECT_EQ(world.eq.editedBands().size(), 3);
    EXPECT_EQ(world.eq.canUndo(), couldUndo);
    scene.keyClick(Qt::Key_BracketLeft);
    EXPECT_EQ(world.eq.editedBands().at(0).slope, 48);

    // A held Delete deletes one band, not one per repeat.
    QQuickItem* last = scene.item(QStringLiteral("p2"));
    last->forceActiveFocus();
    scene.keyPress(Qt::Key_Delete);
    // These presses carry the auto-repeat flag. If each one deleted a band, none of the three
    // would be left.
    for (int i = 0; i < 5; ++i) scene.keyPress(Qt::Key_Delete, Qt::NoModifier, true);
    scene.keyRelease(Qt::Key_Delete);
    ASSERT_EQ(world.eq.editedBands().size(), 2);
    EXPECT_EQ(kstest::panelStateOf(scene)->selected(), 1) << "the band before the deleted one";

    // Undo comes back through the panel's keys, and Ctrl+Z with nothing left is still the
    // panel's: it never reaches what holds the panel.
    root->setProperty("keysThrough", 0);
    while (world.eq.canUndo()) scene.keyClick(Qt::Key_Z, Qt::ControlModifier);
    // Qt offers a key that an item does not accept to its parents, so any undo press the panel let
    // go would have been counted by the root.
    EXPECT_EQ(root->property("keysThrough").toInt(), 0);
    // The loop above ended because nothing was left to undo, so this press fails the test if the
    // panel accepts Ctrl+Z only when it has a step to take back.
    scene.keyClick(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(root->property("keysThrough").toInt(), 0);
}

TEST_F(EqPanelControls, TheBypassHoldsWhilePressedAndEndsOnLeaveAndOnClose) {
    world.eq.setOn(true);
    QmlScene& scene = show();
    const QRectF bypass = rectOf(scene, "eqBypass");
    // Catches a missing button as well as one without size, as rectOf gives an empty rectangle for
    // both.
    ASSERT_FALSE(bypass.isEmpty());
    scene.mousePress(bypass.center());
    EXPECT_TRUE(world.eq.bypassHeld());
    EXPECT_TRUE(kstest::panelStateOf(scene)->bypassHeld());
    scene.mouseRelease(bypass.center());
    EXPECT_FALSE(world.eq.bypassHeld());

    // The pointer leaving ends it while the button is still down.
    scene.mousePress(bypass.center());
    ASSERT_TRUE(world.eq.bypassHeld());
    scene.mouseMove(bypass.center() + QPointF(0, 200));
    EXPECT_TRUE(runUntil([&] { return !world.eq.bypassHeld(); }, 2s));
    // Lets the button go outside, so that the next press starts from a released button.
    scene.mouseRelease(bypass.center() + QPointF(0, 200));

    // A panel that goes while the bypass is held leaves the equalizer heard.
    scene.mousePress(bypass.center());
    ASSERT_TRUE(world.eq.bypassHeld());
    // Destroys the panel with the button still down, so no release event can end the bypass. The
    // controller belongs to the world and outlives the scene, which is why it can still be asked.
    world.scene.reset();
    EXPECT_TRUE(runUntil([&] { return !world.eq.bypassHeld(); }, 2s));
}

TEST_F(EqPanelControls, APreampPressInAutoMakesItManualAndPageDownStopsAtMinusTwelve) {
    world.eq.setOn(true);
    QmlScene& scene = show();
    ASSERT_TRUE(world.eq.editedProfile().preampAuto());
    QQuickItem* slider = scene.item(QStringLiteral("eqPreampSlider"));
    ASSERT_NE(slider, nullptr);
    // 7 units in from the left end is −12 dB; a quarter of the scale is −6.
    const QPointF quarter = scene.pointOf(slider, QPointF(7 + 186 * 0.25, 15));
    // With −12 dB at the left end and −6 dB a quarter of the way along, the 186 units of travel
    // span 24 dB: −12 + 24 × 0.25 = −6.
    scene.click(quarter);
    EXPECT_FALSE(world.eq.editedProfile().preampAuto());
    EXPECT_DOUBLE_EQ(world.eq.preampDb(), -6);
    // Leaves 1.5 dB above the lower end, so a longer page step has to be cut short to land on
    // exactly −12.
    world.eq.setPreampDb(-10.5);
    slider->forceActiveFocus();
    scene.keyClick(Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(world.eq.preampDb(), -12);
    EXPECT_EQ(scene.property("eqPreampValue", "text").toString(), app::fmtDb(-12));
}

TEST_F(EqPanelControls, TheBlockedCardCountsTheBandsAndMakesGraphicBandsWithinTheScale) {
    world.eq.setOn(true);
    world.eq.setView(app::EqView::graphic);
    struct Case {
        QList<app::EqBand> bands;
        const char* says;
    };
    // One and two bands check both the count and the singular or plural word. The second band's −3
    // dB lies within the scale and is counted all the same.
    const Case cases[] = {
        {{EqPanelWorld::bell(1000, 15, 1)}, "has 1 band with"},
        {{EqPanelWorld::bell(1000, 15, 1), EqPanelWorld::bell(200, -3, 2)}, "has 2 bands with"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        only(c.bands);
        QmlScene& scene = show();
        ASSERT_TRUE(scene.item(QStringLiteral("eqBlockedCard"))->isVisible());
        EXPECT_TRUE(scene.property("eqBlockedText", "text").toString().contains(QLatin1String(c.says)))
            << scene.property("eqBlockedText", "text").toString().toStdString();
    }
    // Continues with the scene from the last case, so both bands, the +15 dB one included, are
    // what the button converts.
    QmlScene& scene = *world.scene;
    scene.save(QStringLiteral("eq_panel_blocked"));
    scene.click(rectOf(scene, "eqMakeGraphic").center());
    ASSERT_TRUE(app::isGraphicSet(world.eq.editedBands(), 10));
    // Starts far below the gains in play, so that the first band replaces it.
    double peak = -100;
    for (const app::EqBand& band : world.eq.editedBands()) peak = std::max(peak, band.gain);
    EXPECT_LE(peak, 12);
    EXPECT_GE(peak, 11.9) << "the +15 dB peak is held at the scale's top";
    EXPECT_FALSE(scene.item(QStringLiteral("eqBlockedCard"))->isVisible());
    // The slider for index 5 exists only if the graphic view has taken the card's place.
    EXPECT_NE(scene.item(QStringLiteral("g5")), nullptr);
}
