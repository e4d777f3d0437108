// The window's one focus model over a real window: a dialog owns the keyboard while it is open
// (its first field focused, Tab kept inside, no key reaching what lies behind), the focus comes
// back to what held it when the dialog closes, or to the home when that has gone; a click on a
// toolkit button leaves the keys where they were; an open menu lets no key through.
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include "tests/support/app_qml_plugin.h"

using kstest::QmlScene;
using kstest::runUntil;

namespace {

// A home (the shell's key node) holding a field and a button; keys no one took count at the root.
const char* const windowFocusScene = R"(
import QtQuick
import Kestrand
Rectangle {
    id: page
    width: 800; height: 600
    color: Fx.base
    property int spaces: 0
    property int letters: 0
    property int clicks: 0
    property int scopes: 0
    property var route: null
    property var inner: null
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space) spaces++
        if (event.key === Qt.Key_A) letters++
    }
    function openDialog() { route = FxDialogHost.showDialog(home, dialog) }
    function openInner() { inner = FxDialogHost.showDialog(home, innerDialog) }
    function openMenu() { return FxMenuHost.show(home, Qt.point(200, 200), [{ label: "Play", shortcut: "P", onTap: () => page.clicks += 10 }]) }
    ShellKeyHandler {
        id: home
        objectName: "home"
        anchors.fill: parent
        focus: true
        Rectangle {
            x: 20; y: 20; width: 200; height: 30
            color: Fx.raised
            TextInput { objectName: "behindField"; anchors.fill: parent; activeFocusOnTab: true }
        }
        FxIconButton { objectName: "button"; x: 20; y: 80; icon: "play"; tooltip: "Play"; action: () => page.clicks++ }
        Loader {
            objectName: "gone"
            x: 20; y: 140; width: 200; height: 30
            active: true
            sourceComponent: TextInput { objectName: "goneField"; activeFocusOnTab: true }
        }
    }
    Component {
        id: dialog
        FxDialog {
            objectName: "focusDialog"
            Column {
                spacing: 8
                FxPill { objectName: "dialogButton"; label: "Open"; action: () => page.openInner() }
                // An editor's box kept behind its face, drawn at no opacity: not a field to focus.
                Rectangle {
                    width: 240; height: 30; color: Fx.raised
                    opacity: 0
                    TextInput { objectName: "hiddenField"; anchors.fill: parent }
                }
                Rectangle {
                    width: 240; height: 30; color: Fx.raised
                    TextInput { objectName: "firstField"; anchors.fill: parent }
                }
                Rectangle {
                    width: 240; height: 30; color: Fx.raised
                    TextInput { objectName: "secondField"; anchors.fill: parent }
                }
            }
        }
    }
    Component {
        id: innerDialog
        FxDialog {
            objectName: "innerDialog"
            Column {
                Rectangle {
                    width: 200; height: 30; color: Fx.raised
                    TextInput { objectName: "innerField"; anchors.fill: parent }
                }
                // A field that moves on Tab itself, as the palette's scopes do.
                Rectangle {
                    width: 200; height: 30; color: Fx.raised
                    TextInput {
                        objectName: "scopeField"
                        anchors.fill: parent
                        Keys.onTabPressed: (event) => { page.scopes++; event.accepted = true }
                    }
                }
            }
        }
    }
}
)";

QQuickItem* focusedItemOf(QmlScene& scene) { return scene.window().activeFocusItem(); }

bool focusHeldBy(QmlScene& scene, const char* name) {
    QQuickItem* item = focusedItemOf(scene);
    return item && item->objectName() == QLatin1String(name);
}

struct WindowFocusWorld {
    QmlScene scene{QString::fromUtf8(windowFocusScene), QSize(800, 600)};

    WindowFocusWorld() {
        scene.waitForFrame();
        EXPECT_TRUE(runUntil([&] { return scene.window().isActive(); }));
    }
    QQuickItem* item(const char* name) { return scene.item(QString::fromLatin1(name)); }
    int count(const char* property) { return scene.root()->property(property).toInt(); }
    void openDialog() {
        QMetaObject::invokeMethod(scene.root(), "openDialog");
        ASSERT_TRUE(runUntil([&] { return item("focusDialog") != nullptr; }));
    }
    bool closed(const char* name) {
        return runUntil([&] { return item(name) == nullptr; });
    }
};

