// The pointer resting over a window that keeps drawing (a playing track's seek bar, say): every
// frame delivers a hover at the pointer's place, and with the reset installed Qt Quick's list of
// the pointer handlers that delivery reached stays as short as one delivery makes it, while
// hovers still follow what moves under the pointer.
#include "host/hover_targets_reset.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <QtQuick/private/qquickpointerhandler_p_p.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

qsizetype deliveryTargets() {
    return QQuickPointerHandlerPrivate::deviceDeliveryTargets(QPointingDevice::primaryPointingDevice()).size();
}

TEST(HoverTargetsReset, aPointerRestingOverADrawingWindowKeepsTheHandlersListShortAndHoversStillFollowItems) {
    host::HoverTargetsReset::install();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Window {\n"
                      "    width: 320; height: 220; color: \"#16151a\"\n"
                      "    HoverHandler {}\n"
                      "    Item { anchors.fill: parent; HoverHandler {} }\n"
                      "    Rectangle {\n"
                      "        objectName: \"mover\"; x: 220; y: 80; width: 60; height: 60; color: \"#c6f432\"\n"
                      "        property alias hovered: hover.hovered\n"
                      "        HoverHandler { id: hover }\n"
                      "    }\n"
                      "    Rectangle {\n"
                      "        width: 10; height: 10; color: \"white\"\n"
                      "        NumberAnimation on x { from: 0; to: 300; duration: 800; loops: Animation.Infinite }\n"
                      "    }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/hover_targets_reset_test.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    int frames = 0;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { ++frames; });
    window->setPosition(40, 40);
    window->show();
    ASSERT_TRUE(kstest::runUntil([&] { return frames > 0; }, 10s)) << "the window drew no frame";
    const QPointF at(100, 110);
    QMouseEvent move(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &move);

    // Each frame's hover reaches the two handlers under the pointer; without the reset the list
    // held about two more entries a frame.
    const int from = frames;
    ASSERT_TRUE(kstest::runUntil([&] { return frames >= from + 60; }, 30s)) << frames - from << " frames";
    EXPECT_LE(deliveryTargets(), 4);

    QObject* mover = window->findChild<QObject*>(QStringLiteral("mover"));
    ASSERT_NE(mover, nullptr);
    EXPECT_FALSE(mover->property("hovered").toBool());
    mover->setProperty("x", 70);
    EXPECT_TRUE(kstest::runUntil([&] { return mover->property("hovered").toBool(); }, 5s))
        << "an item that moved under the resting pointer was not hovered";
    mover->setProperty("x", 220);
    EXPECT_TRUE(kstest::runUntil([&] { return !mover->property("hovered").toBool(); }, 5s))
        << "an item that moved away from the resting pointer stayed hovered";
    EXPECT_LE(deliveryTargets(), 4);
    window->hide();
}

} // namespace
