/*
 * Runs the real host window inside the test process, with a fake clock, theme and tray. Opening
 * the window calls the start function that the fixture passed in, which fills content, links and
 * liveResize, so open() has to come before ask(). The tests then act as the app: they call the
 * host over the links channel and read what it sends in visibleCalls. Two kinds of time are at
 * work: the host's timers move only with clock.advance(), while window events and channel answers
 * need the event loop, which settle() and runUntil() turn.
 */
#include "host/hand_over.h"
#include "host/host_window.h"
#include "platform/linux/recorded_taskbar_surface.h"
#include "tests/host/fake_desktop.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

using End = ks::ChannelMessenger::End;

// The host's window with an app of the test's own that fills the view with a plain item and
// listens on the channels.
struct Hosting : ::testing::Test {
    // The host gets pointers to the clock and the theme. They are declared before it because
    // members are destroyed in reverse order, so both outlive it.
    kstest::FakeClock clock;
    kstest::FakeTheme theme;
    QStringList startedWith;
    // Belongs to the view, so it must not be used once the window has been torn down.
    QQuickItem* content = nullptr;
    std::unique_ptr<ks::MethodChannel> links;
    std::unique_ptr<ks::MethodChannel> liveResize;
    QList<ks::MethodCall> visibleCalls;
    // Read when the app is started, so a test has to set it before open().
    bool appFails = false;
    std::unique_ptr<host::HostWindow> host;

    Hosting() {
        host::HostWindowParts parts;
        parts.clock = &clock;
        parts.theme = &theme;
        parts.traySurface = [] { return std::make_unique<kstest::FakeTraySurface>(); };
        // No mailbox is opened, so tests do not meet a real instance; they call receiveHandOver()
        // directly.
        parts.listenForLaunches = false;
        host = std::make_unique<host::HostWindow>(
            [this](QQmlEngine&, QQuickItem& view, const QStringList& arguments, ks::ChannelMessenger& messenger,
                   ks::TextureRegistry&) {
                if (appFails) throw ks::Error(QStringLiteral("The app module is missing."));
                startedWith = arguments;
                content = new QQuickItem(&view);
                content->setParentItem(&view);
                links = std::make_unique<ks::MethodChannel>(&messenger, QStringLiteral("kestrand/links"), End::app);
                liveResize = std::make_unique<ks::MethodChannel>(&messenger, QStringLiteral("kestrand/live_resize"), End::app);
                liveResize->setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
                    visibleCalls << call;
                    result.success();
                });
            },
            QStringList{QStringLiteral("a.flac"), QStringLiteral("--at-login")}, parts);
        // Set before a test can call open(), so that each test starts hidden and decides how the
        // window gets shown.
        host->setStartHidden(true);
    }

    bool open() { return host->openWindow(host::mainWindowTitle, QPoint(10, 10), QSize(1280, 720)); }
    // Turns the event loop until the host has answered. A method that answers with nothing gives
    // an invalid QVariant.
    QVariant ask(const QString& method, QVariant argument = {}) {
        return kstest::runTask(links->call(method, std::move(argument)));
    }
    // The condition is never true, so the loop always runs for the whole 30 ms; this gives an
    // unwanted change the time to show itself.
    void settle() { kstest::runUntil([] { return false; }, std::chrono::milliseconds(30)); }
};

TEST_F(Hosting, opensHiddenAndStartsTheAppInAViewOfTheWindowsSize) {
    ASSERT_TRUE(open());
    QQuickWindow* window = host->window();
    EXPECT_EQ(window->title(), QStringLiteral("Kestrand"));
    EXPECT_EQ(window->geometry(), QRect(10, 10, 1280, 720));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(startedWith, (QStringList{QStringLiteral("a.flac"), QStringLiteral("--at-login")}));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->parentItem(), host->view());
    EXPECT_EQ(host->view()->size(), QSizeF(1280, 720));
    EXPECT_TRUE(host->trayIcon() && host->taskbarButtons());

    host->teardown();
    EXPECT_EQ(host->window(), nullptr);
}

// The error thrown by the start function does not leave open(): it is logged, the window is
// dropped and the result is false.
TEST_F(Hosting, anAppThatCannotStartLeavesNoWindow) {
    kstest::LogCapture log;
    appFails = true;
    EXPECT_FALSE(open());
    EXPECT_EQ(host->window(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("start failed: The app module is missing.")));
}

