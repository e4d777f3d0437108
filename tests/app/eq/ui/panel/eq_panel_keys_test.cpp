// The equalizer panel's Escape ladder, the typed preamp value and what assistive technology is
// told of band points and graphic sliders, on the real QML over the real controller.
#include "tests/app/eq/ui/panel/eq_panel_world.h"

#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/panel/eq_panel_analyzer.h"
#include "app/playback/player_service.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::EqPanelWorld;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

// The panel in a root that counts how often the panel asked to close.
const QString countingPanelQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#0b0b0f"
    property int closes: 0
    EqPanelSize {
        x: 10; y: 10
        EqPanel { onClose: () => closes++ }
    }
}
)");

class EqPanelKeys : public ::testing::Test {
protected:
    QmlScene& show() {
        QmlScene& scene = world.show(countingPanelQml, QSize(960, 720));
        EXPECT_TRUE(scene.waitForFrame());
        return scene;
    }
    // Reads the counter from the live scene, so it may be called only after show() and before the
    // scene is reset. The root only counts the requests and keeps the panel, so a test can go on
    // after one.
    int closes() const { return world.scene->root()->property("closes").toInt(); }
    EqPanelWorld world;
};

} // namespace

TEST_F(EqPanelKeys, EscapeLeavesAPopupThenClosesTheMenuThenThePanel) {
    QmlScene& scene = show();
    app::EqPanelState* state = kstest::panelStateOf(scene);
    ASSERT_NE(state, nullptr);
    // Keys go to the item with the focus. Without this wait the first Escape could be sent before
    // the panel is able to receive it.
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("eqPanel"))->hasActiveFocus(); }, 2s));

    // Menu and pop-up are set on the state directly and no real pop-up is opened, so the Escape
    // below does reach the panel, which has to leave it alone.
    state->openMenu(QStringLiteral("outputs"));
    state->setPopupShowing(true);
    scene.keyClick(Qt::Key_Escape);
    EXPECT_EQ(state->menu(), QStringLiteral("outputs")) << "the pop-up handles its own Escape";
    EXPECT_EQ(closes(), 0);
    // With the pop-up flag cleared the same key moves one rung down: it clears the menu, and the
    // panel still does not ask to close.
    state->setPopupShowing(false);
    scene.keyClick(Qt::Key_Escape);
    EXPECT_EQ(state->menu(), QString());
    EXPECT_EQ(closes(), 0);
    // A held Escape acts once.
    scene.keyPress(Qt::Key_Escape);
    // The repeat arrives when no menu is left, so a panel that acted on repeats would count 2
    // closes.
    scene.keyPress(Qt::Key_Escape, Qt::NoModifier, true);
    scene.keyRelease(Qt::Key_Escape);
    EXPECT_EQ(closes(), 1);
}

TEST_F(EqPanelKeys, ATypedPreampAppliesAsTypedAndEscapePutsTheOldValueBack) {
    world.eq.setOn(true);
    // The value that Escape must bring back later. It also gives the controller a change that can
    // be undone, which the Ctrl+Z part relies on.
    world.eq.setPreampDb(-2);
    QmlScene& scene = show();
    QQuickItem* value = scene.item(QStringLiteral("eqPreampValue"));
    ASSERT_NE(value, nullptr);
    QQuickItem* display = kstest::itemNamed(value, QStringLiteral("eqValueDisplay"));
    ASSERT_NE(display, nullptr);
    display->forceActiveFocus();
    scene.keyClick(Qt::Key_Return);
    QQuickItem* field = kstest::itemNamed(value, QStringLiteral("eqValueField"));
    // Return swaps the display for the field, and characters typed before the field has the focus
    // would go elsewhere.
    ASSERT_TRUE(runUntil([&] { return field->hasActiveFocus(); }, 2s));

    // A comma is the decimal point; the value applies while it is typed.
    for (const char c : {'1', ',', '5'}) QTest::keyClick(&scene.window(), c);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(world.eq.preampDb(), 1.5);
    // Escape puts back the value from before editing.
    scene.keyClick(Qt::Key_Escape);
    // The 1.5 dB had already reached the controller, so cancelling has to write the old value back
    // and not merely close the field.
    EXPECT_DOUBLE_EQ(world.eq.preampDb(), -2);
    EXPECT_FALSE(value->property("editing").toBool());

    // Ctrl+Z belongs to the field while it has the focus: it undoes the typing there, and the
    // panel's history is not touched.
    ASSERT_TRUE(world.eq.canUndo());
    display->forceActiveFocus();
    scene.keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return field->hasActiveFocus(); }, 2s));
    QTest::keyClick(&scene.window(), '4');
    EXPECT_DOUBLE_EQ(world.eq.preampDb(), 4);
    scene.keyClick(Qt::Key_Z, Qt::ControlModifier);
    // An undo by the panel would leave a step to redo, so having none shows that the key stayed in
    // the field.
    EXPECT_FALSE(world.eq.canRedo()) << "the panel did not undo";
    EXPECT_TRUE(field->hasActiveFocus());
}

