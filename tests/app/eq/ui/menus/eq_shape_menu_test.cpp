// The band shape menu in the real panel over the real controller: opened by a right press on a
// band's point, placed beside it within the plot, changing shape and slope in place, and solo,
// on and off and delete closing it.

#include "app/eq/ui/menus/eq_panel_menus.h"

#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kstest::EqPanelWorld;
using kstest::QmlScene;

TEST(EqShapeMenuPlacement, StaysInsideThePlotNearItsTop) {
    const QSizeF plot(880, 260);
    const double range = 13.5;
    struct Case {
        const char* what;
        app::EqShape shape;
        double freq;
        double gain;
        QPointF at;
    };
    // The x axis is logarithmic from 20 Hz over a ratio of 1000, which puts 20 kHz at the right
    // edge: 1 kHz lies at 880 * ln 50 / ln 1000, about 498.4, and the menu starts 22 further
    // right, at about 520.4.
    const double x1k = 880 * std::log(1000.0 / 20) / std::log(1000.0) + 22;
    // On the same scale 18 kHz lies at about 866.6, so 22 to its right would be 888.6, outside the
    // plot; the expected left edge is 880 - 224 = 656 instead.
    const std::vector<Case> cases = {
        {"a bell at 1 kHz, 0 dB: 20 above its point, kept at 30", app::EqShape::bell, 1000, 0, {x1k, 30}},
        {"a high bell: its top stays 4 below the plot's", app::EqShape::bell, 1000, 12, {x1k, 4}},
        {"near the right edge: its left edge stops 224 from it", app::EqShape::bell, 18000, 0, {880 - 224, 30}},
        {"at the left edge: 22 right of 20 Hz", app::EqShape::bell, 20, 0, {22, 30}},
        {"a cut sits at 0 dB whatever its gain", app::EqShape::lowCut, 1000, 12, {x1k, 30}},
    };
    for (const Case& c : cases) {
        app::EqBand band = EqPanelWorld::bell(c.freq, c.gain);
        // Only the shape is replaced, so the cut keeps its gain of 12 and still has to land at 30
        // like a bell at 0 dB, not at 4 like the high bell.
        band.shape = c.shape;
        const QPointF at = app::EqShapeMenuState::placement(band, plot, range);
        EXPECT_NEAR(at.x(), c.at.x(), 1e-6) << c.what;
        EXPECT_NEAR(at.y(), c.at.y(), 1e-6) << c.what;
    }
}

class EqShapeMenu : public ::testing::Test {
protected:
    // Any bands already there go first, so the indices are known: band 0 is the bell at 100 Hz and
    // +3 dB, band 1 the one at 1 kHz and -2 dB.
    QmlScene& show() {
        while (!world.eq.editedBands().isEmpty()) world.eq.removeBand(0);
        world.eq.addBand(EqPanelWorld::bell(100, 3));
        world.eq.addBand(EqPanelWorld::bell(1000, -2));
        world.clock.advance(1000);
        world.eq.setOn(true);
        QmlScene& scene = world.show(kstest::panelQml, QSize(1000, 800), true);
        EXPECT_TRUE(scene.waitForFrame());
        return scene;
    }
    // A right press on the band's point opens its menu.
    QQuickItem* openOn(QmlScene& scene, int band) {
        QQuickItem* point = scene.item(QStringLiteral("p%1").arg(band));
        EXPECT_NE(point, nullptr);
        // EXPECT_NE notes the failure but goes on, so a missing point has to return here before
        // centreOf() uses it.
        if (!point) return nullptr;
        const QPointF at = scene.centreOf(point);
        scene.mousePress(at, Qt::RightButton);
        scene.mouseRelease(at, Qt::RightButton);
        QQuickItem* box = nullptr;
        // The box stays null if it doesn't appear in time, which the callers check; the extra
        // frame lets it reach its place before a test measures or clicks it.
        kstest::runUntil([&] { return (box = scene.item(QStringLiteral("eqShapeMenuBox"))) != nullptr; });
        scene.waitForFrame();
        return box;
    }
    void press(QmlScene& scene, const QString& name) {
        QQuickItem* item = scene.item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        scene.click(scene.centreOf(item));
    }
    EqPanelWorld world;
};

