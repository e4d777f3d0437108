// The ways to the equalizer outside its panel: the player bar's button, which shows the state and
// opens the panel over the window, and the shortcut that wraps the program's content, with key
// events through a real window, a text field focused and not, under the real settings' key map.

#include "app/commands/app_command.h"
#include "app/eq/ui/window/eq_bar.h"
#include "app/eq/ui/window/eq_popover.h"
#include "app/eq/ui/window/eq_shortcut.h"
#include "app/state/app_settings.h"

#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using kstest::EqPanelWorld;

// Checks that the bar button and the shortcut act on one equalizer controller, world.eq, and
// follow the key map in the settings. The fixture puts its own AppSettings into the tree the QML
// reads, so a key map set on it changes both the button's tip and the keys the shortcut takes. One
// test asks the shortcut's rule directly with plain values; the others send events through a
// window and read the controller back. The popover is one shared object that outlives a test, so
// it has to be closed after each.
class EqEntryPoints : public ::testing::Test {
protected:
    EqEntryPoints() : settingsFile(world.folder.filePath(QStringLiteral("settings.json"))) {
        // The rules are set before the load, so that they are in place when a stored key map is
        // read.
        settings.setKeymapRules(app::commandKeymapRules());
        settings.load(settingsFile);
        // The tree gets a pointer and the fixture keeps the object. This has to happen before a
        // test shows its scene, whose QML looks the settings up.
        world.tree.give(QStringLiteral("AppSettings"), &settings);
    }
    // Runs after a failed ASSERT too, so a popover left open does not reach the next test.
    void TearDown() override { app::EqPopover::shared().closeInApp(); }

    // Starts from an empty key map each time, so a remap replaces earlier changes instead of
    // adding to them.
    void remap(const QString& combo) {
        kstest::runTask(settings.setKeymap(app::assignCombo(app::Keymap(), QStringLiteral("playback.equalizer"), combo)));
    }

    // Stays first: members are initialised in the order of declaration, and the settings file's
    // path is built from this world's folder.
    EqPanelWorld world;
    app::Preferences settingsFile;
    app::AppSettings settings;
};

