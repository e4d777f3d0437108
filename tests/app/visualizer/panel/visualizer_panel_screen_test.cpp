// The visualizer panel's real QML over real settings on a temporary preferences file, in a real
// window: which picture it shows, when its plate shows and takes input, the tunnel's switches and
// speed knob through clicks, drags and keys, and the plate's controls on their own.

#include "app/start/store_tree.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/theme/system_motion.h"
#include "app/visualizer/panel/plate_look.h"
#include "app/visualizer/panel/visualizer_panel.h"
#include "app/visualizer/tunnel_painter/tunnel_view.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "tests/app/visualizer/milkdrop/preset_archives.h"
#include "tests/support/fake_system_theme.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QImage>

using kstest::QmlScene;
using kstest::runUntil;

namespace {

// Loads the panel's QML into a window and works it with pointer and keys, then reads the settings,
// the panel's state object and the items' properties. The first fixture builds a panel over its
// own preferences file and can be opened several times in one test; the Milkdrop fixture adds a
// presets library; the controls fixture shows small QML bodies alone. Input changes the settings,
// and the picture and the plate follow them. The plate may fade, so tests wait until it is fully
// up or fully gone before relying on it. In the fixtures with a store tree, the scene must go
// before the tree and the settings it uses.
class VisualizerPanelScreen : public ::testing::Test {
protected:
    // The QML reads the store tree and the tree points at the settings, so they go in that order.
    // The theme is process-wide and must not stay set for the next test.
    void TearDown() override {
        scene.reset();
        tree.reset();
        app::SystemMotion::useTheme(nullptr);
    }

    // The panel at (0, 0) in a window 100 px wider and taller than it, so the pointer can leave it.
    void open(const QString& panelProperties, const QByteArray& preferencesJson = "{}", QSize size = QSize(900, 560)) {
        // A file of its own each time: the last open's preferences may still be writing theirs.
        const QString path = dir.filePath(QStringLiteral("preferences-%1.json").arg(++opened));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(preferencesJson);
        // Closing writes out the buffered bytes, which have to be on disk before Preferences is
        // given the path.
        file.close();
        // On a second open() the old scene and tree still use the old settings, so both go before
        // those are replaced.
        scene.reset();
        tree.reset();
        preferences = std::make_unique<app::Preferences>(path);
        settings = std::make_unique<app::AppSettings>();
        settings->load(*preferences);
        tree = std::make_unique<app::StoreTree>();
        // The tree gets a plain pointer; the settings stay owned by the fixture.
        tree->give(QStringLiteral("AppSettings"), settings.get());
        const QString qml = QStringLiteral(R"(
import QtQuick
import Kestrand
Item {
    property alias panel: panel
    // Keys that nothing in the panel took.
    property var passed: []
    focus: true
    Keys.onPressed: (event) => { passed = passed.concat([event.key]); event.accepted = true }
    VisualizerPanel {
        id: panel
        width: %1
        height: %2
        %3
    }
}
)")
                                .arg(size.width() - 100)
                                .arg(size.height() - 100)
                                .arg(panelProperties);
        // The scene gets the tree as a plain pointer too, through the engine that the callback is
        // handed.
        scene = std::make_unique<QmlScene>(qml, size, [this](QQmlEngine& engine) {
            engine.rootContext()->setContextProperty(QStringLiteral("stores"), tree.get());
        });
        scene->root()->setSize(size);
        // With the focus on the root, a key that the panel does not take ends in the root's passed
        // list.
        scene->root()->forceActiveFocus();
        ASSERT_TRUE(scene->waitForFrame());
        // The pointer starts outside the panel.
        leavePanel();
        // Tests start from a plate that has finished hiding, not one still on its way.
        ASSERT_TRUE(runUntil([&] { return !state().hovered() && plateGone(); }));
    }

