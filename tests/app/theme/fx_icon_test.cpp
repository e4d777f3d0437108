/*
 * Draws the icon set with the app's own painter and with QtSvg and compares the images in both
 * directions, so that a missing stroke is found as well as an extra one. Further tests measure the
 * outline's width in summed alpha, look at single pixels of filled and unfilled shapes, and check
 * named entries of the set. The path parser is tested by itself through the bounds of the paths it
 * returns, including what is left of malformed data.
 */
#include "app/theme/fx_icon_painter.h"
#include "app/theme/fx_icon_set.h"
#include "app/theme/svg_path_parser.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QImage blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without the fill leftover memory could count as
    // ink.
    image.fill(Qt::transparent);
    return image;
}

QImage ours(const app::FxIconData& icon, int size) {
    QImage image = blank(size);
    QPainter painter(&image);
    app::paintFxIcon(painter, icon, Qt::black, size);
    return image;
}

// The same path data drawn by QtSvg, as an SVG document with the kit's outline.
QImage qtSvg(const app::FxIconData& icon, int size) {
    // The view box is the 24-unit grid of the path data; render() later stretches it to the wanted
    // size, and the stroke width scales along.
    QString svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>");
    for (qsizetype i = 0; i < icon.paths.size(); ++i) {
        // `filled` holds path indexes, so one icon can mix filled and outline-only paths, while
        // the stroke is drawn on them all.
        svg += QStringLiteral("<path d='%1' fill='%2' stroke='black' stroke-width='1.75' stroke-linecap='round' "
                              "stroke-linejoin='round'/>")
                   .arg(icon.paths[i], icon.filled.contains(int(i)) ? QStringLiteral("black") : QStringLiteral("none"));
    }
    svg += QStringLiteral("</svg>");
    QSvgRenderer renderer(svg.toUtf8());
    QImage image = blank(size);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

// Pixels drawn (at least half covered) in `a` with nothing drawn in `b` within one pixel.
int strayPixels(const QImage& a, const QImage& b) {
    // The count is one-sided: it finds ink in `a` that `b` lacks and not the reverse, so callers
    // compare both ways.
    int stray = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The two limits differ on purpose: ink counts from alpha 128, but a neighbour above
            // 32 is enough to match it. A pixel of 200 beside one of 40 is therefore not stray,
            // which absorbs differences in antialiasing.
            if (qAlpha(a.pixel(x, y)) < 128) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // The range checks come first because pixel() must not be called outside the
                    // image, and at the border some neighbours lie outside.
                    near = nx >= 0 && ny >= 0 && nx < b.width() && ny < b.height() && qAlpha(b.pixel(nx, ny)) > 32;
                }
            if (!near) ++stray;
        }
    }
    return stray;
}

TEST(FxIcons, everyIconMatchesQtSvgsOutlineOfTheSamePathWithinOnePixel) {
    int checked = 0;
    for (const auto& entry : app::FxIconSet::entries()) {
        // An entry without paths draws nothing on either side and would raise the count without
        // testing anything.
        if (entry.icon.isEmpty()) continue;
        for (const int size : {12, 24}) {
            const QImage mine = ours(entry.icon, size);
            const QImage reference = qtSvg(entry.icon, size);
            EXPECT_EQ(strayPixels(mine, reference), 0) << entry.name.toStdString() << " at " << size;
            EXPECT_EQ(strayPixels(reference, mine), 0) << entry.name.toStdString() << " at " << size;
            ++checked;
        }
    }
    // Guards against a loop that passes because it compared nothing: at two sizes an icon, more
    // than 200 checks need over 100 icons.
    EXPECT_GT(checked, 200);
}

TEST(FxIcons, theSetHasTheIconsTheControlsDrawThemselves) {
    // ASSERT stops the test on a missing icon, since the lines below dereference what find()
    // returns.
    for (const QString& name : {QStringLiteral("play"), QStringLiteral("check"), QStringLiteral("power"),
                               QStringLiteral("pin"), QStringLiteral("pinFilled")})
        ASSERT_NE(app::FxIconSet::find(name), nullptr) << name.toStdString();
    EXPECT_EQ(app::FxIconSet::find(QStringLiteral("play"))->paths,
              QStringList{QStringLiteral("M5 5a2 2 0 0 1 3.008-1.728l11.997 6.998a2 2 0 0 1 .003 3.458l-12 7A2 2 0 0 1 5 19z")});
    EXPECT_EQ(app::FxIconSet::find(QStringLiteral("check"))->paths, QStringList{QStringLiteral("M20 6 9 17l-5-5")});
    // Indexes start at 0, so this fills the second path and leaves the first as an outline.
    EXPECT_EQ(app::FxIconSet::find(QStringLiteral("pinFilled"))->filled, QSet<int>{1});
    EXPECT_TRUE(app::FxIconSet::find(QStringLiteral("pin"))->filled.isEmpty());
    EXPECT_EQ(app::FxIconSet::find(QStringLiteral("no such icon")), nullptr);
    EXPECT_GE(app::FxIconSet::entries().size(), 110u);
}

