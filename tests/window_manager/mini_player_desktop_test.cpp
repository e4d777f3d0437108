// The mini player on a real X server with a window manager (openbox): its toggle command opens
// the window beside the main one and closes it again, and the keyboard focus stays in the main
// window throughout, as the desktop itself reports it (xdotool); in the "always" mode it stays
// above the main window with its visible edges 16 px from the work area's corner, as the window
// manager and the X server report them (xprop, xwininfo).
#include "app/mini/mini_player.h"
#include "tests/app/mini/mini_world.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;

namespace {

// What the program printed, or empty when it failed.
QString output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The name of the window that has the focus, as xdotool reads it; empty when it failed.
QString focusedWindowName() {
    return output(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
}

// The numbers of a root window property ("_NET_WORKAREA(CARDINAL) = 0, 0, 1280, 800"), or the
// window ids of a list ("... window id # 0x400007, 0x600003"), in their order.
QList<qulonglong> rootNumbers(const QString& property) {
    const QString text = output(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    QList<qulonglong> numbers;
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    const qsizetype from = hash >= 0 ? hash + 1 : equals + 1;
    if (from <= 0) return numbers;
    for (const QString& part : text.mid(from).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong value = part.trimmed().toULongLong(&ok, 0);
        if (ok) numbers.append(value);
    }
    return numbers;
}

// The window's rectangle on the screen as the X server has it (without the window manager's frame).
QRect serverRect(WId window) {
    const QString text = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const auto field = [&text](const char* name) {
        const QRegularExpression pattern(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        const QRegularExpressionMatch match = pattern.match(text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

// Lets the mini player ask the real main window for the focus, and gives that window the focus.
void focusMainWindow(kstest::MiniWorld& world) {
    QQuickWindow& main = world.scene->window();
    world.mini->main.focused = [&main] { return std::optional<bool>(main.isActive()); };
    world.mini->main.focus = [&main] { main.requestActivate(); };
    world.mini->pointer = {};
    main.requestActivate();
    ASSERT_TRUE(kstest::runUntil([&] { return main.isActive(); }, 10s)) << "the window manager gave no focus";
}

} // namespace

TEST(MiniPlayerOnADesktop, theToggleShowsAndClosesItWhileTheMainWindowKeepsTheFocus) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    kstest::MiniWorld world(QPoint(80, 80), &ks::Clock::system());
    QQuickWindow& main = world.scene->window();
    ASSERT_NO_FATAL_FAILURE(focusMainWindow(world));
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

TEST(MiniPlayerOnADesktop, alwaysStaysAboveTheMainWindowSixteenPixelsInsideTheCorner) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    // The main window lies over the bottom-right corner of the screen, where the mini player goes.
    kstest::MiniWorld world(QPoint(760, 560), &ks::Clock::system());
    QQuickWindow& main = world.scene->window();
    ASSERT_NO_FATAL_FAILURE(focusMainWindow(world));
    world.mini->start();
    kstest::runTask(world.scope->settings.toggleMini());
    ASSERT_EQ(world.scope->settings.miniMode(), app::MiniPlayerMode::always);
    ASSERT_TRUE(world.scope->settings.miniOnTop());
    ASSERT_TRUE(kstest::runUntil([&] { return world.mini->shown() && world.mini->window()->view()->isExposed(); }, 10s))
        << "the mini player was not mapped";
    QQuickWindow* mini = world.mini->window()->view();
    const WId miniId = mini->winId();
    const WId mainId = main.winId();

    // Above the main window in the window manager's stacking order (bottom first), and asked to
    // stay there; the main window keeps the focus.
    const auto stackedAbove = [&] {
        const QList<qulonglong> stacking = rootNumbers(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
        return stacking.contains(miniId) && stacking.contains(mainId) && stacking.indexOf(miniId) > stacking.indexOf(mainId);
    };
    EXPECT_TRUE(kstest::runUntil(stackedAbove, 5s)) << output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}).toStdString();
    EXPECT_TRUE(output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(miniId), QStringLiteral("_NET_WM_STATE")})
                    .contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    EXPECT_EQ(focusedWindowName(), QStringLiteral("Kestrand"));
    // Neither a click into the main window nor a request to raise it brings it over the mini player.
    const QPoint inMain = main.geometry().topLeft() + QPoint(20, 20);
    output(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(inMain.x()), QString::number(inMain.y()),
                                       QStringLiteral("click"), QStringLiteral("1")});
    output(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), QString::number(mainId)});
    kstest::runUntil([] { return false; }, 300ms);
    EXPECT_TRUE(stackedAbove()) << output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}).toStdString();

    // The visible window (inside the frame's shadow) is 16 px from the work area's right and
    // bottom edges.
    const QList<qulonglong> work = rootNumbers(QStringLiteral("_NET_WORKAREA"));
    ASSERT_GE(work.size(), 4);
    const QRect area{int(work[0]), int(work[1]), int(work[2]), int(work[3])};
    const int shadow = mini->property("shadowMargin").toInt();
    const auto content = [&] { return serverRect(miniId).adjusted(shadow, shadow, -shadow, -shadow); };
    EXPECT_TRUE(kstest::runUntil([&] {
        const QRect shown = content();
        return area.right() - shown.right() == 16 && area.bottom() - shown.bottom() == 16;
    }, 5s)) << "content at " << content().x() << "," << content().y() << " " << content().width() << "x" << content().height()
            << " in a work area of " << area.width() << "x" << area.height();
    EXPECT_EQ(content().size(), QSize(360, 68));
}

// The program's main window is frameless; covering its screen, some window managers (openbox
// among them) take it for a full-screen window and stack it above every window that only asks
// to stay on top. The mini player is still above it.
TEST(MiniPlayerOnADesktop, alwaysStaysAboveAFramelessMainWindowThatCoversTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    kstest::MiniWorld world(QPoint(0, 0), &ks::Clock::system());
    QQuickWindow& main = world.scene->window();
    main.setFlag(Qt::FramelessWindowHint, true);
    main.setGeometry(main.screen()->geometry());
    ASSERT_NO_FATAL_FAILURE(focusMainWindow(world));
    ASSERT_TRUE(kstest::runUntil([&] { return main.geometry() == main.screen()->geometry(); }, 10s));
    world.mini->start();
    kstest::runTask(world.scope->settings.toggleMini());
    ASSERT_EQ(world.scope->settings.miniMode(), app::MiniPlayerMode::always);
    ASSERT_TRUE(kstest::runUntil([&] { return world.mini->shown() && world.mini->window()->view()->isExposed(); }, 10s))
        << "the mini player was not mapped";
    const WId miniId = world.mini->window()->view()->winId();
    const WId mainId = main.winId();
    const auto stacking = [] { return output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}); };
    const auto stackedAbove = [&] {
        const QList<qulonglong> order = rootNumbers(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
        return order.contains(miniId) && order.contains(mainId) && order.indexOf(miniId) > order.indexOf(mainId);
    };
    EXPECT_TRUE(kstest::runUntil(stackedAbove, 5s)) << stacking().toStdString();
    // The main window, active again, stays below it.
    main.requestActivate();
    output(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), QString::number(mainId)});
    kstest::runUntil([] { return false; }, 300ms);
    EXPECT_TRUE(stackedAbove()) << stacking().toStdString();
    EXPECT_EQ(focusedWindowName(), QStringLiteral("Kestrand"));
}
