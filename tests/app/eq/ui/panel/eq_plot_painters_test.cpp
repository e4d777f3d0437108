// The equalizer plot's number formats and scales, and its painters drawn into an image and
// probed by pixel: the 0 dB line, the total curve live, bypassed and off, and the graphic view
// without per-band curves; and which of the curves' layers a change repaints.
#include "app/eq/ui/panel/eq_curves.h"
#include "app/eq/ui/eq_tokens.h"

#include "app/eq/eq_curve_model.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using app::EqBand;
using app::EqCurveModel;
using app::EqCurveScene;

namespace {

const QString minus = QStringLiteral("\u2212");

EqBand painterBell(double freq, double gain, double q = 1) {
    EqBand band;
    band.freq = freq;
    band.gain = gain;
    band.q = q;
    return band;
}

QImage paintScene(const EqCurveScene& scene, QSize size = QSize(880, 260)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    app::EqCurvesPainter(scene).paint(painter, QSizeF(size));
    return image;
}

// Near lime: much red and green, little blue.
bool isLime(QColor c) { return c.green() > 150 && c.red() > 120 && c.blue() < 110; }
bool isGrey(QColor c) {
    return c.red() > 40 && std::abs(c.red() - c.green()) < 24 && std::abs(c.green() - c.blue()) < 30;
}

// Whether any pixel of column x within rows [from, to] is of that kind.
template <typename Pred>
bool columnHas(const QImage& image, int x, int from, int to, Pred pred) {
    for (int y = std::max(from, 0); y <= std::min(to, image.height() - 1); ++y)
        if (pred(image.pixelColor(x, y))) return true;
    return false;
}

EqCurveScene sceneOf(const QList<EqBand>& bands, bool live, bool on, bool bypassed, bool points = true) {
    EqCurveScene scene;
    scene.model = EqCurveModel::of(bands, std::nullopt, std::nullopt);
    scene.scale = 12;
    scene.showsPoints = points;
    scene.showsLive = live;
    scene.on = on;
    scene.bypassed = bypassed;
    return scene;
}

} // namespace

TEST(EqTokens, NumberFormatsReadAsTheViewsShowThem) {
    const std::pair<double, QString> gains[] = {
        {0.04, QStringLiteral("0.0")},         {-0.04, QStringLiteral("0.0")},
        {2.25, QStringLiteral("+2.3")},        {-2.25, minus + QStringLiteral("2.3")},
        {12, QStringLiteral("+12.0")},         {3, QStringLiteral("+3.0")},
    };
    for (const auto& [db, text] : gains) EXPECT_EQ(app::fmtDb(db), text) << db;
    const std::pair<double, QString> freqs[] = {
        {999.6, QStringLiteral("1,000")}, {63.4, QStringLiteral("63")}, {20000, QStringLiteral("20,000")}};
    for (const auto& [hz, text] : freqs) EXPECT_EQ(app::fmtHz(hz), text) << hz;
    const std::pair<double, QString> labels[] = {{31.5, QStringLiteral("31.5")}, {1000, QStringLiteral("1k")},
                                                 {1250, QStringLiteral("1.25k")}, {16000, QStringLiteral("16k")},
                                                 {20, QStringLiteral("20")},       {12500, QStringLiteral("12.5k")}};
    for (const auto& [hz, text] : labels) EXPECT_EQ(app::isoLabel(hz), text) << hz;
    const std::pair<double, double> snaps[] = {{19.4, 20}, {20500, 20000}, {1234, 1200}, {99.7, 100}, {57.3, 57}};
    for (const auto& [hz, snapped] : snaps) EXPECT_DOUBLE_EQ(app::snapFreq(hz), snapped) << hz;
}

