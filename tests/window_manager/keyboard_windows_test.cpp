// The program's popovers and second windows from the keyboard, under a real X server with openbox,
// over a small folder library, the keys and clicks from xdotool. Each of the equalizer's popover,
// the pop-out equalizer window, the mini player and the tag sheet's own window is opened and
// closed in each of its ways (Escape, its close button, a click beside it, the window manager's
// close, its toggle); then the main window is the active one and its keys work at once: Space
// plays or pauses, Ctrl+K opens the search palette. A popover opens with the focus inside it; a
// second window that takes the keys is active with its content focused while it is open.
#include "app/mini/mini_player.h"
#include "app/start/composition.h"
#include "app/state/app_settings.h"
#include "app/ui/tag_sheet/tag_sheet_windows.h"
#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/xdotool.h"
#include "tests/window_manager/keyboard_world.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

using kstest::KeyboardWorld;
using kstest::runTask;
using kstest::runUntil;
using namespace std::chrono_literals;

namespace {

constexpr int windowsLibraryTracks = 60;

// The name of the window the desktop gives the keyboard, as xdotool reads it; empty when it failed.
QString desktopFocusName() {
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The open second window of that title, or none.
app::SecondWindow* secondWindowTitled(KeyboardWorld& world, const QString& title) {
    for (const auto& window : world.program->composition().secondWindows()->open())
        if (window->title() == title && window->view()) return window.get();
    return nullptr;
}

QQuickItem* itemInSecondWindow(app::SecondWindow* window, const QString& name) {
    return window && window->view() ? kstest::itemNamed(window->view()->contentItem(), name) : nullptr;
}

// The window is the active one and its focus lies inside the item of that name.
bool secondWindowHasTheKeys(app::SecondWindow* window, const QString& name) {
    if (!window || !window->view() || !window->view()->isActive()) return false;
    const QQuickItem* ancestor = itemInSecondWindow(window, name);
    for (const QQuickItem* at = window->view()->activeFocusItem(); at && ancestor; at = at->parentItem())
        if (at == ancestor) return true;
    return false;
}

bool clickBesideTheWindow(KeyboardWorld& world, QPoint inWindow) {
    const QPoint at = world.window().mapToGlobal(inWindow);
    return kstest::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                            QStringLiteral("click"), QStringLiteral("1")});
}

// One way of closing one of them, and what shows that it has gone.
struct WindowsCase {
    const char* name;
    std::function<void(KeyboardWorld&)> open; // opens it and checks who has the keys
    std::function<bool(KeyboardWorld&)> close; // false when the input could not be sent
    std::function<bool(KeyboardWorld&)> gone;
};