    // The state belongs to the QML panel and is reached through its model property. The reference
    // is good only until the next open(), which builds a new scene.
    app::VisualizerPanelState& state() const {
        return *qobject_cast<app::VisualizerPanelState*>(scene->item(QStringLiteral("visualizerPanel"))->property("model").value<QObject*>());
    }
    QQuickItem* plate() const { return scene->item(QStringLiteral("visualizerPlate")); }
    // Gives null when the scene has no such item, which the tests use to tell which picture
    // exists.
    QQuickItem* item(const char* name) const { return scene->item(QString::fromLatin1(name)); }
    void hoverPanel() { scene->mouseMove(QPointF(300, 100)); }
    // Beyond the panel's 800 by 460 but still within the 900 by 560 window; the point fits only
    // the default size.
    void leavePanel() { scene->mouseMove(QPointF(850, 530)); }
    // Asks for full opacity, so it turns true only after the fade. It is not the opposite of
    // plateGone(): halfway through a fade both are false.
    bool plateUp() const { return plate()->isVisible() && plate()->opacity() == 1 && plate()->isEnabled(); }
    bool plateGone() const { return !plate()->isVisible() && !plate()->isEnabled(); }
    QList<int> passedKeys() const {
        QList<int> keys;
        for (const QVariant& key : scene->root()->property("passed").toList()) keys.append(key.toInt());
        return keys;
    }
    // Both switches call their lamp ledLamp, so the search starts from the switch.
    QQuickItem* lamp(const char* switchName) const { return kstest::itemNamed(item(switchName), QStringLiteral("ledLamp")); }
    // A press and release where the pointer was not before, as a touch would come.
    void pressWithoutMoving(QPointF at) {
        // The events go straight to the window, with no move before them, so nothing has told the
        // panel that the pointer is over it. The buttons argument is the state after the event:
        // left for the press, none for the release.
        QMouseEvent press(QEvent::MouseButtonPress, at, scene->window().mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&scene->window(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, scene->window().mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&scene->window(), &release);
    }

    // Declared first and so removed last, after the preferences that keep their file in it.
    QTemporaryDir dir;
    // Raised before use, so the first file is preferences-1.json.
    int opened = 0;
    std::unique_ptr<app::Preferences> preferences;
    std::unique_ptr<app::AppSettings> settings;
    std::unique_ptr<app::StoreTree> tree;
    std::unique_ptr<QmlScene> scene;
};

TEST_F(VisualizerPanelScreen, ThePictureFollowsTheForcedTunnelOrTheChosenKind) {
    // ownScene wins over the stored kind. The stored kind is compared exactly, so "Tunnel" with a
    // capital falls back to Milkdrop. No presets are given to the panel here, so its Milkdrop
    // picture is the empty one.
    const struct {
        const char* what;
        bool ownScene;
        QByteArray preferences;
        bool tunnel;
    } cases[] = {
        {"the default kind", false, "{}", false},
        {"forced tunnel over the milkdrop kind", true, R"({"visualizer.kind":"milkdrop"})", true},
        {"the tunnel kind from the preferences", false, R"({"visualizer.kind":"tunnel"})", true},
        {"any other kind is milkdrop", false, R"({"visualizer.kind":"Tunnel"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(QStringLiteral("ownScene: %1").arg(c.ownScene ? "true" : "false"), c.preferences);
        // The picture not in use does not exist at all, while both plates do and only their
        // visibility changes; hence a null check here and isVisible() below.
        EXPECT_EQ(item("tunnelView") != nullptr, c.tunnel);
        EXPECT_EQ(item("milkdropEmpty") != nullptr, !c.tunnel);
        hoverPanel();
        ASSERT_TRUE(runUntil([&] { return plateUp(); }));
        EXPECT_EQ(item("tunnelPlate")->isVisible(), c.tunnel);
        EXPECT_EQ(item("milkdropPlate")->isVisible(), !c.tunnel);
    }
}

TEST_F(VisualizerPanelScreen, AHiddenPlateTakesNoClickAndNoTabAndShowsWhileThePointerIsOver) {
    open(QStringLiteral("ownScene: true"));
    EXPECT_FALSE(state().plateShown());
    EXPECT_TRUE(plateGone());
    // A click where the Rotate switch lies, with no move before it, goes to the picture.
    QQuickItem* rotate = item("rotateSwitch");
    // The switch has its place in the layout even while the plate is hidden, so the press can be
    // aimed at it.
    const QPointF rotateAt = scene->centreOf(rotate);
    pressWithoutMoving(rotateAt);
    // Rotate is on by default, so a press that reached the switch would have turned it off.
    EXPECT_TRUE(settings->visualizerRoll());
    // Nor does Tab find anything of it.
    leavePanel();
    // The Tab presses must meet a plate that is gone, whatever the press above did to it.
    ASSERT_TRUE(runUntil([&] { return plateGone(); }));
    for (int i = 0; i < 4; ++i) {
        scene->keyClick(Qt::Key_Tab);
        QQuickItem* focused = scene->window().activeFocusItem();
        // The focus may be nowhere or on something else, only not inside the plate.
        EXPECT_TRUE(focused == nullptr || !plate()->isAncestorOf(focused)) << i;
    }

    hoverPanel();
    // A click during the fade could meet a plate that is not yet enabled.
    ASSERT_TRUE(runUntil([&] { return plateUp(); }));
    EXPECT_TRUE(state().hovered());
    scene->click(scene->centreOf(rotate));
    EXPECT_FALSE(settings->visualizerRoll());
    // The lamp's dark grey stands for off, the violet checked below for on.
    EXPECT_EQ(lamp("rotateSwitch")->property("color").value<QColor>(), QColor::fromRgba(0xFF35333C));
    scene->click(scene->centreOf(item("mouseSwitch")));
    EXPECT_TRUE(settings->visualizerMouse());
    EXPECT_EQ(lamp("mouseSwitch")->property("color").value<QColor>(), QColor::fromRgba(0xFFA68BFF));
    // The change has gone from the switch through the settings to the picture's own properties.
    EXPECT_EQ(item("tunnelView")->property("mouse").toBool(), true);
    EXPECT_EQ(item("tunnelView")->property("roll").toBool(), false);
    scene->save(QStringLiteral("visualizer_tunnel_plate"));

    leavePanel();
    ASSERT_TRUE(runUntil([&] { return plateGone(); }));
    EXPECT_FALSE(state().hovered());
}

TEST_F(VisualizerPanelScreen, TheKnobTurnsByDragAndKeysAndKeepsThePlateUpWhileFocused) {
    open(QStringLiteral("ownScene: true"), R"({"visualizer.speed":4})");
    hoverPanel();
    ASSERT_TRUE(runUntil([&] { return plateUp(); }));
    QQuickItem* dial = item("speedKnob.dial");
    const QPointF at = scene->centreOf(dial);
    // Up 60 px from 4: 5 (the end); back under 13 px above the start: 4.
    scene->mousePress(at);
    // Each move is placed from the press point, and the knob adds up the differences. At 60 px, 4
    // + 60/26 = 6.3 is held at 5.
    for (int dy = 10; dy <= 60; dy += 10) scene->mouseMove(at - QPointF(0, dy));
    EXPECT_EQ(settings->visualizerSpeed(), 5);
    scene->mouseMove(at - QPointF(0, 20));
    EXPECT_EQ(settings->visualizerSpeed(), 5);
    // 12 px is less than half a position: round(4 + 0.46) = 4, so the value returns while the
    // button is still down.
    scene->mouseMove(at - QPointF(0, 12));
    EXPECT_EQ(settings->visualizerSpeed(), 4);
    scene->mouseRelease(at - QPointF(0, 12));
    // The drag is over, so focus alone keeps the knob active.
    EXPECT_TRUE(state().knobActive()); // it holds focus
    EXPECT_EQ(item("tunnelView")->property("speed").toInt(), 4);

    // Focused, the knob takes the arrows, Home and End; other keys pass on.
    scene->keyClick(Qt::Key_Down);
    EXPECT_EQ(settings->visualizerSpeed(), 3);
    scene->keyClick(Qt::Key_End);
    EXPECT_EQ(settings->visualizerSpeed(), 5);
    scene->keyClick(Qt::Key_Home);
    EXPECT_EQ(settings->visualizerSpeed(), 0);
    scene->keyClick(Qt::Key_V);
    // Down, End and Home are missing from the list because the knob took them.
    EXPECT_EQ(passedKeys(), QList<int>{Qt::Key_V});
    // A double-click returns it to 3.
    QTest::mouseDClick(&scene->window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    // Home had left the speed at 0, so 3 can only come from the double-click.
    EXPECT_EQ(settings->visualizerSpeed(), 3);

    // The pointer gone, the plate stays while the knob has focus.
    leavePanel();
    // Lets the pointer's leaving be handled first, so that the plate is checked with hovering
    // already false.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state().hovered());
    EXPECT_TRUE(plateUp());
    scene->save(QStringLiteral("visualizer_tunnel_knob_focused"));

    // Focus elsewhere: the plate hides, and the arrows no longer reach the knob.
    scene->root()->forceActiveFocus();
    // Neither the pointer nor the knob's focus holds the plate any more.
    ASSERT_TRUE(runUntil([&] { return plateGone(); }));
    scene->keyClick(Qt::Key_Up);
    EXPECT_EQ(settings->visualizerSpeed(), 3);
    // The same kind of arrow that the focused knob took now reaches the root, and the speed above
    // has not moved.
    EXPECT_EQ(passedKeys(), (QList<int>{Qt::Key_V, Qt::Key_Up}));
}

TEST_F(VisualizerPanelScreen, ThePlateFadesUnlessTheDesktopAsksForLessMotion) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        kstest::FakeTheme theme;
        theme.reduced = reduced;
        // Set before open(), so that the new plate meets the wanted motion setting from its start.
        app::SystemMotion::useTheme(&theme);
        open(QStringLiteral("ownScene: true"));
        hoverPanel();
        QCoreApplication::processEvents();
        // After one round of events a plate without motion is already at full opacity, while a
        // fading one is still below it. Both arrive in the end, which the wait below checks.
        EXPECT_EQ(plate()->opacity() == 1, reduced);
        ASSERT_TRUE(runUntil([&] { return plateUp(); }));
        leavePanel();
        QCoreApplication::processEvents();
        // The same on the way out: opacity 0 at once with reduced motion, still above it when
        // fading.
        EXPECT_EQ(plate()->opacity() == 0, reduced);
        ASSERT_TRUE(runUntil([&] { return plateGone(); }));
        // The scene goes while the theme still exists, and the theme is unset before this pass's
        // local object ends.
        scene.reset();
        app::SystemMotion::useTheme(nullptr);
    }
}

TEST_F(VisualizerPanelScreen, AutoNextTogglesItsTooltipAndItsToggleState) {
    open(QStringLiteral("ownScene: false"));
    hoverPanel();
    ASSERT_TRUE(runUntil([&] { return plateUp(); }));
    // Auto next starts switched on, and the tip names what a click would do, not the present
    // state.
    EXPECT_EQ(state().autoNextTip(), QStringLiteral("Stay on this preset"));
    QQuickItem* autoNext = item("plateIcon0");
    EXPECT_EQ(autoNext->property("iconColour").value<QColor>(), QColor::fromRgba(0xFFA68BFF));
    scene->click(scene->centreOf(autoNext));
    EXPECT_FALSE(settings->milkdropAutoNext());
    EXPECT_EQ(state().autoNextTip(), QStringLiteral("Change preset every 30 seconds"));
    // The tooltip's text is also the accessible name, so the two have to change together.
    EXPECT_EQ(autoNext->property("accessibleName").toString(), QStringLiteral("Change preset every 30 seconds"));
    // Off, the colour only has to differ from the violet of an active toggle.
    EXPECT_NE(autoNext->property("iconColour").value<QColor>(), QColor::fromRgba(0xFFA68BFF));
    scene->click(scene->centreOf(autoNext));
    EXPECT_TRUE(settings->milkdropAutoNext());
}

TEST(VisualizerPanelTexts, TheUnpackingLineCountsWithThousandsOnceItKnowsHowMany) {
    // A total of 0 or -1 counts as unknown and leaves the numbers out, even with 5 already done.
    EXPECT_EQ(app::VisualizerPanelState::unpackLine(0, 0), QStringLiteral("Setting up presets…"));
    EXPECT_EQ(app::VisualizerPanelState::unpackLine(5, -1), QStringLiteral("Setting up presets…"));
    EXPECT_EQ(app::VisualizerPanelState::unpackLine(1234, 56789), QStringLiteral("Setting up presets… 1,234 of 56,789"));
}

// The panel in its Milkdrop mode over a real presets library on a temporary folder.
class MilkdropPanelScreen : public ::testing::Test {
protected:
    // The world is a member and outlasts both; the scene still goes before the tree it reads from.
    void TearDown() override {
        scene.reset();
        tree.reset();
    }
    void open(const QStringList& relatives, bool ownScene = false) {
        // Only the files are written here. Nothing in this fixture calls load(), so a library that
        // becomes ready was started by the panel itself.
        for (const QString& relative : relatives) kstest::writeFile(world.file(relative), "[preset00]\nzoom=1\n");
        tree = std::make_unique<app::StoreTree>();
        tree->give(QStringLiteral("AppSettings"), world.settings.get());
        scene = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
Item {
    VisualizerPanel {
        id: panel
        width: 800
        height: 460
        presets: presetsLibrary
        ownScene: %1
    }
}
)").arg(ownScene ? "true" : "false"),
                                           QSize(900, 560), [this](QQmlEngine& engine) {
                                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), tree.get());
                                               // A plain pointer to the library, which stays with
                                               // the world.
                                               engine.rootContext()->setContextProperty(QStringLiteral("presetsLibrary"),
                                                                                        world.presets.get());
                                           });
        scene->root()->setSize(QSize(900, 560));
        ASSERT_TRUE(scene->waitForFrame());
        scene->mouseMove(QPointF(850, 530));
    }
    app::VisualizerPanelState& state() const {
        return *qobject_cast<app::VisualizerPanelState*>(scene->item(QStringLiteral("visualizerPanel"))->property("model").value<QObject*>());
    }
    // Each group numbers its icons from 0, so the group is found first. In rotationIcons 1 goes
    // back and 2 goes on; in markIcons 0 is the star and 1 hides.
    QQuickItem* button(const char* group, int index) const {
        return kstest::itemNamed(scene->item(QString::fromLatin1(group)), QStringLiteral("plateIcon%1").arg(index));
    }
    bool plateUp() const {
        QQuickItem* plate = scene->item(QStringLiteral("visualizerPlate"));
        return plate->isVisible() && plate->opacity() == 1;
    }

    // Declared first, so it is destroyed after the scene and the tree that point into it.
    kstest::PresetWorld world;
    std::unique_ptr<app::StoreTree> tree;
    std::unique_ptr<QmlScene> scene;
};

