// The window state on a real X server with a real window manager (openbox): the window's place
// across the mode switches, saved places on a display that is gone, and the states the window
// manager gives the window (maximised, full screen, minimised, focused).
#include "app/windows/quick_window_management.h"
#include "app/state/preferences.h"
#include "app/windows/window_state.h"
#include "ks_core/base/channel_messenger.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

using app::WindowState;
using kstest::runTask;
using kstest::runUntil;
using namespace std::chrono_literals;

namespace {

struct RealWindow {
    QTemporaryDir dir;
    std::optional<app::Preferences> preferences;
    ks::ChannelMessenger messenger;
    QQuickWindow window;
    app::QuickWindowManagement management{&window};
    WindowState state{&messenger};

    RealWindow() {
        preferences.emplace(dir.filePath(QStringLiteral("preferences.json")));
        window.setColor(QColor(0x0B, 0x0A, 0x0E));
    }
    void store(const QString& key, const QRectF& bounds) {
        runTask(preferences->setStringList(key, WindowState::boundsTexts(bounds)));
    }
    void open(bool collapsed = false) {
        runTask(state.initialize(*preferences, management, collapsed, true));
        runTask(state.showWhenDrawn());
        ASSERT_TRUE(runUntil([&] { return window.isExposed(); }, 10s)) << "the window manager did not map the window";
    }
    // Waits until the window manager has put the window there.
    bool isAt(const QRect& bounds) {
        return runUntil([&] { return window.geometry() == bounds; }, 10s);
    }
    std::optional<QRectF> saved(const QString& key, bool collapsed = false) {
        return WindowState::readBounds(*preferences, key, collapsed);
    }
};

QString where(const QWindow& window) {
    const QRect g = window.geometry();
    return QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

} // namespace

TEST(WindowStateOnADesktop, fullThenCompactThenTheMiniPlayerThenFullKeepsTheWindowsPlace) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    RealWindow w;
    w.store(QStringLiteral("window.bounds"), QRectF(100, 80, 900, 600));
    w.open();
    ASSERT_TRUE(w.isAt(QRect(100, 80, 900, 600))) << where(w.window).toStdString();
    EXPECT_TRUE(w.window.flags().testFlag(Qt::FramelessWindowHint));

    // Compact: at the full window's top-right corner.
    runTask(w.state.setMode(true), 20s);
    ASSERT_TRUE(w.isAt(QRect(640, 80, 360, 640))) << where(w.window).toStdString();
    EXPECT_TRUE(w.state.collapsedShown());
    EXPECT_EQ(w.window.minimumSize(), QSize(320, 480));

    // The mini player takes over: the main window goes away, and comes forward again later.
    w.management.hide();
    ASSERT_TRUE(runUntil([&] { return !w.window.isVisible(); }));
    runTask(w.state.bringForward());
    ASSERT_TRUE(runUntil([&] { return w.window.isExposed(); }, 10s));
    ASSERT_TRUE(w.isAt(QRect(640, 80, 360, 640))) << where(w.window).toStdString();

    // Full again: where it was.
    runTask(w.state.setMode(false), 20s);
    ASSERT_TRUE(w.isAt(QRect(100, 80, 900, 600))) << where(w.window).toStdString();
    EXPECT_FALSE(w.state.collapsedShown());
    EXPECT_EQ(w.window.minimumSize(), QSize(640, 560));
    EXPECT_EQ(w.saved(QStringLiteral("window.collapsedBounds"), true), QRectF(640, 80, 360, 640));
    EXPECT_EQ(w.saved(QStringLiteral("window.bounds")), QRectF(100, 80, 900, 600));
}

TEST(WindowStateOnADesktop, aWindowSavedOnASecondScreenThatIsGoneOpensOnTheFirst) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    for (const bool collapsed : {false, true}) {
        SCOPED_TRACE(collapsed ? "compact" : "full");
        RealWindow w;
        const QRectF away(screen.right() + 1700, 100, collapsed ? 360 : 900, collapsed ? 640 : 600);
        w.store(collapsed ? QStringLiteral("window.collapsedBounds") : QStringLiteral("window.bounds"), away);
        w.open(collapsed);
        const QRect expected(screen.left() + screen.width() - int(away.width()), 100, int(away.width()), int(away.height()));
        EXPECT_TRUE(w.isAt(expected)) << where(w.window).toStdString();
        EXPECT_TRUE(screen.contains(w.window.geometry())) << where(w.window).toStdString();
    }
}

// Run at 1280 x 800 and at 1024 x 768: the frameless window, first opened or saved on a larger
// screen, lies wholly on this one, so its header and window buttons can be reached.
TEST(WindowStateOnADesktop, theFullWindowFitsASmallScreenFirstAndWhenRestored) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(area.width() < 1440 || area.height() < 900) << "the screen is large enough for any window";
    const QRect fitted(area.topLeft(), QSize(std::min(area.width(), 1440), std::min(area.height(), 900)));
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved on a larger screen" : "first start");
        RealWindow w;
        if (saved) w.store(QStringLiteral("window.bounds"), QRectF(area.x() - 80, area.y() - 50, 1440, 900));
        w.open();
        EXPECT_TRUE(w.isAt(fitted)) << where(w.window).toStdString();
        EXPECT_TRUE(area.contains(w.window.frameGeometry())) << where(w.window).toStdString();
        EXPECT_TRUE(runUntil([&] { return w.saved(QStringLiteral("window.bounds")) == QRectF(fitted); }, 10s));
    }
}

TEST(WindowStateOnADesktop, theWindowManagersStatesAreFollowed) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    RealWindow w;
    w.store(QStringLiteral("window.bounds"), QRectF(120, 90, 800, 600));
    w.open();
    ASSERT_TRUE(w.isAt(QRect(120, 90, 800, 600))) << where(w.window).toStdString();
    EXPECT_FALSE(w.state.fills());

    // Maximised by the window manager: the resize edges go, and the state is saved, not the bounds.
    w.management.maximise();
    ASSERT_TRUE(runUntil([&] { return w.state.fills(); }, 10s));
    ASSERT_TRUE(runUntil([&] { return w.preferences->getBool(QStringLiteral("window.maximized")) == true; }, 10s));
    EXPECT_EQ(w.saved(QStringLiteral("window.bounds")), QRectF(120, 90, 800, 600));
    w.management.unmaximise();
    ASSERT_TRUE(runUntil([&] { return !w.state.fills(); }, 10s));
    ASSERT_TRUE(runUntil([&] { return w.preferences->getBool(QStringLiteral("window.maximized")) == false; }, 10s));

    w.management.setFullScreen(true);
    ASSERT_TRUE(runUntil([&] { return w.state.fills(); }, 10s));
    w.management.setFullScreen(false);
    ASSERT_TRUE(runUntil([&] { return !w.state.fills(); }, 10s));

    // Minimised, then brought forward: restored and focused.
    w.management.minimise();
    ASSERT_TRUE(runUntil([&] { return !w.state.onScreen(); }, 10s));
    runTask(w.state.bringForward());
    EXPECT_TRUE(runUntil([&] { return w.state.onScreen() && w.window.isActive(); }, 10s));

    // The compact window never stays maximised.
    runTask(w.state.setMode(true), 20s);
    w.management.maximise();
    EXPECT_TRUE(runUntil([&] { return !w.window.windowStates().testFlag(Qt::WindowMaximized) && !w.state.fills(); }, 10s));
}