void openEqPopover(KeyboardWorld& world) {
    QQuickItem* button = world.item(QStringLiteral("eqBarButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(world.click(button));
    ASSERT_TRUE(runUntil([&] { return world.shown(QStringLiteral("eqPopover")); }, 20s)) << "the popover did not open";
    EXPECT_TRUE(runUntil([&] { return world.focusIn(QStringLiteral("eqPanel")); }, 5s))
        << "the popover has no focus; it is on " << world.focusName().toStdString();
    runUntil([] { return false; }, 300ms); // its fade in
}

bool eqPopoverGone(KeyboardWorld& world) { return !world.shown(QStringLiteral("eqPopover")); }

app::SecondWindow* eqWindow(KeyboardWorld& world) { return secondWindowTitled(world, QStringLiteral("Equalizer")); }

// The bar's button opens the popover, whose pop button moves the panel into its window; once
// popped out, the button opens the window itself.
void openEqWindow(KeyboardWorld& world) {
    QQuickItem* button = world.item(QStringLiteral("eqBarButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(world.click(button));
    ASSERT_TRUE(runUntil([&] { return world.shown(QStringLiteral("eqPopover")) || eqWindow(world); }, 20s));
    if (world.shown(QStringLiteral("eqPopover"))) {
        runUntil([] { return false; }, 300ms);
        QQuickItem* pop = world.item(QStringLiteral("eqPop"));
        ASSERT_NE(pop, nullptr);
        ASSERT_TRUE(world.click(pop));
    }
    ASSERT_TRUE(runUntil([&] { return secondWindowHasTheKeys(eqWindow(world), QStringLiteral("eqPanel")); }, 20s))
        << "the equalizer window does not have the keys; the desktop's focus is on " << desktopFocusName().toStdString();
    EXPECT_FALSE(world.window().isActive());
}

bool eqWindowGone(KeyboardWorld& world) { return !eqWindow(world); }

void openMiniPlayer(KeyboardWorld& world) {
    app::MiniPlayer* mini = world.program->composition().miniPlayer();
    ASSERT_NE(mini, nullptr);
    ASSERT_TRUE(world.key(QStringLiteral("ctrl+shift+p")));
    ASSERT_TRUE(runUntil([&] { return mini->shown() && mini->window() && mini->window()->view()->isExposed(); }, 20s))
        << "the mini player did not show";
    runUntil([] { return false; }, 300ms);
    // It never takes the keys: the main window keeps them.
    EXPECT_TRUE(world.window().isActive());
}

bool miniPlayerGone(KeyboardWorld& world) {
    app::MiniPlayer* mini = world.program->composition().miniPlayer();
    return !mini->shown() && (!mini->window() || !mini->window()->view()->isVisible());
}

app::SecondWindow* tagSheetWindow(KeyboardWorld& world) { return secondWindowTitled(world, QStringLiteral("Edit tracks")); }

// E edits the selected tracks: two or more of them in the tag sheet, here in its own window.
void openTagSheetWindow(KeyboardWorld& world) {
    ASSERT_TRUE(world.pressUntil(QStringLiteral("Tab"), 40, [&] { return world.focusName() == QLatin1String("trackListKeys"); }))
        << "the focus is on " << world.focusName().toStdString();
    ASSERT_TRUE(world.key(QStringLiteral("shift+Down")));
    ASSERT_TRUE(world.key(QStringLiteral("e")));
    ASSERT_TRUE(runUntil([&] { return secondWindowHasTheKeys(tagSheetWindow(world), QStringLiteral("tagSheetWindowRoot")); }, 30s))
        << "the tag sheet's window does not have the keys; the desktop's focus is on " << desktopFocusName().toStdString();
    ASSERT_TRUE(runUntil([&] { return itemInSecondWindow(tagSheetWindow(world), QStringLiteral("tagSheetCancel")) != nullptr; }, 10s))
        << "the window shows no sheet; the windows' sheet is " << (app::TagSheetWindows::shared().sheet() ? "set" : "none");
    EXPECT_FALSE(world.window().isActive());
    runUntil([] { return false; }, 300ms);
}

bool tagSheetWindowGone(KeyboardWorld& world) { return !tagSheetWindow(world); }

bool clickInSecondWindow(KeyboardWorld& world, app::SecondWindow* window, const QString& name) {
    QQuickItem* target = itemInSecondWindow(window, name);
    return target && world.click(target);
}

// The mini player's buttons show while the pointer is over it.
bool closeMiniPlayerByItsButton(KeyboardWorld& world) {
    app::SecondWindow* mini = world.program->composition().miniPlayer()->window().get();
    QQuickItem* close = itemInSecondWindow(mini, QStringLiteral("mini-close"));
    QQuickItem* controls = itemInSecondWindow(mini, QStringLiteral("mini-controls"));
    if (!close || !controls) return false;
    const QPoint at = mini->view()->mapToGlobal(close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    if (!kstest::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())})) return false;
    if (!runUntil([&] { return controls->opacity() == 1; }, 5s)) return false;
    return kstest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

TEST(KeyboardWindows, theMainWindowHasTheKeysAgainAfterEveryPopoverAndSecondWindowHoweverItCloses) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    KeyboardWorld world(windowsLibraryTracks, 6);
    ASSERT_TRUE(world.started()) << "the program did not start, or the window manager gave no focus";
    ASSERT_NO_FATAL_FAILURE(world.openTracksAndPlay(windowsLibraryTracks));
    runTask(world.program->composition().settings().setTagSheetWindowed(true));
    ASSERT_NE(world.program->composition().secondWindows(), nullptr);
    ASSERT_TRUE(world.program->composition().secondWindows()->enabled());

    const auto key = [](const char* name) { return [name](KeyboardWorld& w) { return w.key(QString::fromLatin1(name)); }; };
    const QList<WindowsCase> cases = {
        // The mini player first: the equalizer's button right after its toggle turned it off.
        {"the mini player, by its key", openMiniPlayer, key("ctrl+shift+p"), miniPlayerGone},
        {"the mini player, by its close button", openMiniPlayer, closeMiniPlayerByItsButton, miniPlayerGone},
        {"the equalizer popover, by Escape", openEqPopover, key("Escape"), eqPopoverGone},
        {"the equalizer popover, by its close button", openEqPopover,
         [](KeyboardWorld& w) { return w.click(w.item(QStringLiteral("eqClose"))); }, eqPopoverGone},
        {"the equalizer popover, by a click beside it", openEqPopover,
         [](KeyboardWorld& w) { return clickBesideTheWindow(w, QPoint(30, 400)); }, eqPopoverGone},
        {"the equalizer window, by Escape", openEqWindow, key("Escape"), eqWindowGone},
        {"the equalizer window, by its close button", openEqWindow,
         [](KeyboardWorld& w) { return clickInSecondWindow(w, eqWindow(w), QStringLiteral("eqClose")); }, eqWindowGone},
        {"the equalizer window, by the window manager", openEqWindow, key("alt+F4"), eqWindowGone},
        {"the tag sheet's window, by Escape", openTagSheetWindow, key("Escape"), tagSheetWindowGone},
        {"the tag sheet's window, by its Cancel", openTagSheetWindow,
         [](KeyboardWorld& w) { return clickInSecondWindow(w, tagSheetWindow(w), QStringLiteral("tagSheetCancel")); },
         tagSheetWindowGone},
        {"the tag sheet's window, by the window manager", openTagSheetWindow, key("alt+F4"), tagSheetWindowGone},
    };
    for (const WindowsCase& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_NO_FATAL_FAILURE(each.open(world));
        ASSERT_TRUE(each.close(world));
        ASSERT_TRUE(runUntil([&] { return each.gone(world); }, 20s)) << each.name << " did not close";
        EXPECT_TRUE(runUntil([&] { return world.window().isActive(); }, 10s))
            << "the main window is not active again; the desktop's focus is on " << desktopFocusName().toStdString();
        world.spaceToggles(each.name);
        world.paletteOpens(each.name);
    }
}

} // namespace
