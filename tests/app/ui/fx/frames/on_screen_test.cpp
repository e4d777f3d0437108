// Whether an item can be seen, in a real window: its own and its ancestors' visibility, the
// window shown or hidden, a covering layer that hides what lies outside it, and a place scrolled
// out of a list's view or out of the window.
#include "app/ui/fx/frames/on_screen.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/app_qml_plugin.h"

namespace {

using kstest::QmlScene;
using kstest::runUntil;

const QString sightScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Item {
    property alias coverOn: cover.active
    Item {
        objectName: "page"
        anchors.fill: parent
        Rectangle { objectName: "picture"; width: 40; height: 40; color: "red" }
    }
    Item {
        id: layer
        objectName: "layer"
        anchors.fill: parent
        Rectangle { objectName: "dialogPicture"; width: 40; height: 40; color: "blue" }
    }
    WindowCover { id: cover; layer: layer }
}
)");

struct Watched {
    app::OnScreen sight;
    int changes = 0;
    explicit Watched(QQuickItem* item) {
        QObject::connect(&sight, &app::OnScreen::shownChanged, [this] { ++changes; });
        sight.setItem(item);
    }
};

} // namespace

TEST(OnScreen, anItemIsSeenWhileItAndItsAncestorsAreVisibleInAShownWindow) {
    QmlScene scene(sightScene, QSize(200, 200));
    ASSERT_TRUE(scene.waitForFrame());
    Watched picture(scene.item(QStringLiteral("picture")));
    EXPECT_TRUE(picture.sight.shown());
    picture.changes = 0;

    scene.item(QStringLiteral("picture"))->setVisible(false);
    EXPECT_FALSE(picture.sight.shown());
    scene.item(QStringLiteral("picture"))->setVisible(true);
    EXPECT_TRUE(picture.sight.shown());
    // An ancestor hidden hides it too.
    scene.item(QStringLiteral("page"))->setVisible(false);
    EXPECT_FALSE(picture.sight.shown());
    scene.item(QStringLiteral("page"))->setVisible(true);
    EXPECT_TRUE(picture.sight.shown());
    // So does the window, until it is shown again.
    scene.window().hide();
    EXPECT_TRUE(runUntil([&] { return !picture.sight.shown(); }));
    scene.window().show();
    EXPECT_TRUE(runUntil([&] { return picture.sight.shown(); }));
    EXPECT_EQ(picture.changes, 6);

    // An item taken out of its window is not seen; one with no item never is.
    scene.item(QStringLiteral("picture"))->setParentItem(nullptr);
    EXPECT_FALSE(picture.sight.shown());
    app::OnScreen none;
    EXPECT_FALSE(none.shown());
}

TEST(OnScreen, aCoveringLayerHidesWhatLiesOutsideItAndNotWhatItHolds) {
    QmlScene scene(sightScene, QSize(200, 200));
    ASSERT_TRUE(scene.waitForFrame());
    Watched behind(scene.item(QStringLiteral("picture")));
    Watched inside(scene.item(QStringLiteral("dialogPicture")));
    ASSERT_TRUE(behind.sight.shown());

    scene.root()->setProperty("coverOn", true);
    EXPECT_FALSE(behind.sight.shown());
    EXPECT_TRUE(inside.sight.shown());
    scene.root()->setProperty("coverOn", false);
    EXPECT_TRUE(behind.sight.shown());

    // A layer that goes while it covers uncovers what it hid.
    scene.root()->setProperty("coverOn", true);
    ASSERT_FALSE(behind.sight.shown());
    delete scene.item(QStringLiteral("layer"));
    EXPECT_TRUE(behind.sight.shown());
}

TEST(OnScreen, anItemScrolledOutOfItsListsViewOrOutOfTheWindowIsNotSeen) {
    QmlScene scene(QStringLiteral(R"(
import QtQuick
Item {
    Flickable {
        objectName: "list"
        width: 200; height: 100
        contentHeight: 1000
        clip: true
        Rectangle { objectName: "row"; y: 40; width: 200; height: 20; color: "red" }
    }
    Flickable {
        objectName: "unclipped"
        y: 100; width: 200; height: 100
        contentHeight: 1000
        Rectangle { objectName: "looseRow"; y: 40; width: 200; height: 20; color: "blue" }
    }
}
)"), QSize(200, 200));
    ASSERT_TRUE(scene.waitForFrame());
    Watched row(scene.item(QStringLiteral("row")));
    Watched looseRow(scene.item(QStringLiteral("looseRow")));
    ASSERT_TRUE(row.sight.shown());
    ASSERT_TRUE(looseRow.sight.shown());

    struct Step {
        const char* list;
        double contentY;
        bool shown;
    };
    // The clipped list's view is its box; the other's the window.
    const Step steps[] = {{"list", 50, true}, {"list", 60, false}, {"list", -100, false}, {"list", -50, true},
                          {"unclipped", 100, true}, {"unclipped", 159, true}, {"unclipped", 161, false},
                          {"unclipped", -100, false}, {"unclipped", -50, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.list) + " at " + std::to_string(step.contentY));
        scene.item(QString::fromLatin1(step.list))->setProperty("contentY", step.contentY);
        const Watched& watched = std::string_view(step.list) == "list" ? row : looseRow;
        EXPECT_EQ(watched.sight.shown(), step.shown);
    }

    // A row given to another parent is watched there.
    QQuickItem* moved = scene.item(QStringLiteral("row"));
    moved->setParentItem(scene.root());
    moved->setY(300);
    EXPECT_FALSE(row.sight.shown());
    moved->setY(150);
    EXPECT_TRUE(row.sight.shown());
}
