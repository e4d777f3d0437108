#include "app/commands/shell_keys.h"

#include "app/commands/app_command.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace {

// The shell's key handler over actions that count their runs.
struct Keys {
    app::AppSettings settings;
    QStringList ran;
    app::CommandRunner::Actions actions;
    bool compact = false;
    bool floatingOpen = false;
    bool visualizerShown = false;
    QStringList closed;
    std::unique_ptr<app::ShellKeys> keys;

    explicit Keys(QStringList unbound = {}) {
        for (const app::AppCommand& command : app::appCommands())
            if (!unbound.contains(command.id))
                actions.append({command.id, app::CommandAction{[this, id = command.id] { ran.append(id); },
                                                               [] { return false; }}});
        app::ShellKeys::Escape escape;
        escape.compact = [this] { return compact; };
        escape.compactBack = [this] { closed.append("compact pane"); };
        escape.floatingPanelOpen = [this] { return floatingOpen; };
        escape.slidePanelOut = [this] {
            closed.append("panel");
            floatingOpen = false;
        };
        escape.closeVisualizer = [this] {
            if (visualizerShown) closed.append("visualizer");
            visualizerShown = false;
        };
        keys = std::make_unique<app::ShellKeys>(actions, settings, escape);
    }

    bool press(int key, Qt::KeyboardModifiers held = Qt::NoModifier, bool typing = false, bool repeat = false) {
        const QKeyEvent event(QEvent::KeyPress, key, held, QString(), repeat);
        return keys->onKey(event, typing);
    }
    // A key held down: its press and `repeats` key repeats.
    void hold(int key, int repeats) {
        press(key);
        for (int i = 0; i < repeats; ++i) press(key, Qt::NoModifier, false, true);
    }
};

} // namespace

TEST(ShellKeys, aHeldKeyRunsAgainOnlyForACommandThatRepeats) {
    Keys k;
    k.hold(Qt::Key_Space, 2); // three events: the press and two repeats
    EXPECT_EQ(k.ran, QStringList(3, "playback.playPause"));
    k.ran.clear();
    k.hold(Qt::Key_B, 2);
    EXPECT_EQ(k.ran, QStringList{"playback.bookmark"});
    // A release runs nothing.
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    EXPECT_FALSE(k.keys->onKey(release, false));
}

TEST(ShellKeys, whileTypingOnlyCtrlAndAltCommandsThatAllowItAndTheMediaKeysRun) {
    Keys k;
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers held;
        std::optional<QString> runs;
    };
    const Case cases[] = {
        {"space types a blank", Qt::Key_Space, Qt::NoModifier, std::nullopt},
        {"a letter types", Qt::Key_Q, Qt::NoModifier, std::nullopt},
        {"ctrl+k searches", Qt::Key_K, Qt::ControlModifier, QStringLiteral("library.search")},
        {"ctrl+arrow moves the cursor", Qt::Key_Right, Qt::ControlModifier, std::nullopt},
        {"the play key", Qt::Key_MediaTogglePlayPause, Qt::NoModifier, QStringLiteral("playback.playPause")},
        {"the next key", Qt::Key_MediaNext, Qt::NoModifier, QStringLiteral("playback.next")},
        {"the equalizer's keys are its own", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        k.ran.clear();
        const bool handled = k.press(c.key, c.held, true);
        EXPECT_EQ(handled, c.runs.has_value()) << c.what;
        EXPECT_EQ(k.ran, c.runs ? QStringList{*c.runs} : QStringList()) << c.what;
    }
    // Out of a text field the same keys run their commands; the equalizer's still do not.
    k.ran.clear();
    EXPECT_TRUE(k.press(Qt::Key_Space));
    EXPECT_TRUE(k.press(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_FALSE(k.press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(k.ran, (QStringList{"playback.playPause", "playback.next"}));
}

TEST(ShellKeys, keysFollowTheKeyMapAndAnUnboundCommandPassesTheKeyOn) {
    Keys k({"view.mini"});
    kstest::runTask(k.settings.setKeymap(app::assignCombo({}, "view.queue", "Ctrl+K")));
    EXPECT_TRUE(k.press(Qt::Key_K, Qt::ControlModifier));
    EXPECT_FALSE(k.press(Qt::Key_Q));
    EXPECT_TRUE(k.press(Qt::Key_F, Qt::ControlModifier));
    EXPECT_EQ(k.ran, (QStringList{"view.queue", "library.search"}));
    // With second windows off the mini player's command is not bound: its key does nothing.
    EXPECT_FALSE(k.press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(k.press(Qt::Key_J));
}

TEST(ShellKeys, escapeClosesOneThingAtATimeAndNeverRunsACommand) {
    Keys k;
    // A command given plain Escape never runs from the shell's keys.
    kstest::runTask(k.settings.setKeymap(app::assignCombo({}, "view.queue", "Escape")));
    k.floatingOpen = true;
    k.visualizerShown = true;
    EXPECT_TRUE(k.press(Qt::Key_Escape));
    EXPECT_EQ(k.closed, QStringList{"panel"});
    EXPECT_TRUE(k.press(Qt::Key_Escape));
    EXPECT_EQ(k.closed, (QStringList{"panel", "visualizer"}));
    EXPECT_TRUE(k.press(Qt::Key_Escape)); // handled though nothing is left to close
    EXPECT_TRUE(k.ran.isEmpty());

    // The compact window goes back one pane, whatever else is open.
    k.compact = true;
    k.floatingOpen = true;
    EXPECT_TRUE(k.press(Qt::Key_Escape));
    EXPECT_EQ(k.closed.last(), QStringLiteral("compact pane"));
    EXPECT_TRUE(k.floatingOpen);

    // An Escape a menu took, and one with a modifier, are not the shell's.
    const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(k.keys->onKey(escape, false, true));
    k.closed.clear();
    EXPECT_FALSE(k.press(Qt::Key_Escape, Qt::ShiftModifier));
    EXPECT_TRUE(k.closed.isEmpty());
}
