// The equalizer's own window on a real X server with openbox: the real second windows over the
// real controller, the panel's real QML in it, the cursor moved by xdotool for the edge pulls.
#include "app/eq/ui/window/eq_popover.h"
#include "app/eq/ui/window/eq_window.h"
#include "app/windows/native_panel.h"
#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/app/windows/second_window_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlContext>
#include "tests/support/app_qml_plugin.h"

#include <functional>

using app::EqWindow;
using app::EqWindowOpened;
using app::NativePanel;
using kstest::runTask;
using kstest::runUntil;
using namespace std::chrono_literals;

namespace {

bool moveCursor(QPointF to) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(int(to.x())), QString::number(int(to.y()))});
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitCode() == 0 && runUntil([&] {
        const std::optional<QPointF> at = NativePanel::cursor();
        return at && (*at - to).manhattanLength() < 1.5;
    }, 5s);
}

class EqWindowDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "run under scripts/with-window-manager";
        qunsetenv(app::SecondWindows::switchVariable);
        host = std::make_unique<kstest::SecondWindowsHostScene>();
        host->scene->engine().rootContext()->setContextProperty(QStringLiteral("stores"), &world.tree);
        host->scene->window().setTitle(QStringLiteral("Kestrand"));
        content = EqWindow::makeContent(host->scene->engine(), nullptr);
        EqWindow::shared().setUp(host->windows.get(), content, ks::Clock::system());
    }
    void TearDown() override {
        if (!host) return;
        runTask(EqWindow::shared().close(), 10s);
        app::EqPopover::shared().closeInApp();
        EqWindow::shared().setUp(nullptr, nullptr, ks::Clock::system());
        delete content;
        host.reset();
    }
    std::optional<QRectF> bounds() const {
        const std::shared_ptr<app::SecondWindow> window = host->windows->open().value(0);
        return window ? NativePanel::bounds(window->native()) : std::nullopt;
    }

    kstest::EqPanelWorld world;
    std::unique_ptr<kstest::SecondWindowsHostScene> host;
    QQmlComponent* content = nullptr;
};

TEST_F(EqWindowDesktop, TwoQuickOpensGiveOneWindowThatAnEdgePullGrows) {
    ASSERT_TRUE(runTask(host->windows->enable()));
    world.eq.setWindowAt(200, 100);
    QCoro::Task<EqWindowOpened> first = EqWindow::shared().open(world.eq);
    QCoro::Task<EqWindowOpened> second = EqWindow::shared().open(world.eq);
    EXPECT_EQ(runTask(std::move(first), 15s), EqWindowOpened::shown);
    EXPECT_EQ(runTask(std::move(second), 15s), EqWindowOpened::shown);
    EXPECT_EQ(host->counts.made, 1);
    ASSERT_TRUE(EqWindow::shared().isOpen());
    ASSERT_TRUE(runUntil([&] { return bounds() && bounds()->topLeft() == QPointF(200, 100); }, 5s))
        << "at its saved place";

    // The left edge pulled 40 to the left: 40 wider, 40 further left.
    const QRectF start = *bounds();
    ASSERT_TRUE(moveCursor(QPointF(start.left() + 2, start.center().y())));
    EqWindow::shared().pullStart(int(app::EqEdge::left));
    ASSERT_TRUE(moveCursor(QPointF(start.left() - 38, start.center().y())));
    EqWindow::shared().pullUpdate();
    EqWindow::shared().pullEnd();
    EXPECT_EQ(EqWindow::shared().grow(), QSizeF(40, 0));
    ASSERT_TRUE(runUntil([&] { return bounds() && bounds()->width() == start.width() + 40; }, 5s));
    EXPECT_EQ(bounds()->left(), start.left() - 40);
    EXPECT_EQ(world.eq.windowGrow(), QSizeF(40, 0)) << "the growth is saved at the pull's end";
    EXPECT_EQ(world.eq.windowAt(), QPointF(start.left() - 40, start.top())) << "and the place with it";
    ASSERT_TRUE(host->scene->waitForFrame());

    // Pulled back in past the natural size: growth 0, and "grow" goes from the saved state.
    const QRectF grown = *bounds();
    ASSERT_TRUE(moveCursor(QPointF(grown.left() + 2, grown.center().y())));
    EqWindow::shared().pullStart(int(app::EqEdge::left));
    ASSERT_TRUE(moveCursor(QPointF(grown.left() + 200, grown.center().y())));
    EqWindow::shared().pullUpdate();
    EqWindow::shared().pullEnd();
    EXPECT_EQ(EqWindow::shared().grow(), QSizeF(0, 0));
    EXPECT_FALSE(world.eq.windowGrow().has_value());
}