TEST_F(MilkdropPanelScreen, TheForcedTunnelStartsNoScan) {
    open({QStringLiteral("A.milk")}, true);
    ASSERT_NE(scene->item(QStringLiteral("tunnelView")), nullptr);
    // A few frames give a scan the chance to start, since its absence could not be told at once.
    for (int i = 0; i < 5; ++i) scene->waitForFrame();
    EXPECT_FALSE(world.presets->ready());
    // Not even the presets folder has been looked up.
    EXPECT_FALSE(world.presets->folder().has_value());
}

TEST_F(MilkdropPanelScreen, ThePlateFollowsTheRotationAndTheFavouriteTurnsPink) {
    open({QStringLiteral("Alpha.milk"), QStringLiteral("Beta.milk"), QStringLiteral("Gamma.milk"),
          // Names that only look like markup, run right to left, or go on and on.
          QStringLiteral("Deep/Water/<b>bold & <i>not<br>.milk"), QStringLiteral("שלום עולם - مرحبا.milk"),
          QString(QStringLiteral("Very long preset name ")).repeated(9).trimmed() + QStringLiteral(".milk")});
    // The library being ready and a preset being chosen are two conditions, and the plate needs
    // both to show a name.
    ASSERT_TRUE(runUntil([&] { return state().ready() && state().hasCurrent(); }));
    ASSERT_NE(scene->item(QStringLiteral("milkdropView")), nullptr);
    scene->mouseMove(QPointF(400, 200));
    ASSERT_TRUE(runUntil([&] { return plateUp(); }));
    // One preset shown so far: no going back, but on.
    EXPECT_EQ(world.presets->position(), 0);
    EXPECT_FALSE(button("rotationIcons", 1)->property("actionable").toBool());
    EXPECT_TRUE(button("rotationIcons", 2)->property("actionable").toBool());
    QQuickItem* name = scene->item(QStringLiteral("presetNameButton"));
    // Compared with the library's own answer, because the test does not assume which preset comes
    // first.
    EXPECT_EQ(name->property("label").toString(), world.presets->currentName());

    QQuickItem* star = button("markIcons", 0);
    EXPECT_EQ(star->property("accessibleName").toString(), QStringLiteral("Add to favorites"));
    scene->click(scene->centreOf(star));
    ASSERT_TRUE(runUntil([&] { return state().favorite(); }));
    // Looked up again, so that the checks do not depend on the button item having lasted through
    // the change.
    star = button("markIcons", 0);
    EXPECT_EQ(star->property("accessibleName").toString(), QStringLiteral("Remove from favorites"));
    EXPECT_EQ(star->property("iconColour").value<QColor>(), QColor::fromRgba(0xFFF37296));

    // Copied now because the current preset moves on below. The hidden list holds relative paths,
    // so both the name and the path are kept.
    const QString first = world.presets->currentName();
    const QString firstRelative = world.presets->current()->relative;
    scene->click(scene->centreOf(button("rotationIcons", 2)));
    ASSERT_TRUE(runUntil([&] { return world.presets->position() == 1; }));
    EXPECT_TRUE(button("rotationIcons", 1)->property("actionable").toBool());
    scene->click(scene->centreOf(button("rotationIcons", 1)));
    ASSERT_TRUE(runUntil([&] { return world.presets->position() == 0; }));
    // Going back returns to the very preset shown before, not to a new choice.
    EXPECT_EQ(world.presets->currentName(), first);
    // Hiding the current preset moves on to another.
    scene->click(scene->centreOf(button("markIcons", 1)));
    ASSERT_TRUE(runUntil([&] { return world.settings->milkdropHidden() == QStringList{firstRelative}; }));
    // A second wait, since entering the hidden list and moving to another preset are separate
    // changes.
    ASSERT_TRUE(runUntil([&] { return world.presets->currentName() != first; }));
    scene->save(QStringLiteral("visualizer_milkdrop_plate"));

    // The name opens the card; the plate stays while it is open, the pointer gone.
    scene->click(scene->centreOf(scene->item(QStringLiteral("presetNameButton"))));
    // The card exists only while it is open, so opening and closing are seen as an item appearing
    // and going away.
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("milkdropPresetsPanel")) != nullptr; }));
    EXPECT_TRUE(scene->item(QStringLiteral("presetNameButton"))->property("open").toBool());
    scene->mouseMove(QPointF(850, 530));
    QCoreApplication::processEvents();
    EXPECT_TRUE(plateUp());
    // The card can be there before its list has made any rows, so the picture waits for one.
    ASSERT_TRUE(runUntil([&] { return kstest::itemNamed(scene->root(), QStringLiteral("presetRow")) != nullptr; }));
    scene->save(QStringLiteral("visualizer_presets_card_all"));
    // Its own close button closes it, and the plate goes.
    scene->click(scene->centreOf(scene->item(QStringLiteral("closePresets"))));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("milkdropPresetsPanel")) == nullptr; }));
    // The click on the close button left the pointer inside the panel, which would keep the plate
    // up.
    scene->mouseMove(QPointF(850, 530));
    ASSERT_TRUE(runUntil([&] { return !scene->item(QStringLiteral("visualizerPlate"))->isVisible(); }));

    // Opened again, a click outside the card closes it.
    scene->mouseMove(QPointF(400, 200));
    ASSERT_TRUE(runUntil([&] { return plateUp(); }));
    scene->click(scene->centreOf(scene->item(QStringLiteral("presetNameButton"))));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("milkdropPresetsPanel")) != nullptr; }));
    // The point is within the 800 by 460 panel but beside the card, so the panel gets the click.
    scene->click(QPointF(700, 100));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("milkdropPresetsPanel")) == nullptr; }));
}