// The outline's width is in grid units: a horizontal line's column of ink adds up to the width.
TEST(FxIcons, theOutlineScalesWithTheIcon) {
    const app::FxIconData line{{QStringLiteral("M2 12h20")}, {}};
    for (const auto& [size, width] : std::vector<std::pair<int, double>>{{24, 1.75}, {12, 0.875}, {48, 3.5}}) {
        const QImage image = ours(line, size);
        double ink = 0;
        // Adding up coverage gives the width even where the edges fall between pixels. At size 24
        // the line spans y 11.125 to 12.875, which is two rows of 0.875 and so 1.75. The middle
        // column lies well away from the round caps.
        for (int y = 0; y < size; ++y) ink += qAlpha(image.pixel(size / 2, y)) / 255.0;
        EXPECT_NEAR(ink, width, 0.12) << size;
    }
}

TEST(FxIcons, aFilledPathIsFilledAndOutlinedAndTheSamePathUnfilledOnlyOutlined) {
    const QString square = QStringLiteral("M6 6h12v12H6z");
    // The second member lists the filled path indexes: {0} fills the square, while an empty set
    // leaves it hollow.
    const QImage filled = ours(app::FxIconData{{square}, {0}}, 24);
    const QImage outlined = ours(app::FxIconData{{square}, {}}, 24);
    EXPECT_EQ(qAlpha(filled.pixel(12, 12)), 255);
    EXPECT_EQ(qAlpha(outlined.pixel(12, 12)), 0);
    // The outline reaches past the filled shape on both.
    EXPECT_GT(qAlpha(filled.pixel(5, 12)), 64);
    // The square's edge is at x = 6 and half the stroke, 0.875, lies outside it, so pixel column 5
    // is mostly covered.
    EXPECT_GT(qAlpha(outlined.pixel(5, 12)), 64);
}

TEST(SvgPathParser, readsEveryCommandAbsoluteAndRelative) {
    struct Case {
        const char* data;
        QRectF bounds;
    };
    // The last case has radius 5 for a chord of 30. No such arc reaches both ends, so the radius
    // grows to 15 and the top comes to y = -15. In the quadratic case the curve rises half the
    // control height, from 10 to 5.
    const std::vector<Case> cases = {
        {"M2 3h10v5H2z", QRectF(2, 3, 10, 5)},
        {"m2 3 10 0 0 5-10 0z", QRectF(2, 3, 10, 5)},         // implicit line-tos after a move
        {"M2,3L12,3L12,8Z", QRectF(2, 3, 10, 5)},
        {"M1 1l.5.5.5-.5", QRectF(1, 1, 1, 0.5)},             // numbers that run together
        {"M0 0H1e1V1E1h-1e1z", QRectF(0, 0, 10, 10)},          // exponents
        {"M0 10C0 0 10 0 10 10", QRectF(0, 2.5, 10, 7.5)},     // cubic: top at 3/4 of the control height
        {"M0 10c0-10 10-10 10 0s10 10 10 0", QRectF(0, 2.5, 20, 15)},
        {"M0 10Q5 0 10 10T20 10", QRectF(0, 5, 20, 10)},
        {"M2 12a10 10 0 0 1 20 0", QRectF(2, 2, 20, 10)},      // a half circle over the chord
        {"M2 12a10 10 0 0 0 20 0", QRectF(2, 12, 20, 10)},     // the other sweep
        {"M2 12a10 10 0 1 1 20 0a10 10 0 1 1-20 0", QRectF(2, 2, 20, 20)},
        {"M12 2a10 10 0 0110 10", QRectF(12, 2, 10, 10)},      // flags without separators
        {"M0 0a5 5 0 0 1 30 0", QRectF(0, -15, 30, 15)},       // radii too small are scaled up
    };
    for (const Case& c : cases) {
        const QPainterPath path = app::parseSvgPath(QString::fromLatin1(c.data));
        // boundingRect() follows the curve itself; controlPointRect() would include the control
        // points and give other bounds for the curved cases.
        const QRectF got = path.boundingRect();
        // The tolerance is for arcs, which a QPainterPath holds as cubic curves that come close to
        // a circle without matching it exactly.
        EXPECT_NEAR(got.left(), c.bounds.left(), 0.05) << c.data;
        EXPECT_NEAR(got.top(), c.bounds.top(), 0.05) << c.data;
        EXPECT_NEAR(got.right(), c.bounds.right(), 0.05) << c.data;
        EXPECT_NEAR(got.bottom(), c.bounds.bottom(), 0.05) << c.data;
    }
}

TEST(SvgPathParser, keepsWhatCameBeforeAnErrorAndDropsTheRest) {
    // X is no path command, so reading stops there. The L30 30 after it is well formed but is
    // dropped too, or the bounds would reach 30.
    const QPainterPath path = app::parseSvgPath(QStringLiteral("M0 0H10 V10 X 20 20 L30 30"));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 10, 10));
    // Path data has to start with a move; coordinates without one yield nothing.
    EXPECT_TRUE(app::parseSvgPath(QStringLiteral("10 10 L 20 20")).isEmpty());
    EXPECT_TRUE(app::parseSvgPath(QString()).isEmpty());
    // L10 lacks its y value, so no line is added and the move remains as the single element.
    EXPECT_EQ(app::parseSvgPath(QStringLiteral("M0 0L10")).elementCount(), 1);
}

} // namespace
