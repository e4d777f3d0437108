// The card shadow's picture: how far it reaches, how strong it is under the card and at its
// edges, and how a round card's differs from a square one's.
#include "app/ui/fx/art/card_shadow.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace {

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

TEST(CardShadow, theShadowReachesTheBlurPastTheBoxAndFadesFromItsEdges) {
    const QColor colour(0, 0, 0, 0x47);
    struct Case {
        qreal scale;
        int side; // the picture's side in device pixels
    };
    for (const Case& c : {Case{1, 136}, Case{2, 272}}) {
        const QImage image = app::CardShadow::shadowImage(QSizeF(100, 100), 6, 18, colour, c.scale);
        ASSERT_EQ(image.size(), QSize(c.side, c.side)) << c.scale;
        EXPECT_DOUBLE_EQ(image.devicePixelRatio(), c.scale);
        const int middle = c.side / 2;
        // Under the middle of the box: the colour's own strength; far outside: nothing.
        EXPECT_NEAR(alphaAt(image, middle, middle), 0x47, 1) << c.scale;
        EXPECT_LE(alphaAt(image, 0, middle), 1) << c.scale;
        EXPECT_LE(alphaAt(image, 0, 0), 1) << c.scale;
        // At the box's edge about half as strong, the same on every side.
        const int edge = int(18 * c.scale);
        const int left = alphaAt(image, edge, middle);
        EXPECT_NEAR(left, 0x47 / 2, 4) << c.scale;
        EXPECT_EQ(alphaAt(image, c.side - 1 - edge, middle), left) << c.scale;
        EXPECT_EQ(alphaAt(image, middle, edge), left) << c.scale;
        // Darker towards the box, every step of the way.
        for (int x = 1; x <= middle; ++x) EXPECT_GE(alphaAt(image, x, middle), alphaAt(image, x - 1, middle)) << x;
    }
}

TEST(CardShadow, aRoundCardsShadowIsLighterAtTheBoxCornerAndTakesTheColour) {
    const QImage square = app::CardShadow::shadowImage(QSizeF(100, 100), 0, 18, QColor(0, 0, 0, 0x47), 1);
    const QImage round = app::CardShadow::shadowImage(QSizeF(100, 100), 50, 18, QColor(0, 0, 0, 0x47), 1);
    EXPECT_LT(alphaAt(round, 18, 18), alphaAt(square, 18, 18) - 5);
    EXPECT_NEAR(alphaAt(round, 68, 68), alphaAt(square, 68, 68), 2);

    const QImage red = app::CardShadow::shadowImage(QSizeF(60, 60), 6, 0, QColor(255, 0, 0, 128), 1);
    EXPECT_EQ(red.size(), QSize(60, 60));
    const QRgb middle = red.pixel(30, 30);
    EXPECT_EQ(qAlpha(middle), 128);
    EXPECT_EQ(qRed(middle), 128); // premultiplied
    EXPECT_EQ(qGreen(middle), 0);
}

} // namespace
