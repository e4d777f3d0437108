// A view driven by smooth wheel steps in a real window: it gets the toolkit's scroll bar (6 px,
// radius 3, the line colour, shown while the view moves or the pointer is over the view), a drag of the
// thumb crosses the whole list, and a mouse drag on the rows no longer scrolls the list.
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

using kstest::QmlScene;
using kstest::runUntil;

namespace {

const char* const wheelListScene = R"(
import QtQuick
import Kestrand
Rectangle {
    width: 400; height: 300
    color: Fx.base
    ListView {
        id: rows
        objectName: "rows"
        anchors.fill: parent
        model: 2000
        delegate: Rectangle { width: ListView.view.width; height: 30; color: index % 2 ? Fx.raised : Fx.panel }
        SmoothWheel { flickable: rows }
    }
}
)";

QQuickItem* toolkitScrollBarOf(QQuickItem* view) {
    for (QQuickItem* child : view->childItems())
        if (child->objectName() == QLatin1String("fxScrollBar")) return child;
    return nullptr;
}

void dragWithMouse(QmlScene& scene, QPointF from, QPointF to) {
    scene.mouseMove(from);
    scene.mousePress(from);
    for (int step = 1; step <= 10; ++step) {
        scene.mouseMove(from + (to - from) * step / 10.0);
        (void)runUntil([] { return false; }, std::chrono::milliseconds(16));
    }
    scene.mouseRelease(to);
}

TEST(FxScrollBar, aWheelDrivenListGetsTheToolkitsBarWhoseThumbCrossesItInOneDrag) {
    QmlScene scene(QString::fromUtf8(wheelListScene), QSize(400, 300));
    QQuickItem* rows = scene.item(QStringLiteral("rows"));
    ASSERT_TRUE(runUntil([&] { return toolkitScrollBarOf(rows) != nullptr; }));
    QQuickItem* bar = toolkitScrollBarOf(rows);
    auto* thumb = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(thumb, nullptr);
    scene.waitForFrame();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_DOUBLE_EQ(thumb->width(), 6);
    EXPECT_DOUBLE_EQ(thumb->property("radius").toDouble(), 3);
    EXPECT_EQ(thumb->property("color").value<QColor>(), QColor(0x35, 0x33, 0x3C));
    EXPECT_DOUBLE_EQ(bar->x() + bar->width(), rows->width()) << "the bar lies on the view's right edge";
    EXPECT_DOUBLE_EQ(thumb->opacity(), 0) << "a still list shows no thumb";

    // The pointer over the rows shows the thumb, and it goes once the pointer has left the view.
    scene.mouseMove(QPointF(150, 150));
    EXPECT_TRUE(runUntil([&] { return thumb->opacity() > 0.5; })) << "no thumb while the pointer is over the rows";
    scene.mouseMove(QPointF(-20, 150));
    EXPECT_TRUE(runUntil([&] { return thumb->opacity() == 0; })) << "the thumb stays after the pointer left";

    // The pointer over the bar shows the thumb; a drag of it to the bottom shows the last row.
    const QPointF top = scene.pointOf(thumb, QPointF(thumb->width() / 2, 4));
    scene.mouseMove(top);
    EXPECT_TRUE(runUntil([&] { return thumb->opacity() > 0.5; })) << "no thumb under the pointer";
    dragWithMouse(scene, top, QPointF(top.x(), scene.pointOf(bar, QPointF(0, bar->height() + 30)).y()));
    EXPECT_TRUE(runUntil([&] { return rows->property("atYEnd").toBool(); })) << "the drag did not reach the end";
    scene.save(QStringLiteral("fx_scroll_bar_at_the_end"));
}

TEST(FxScrollBar, aMouseDragOnTheRowsDoesNotScrollTheList) {
    QmlScene scene(QString::fromUtf8(wheelListScene), QSize(400, 300));
    QQuickItem* rows = scene.item(QStringLiteral("rows"));
    scene.waitForFrame();
    dragWithMouse(scene, QPointF(150, 250), QPointF(150, 20));
    runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_DOUBLE_EQ(rows->property("contentY").toDouble(), 0) << "the mouse dragged or flung the list";
    EXPECT_TRUE(rows->property("interactive").toBool()) << "a touch drags the list still";
}

} // namespace
