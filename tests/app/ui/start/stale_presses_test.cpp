// Stale presses: a device that goes down again with another pointer while its old press never came
// up has the old pointer cancelled before the new press reaches the window.
#include "app/ui/launch/stale_presses.h"

#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTest>
#include <QTouchEvent>

using app::PointerChange;
using app::PointerDatum;

TEST(StalePresses, onlyANewPointerGoingDownOnAHeldDeviceIsStale) {
    constexpr qint64 mouse = 1;
    constexpr qint64 touch = 2;
    const auto down = [](qint64 device, qint64 id) { return PointerDatum{device, id, PointerChange::down}; };
    const auto up = [](qint64 device, qint64 id) { return PointerDatum{device, id, PointerChange::up}; };
    const auto is = [](PointerChange change) { return [change](qint64 device, qint64 id) { return PointerDatum{device, id, change}; }; };
    struct Case {
        const char* name;
        QList<QList<PointerDatum>> packets;
        QList<QList<qint64>> stale; // per packet
    };
    const Case cases[] = {
        {"down, up, down with new ids", {{down(mouse, 1)}, {up(mouse, 1)}, {down(mouse, 2)}}, {{}, {}, {}}},
        {"down 1 then down 2", {{down(mouse, 1)}, {down(mouse, 2)}}, {{}, {1}}},
        {"in one packet", {{down(touch, 4), down(touch, 5)}}, {{4}}},
        {"mouse and touch at once", {{down(mouse, 1)}, {down(touch, 7)}, {down(mouse, 1)}}, {{}, {}, {}}},
        {"the same pointer again", {{down(mouse, 3)}, {down(mouse, 3)}}, {{}, {}}},
        {"a cancel or a remove forgets the press",
         {{down(touch, 1)}, {is(PointerChange::cancel)(touch, 1)}, {down(touch, 2)}, {is(PointerChange::remove)(touch, 2)}, {down(touch, 3)}},
         {{}, {}, {}, {}, {}}},
        {"moves, hovers and scrolls change nothing",
         {{down(mouse, 1)}, {is(PointerChange::move)(mouse, 9), is(PointerChange::hover)(mouse, 9), is(PointerChange::scroll)(mouse, 9)}, {down(mouse, 2)}},
         {{}, {}, {1}}},
        {"the newer press is held next", {{down(mouse, 1)}, {down(mouse, 2)}, {down(mouse, 3)}}, {{}, {1}, {2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::StalePresses filter;
        for (qsizetype i = 0; i < c.packets.size(); ++i) EXPECT_EQ(filter.staleIn(c.packets[i]), c.stale[i]) << "packet " << i;
    }
}

namespace {

// A touch area that writes down what it is told, in order.
const QString touchArea = QStringLiteral(R"(
import QtQuick
Item {
    property var heard: []
    MultiPointTouchArea {
        objectName: "area"
        anchors.fill: parent
        onPressed: points => { for (const p of points) heard.push("pressed " + p.pointId) }
        onCanceled: points => { heard.push("canceled") }
    }
}
)");

QStringList heard(kstest::QmlScene& scene) { return scene.root()->property("heard").toStringList(); }

} // namespace

TEST(StalePresses, aPressWhoseReleaseWasLostIsCancelledBeforeTheNextPressOfTheDevice) {
    // Made before the scene and gone after it; deleting it takes it off the platform's list.
    const std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());
    QPointingDevice* device = owned.get();
    kstest::QmlScene scene(touchArea, QSize(300, 200));
    QWindow* window = &scene.window();
    const std::function<void()> uninstall = app::StalePresses::install(*QCoreApplication::instance());

    // Id 1 goes down and its release is lost; id 2 goes down on the same screen.
    QTest::touchEvent(window, device).press(1, QPoint(60, 60));
    QTest::touchEvent(window, device).stationary(1).press(2, QPoint(120, 60));
    EXPECT_EQ(heard(scene), (QStringList{QStringLiteral("pressed 1"), QStringLiteral("canceled"), QStringLiteral("pressed 2")}));
    QTest::touchEvent(window, device).release(1, QPoint(60, 60)).release(2, QPoint(120, 60));

    // A press that came up properly is not cancelled by the next one.
    scene.root()->setProperty("heard", QStringList());
    QTest::touchEvent(window, device).press(3, QPoint(60, 60));
    QTest::touchEvent(window, device).release(3, QPoint(60, 60));
    QTest::touchEvent(window, device).press(4, QPoint(80, 60));
    QTest::touchEvent(window, device).release(4, QPoint(80, 60));
    EXPECT_EQ(heard(scene), (QStringList{QStringLiteral("pressed 3"), QStringLiteral("pressed 4")}));

    // Taken out again, the window is handed the events as they are.
    uninstall();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scene.root()->setProperty("heard", QStringList());
    QTest::touchEvent(window, device).press(5, QPoint(60, 60));
    QTest::touchEvent(window, device).stationary(5).press(6, QPoint(120, 60));
    EXPECT_EQ(heard(scene), (QStringList{QStringLiteral("pressed 5"), QStringLiteral("pressed 6")}));
    QTest::touchEvent(window, device).release(5, QPoint(60, 60)).release(6, QPoint(120, 60));
}