TEST_F(EqWindowDesktop, CloseDuringAnOpeningEndsWithinTheQuitBudget) {
    ASSERT_TRUE(runTask(host->windows->enable()));
    QCoro::Task<EqWindowOpened> opening = EqWindow::shared().open(world.eq);
    // Let the opening get into its waits, then close as the quit does.
    ASSERT_TRUE(runUntil([&] { return host->counts.made == 1; }, 10s));
    QElapsedTimer timer;
    timer.start();
    runTask(EqWindow::shared().close(), 5s);
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_EQ(runTask(std::move(opening), 15s), EqWindowOpened::closed) << "the opening stopped";
    EXPECT_FALSE(EqWindow::shared().isOpen());
    EXPECT_TRUE(host->windows->open().isEmpty());
}

// The window closed while it is still opening (Escape as soon as it has the keys, or the quit)
// stays closed: the panel does not come back as the popover in the main window, where it would
// take that window's keys. Both ways into the window: the popover's pop button, and the bar's
// button once popped out.
TEST_F(EqWindowDesktop, AWindowClosedDuringItsOpeningLeavesThePanelOutOfTheMainWindow) {
    ASSERT_TRUE(runTask(host->windows->enable()));
    app::EqPopover& popover = app::EqPopover::shared();
    popover.setWindow({
        .available = [] { return EqWindow::shared().available(); },
        .open = [](app::EqController& eq) { return EqWindow::shared().open(eq); },
        .close = [] { EqWindow::shared().closeWindow(); },
        .isOpen = [] { return EqWindow::shared().isOpen(); },
    });
    popover.registerShell(host->scene->root(), []() -> QCoro::Task<void> { co_return; });
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"the pop button", [&] { popover.popOut(); }},
        {"the bar's button, popped out", [&] { popover.show(); }},
    };
    for (const auto& each : ways) {
        SCOPED_TRACE(each.way);
        world.eq.setPoppedOut(true);
        const int made = host->counts.made;
        each.open();
        ASSERT_TRUE(runUntil([&] { return host->counts.made == made + 1; }, 10s));
        runTask(EqWindow::shared().close(), 5s);
        EXPECT_FALSE(runUntil([&] { return popover.popoverShown(); }, 1500ms)) << "the panel came back as the popover";
        EXPECT_FALSE(EqWindow::shared().isOpen());
        EXPECT_TRUE(world.eq.poppedOut()) << "the next open is the window again";
        popover.closeInApp();
    }
    popover.unregisterShell(host->scene->root());
    popover.setWindow({});
}

TEST_F(EqWindowDesktop, WithoutSecondWindowsNoWindowIsMadeAndPopInClearsOut) {
    // Second windows not turned on: the caller falls back to the popover.
    EXPECT_EQ(runTask(EqWindow::shared().open(world.eq), 10s), EqWindowOpened::noWindow);
    EXPECT_EQ(host->counts.made, 0);

    ASSERT_TRUE(runTask(host->windows->enable()));
    world.eq.setPoppedOut(true);
    ASSERT_EQ(runTask(EqWindow::shared().open(world.eq), 15s), EqWindowOpened::shown);
    app::EqPopover::shared().registerShell(host->scene->root(), []() -> QCoro::Task<void> { co_return; });
    EqWindow::shared().popInWindow();
    ASSERT_TRUE(runUntil([&] { return app::EqPopover::shared().popoverShown(); }, 10s)) << "the popover shows the panel";
    EXPECT_FALSE(EqWindow::shared().isOpen());
    EXPECT_FALSE(world.eq.poppedOut());
    app::EqPopover::shared().unregisterShell(host->scene->root());
}

} // namespace
