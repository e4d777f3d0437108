// A view in a shell card, scrolled: while its content moves, the card counts it among its moving
// drawings and keeps no still picture of it, and once the content has stood still a moment the
// count goes back; a view outside any card tells nothing.
#include "app/ui/fx/pages/content_motion.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

const char* const cardScene = R"(
import QtQuick
import Kestrand
Rectangle {
    width: 400; height: 300
    color: Fx.base
    ShellCard {
        objectName: "card"
        anchors.fill: parent
        surround: Fx.base
        Loader {
            objectName: "holder"
            anchors.fill: parent
            sourceComponent: ListView {
                id: rows
                objectName: "rows"
                model: 2000
                delegate: Rectangle { width: ListView.view.width; height: 30; color: index % 2 ? Fx.raised : Fx.panel }
                SmoothWheel { flickable: rows }
            }
        }
    }
    ListView {
        id: loose
        objectName: "loose"
        width: 100; height: 100
        model: 100
        delegate: Item { width: 100; height: 30 }
        SmoothWheel { flickable: loose }
    }
}
)";

TEST(ContentMotion, aScrolledViewCountsInItsCardWhileItsContentMovesAndNotOnceItStandsStill) {
    QmlScene scene(QString::fromUtf8(cardScene), QSize(400, 300));
    QQuickItem* card = scene.item(QStringLiteral("card"));
    QQuickItem* rows = scene.item(QStringLiteral("rows"));
    ASSERT_TRUE(card && rows);
    EXPECT_EQ(app::ContentMotion::cardOf(rows), card);
    ASSERT_TRUE(runUntil([&] { return card->property("movingDrawings").toInt() == 0; }, 5s));
    const bool painted = card->property("painted").toBool();
    const auto moving = [&] { return card->property("movingDrawings").toInt(); };

    // Steps of a scroll, each sooner than the hold: counted once for the whole of it.
    for (int step = 1; step <= 5; ++step) {
        rows->setProperty("contentY", 40.0 * step);
        (void)runUntil([] { return false; }, 50ms);
        EXPECT_EQ(moving(), 1) << "step " << step;
        if (painted) EXPECT_FALSE(card->property("still").toBool()) << "step " << step;
    }
    ASSERT_TRUE(runUntil([&] { return moving() == 0; }, 3s)) << "the count stayed after the content stood still";
    if (painted) EXPECT_TRUE(card->property("still").toBool());

    // Sideways too; and a view that goes while its content moves takes its count with it.
    rows->setProperty("contentX", 10.0);
    EXPECT_EQ(moving(), 1);
    scene.item(QStringLiteral("holder"))->setProperty("active", false);
    EXPECT_TRUE(runUntil([&] { return moving() == 0; }, 100ms)) << "the count stayed after its view went";

    // A view in no card finds none, and its moves are let be.
    QQuickItem* loose = scene.item(QStringLiteral("loose"));
    EXPECT_EQ(app::ContentMotion::cardOf(loose), nullptr);
    loose->setProperty("contentY", 300.0);
}

} // namespace