TEST_F(MilkdropPanelScreen, AnEmptyLibraryOffersToAddPresetsAndThePlateSaysPresets) {
    open({});
    // Ready means that the look through the folder is over, not that it found anything.
    ASSERT_TRUE(runUntil([&] { return state().ready(); }));
    EXPECT_TRUE(state().empty());
    QQuickItem* empty = scene->item(QStringLiteral("milkdropEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    scene->mouseMove(QPointF(400, 200));
    ASSERT_TRUE(runUntil([&] { return plateUp(); }));
    // The star and hide group exists but is not shown, as there is no preset to mark.
    EXPECT_FALSE(scene->item(QStringLiteral("markIcons"))->isVisible());
    EXPECT_EQ(scene->item(QStringLiteral("presetNameButton"))->property("label").toString(), QStringLiteral("Presets"));
    // With no presets there is nothing to go on to.
    EXPECT_FALSE(button("rotationIcons", 2)->property("actionable").toBool());
    scene->save(QStringLiteral("visualizer_milkdrop_empty"));
    scene->click(scene->centreOf(scene->item(QStringLiteral("addPresetsButton"))));
    // The surface is looked up anew on each try, and the null test comes first so that isVisible()
    // is asked only of an existing item.
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("importSurface")) != nullptr
                                      && scene->item(QStringLiteral("importSurface"))->isVisible(); }));
    EXPECT_EQ(scene->item(QStringLiteral("presetsTitle"))->property("text").toString(), QStringLiteral("Add presets"));
    scene->save(QStringLiteral("visualizer_presets_card_import"));
}

