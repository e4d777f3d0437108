// The mini player on a real X server with a window manager (openbox): its toggle command opens
// the window beside the main one and closes it again, and the keyboard focus stays in the main
// window throughout, as the desktop itself reports it (xdotool).
#include "app/mini/mini_player.h"
#include "tests/app/mini/mini_world.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;

namespace {

// The name of the window that has the focus, as xdotool reads it; empty when it failed.
QString focusedWindowName() {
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

} // namespace

TEST(MiniPlayerOnADesktop, theToggleShowsAndClosesItWhileTheMainWindowKeepsTheFocus) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    kstest::MiniWorld world(QPoint(80, 80), &ks::Clock::system());
    QQuickWindow& main = world.scene->window();
    world.mini->main.focused = [&main] { return std::optional<bool>(main.isActive()); };
    world.mini->main.focus = [&main] { main.requestActivate(); };
    world.mini->pointer = {};
    main.requestActivate();
    ASSERT_TRUE(kstest::runUntil([&] { return main.isActive(); }, 10s)) << "the window manager gave no focus";
    ASSERT_TRUE(kstest::runUntil([&] { return focusedWindowName() == QStringLiteral("Kestrand"); }, 10s));
    world.mini->start();

    kstest::runTask(world.scope->settings.toggleMini());
    ASSERT_EQ(world.scope->settings.miniMode(), app::MiniPlayerMode::always);
    ASSERT_TRUE(kstest::runUntil([&] { return world.mini->shown() && world.mini->window()->view()->isExposed(); }, 10s))
        << "the mini player was not mapped";
    kstest::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(focusedWindowName(), QStringLiteral("Kestrand"));
    EXPECT_TRUE(main.isActive());

    kstest::runTask(world.scope->settings.toggleMini());
    ASSERT_EQ(world.scope->settings.miniMode(), app::MiniPlayerMode::off);
    ASSERT_TRUE(kstest::runUntil([&] { return world.windows->open().isEmpty(); }, 10s));
    kstest::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(focusedWindowName(), QStringLiteral("Kestrand"));
}