TEST_F(EqEntryPoints, BarButtonShowsTheStateAndOpensThePanel) {
    kstest::QmlScene& scene = world.show(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#16151a"
    EqShortcut {
        anchors.fill: parent
        EqBarButton { x: 560; y: 740 }
    }
}
)"), QSize(1100, 800));
    QQuickItem* button = scene.item(QStringLiteral("eqBarButton"));
    ASSERT_NE(button, nullptr);
    world.eq.setOn(false);
    EXPECT_EQ(button->property("label").toString(), QStringLiteral("Equalizer, off"));
    world.eq.setOn(true);
    EXPECT_EQ(button->property("label").toString(), QStringLiteral("Equalizer, on. Flat"));
    EXPECT_TRUE(button->property("toggled").toBool());
    const QVariantList lines = button->property("tipLines").toList();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("On or off"));
    EXPECT_EQ(lines[0].toMap().value(QStringLiteral("keys")).toString(), QStringLiteral("Ctrl+Shift+E"));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_bar_button_on"));

    // Without keys for the command the tip has no hint line.
    kstest::runTask(settings.setKeymap(app::clearCombos(app::Keymap(), QStringLiteral("playback.equalizer"))));
    EXPECT_TRUE(button->property("tipLines").toList().isEmpty());

    // A click opens the panel above the bar, pointing at the button.
    app::EqPopover& popover = app::EqPopover::shared();
    scene.click(scene.centreOf(button));
    ASSERT_TRUE(kstest::runUntil([&] { return popover.isOpen() && scene.item(QStringLiteral("eqPanel")) != nullptr; }));
    EXPECT_EQ(popover.anchor(), button);
    // Key events go to the item with focus, so the key presses below need one first.
    ASSERT_TRUE(kstest::runUntil([&] { return scene.window().activeFocusItem() != nullptr; }));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_bar_button_opened"));

    // The popover stands on the window's overlay, beside the content: the shortcut works there too.
    ASSERT_TRUE(world.eq.on());
    scene.keyClick(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(world.eq.on()) << "no keys for the command now";
    kstest::runTask(settings.setKeymap({}));
    scene.keyClick(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(world.eq.on());
    scene.keyClick(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(world.eq.on());
    popover.closeInApp();
    EXPECT_FALSE(popover.isOpen());

    world.eq.setOn(false);
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_bar_button_off"));
}

TEST(EqShortcutRules, TakesOnlyTheCommandsKeysOnceAndLettersOnlyOutsideTextFields) {
    // The cases hold pointers to these two key maps, so both must live as long as the table.
    const app::Keymap defaults;
    app::Keymap letter = app::assignCombo(defaults, QStringLiteral("playback.equalizer"), QStringLiteral("E"));
    struct Case {
        const char* what;
        std::optional<QString> combo;
        bool repeat;
        bool typing;
        const app::Keymap* keymap;
        bool takes;
    };
    const std::vector<Case> cases = {
        {"the default keys", QStringLiteral("Ctrl+Shift+E"), false, false, &defaults, true},
        {"the default keys in a text field", QStringLiteral("Ctrl+Shift+E"), false, true, &defaults, true},
        {"a key repeat", QStringLiteral("Ctrl+Shift+E"), true, false, &defaults, false},
        {"a key without a name", std::nullopt, false, false, &defaults, false},
        {"another command's keys", QStringLiteral("Ctrl+K"), false, false, &defaults, false},
        {"a user's letter", QStringLiteral("E"), false, false, &letter, true},
        {"a user's letter in a text field", QStringLiteral("E"), false, true, &letter, false},
        {"the old keys after a remap", QStringLiteral("Ctrl+Shift+E"), false, false, &letter, false},
    };
    // A combo is taken when it belongs to the command, is not a repeat and, if it is a bare
    // letter, no text is being typed. "E" under the letter map matches but is refused in a text
    // field, while Ctrl+Shift+E is taken there.
    for (const Case& c : cases)
        EXPECT_EQ(app::EqShortcut::takes(c.combo, c.repeat, c.typing, *c.keymap), c.takes) << c.what;
}

TEST_F(EqEntryPoints, ShortcutTogglesFromAnywhereInsideIt) {
    kstest::QmlScene& scene = world.show(QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Kestrand
Item {
    id: root
    objectName: "root"
    property int passed: 0
    Keys.onPressed: (event) => { root.passed += 1; event.accepted = true }
    EqShortcut {
        anchors.fill: parent
        Column {
            TextField { objectName: "search"; width: 200 }
            Item { objectName: "plain"; width: 40; height: 40; activeFocusOnTab: true }
        }
    }
}
)"), QSize(400, 200));
    QQuickItem* search = scene.item(QStringLiteral("search"));
    QQuickItem* plain = scene.item(QStringLiteral("plain"));
    ASSERT_TRUE(search && plain);
    world.eq.setOn(false);
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // sendEvent delivers before it returns, so the result can be read at once. The text is what a
    // field would type, and a repeat sends no release because the key is still down.
    auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text = {}, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
        QCoreApplication::sendEvent(&scene.window(), &event);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        if (!repeat) QCoreApplication::sendEvent(&scene.window(), &release);
    };

    // Held down: one toggle, the repeats pass by.
    plain->forceActiveFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_E, ctrlShift);
    QCoreApplication::sendEvent(&scene.window(), &down);
    // The count is odd on purpose of the check: if the repeats toggled as well, four toggles would
    // end at off and the test below would fail.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_E, ctrlShift, QString(), true);
        QCoreApplication::sendEvent(&scene.window(), &repeat);
    }
    EXPECT_TRUE(world.eq.on());

    // In a focused search field too.
    search->forceActiveFocus();
    ASSERT_TRUE(search->hasActiveFocus());
    press(Qt::Key_E, ctrlShift);
    EXPECT_FALSE(world.eq.on());
    // The shortcut must also leave nothing typed in the field.
    EXPECT_EQ(search->property("text").toString(), QString());

    // Another command's keys go on to whoever is above.
    plain->forceActiveFocus();
    // Taken just before the press, because earlier keys that the shortcut let by may have been
    // counted already.
    const int passed = scene.root()->property("passed").toInt();
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(scene.root()->property("passed").toInt(), passed + 1);
    EXPECT_FALSE(world.eq.on());

    // A user's letter types in the field and toggles outside it; the old keys no longer act.
    remap(QStringLiteral("E"));
    search->forceActiveFocus();
    press(Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    EXPECT_EQ(search->property("text").toString(), QStringLiteral("e"));
    EXPECT_FALSE(world.eq.on());
    plain->forceActiveFocus();
    // The same event that typed a letter in the field toggles here; only the focus differs.
    press(Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    EXPECT_TRUE(world.eq.on());
    press(Qt::Key_E, ctrlShift);
    EXPECT_TRUE(world.eq.on()) << "the old keys pass by";
}

} // namespace