TEST_F(EqPanelKeys, PointsAndSlidersTellAssistiveTechnologyWhatTheyAre) {
    world.eq.setOn(true);
    while (!world.eq.editedBands().isEmpty()) world.eq.removeBand(0);
    world.eq.addBand(EqPanelWorld::bell(1000, 3));
    QmlScene& scene = show();
    QAccessibleInterface* point = QAccessible::queryAccessibleInterface(scene.item(QStringLiteral("p0")));
    // Also stops the test when the point itself was not found, since Qt returns no interface for a
    // null object.
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->role(), QAccessible::Button);
    EXPECT_EQ(point->text(QAccessible::Name), app::pointLabel(0, world.eq.editedBands().at(0)));
    // Spelled out besides the comparison with pointLabel, so a change in that function's number
    // format does not pass unnoticed.
    EXPECT_TRUE(point->text(QAccessible::Name).contains(QLatin1String("1,000 Hz")));
    // The accessible interface goes with its item, so `point` must not be used after this.
    world.scene.reset();

    world.eq.setView(app::EqView::graphic);
    world.eq.setGraphicCount(10);
    // Turns the single bell into a ten-band graphic set, which gives the view a slider for index
    // 5.
    world.eq.makeGraphic();
    QmlScene& graphic = show();
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(graphic.item(QStringLiteral("g5")));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    QAccessibleActionInterface* actions = slider->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The conversion need not give a round gain, so the steps are checked relative to this value.
    const double before = world.eq.editedBands().at(5).gain;
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(5).gain, before + 0.5);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    // Two steps down after one up: before + 0.5 − 1.0 = before − 0.5. This shows that both
    // directions use the same step.
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(world.eq.editedBands().at(5).gain, before - 0.5);
}

TEST_F(EqPanelKeys, AHeldSpacePressesOnceAndCtrlEnterDoesNothing) {
    QmlScene& scene = show();
    QQuickItem* close = scene.item(QStringLiteral("eqClose"));
    ASSERT_NE(close, nullptr);
    close->forceActiveFocus();
    ASSERT_TRUE(close->hasActiveFocus());
    scene.keyClick(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(closes(), 0);
    scene.keyPress(Qt::Key_Space);
    // Four repeats follow the first press. A button that fired on each of them would count more
    // than one close.
    for (int i = 0; i < 4; ++i) scene.keyPress(Qt::Key_Space, Qt::NoModifier, true);
    scene.keyRelease(Qt::Key_Space);
    EXPECT_EQ(closes(), 1);
}

namespace {

// A spectrum that reads the equalized signal as going over full scale by a fixed amount.
class OverBy final : public app::EqPanelAnalyzer {
public:
    explicit OverBy(double db) : db_(db) {}
    // Holds a value whatever is played, so the note can be tested without any audio.
    std::optional<double> over() const override { return db_; }

private:
    double db_;
};

} // namespace

TEST_F(EqPanelKeys, TheClipNoteSaysByHowMuchAndHowFarToLowerTheManualPreamp) {
    app::PlayerService player;
    // The player is a local of this test, so the tree gets a pointer to an object that is gone
    // when the test body ends.
    world.tree.give(QStringLiteral("PlayerService"), &player);
    // Has to be set before show(), because the panel's state makes its spectrum while the scene is
    // built.
    app::EqPanelState::spectrumMaker = [](app::PlayerService&, app::EqController&) {
        return std::make_unique<OverBy>(1.3);
    };
    world.eq.setOn(true);
    world.eq.setPreampDb(3);
    QmlScene& scene = show();
    // The hook is static and would otherwise reach into later tests. It is cleared before the
    // first ASSERT, which could leave the test early.
    app::EqPanelState::spectrumMaker = nullptr;
    app::EqPanelState* state = kstest::panelStateOf(scene);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->clipShown());
    EXPECT_EQ(state->clipText(), QStringLiteral("Limited by 1.3 dB"));
    // 3 − 1.3 = 1.7 dB would just be enough. The tip names the half-decibel step below it, +1.5.
    EXPECT_EQ(state->clipTip(), QStringLiteral("Lower the preamp to +1.5 dB or use Auto."));
    QQuickItem* note = scene.item(QStringLiteral("eqClipNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    scene.save(QStringLiteral("eq_panel_clip_note"));
    // In Auto the preamp keeps the signal from clipping: no note.
    world.eq.setPreampAuto(true);
    // The spectrum still reports 1.3 dB over, so it is the Auto mode alone that hides the note.
    EXPECT_FALSE(state->clipShown());
    // Takes the panel down while the player it was given still exists, as the fixture's world
    // outlives this local.
    world.scene.reset();
}
