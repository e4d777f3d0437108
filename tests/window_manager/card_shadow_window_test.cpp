// A card's shadow as OpenGL (llvmpipe) draws it in a real window: around the card, under its
// rounded corners and below it, and nothing under the middle of the card, which the card's
// picture covers.
#include "app/ui/fx/art/card_shadow.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "tests/support/app_qml_plugin.h"

namespace {

TEST(CardShadowInAWindow, theShadowIsDrawnAroundTheBoxAndUnderItsCornersButNotUnderItsMiddle) {
    struct Case {
        const char* name;
        qreal radius;
    };
    for (const Case& c : {Case{"square", 0}, Case{"rounded", 12}, Case{"round", 50}}) {
        SCOPED_TRACE(c.name);
        kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#808080"
    CardShadow { objectName: "shadow"; x: 60; y: 60; width: 100; height: 100; blur: 18; offsetY: 6; colour: "#ff000000" }
}
)"),
                               QSize(220, 240));
        if (scene.window().rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            GTEST_SKIP() << "the shadow is drawn only through a graphics API";
        scene.item(QStringLiteral("shadow"))->setProperty("cornerRadius", c.radius);
        ASSERT_TRUE(scene.waitForFrame());
        ASSERT_TRUE(scene.waitForFrame());
        const QImage seen = scene.grab();
        const QColor background(0x80, 0x80, 0x80);
        const auto bare = [&](int x, int y) { return seen.pixelColor(x, y) == background; };
        const auto shaded = [&](int x, int y) { return seen.pixelColor(x, y).red() < 0x80 - 8; };

        const QRectF hole = app::CardShadow::hole(QSizeF(100, 100), c.radius).translated(60, 60);
        ASSERT_FALSE(hole.isEmpty());
        // The middle is left undrawn, up to the hole's edges.
        for (const QPointF at : {hole.center(), hole.topLeft() + QPointF(1, 1), hole.bottomRight() - QPointF(1, 1)})
            EXPECT_TRUE(bare(int(at.x()), int(at.y()))) << at.x() << "," << at.y();
        // Around the box on every side, strongest below it, and inside the box's edge.
        EXPECT_TRUE(shaded(55, 110));
        EXPECT_TRUE(shaded(165, 110));
        EXPECT_TRUE(shaded(110, 58));
        EXPECT_TRUE(shaded(110, 168));
        EXPECT_TRUE(shaded(110, int(hole.top()) - 1));
        EXPECT_TRUE(shaded(int(hole.left()) - 1, 110));
        // Towards the box's corner, just outside the hole.
        EXPECT_TRUE(shaded(int(hole.left()) - 1, int(hole.top()) - 1));
        // Far from the box, nothing.
        EXPECT_TRUE(bare(5, 5));
        EXPECT_TRUE(bare(215, 235));
    }
}

} // namespace
