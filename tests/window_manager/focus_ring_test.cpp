// The focus ring under a real X server with a window manager: offscreen gives every window focus
// and takes no real input, so here the keys and clicks come from xdotool, as a person's would.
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

using kstest::xdotool;

bool ringShown(QmlScene&, QQuickItem* control) {
    for (QQuickItem* child : control->childItems()) {
        if (child->objectName() == QLatin1String("fxFocusRing")) return child->isVisible();
    }
    ADD_FAILURE() << "no focus ring in " << control->objectName().toStdString();
    return false;
}

TEST(FocusRing, showsAfterTabAndAClickLeavesTheKeysWhereTheyWere) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 480; height: 140
    color: Fx.base
    property int runs: 0
    Row {
        x: 20; y: 40; spacing: 16
        FxPill { objectName: "first"; label: "Play"; icon: "play"; primary: true; action: () => runs++ }
        FxPill { objectName: "second"; label: "Shuffle"; icon: "shuffle"; action: () => runs++ }
        FxIconButton { objectName: "third"; icon: "more"; tooltip: "More"; action: () => runs++ }
        FxPill { objectName: "off"; label: "Not now" }
    }
}
)"), QSize(480, 140));
    QQuickWindow& window = scene.window();
    window.setTitle(QStringLiteral("Kestrand focus ring"));
    ASSERT_TRUE(kstest::runUntil([&] { return window.isActive(); }, std::chrono::seconds(10))) << "the window manager gave no focus";
    QQuickItem* first = scene.item(QStringLiteral("first"));
    QQuickItem* second = scene.item(QStringLiteral("second"));
    QQuickItem* third = scene.item(QStringLiteral("third"));
    ASSERT_TRUE(first && second && third);
    EXPECT_FALSE(ringShown(scene, first));

    // Tab: the first pill takes focus by keyboard and shows its ring.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
    ASSERT_TRUE(kstest::runUntil([&] { return first->property("hasActiveFocus").toBool(); }, std::chrono::seconds(5)));
    scene.waitForFrame();
    EXPECT_TRUE(ringShown(scene, first));
    scene.save(QStringLiteral("fx_focus_ring_after_tab"));

    // A real click on the second pill runs it and leaves the keys where they were: the first pill
    // keeps the focus and its ring, the second shows none.
    const QPoint at = window.mapToGlobal(scene.centreOf(second).toPoint());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.root()->property("runs").toInt() == 1; }, std::chrono::seconds(5)));
    EXPECT_FALSE(second->property("hasActiveFocus").toBool());
    EXPECT_FALSE(ringShown(scene, second));
    EXPECT_TRUE(first->property("hasActiveFocus").toBool());
    EXPECT_TRUE(ringShown(scene, first));
    scene.save(QStringLiteral("fx_focus_ring_after_click"));

    // Tab goes on from the first pill: the second, then the icon button; Space activates it.
    for (QQuickItem* next : {second, third}) {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        ASSERT_TRUE(kstest::runUntil([&] { return next->property("hasActiveFocus").toBool(); }, std::chrono::seconds(5)));
        EXPECT_TRUE(ringShown(scene, next));
    }
    EXPECT_FALSE(ringShown(scene, first));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.root()->property("runs").toInt() == 2; }, std::chrono::seconds(5)));

    // The pill without an action is skipped: Tab wraps round to the first pill.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
    ASSERT_TRUE(kstest::runUntil([&] { return first->property("hasActiveFocus").toBool(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(ringShown(scene, first));
}

} // namespace
