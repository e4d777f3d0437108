// Second windows on a real X server with a window manager (openbox): the mini player's window
// comes up as a panel on top without taking the focus from the main window, as the desktop itself
// reports it (xdotool), and a picture of the whole screen shows both windows.
#include "app/windows/native_panel.h"
#include "app/windows/placement.h"
#include "app/windows/second_window.h"
#include "tests/app/windows/second_window_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QQuickWindow>
#include <QScreen>
#include "tests/support/app_qml_plugin.h"

using app::NativePanel;
using app::Placement;
using kstest::runTask;
using kstest::runUntil;
using namespace std::chrono_literals;

namespace {

// The output of xdotool run with a time-out; empty when it failed.
QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString focusedWindowName() {
    return xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
}

} // namespace

TEST(SecondWindowsOnADesktop, theMiniPlayerComesUpOnTopWithoutTakingTheFocus) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    qunsetenv(app::SecondWindows::switchVariable);
    kstest::SecondWindowsHostScene host;
    QQuickWindow& main = host.scene->window();
    main.setTitle(QStringLiteral("Kestrand"));
    main.setGeometry(QRect(80, 80, 720, 420));
    main.requestActivate();
    ASSERT_TRUE(runUntil([&] { return main.isActive(); }, 10s)) << "the window manager gave no focus";
    ASSERT_TRUE(runUntil([&] { return focusedWindowName() == QStringLiteral("Kestrand"); }, 10s)) << focusedWindowName().toStdString();

    // What the mini player does with its window: park it, let it show, style it, settle it, keep
    // it hidden until wanted, then show it in the bottom-right corner.
    ASSERT_TRUE(runTask(host.windows->enable()));
    app::SecondWindowOptions options;
    options.onCloseRequested = [] {};
    options.onGone = [] {};
    const std::shared_ptr<app::SecondWindow> mini = host.open(QStringLiteral("Kestrand mini player"), QSize(360, 68), options);
    ASSERT_TRUE(mini);
    NativePanel::park(mini->native());
    runTask(mini->firstShown());
    ASSERT_FALSE(mini->gone());
    const QSizeF outer = NativePanel::style(mini->native(), QSizeF(360, 68), true);
    runTask(ks::Clock::system().sleep(150));
    runTask(NativePanel::settle(mini->native(), QSizeF(360, 68)), 10s);
    mini->native().hide();
    ASSERT_FALSE(mini->gone());

    const std::optional<app::DisplayInfo> display = Placement::pick(NativePanel::displays());
    ASSERT_TRUE(display);
    const QRectF corner = Placement::inCorner(display->work, outer, app::ScreenCorner::bottomRight);
    NativePanel::showAt(mini->native(), corner.topLeft());
    ASSERT_TRUE(runUntil([&] { return mini->view()->isExposed(); }, 10s)) << "the mini player was not mapped";
    mini->redraw();
    ASSERT_TRUE(runUntil([&] { return mini->view()->framePosition() == corner.topLeft().toPoint(); }, 10s))
        << mini->view()->framePosition().x() << "," << mini->view()->framePosition().y();

    // The focus stays with the main window, for Qt and for the desktop.
    runTask(ks::Clock::system().sleep(300));
    EXPECT_EQ(focusedWindowName(), QStringLiteral("Kestrand"));
    EXPECT_TRUE(main.isActive());
    EXPECT_FALSE(mini->native().hasFocus());
    EXPECT_TRUE(mini->view()->flags().testFlag(Qt::WindowStaysOnTopHint));

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen.save(kstest::screenshotDir() + QStringLiteral("/second_windows_mini_player_beside_main.png")));

    runTask(mini->close());
    EXPECT_TRUE(main.isActive());
}
