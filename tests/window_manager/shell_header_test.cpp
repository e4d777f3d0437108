// The main header's caption behaviour under a real X server with openbox: a double-click on its
// empty background maximizes and restores the window, one on a button does not, and dragging
// the header moves the window. The input comes from xdotool, as a person's would.
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/xdotool.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

namespace {

using kstest::QmlScene;
using kstest::runUntil;
using std::chrono::seconds;

using kstest::xdotool;

bool doubleClickAt(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                    QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                    QStringLiteral("1")});
}

bool maximised(QWindow& window) { return window.windowStates().testFlag(Qt::WindowMaximized); }

// Lets a few hundred milliseconds of events pass (for a change that must not come).
void pass() { runUntil([] { return false; }, std::chrono::milliseconds(600)); }

} // namespace

TEST(ShellHeaderOnADesktop, doubleClickMaximizesOnlyOnTheEmptyHeaderAndDraggingMovesTheWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 900; height: 300
    color: Fx.base
    property int settingsRuns: 0
    AppHeader {
        objectName: "header"
        width: parent.width
        leadWidth: 248
        onBack: () => {}
        onSearch: () => {}
        onSettings: () => settingsRuns++
    }
}
)"), QSize(900, 300));
    QQuickWindow& window = scene.window();
    window.setTitle(QStringLiteral("Kestrand header"));
    window.setPosition(100, 100);
    ASSERT_TRUE(runUntil([&] { return window.isActive(); }, seconds(10))) << "the window manager gave no focus";
    pass();
    ASSERT_FALSE(maximised(window));
    QQuickItem* header = scene.item(QStringLiteral("header"));
    QQuickItem* settings = scene.item(QStringLiteral("settingsButton"));
    ASSERT_TRUE(header && settings);
    // The empty middle of the header, between the forward button and the square buttons.
    const auto empty = [&] { return window.mapToGlobal(scene.pointOf(header, {500, 24}).toPoint()); };

    // A double-click on a button runs the button and leaves the window as it is.
    ASSERT_TRUE(doubleClickAt(window.mapToGlobal(scene.centreOf(settings).toPoint())));
    ASSERT_TRUE(runUntil([&] { return scene.root()->property("settingsRuns").toInt() >= 1; }, seconds(5)));
    pass();
    EXPECT_FALSE(maximised(window));

    // On the empty header it maximizes, and a second double-click restores.
    ASSERT_TRUE(doubleClickAt(empty()));
    ASSERT_TRUE(runUntil([&] { return maximised(window); }, seconds(5)));
    pass();
    ASSERT_TRUE(doubleClickAt(empty()));
    ASSERT_TRUE(runUntil([&] { return !maximised(window); }, seconds(5)));
    pass();

    // Dragging the header moves the window with the pointer.
    const QPoint before = window.position();
    const QPoint start = empty();
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 8; ++step) {
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(start.x() + step * 15),
                             QString::number(start.y() + step * 10)}));
        runUntil([] { return false; }, std::chrono::milliseconds(40));
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(runUntil([&] { return (window.position() - before).manhattanLength() > 60; }, seconds(5)))
        << "the window stayed at " << window.position().x() << "," << window.position().y();
    EXPECT_NEAR(window.position().x() - before.x(), 120, 30);
    EXPECT_NEAR(window.position().y() - before.y(), 80, 30);
    scene.waitForFrame();
    scene.save(QStringLiteral("shell_header_desktop"));
}