// The plate's controls on their own, over a dark ground.
class PlateControls : public ::testing::Test {
protected:
    // The body goes inside the root, so its handlers can use taps and on by their bare names. Each
    // call builds a new scene with taps at 0 and on at false.
    void show(const QString& body, QSize size = QSize(640, 200)) {
        scene = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#202030"
    property int taps: 0
    property bool on: false
    %1
}
)").arg(body),
                                           size);
        ASSERT_TRUE(scene->waitForFrame());
    }
    std::unique_ptr<QmlScene> scene;
};

TEST_F(PlateControls, IconGroupsRoundTheirEndsAndADisabledButtonKeepsItsPlaceAndIgnoresInput) {
    // The middle icon of the second group has no onTap, and that is what makes it disabled.
    show(QStringLiteral(R"(
    Column {
        x: 20; y: 20; spacing: 12
        PlateIcons {
            objectName: "one"
            icons: [{ icon: "star", tooltip: "Alone", onTap: () => taps++ }]
        }
        PlateIcons {
            objectName: "three"
            icons: [
                { icon: "shuffle", tooltip: "First", onTap: () => taps++, on: false },
                { icon: "chevronLeft", tooltip: "Disabled", color: "#F37296" },
                { icon: "starFilled", tooltip: "Pink", onTap: () => taps++, color: "#F37296", on: true }
            ]
        }
    }
)"));
    QQuickItem* one = scene->item(QStringLiteral("one"));
    QQuickItem* alone = kstest::itemNamed(one, QStringLiteral("plateIcon0"));
    ASSERT_NE(alone, nullptr);
    // A lone button is both first and last, so it is rounded at both ends.
    EXPECT_TRUE(alone->property("first").toBool());
    EXPECT_TRUE(alone->property("last").toBool());
    EXPECT_EQ(alone->width(), 38);
    EXPECT_EQ(alone->height(), 30);
    EXPECT_EQ(one->height(), 32);

    QQuickItem* three = scene->item(QStringLiteral("three"));
    QList<QQuickItem*> buttons;
    for (int i = 0; i < 3; ++i)
        buttons.append(kstest::itemNamed(three, QStringLiteral("plateIcon%1").arg(i)));
    // Checked before the buttons are used, since a lookup that finds nothing gives null.
    ASSERT_FALSE(buttons.contains(nullptr));
    int dividers = 0;
    // The search covers the whole scene, so dividers of the other group and invisible ones are
    // left out. Three buttons have two gaps.
    for (QQuickItem* child : scene->items(QStringLiteral("plateDivider")))
        if (three->isAncestorOf(child) && child->isVisible()) ++dividers;
    EXPECT_EQ(dividers, 2);
    EXPECT_TRUE(buttons[0]->property("first").toBool());
    EXPECT_FALSE(buttons[0]->property("last").toBool());
    EXPECT_FALSE(buttons[1]->property("first").toBool() || buttons[1]->property("last").toBool());
    EXPECT_TRUE(buttons[2]->property("last").toBool());
    // The toggle off looks plain; the disabled one is dim despite its colour; the pink one keeps
    // its colour though it is on.
    EXPECT_EQ(buttons[0]->property("iconColour").value<QColor>(), QColor::fromRgba(0xFFA9A6B1));
    EXPECT_EQ(buttons[1]->property("iconColour").value<QColor>(), QColor(0x8C, 0x89, 0x95, 110));
    EXPECT_EQ(buttons[2]->property("iconColour").value<QColor>(), QColor::fromRgba(0xFFF37296));
    // The same as saying that the second button starts more than 37 px after the first, so two 38
    // px buttons overlap by less than 1 px.
    EXPECT_LT(buttons[0]->mapToScene({0, 0}).x() + 38, buttons[1]->mapToScene({0, 0}).x() + 1);

    scene->click(scene->centreOf(buttons[1]));
    EXPECT_EQ(scene->root()->property("taps").toInt(), 0);
    scene->click(scene->centreOf(buttons[0]));
    EXPECT_EQ(scene->root()->property("taps").toInt(), 1);
    // Keyboard: Space and Enter run the focused one; Tab skips the disabled one. A click leaves the
    // keys where they were, so the first is reached as by Tab.
    buttons[0]->property("focusControl").value<QQuickItem*>()->forceActiveFocus(Qt::TabFocusReason);
    scene->keyClick(Qt::Key_Space);
    EXPECT_EQ(scene->root()->property("taps").toInt(), 2);
    scene->keyClick(Qt::Key_Tab);
    QQuickItem* focused = scene->window().activeFocusItem();
    ASSERT_NE(focused, nullptr);
    // The focus sits on an item inside the button, not on the button itself, hence the ancestor
    // test.
    EXPECT_TRUE(buttons[2]->isAncestorOf(focused));
    scene->keyClick(Qt::Key_Return);
    EXPECT_EQ(scene->root()->property("taps").toInt(), 3);
    scene->save(QStringLiteral("visualizer_plate_icons"));
}

TEST_F(PlateControls, TheNameButtonEllipsisesWithin420AndKeepsItsOpenLook) {
    // Long enough to pass the width limit, with tags in it that must appear as typed.
    const QString longName = QString(QStringLiteral("Geiss & Rovastar - Where the </b>wild</b> things are ")).repeated(6);
    show(QStringLiteral(R"(
    Column {
        x: 20; y: 20; spacing: 12
        PresetNameButton { objectName: "long"; label: "%1"; onTap: () => taps++ }
        PresetNameButton { objectName: "open"; label: "Presets"; open: true; onTap: () => taps++ }
        PresetNameButton { objectName: "rtl"; label: "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD - \u0645\u0631\u062D\u0628\u0627"; onTap: () => taps++ }
    }
)").arg(longName));
    QQuickItem* named = scene->item(QStringLiteral("long"));
    // The limit itself: the text is cut, and the button does not grow past it.
    EXPECT_EQ(named->width(), 420);
    EXPECT_EQ(named->height(), 32);
    QQuickItem* text = kstest::itemNamed(named, QStringLiteral("presetName"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->property("truncated").toBool());
    // Plain text keeps the tags in a preset's name from being read as formatting.
    EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(text->property("color").value<QColor>(), QColor::fromRgba(0xFFA9A6B1));
    QQuickItem* open = scene->item(QStringLiteral("open"));
    QQuickItem* openText = kstest::itemNamed(open, QStringLiteral("presetName"));
    // Lighter than the closed button's text above, which is how the open state shows.
    EXPECT_EQ(openText->property("color").value<QColor>(), QColor::fromRgba(0xFFEFEDF3));
    // A short label gives a narrower button, so 420 is a maximum and not a fixed width.
    EXPECT_LT(open->width(), 420);
    scene->click(scene->centreOf(named));
    EXPECT_EQ(scene->root()->property("taps").toInt(), 1);
    scene->save(QStringLiteral("visualizer_preset_names"));
}

TEST_F(PlateControls, ASwitchShowsItsOwnersValueAndTheSwatchRunsBottomToTop) {
    // The first switch's handler only counts and leaves its value at false, while the second
    // writes the new value to on, to which its own value is bound.
    show(QStringLiteral(R"(
    Row {
        x: 20; y: 20; spacing: 12
        LedSwitch { objectName: "ignored"; label: "Rotate"; value: false; onChanged: (v) => taps++ }
        LedSwitch { objectName: "kept"; label: "Mouse"; value: on; onChanged: (v) => { on = v } }
        PlateButton { objectName: "add"; label: "Add presets"; semanticLabel: "Add MilkDrop presets"; onTap: () => taps++ }
        AnalyzerColorsSwatch { objectName: "swatch"; colors: "ember"; scale: 4; transformOrigin: Item.TopLeft }
    }
)"));
    QQuickItem* ignored = scene->item(QStringLiteral("ignored"));
    scene->click(scene->centreOf(ignored));
    EXPECT_EQ(scene->root()->property("taps").toInt(), 1);
    // The switch reports the click but does not change itself; without the owner's new value it
    // stays as it was.
    EXPECT_FALSE(ignored->property("value").toBool());
    QQuickItem* kept = scene->item(QStringLiteral("kept"));
    scene->click(scene->centreOf(kept));
    EXPECT_TRUE(scene->root()->property("on").toBool());
    scene->click(scene->centreOf(scene->item(QStringLiteral("add"))));
    // One tap from the first switch and one from this button; the second switch does not count
    // any.
    EXPECT_EQ(scene->root()->property("taps").toInt(), 2);
    EXPECT_EQ(scene->item(QStringLiteral("add"))->property("accessibleName").toString(), QStringLiteral("Add MilkDrop presets"));

    // A frame after the clicks, so that the grabbed picture shows their result.
    ASSERT_TRUE(scene->waitForFrame());
    const QImage picture = scene->grab();
    QQuickItem* swatch = scene->item(QStringLiteral("swatch"));
    // The points are in the swatch's own units, half a unit inside its first and last rows. At
    // scale 4 the upper one lies 2 px below the edge, clear of the border between swatch and
    // ground.
    const QPointF top = swatch->mapToScene(QPointF(7, 0.5));
    const QPointF bottom = swatch->mapToScene(QPointF(7, 13.5));
    // Item positions are in logical pixels and the grabbed image in device pixels, so the points
    // are multiplied by this ratio.
    const double dpr = scene->window().devicePixelRatio();
    const QVariantList colours = app::PlateLook::swatchColours(QStringLiteral("ember"));
    // Each channel may differ by up to 23, which leaves room for smoothing and blending near the
    // sampled point.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
    };
    // The colour list runs from the bottom up: index 0 is the lowest band and index 3 the highest.
    EXPECT_TRUE(near(picture.pixelColor((bottom * dpr).toPoint()), colours[0].value<QColor>()));
    EXPECT_TRUE(near(picture.pixelColor((top * dpr).toPoint()), colours[3].value<QColor>()));
    scene->save(QStringLiteral("visualizer_switches"));
}

} // namespace

namespace {

// The visualizer gives the tunnel the playing track's cover; closing it while the cover's palette
// is still being read leaves the answer with no view to colour.
TEST(TunnelViewCover, APaletteThatComesAfterTheViewHasGoneFindsNoView) {
    // Outlasts the background reading of the cover, because the test waits for the thread pool
    // before it returns.
    QTemporaryDir dir;
    QImage cover(48, 48, QImage::Format_RGB32);
    cover.fill(QColor(220, 40, 60));
    const QString path = dir.filePath(QStringLiteral("cover.png"));
    ASSERT_TRUE(cover.save(path));
    auto view = std::make_unique<app::TunnelView>();
    // Answers with the same cover for whatever track is asked about.
    view->artFor = [path](const ks::Track&) { return std::optional<QUrl>(QUrl::fromLocalFile(path)); };
    ks::Track track;
    track.id = QStringLiteral("f~t1");
    // A single step of 16 ms with a track is enough to start reading the cover.
    view->step(std::chrono::microseconds(16'000), track, 1.0);
    // Shows that a lookup was really started; otherwise the rest of the test would wait for an
    // answer that never comes.
    EXPECT_EQ(view->paletteLookups(), 1);
    // Nothing is waited for before this, so the palette's answer has not yet been handled by this
    // thread's event loop.
    view.reset();
    // First the background work has to finish, then the rounds of events deliver what it left for
    // this thread. There is no expectation after them: the test passes when that delivery ends
    // without reaching for the destroyed view.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

} // namespace