TEST_F(EqShapeMenu, ShapeAndSlopeChangeInPlaceAndTheSlopeActsOnlyOnCuts) {
    QmlScene& scene = show();
    app::EqPanelState* state = kstest::panelStateOf(scene);
    QQuickItem* box = openOn(scene, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(state->menu(), QStringLiteral("shape"));
    EXPECT_EQ(state->selected(), 1);
    // Beside the band, inside the plot.
    QQuickItem* plot = scene.item(QStringLiteral("eqPlot"));
    const QRectF inPlot = box->mapRectToItem(plot, QRectF(0, 0, box->width(), box->height()));
    EXPECT_NEAR(inPlot.left(), state->px(1000) + 22, 0.5);
    EXPECT_GE(inPlot.top(), 4);
    scene.save(QStringLiteral("eq_shape_menu_bell"));

    // A bell's slope row ignores presses.
    const QList<QQuickItem*> options = scene.items(QStringLiteral("eqSegOption"));
    // The segment options share one object name, so the 48 is found by its label. The pointer is
    // used again after the shape changes, which relies on the menu staying open and keeping its
    // options.
    QQuickItem* steep = nullptr;
    for (QQuickItem* option : options)
        if (option->property("label").toString() == QStringLiteral("48")) steep = option;
    ASSERT_NE(steep, nullptr);
    scene.click(scene.centreOf(steep));
    EXPECT_EQ(world.eq.editedBands()[1].slope, 24);

    // Low cut, then 48: both in place, the menu open.
    press(scene, QStringLiteral("eqShape_Low cut"));
    EXPECT_EQ(world.eq.editedBands()[1].shape, app::EqShape::lowCut);
    EXPECT_EQ(world.eq.editedBands()[1].freq, 1000) << "every other field kept";
    EXPECT_EQ(state->menu(), QStringLiteral("shape"));
    // A frame passes first, so that the slope row has taken in the new shape before the same
    // option is pressed again.
    scene.waitForFrame();
    scene.click(scene.centreOf(steep));
    EXPECT_EQ(world.eq.editedBands()[1].slope, 48);
    EXPECT_EQ(state->menu(), QStringLiteral("shape"));
    scene.waitForFrame();
    scene.save(QStringLiteral("eq_shape_menu_cut"));
}

TEST_F(EqShapeMenu, SoloOnOffAndDeleteCloseTheMenu) {
    QmlScene& scene = show();
    app::EqPanelState* state = kstest::panelStateOf(scene);
    ASSERT_NE(openOn(scene, 0), nullptr);
    EXPECT_EQ(scene.property(QStringLiteral("eqSoloLine"), "label").toString(), QStringLiteral("Solo this band"));
    press(scene, QStringLiteral("eqSoloLine"));
    EXPECT_EQ(world.eq.solo(), 0);
    EXPECT_EQ(state->menu(), QString());

    // "Stop solo" only on the soloed band's menu.
    ASSERT_NE(openOn(scene, 1), nullptr);
    EXPECT_EQ(scene.property(QStringLiteral("eqSoloLine"), "label").toString(), QStringLiteral("Solo this band"));
    state->closeMenu();
    ASSERT_NE(openOn(scene, 0), nullptr);
    EXPECT_EQ(scene.property(QStringLiteral("eqSoloLine"), "label").toString(), QStringLiteral("Stop solo"));
    press(scene, QStringLiteral("eqSoloLine"));
    // Band 0 is a valid solo, so this asks whether solo() holds anything and not whether it is
    // zero.
    EXPECT_FALSE(world.eq.solo());

    ASSERT_NE(openOn(scene, 0), nullptr);
    EXPECT_EQ(scene.property(QStringLiteral("eqOnLine"), "label").toString(), QStringLiteral("Turn band off"));
    press(scene, QStringLiteral("eqOnLine"));
    // Turning a band off keeps it in the list and its point on the plot, since the menu is opened
    // on it again below.
    EXPECT_FALSE(world.eq.editedBands()[0].on);
    EXPECT_EQ(state->menu(), QString());

    // Deleting the last band leaves nothing selected.
    world.eq.removeBand(1);
    world.clock.advance(1000);
    // The point is looked up by its index in the drawn scene, so a frame has to pass after the
    // removal before band 0 is pressed.
    ASSERT_TRUE(scene.waitForFrame());
    ASSERT_NE(openOn(scene, 0), nullptr);
    press(scene, QStringLiteral("eqDeleteBandLine"));
    EXPECT_TRUE(world.eq.editedBands().isEmpty());
    EXPECT_EQ(state->selected(), -1);
    EXPECT_EQ(state->menu(), QString());
}

} // namespace
