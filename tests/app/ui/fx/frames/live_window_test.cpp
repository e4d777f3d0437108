// What lies over a live item's place, in a real window: the later siblings of the item and of its
// ancestors that draw something there, whatever their depth; and that a window of its own never
// comes up where child windows do not lie over their parent (here, Qt's offscreen platform).
#include "app/ui/fx/frames/live_window.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "tests/support/app_qml_plugin.h"

namespace {

using kstest::QmlScene;

// `place` is the live item in `card`; the rest are candidates for lying over it, each shown only
// when its case asks.
const QString overScene = QStringLiteral(R"(
import QtQuick
Item {
    width: 300; height: 200
    Rectangle { objectName: "before"; x: 10; y: 10; width: 60; height: 60; visible: false; color: "red" }
    Item {
        objectName: "card"
        x: 0; y: 0; width: 200; height: 200
        Item { objectName: "place"; x: 20; y: 20; width: 40; height: 40 }
        Rectangle { objectName: "inCard"; x: 30; y: 30; width: 10; height: 10; visible: false }
    }
    Rectangle { objectName: "faded"; x: 0; y: 0; width: 100; height: 100; opacity: 0 }
    Rectangle { objectName: "aside"; x: 150; y: 150; width: 30; height: 30 }
    Item { objectName: "empty"; x: 0; y: 0; width: 100; height: 100 }
    Item {
        objectName: "holder"
        x: 200; y: 0; width: 10; height: 10
        Rectangle { objectName: "reaching"; x: -190; y: 15; width: 30; height: 30; visible: false }
    }
    Item {
        objectName: "clipper"
        x: 200; y: 0; width: 10; height: 10; clip: true
        Rectangle { x: -190; y: 15; width: 30; height: 30 }
    }
    Rectangle { objectName: "below"; x: 0; y: 0; width: 100; height: 100; z: -1; visible: false }
}
)");

} // namespace

TEST(LiveWindow, whatIsDrawnOverThePlaceIsWhatALaterSiblingOfItOrOfAnAncestorDrawsThere) {
    QmlScene scene(overScene, QSize(300, 200));
    QQuickItem* place = scene.item(QStringLiteral("place"));
    QQuickItem* card = scene.item(QStringLiteral("card"));
    const QRectF rect(20, 20, 40, 40);
    // A faded item, an item that draws nothing itself, a clipped child and an item beside the
    // place leave it clear.
    ASSERT_FALSE(app::LiveWindow::drawnOver(*place, rect)) << "nothing shown lies over the place";

    struct Case {
        const char* shown;
        const QQuickItem* from;
        bool over;
        const char* why;
    };
    const Case cases[] = {
        {"inCard", place, true, "a later sibling inside the card"},
        {"inCard", card, false, "inside the frame the walk starts from"},
        {"before", place, false, "an earlier sibling lies under"},
        {"below", place, false, "a later sibling of lower z lies under"},
        {"reaching", place, true, "a child reaching out of its parent's box"},
    };
    for (const Case& c : cases) {
        QQuickItem* item = scene.item(QString::fromLatin1(c.shown));
        item->setVisible(true);
        EXPECT_EQ(app::LiveWindow::drawnOver(*c.from, rect), c.over) << c.shown << ": " << c.why;
        item->setVisible(false);
    }

    // A higher z lies over although earlier in the list.
    QQuickItem* before = scene.item(QStringLiteral("before"));
    before->setVisible(true);
    before->setZ(1);
    EXPECT_TRUE(app::LiveWindow::drawnOver(*place, rect));
    before->setVisible(false);

    // The faded item, once it shows.
    scene.item(QStringLiteral("faded"))->setOpacity(0.5);
    EXPECT_TRUE(app::LiveWindow::drawnOver(*place, rect));
}

TEST(LiveWindow, neverComesUpWhereChildWindowsDoNotLieOverTheirParent) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) GTEST_SKIP() << "this platform lays child windows over their parent";
    QmlScene scene(overScene, QSize(300, 200));
    ASSERT_TRUE(scene.waitForFrame());
    app::LiveWindow live(*scene.item(QStringLiteral("place")));
    int changes = 0;
    QObject::connect(&live, &app::LiveWindow::upChanged, [&] { ++changes; });
    live.setWanted(true);
    live.setFrame(scene.item(QStringLiteral("card")), 8, 1);
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(live.up());
    EXPECT_EQ(live.window(), nullptr) << "a window was made that could not lie over the place";
    EXPECT_EQ(changes, 0);
}
