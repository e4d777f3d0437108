// The collapsing hero in a window: its expanded height is measured from its text, so a title of
// two lines with three lines of details makes it taller than its art, and nothing of it is cut at
// the top.
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

using kstest::QmlScene;

namespace {

const QString heroScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 1000; height: 700
    color: Fx.panel
    property string title: ""
    property int detailLines: 1
    Flickable {
        id: view
        anchors.fill: parent
        contentHeight: 2000
        Item { width: 1; height: hero.extent }
    }
    CollapsingHero {
        id: hero
        objectName: "hero"
        flickable: view
        eyebrow: "Album"
        title: parent.title
        details: Component {
            Column {
                Repeater {
                    model: detailLines
                    FxText { objectName: "detailLine"; text: "A line of details"; height: 20 }
                }
            }
        }
        actions: Component { FxPill { label: "Play"; height: 42 } }
    }
}
)");

double topOf(QmlScene& scene, const char* name) {
    return scene.item(QString::fromLatin1(name))->mapToScene(QPointF(0, 0)).y();
}

TEST(CollapsingHeroScreen, theExpandedHeightFollowsTheTextAndNothingIsCutAtTheTop) {
    QmlScene scene(heroScene, QSize(1000, 700));
    scene.root()->setProperty("title", QStringLiteral("Short"));
    scene.waitForFrame();
    QQuickItem* hero = scene.item(QStringLiteral("hero"));
    const double small = hero->property("extent").toDouble();
    // The art (232 px) is the tallest part: 36 above, 40 below.
    EXPECT_DOUBLE_EQ(small, 36 + 232 + 40);

    scene.root()->setProperty("title", QStringLiteral("A Title Long Enough to Take Two Lines at the Size of the Hero"));
    scene.root()->setProperty("detailLines", 4);
    ASSERT_TRUE(kstest::runUntil([&] { return hero->property("extent").toDouble() > small + 20; }));
    scene.waitForFrame();
    EXPECT_EQ(scene.item(QStringLiteral("heroTitle"))->property("lineCount").toInt(), 2);
    EXPECT_GE(topOf(scene, "heroText"), 36 - 0.5);
    EXPECT_NEAR(topOf(scene, "heroArt"), 36, 0.5);
    scene.save(QStringLiteral("hero_tall_text"));
}

} // namespace