TEST(EqTokens, ScalesMapTheEdgesAndHoldTheirLimits) {
    EXPECT_NEAR(app::eqFreqAt(440, 880), 632.5, 0.1);
    EXPECT_DOUBLE_EQ(app::eqFreqAt(-10, 880), 20);
    EXPECT_DOUBLE_EQ(app::eqFreqAt(900, 880), 20000);
    EXPECT_DOUBLE_EQ(app::eqX(20, 880), 0);
    EXPECT_NEAR(app::eqX(20000, 880), 880, 1e-9);
    const double r = app::eqRange(12);
    EXPECT_DOUBLE_EQ(r, 13.5);
    EXPECT_DOUBLE_EQ(app::eqY(0, r, 260), 130);
    EXPECT_DOUBLE_EQ(app::eqY(13.5, r, 260), 0);
    EXPECT_DOUBLE_EQ(app::eqY(40.5, r, 260), -260);
    EXPECT_DOUBLE_EQ(app::eqY(90, r, 260), -260) << "held at three ranges";
    EXPECT_NEAR(app::eqDbAt(0, r, 260), 13.5, 1e-9);
    EXPECT_EQ(app::eqBandColour(31), app::eqBandColour(0));
    EXPECT_EQ(app::eqBandColour(-1), app::eqBandColour(30));
    EXPECT_NEAR(app::eqBandColour(0).hslHueF() * 360, 262, 1);
    EXPECT_NEAR(app::eqBandColour(1).hslHueF() * 360, 39.5, 1);
}

TEST(EqCurvesPainterImage, ZeroLineAndTotalFollowLiveBypassAndOff) {
    const QList<EqBand> bands{painterBell(1000, 9, 1)};
    const int x1k = int(app::eqX(1000, 880));
    const int yPeak = int(app::eqY(9, 13.5, 260));
    const int xLow = 10; // far from the band: the total is flat at 0 dB there

    // Live: the lime total at the peak, and the 0 dB line at mid-height.
    const QImage live = paintScene(sceneOf(bands, true, true, false));
    EXPECT_TRUE(columnHas(live, x1k, yPeak - 3, yPeak + 3, isLime));
    EXPECT_TRUE(columnHas(live, 300, 129, 131, [](QColor c) { return c.red() > 20; })) << "0 dB line at h/2";

    // Bypassed: the total is grey, the flat lime line is what is heard.
    const QImage bypassed = paintScene(sceneOf(bands, false, true, true));
    EXPECT_FALSE(columnHas(bypassed, x1k, yPeak - 3, yPeak + 3, isLime));
    EXPECT_TRUE(columnHas(bypassed, xLow, 128, 132, isLime)) << "the bypass line";
    bool dashedGrey = false;
    for (int x = x1k - 8; x <= x1k + 8; ++x) dashedGrey |= columnHas(bypassed, x, yPeak - 3, yPeak + 3, isGrey);
    EXPECT_TRUE(dashedGrey);

    // Off: no lime anywhere, so no total fill, solo or bypass line.
    EqCurveScene offScene = sceneOf(bands, false, false, true);
    offScene.soloed = 0;
    const QImage off = paintScene(offScene);
    for (int x = 0; x < off.width(); x += 5)
        ASSERT_FALSE(columnHas(off, x, 0, off.height() - 1, isLime)) << "x " << x;
}

TEST(EqCurvesPainterImage, TheGraphicViewDrawsNoBandCurves) {
    // Two bands whose sum is the total; with points the band curves show apart from the total.
    const QList<EqBand> bands{painterBell(100, 8, 2), painterBell(5000, 8, 2)};
    const int x = int(app::eqX(100, 880));
    const int yBand = int(app::eqY(8, 13.5, 260));
    const auto bandHue = [](QColor c) { return c.saturation() > 80 && !isLime(c); };
    EqCurveScene withPoints = sceneOf(bands, false, true, false, true);
    withPoints.selected = 0;
    EXPECT_TRUE(columnHas(paintScene(withPoints), x, yBand - 3, yBand + 3, bandHue));
    const QImage graphic = paintScene(sceneOf(bands, false, true, false, false));
    for (int column = 0; column < graphic.width(); column += 3)
        ASSERT_FALSE(columnHas(graphic, column, 0, graphic.height() - 1, bandHue)) << "x " << column;
}