TEST(WindowFocus, aDialogOwnsTheKeyboardAndGivesTheFocusBackWhenItCloses) {
    WindowFocusWorld world;
    world.item("behindField")->forceActiveFocus(Qt::TabFocusReason);
    world.openDialog();

    // The first field has the focus, not the button before it.
    EXPECT_TRUE(focusHeldBy(world.scene, "firstField"));
    // Tab cycles the dialog's stops only, both ways, and never reaches what lies behind.
    const QList<std::pair<Qt::KeyboardModifiers, const char*>> steps = {
        {Qt::NoModifier, "secondField"}, {Qt::NoModifier, "fxFocusNode"}, {Qt::NoModifier, "firstField"},
        {Qt::ShiftModifier, "fxFocusNode"}, {Qt::ShiftModifier, "secondField"}};
    for (const auto& [modifiers, expected] : steps) {
        world.scene.keyClick(modifiers == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        EXPECT_TRUE(focusHeldBy(world.scene, expected))
            << "after a Tab the focus is on "
            << (focusedItemOf(world.scene) ? focusedItemOf(world.scene)->objectName().toStdString() : std::string());
    }
    // A key the dialog does not take never reaches the window behind it.
    world.scene.keyClick(Qt::Key_A);
    world.scene.keyClick(Qt::Key_Space);
    EXPECT_EQ(world.count("letters"), 0);
    EXPECT_EQ(world.count("spaces"), 0);

    // Escape closes it, and the field behind has the keys at once, before the fade ends.
    world.scene.keyClick(Qt::Key_Escape);
    EXPECT_TRUE(focusHeldBy(world.scene, "behindField"));
    EXPECT_TRUE(world.closed("focusDialog"));
    EXPECT_TRUE(focusHeldBy(world.scene, "behindField"));
}

TEST(WindowFocus, theFocusGoesHomeWhenWhatHeldItHasGoneAndBackToTheOuterDialogFromAnInnerOne) {
    WindowFocusWorld world;
    world.item("goneField")->forceActiveFocus(Qt::TabFocusReason);
    world.openDialog();

    // A dialog opened from a dialog gives the focus back to the outer dialog's field.
    world.scene.keyClick(Qt::Key_Tab);
    ASSERT_TRUE(focusHeldBy(world.scene, "secondField"));
    QMetaObject::invokeMethod(world.scene.root(), "openInner");
    ASSERT_TRUE(runUntil([&] { return world.item("innerDialog") != nullptr; }));
    EXPECT_TRUE(focusHeldBy(world.scene, "innerField"));
    world.scene.keyClick(Qt::Key_Escape);
    EXPECT_TRUE(focusHeldBy(world.scene, "secondField"));
    ASSERT_TRUE(world.closed("innerDialog"));

    // What held the focus before the outer dialog went away meanwhile: the home takes the keys.
    world.item("gone")->setProperty("active", false);
    world.scene.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(world.closed("focusDialog")) << "Escape did not close the dialog; the focus is on "
                                             << (focusedItemOf(world.scene) ? focusedItemOf(world.scene)->objectName().toStdString() : std::string());
    QQuickItem* home = world.item("home");
    EXPECT_TRUE(runUntil([&] {
        for (QQuickItem* at = focusedItemOf(world.scene); at; at = at->parentItem())
            if (at == home) return true;
        return false;
    })) << "the focus did not go home";
    world.scene.keyClick(Qt::Key_Space);
    EXPECT_EQ(world.count("spaces"), 1) << "the home's keys work after the dialog";
}

TEST(WindowFocus, aFieldThatTakesTabKeepsItAndWhatNoFieldTakesCyclesInsideTheDialog) {
    WindowFocusWorld world;
    world.openDialog();
    QMetaObject::invokeMethod(world.scene.root(), "openInner");
    ASSERT_TRUE(runUntil([&] { return world.item("innerDialog") != nullptr; }));
    ASSERT_TRUE(focusHeldBy(world.scene, "innerField"));
    // The first field leaves Tab alone: the dialog moves on to its next stop.
    world.scene.keyClick(Qt::Key_Tab);
    ASSERT_TRUE(focusHeldBy(world.scene, "scopeField"));
    // The second takes it: the focus stays, the field has seen each press.
    world.scene.keyClick(Qt::Key_Tab);
    world.scene.keyClick(Qt::Key_Tab);
    EXPECT_TRUE(focusHeldBy(world.scene, "scopeField"));
    EXPECT_EQ(world.count("scopes"), 2);
    // Shift+Tab it leaves alone: back to the first field, never out to the outer dialog.
    world.scene.keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(focusHeldBy(world.scene, "innerField"));
    world.scene.keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(focusHeldBy(world.scene, "scopeField"));
    EXPECT_EQ(world.count("scopes"), 2);
}

TEST(WindowFocus, aClickOnAToolkitButtonLeavesTheKeysWhereTheyWere) {
    WindowFocusWorld world;
    world.scene.click(world.scene.centreOf(world.item("button")));
    EXPECT_EQ(world.count("clicks"), 1);
    EXPECT_FALSE(focusHeldBy(world.scene, "fxFocusNode")) << "the click took the keyboard";
    // Space is the home's again, not a second press of the button.
    world.scene.keyClick(Qt::Key_Space);
    EXPECT_EQ(world.count("clicks"), 1);
    EXPECT_EQ(world.count("spaces"), 1);
    world.scene.waitForFrame();
    world.scene.save(QStringLiteral("window_focus_after_click"));
}

TEST(WindowFocus, anOpenMenuLetsNoKeyThroughButItsOwnShortcuts) {
    WindowFocusWorld world;
    QVariant menu;
    QMetaObject::invokeMethod(world.scene.root(), "openMenu", Q_RETURN_ARG(QVariant, menu));
    ASSERT_TRUE(menu.value<QQuickItem*>() != nullptr);
    for (const int key : {int(Qt::Key_Space), int(Qt::Key_A), int(Qt::Key_Down), int(Qt::Key_Return)})
        world.scene.keyClick(key);
    EXPECT_EQ(world.count("spaces"), 0);
    EXPECT_EQ(world.count("letters"), 0);
    world.scene.keyClick(Qt::Key_P);
    EXPECT_EQ(world.count("clicks"), 10);
}

} // namespace