TEST_F(Hosting, theWindowShowsItselfAfterTenSecondsUnlessTheAppKeepsItHidden) {
    ASSERT_TRUE(open());
    // 9,999 ms and then 1 ms more test both sides of the limit of 10,000 ms.
    clock.advance(9'999);
    EXPECT_FALSE(host->window()->isVisible());
    clock.advance(1);
    EXPECT_TRUE(host->window()->isVisible());
    EXPECT_EQ(host->window()->windowStates(), Qt::WindowNoState);
    EXPECT_FALSE(host->showTimerActive());
}

TEST_F(Hosting, keepHiddenStopsTheShowTimer) {
    ASSERT_TRUE(open());
    clock.advance(5'000);
    EXPECT_EQ(ask(QStringLiteral("keepHidden")), QVariant());
    // By now 65 seconds have passed in all, so the timer was stopped and not merely started anew
    // for ten seconds.
    clock.advance(60'000);
    EXPECT_FALSE(host->window()->isVisible());
}

TEST_F(Hosting, aLinkHandedOverRestoresAMinimisedWindowAndABatchDoesNot) {
    ASSERT_TRUE(open());
    ask(QStringLiteral("keepHidden"));
    host->window()->showMinimized();
    settle();
    ASSERT_TRUE(host->window()->windowStates().testFlag(Qt::WindowMinimized));
    // The batch is accepted, as the result says, and still leaves the window minimised; only the
    // link brings it back.
    EXPECT_TRUE(host->receiveHandOver(host::fileBatchTag, "/a.mp3\n"));
    settle();
    EXPECT_TRUE(host->window()->windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_TRUE(host->receiveHandOver(host::linkTag, "kestrand://open"));
    settle();
    EXPECT_FALSE(host->window()->windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_TRUE(host->window()->isVisible());
    // The app had not called ready yet, so the link was kept and comes in the answer. The file
    // batch is not part of that list.
    EXPECT_EQ(ask(QStringLiteral("ready")), QVariant(QVariantList{QStringLiteral("kestrand://open")}));
}

TEST_F(Hosting, theViewFollowsTheWindowAndGrowsAheadOfItDuringADrag) {
    ASSERT_TRUE(open());
    ask(QStringLiteral("keepHidden"));
    host->window()->show();
    settle();
    // Window and view sizes are in logical pixels, while the visible call carries device pixels.
    const qreal ratio = host->window()->devicePixelRatio();

    host->window()->resize(1000, 600); // not a drag: the view takes the size at once
    settle();
    EXPECT_EQ(host->view()->size(), QSizeF(1000, 600));

    // A resize() from the program does not count as a drag, so the drag is begun by hand.
    host->liveResize().enterSizeMove();
    host->window()->resize(1010, 600);
    ASSERT_TRUE(kstest::runUntil([&] { return !visibleCalls.isEmpty(); }));
    // The view leads by at least 256 device pixels. With a ratio of 2 that is 128 logical ones, so
    // the width is at least 1,138.
    EXPECT_GE(host->view()->width(), 1010 + 256 / ratio);
    EXPECT_EQ(visibleCalls.last().method, QStringLiteral("visible"));
    // The app is told the size of the window and not that of the larger view: with a ratio of 2 it
    // gets [2020, 1200].
    EXPECT_EQ(visibleCalls.last().arguments, QVariant(QVariantList{qRound(1010 * ratio), qRound(600 * ratio)}));

    // The size settles: the drag ends and the view fits again.
    clock.advance(host::HostWindow::dragSettleMs);
    EXPECT_FALSE(host->liveResize().inSizeMove());
    EXPECT_EQ(host->view()->size(), QSizeF(1010, 600));
    // A call without an argument follows the drag: the visible part no longer differs from the
    // view.
    ASSERT_TRUE(kstest::runUntil([&] { return visibleCalls.last().arguments.isNull(); }));
}

TEST_F(Hosting, anAcceptedCloseEndsTheWindow) {
    ASSERT_TRUE(open());
    ask(QStringLiteral("keepHidden"));
    host->window()->show();
    settle();
    host->window()->close();
    // The window need not be gone when close() returns, so the test waits for it.
    ASSERT_TRUE(kstest::runUntil([&] { return host->window() == nullptr; }));
}

// Refuses every close of the window it watches, as the app's window state does when it hides the
// window in the tray instead.
struct CloseRefusal final : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        // Only the accepted flag changes. Returning false lets the event travel on to the window,
        // which then sees a close that was refused.
        if (event->type() == QEvent::Close) event->ignore();
        return false;
    }
};

TEST_F(Hosting, aCloseTheAppRefusesKeepsTheWindow) {
    ASSERT_TRUE(open());
    ask(QStringLiteral("keepHidden"));
    host->window()->show();
    settle();
    CloseRefusal refusal;
    host->window()->installEventFilter(&refusal);
    host->window()->close();
    // An accepted close takes effect in the event loop, so the loop has to run before the window
    // can be said to have stayed.
    settle();
    ASSERT_NE(host->window(), nullptr);
    EXPECT_TRUE(host->window()->isVisible());
    host->window()->removeEventFilter(&refusal);
}

} // namespace