TEST(EqCurvesPainterLayers, AChangeOfTheSelectedBandLeavesTheOtherBandsLayerAsItIs) {
    using Layer = app::EqCurvesPainter::Layer;
    const QList<EqBand> bands{painterBell(100, 4), painterBell(1000, -3), painterBell(8000, 6)};
    EqCurveScene before = sceneOf(bands, true, true, false);
    before.selected = 1;
    const app::EqCurvesPainter old(before);

    // Equal values in a list of its own, so that a new model is made for them.
    const QList<EqBand> sameValues(bands.begin(), bands.end());
    QList<EqBand> selectedMoved = bands;
    selectedMoved[1] = painterBell(1200, 2);
    QList<EqBand> otherMoved = bands;
    otherMoved[2] = painterBell(9000, 6);
    QList<EqBand> oneMore = bands;
    oneMore.append(painterBell(50, 1));
    QList<EqBand> otherOff = bands;
    otherOff[0].on = false;
    struct Case {
        const char* name;
        QList<EqBand> bands;
        std::optional<int> selected;
        int scale;
        bool still; // whether the other bands' layer is repainted
    } cases[] = {
        {"the same bands in a new model", sameValues, 1, 12, false},
        {"the selected band dragged", selectedMoved, 1, 12, false},
        {"another band changed", otherMoved, 1, 12, true},
        {"another band turned off", otherOff, 1, 12, true},
        {"a band added", oneMore, 1, 12, true},
        {"another band selected", bands, 2, 12, true},
        {"the scale changed", bands, 1, 24, true},
    };
    for (const Case& c : cases) {
        EqCurveScene now = sceneOf(c.bands, true, true, false);
        now.selected = c.selected;
        now.scale = c.scale;
        const app::EqCurvesPainter next(now);
        EXPECT_EQ(next.shouldRepaint(old, Layer::still), c.still) << c.name;
        // A new model is a new total: what lies below and above the other bands follows it.
        EXPECT_TRUE(next.shouldRepaint(old, Layer::below)) << c.name;
        EXPECT_TRUE(next.shouldRepaint(old, Layer::above)) << c.name;
    }
    EXPECT_FALSE(app::EqCurvesPainter(before).shouldRepaint(old, Layer::above)) << "the same scene";
}

TEST(EqCurvesPainterImage, TheSelectedBandIsDrawnAboveTheOthersLayer) {
    // Two bands: the other band's layer holds only the unselected one, the selected band's curve
    // is drawn with the total above it.
    const QList<EqBand> bands{painterBell(100, 8, 2), painterBell(5000, 8, 2)};
    EqCurveScene scene = sceneOf(bands, false, true, false);
    scene.selected = 0;
    const auto layer = [&](app::EqCurvesPainter::Layer which) {
        QImage image(QSize(880, 260), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        app::EqCurvesPainter(scene).paint(painter, QSizeF(880, 260), which);
        return image;
    };
    const auto drawn = [](QColor c) { return c.alpha() > 100; };
    const int selectedX = int(app::eqX(100, 880));
    const int otherX = int(app::eqX(5000, 880));
    const int yBand = int(app::eqY(8, 13.5, 260));
    const QImage still = layer(app::EqCurvesPainter::Layer::still);
    EXPECT_TRUE(columnHas(still, otherX, yBand - 3, yBand + 3, drawn));
    EXPECT_FALSE(columnHas(still, selectedX, yBand - 3, yBand + 3, drawn));
    const QImage above = layer(app::EqCurvesPainter::Layer::above);
    EXPECT_TRUE(columnHas(above, selectedX, yBand - 3, yBand + 3, drawn));
}
