// The outputs menu in the real panel over the real controller with outputs reported to its
// watcher: the output in use and the edited one, Edit and back, and what each row says.

#include "app/eq/ui/menus/eq_panel_menus.h"

#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using kstest::EqPanelWorld;
using kstest::QmlScene;

// This has to be the output the world already has in use: the first test finds one row before
// anything is reported and two after the buds and this one are, so an unknown output here would
// add a third row.
const app::EqOutput speakers{QStringLiteral("alsa.speakers"), QStringLiteral("Speakers"), app::EqOutputKind::speakers};
const app::EqOutput earbuds{QStringLiteral("bt.buds"), QStringLiteral("Pocket Buds"), app::EqOutputKind::bluetooth};

// GoogleTest builds a new fixture for each test, so edits to the world's controller, watcher and
// clock don't carry over to the next one.
class EqOutputsMenu : public ::testing::Test {
protected:
    QmlScene& show() {
        QmlScene& scene = world.show(kstest::panelQml, QSize(1000, 800), true);
        EXPECT_TRUE(scene.waitForFrame());
        return scene;
    }
    // Call it with no menu open. It waits for the menu to exist and then for one more frame, and
    // returns the rows as they are at that moment, so a test must open the menu again to see later
    // changes.
    QVariantList open(QmlScene& scene) {
        scene.click(scene.centreOf(scene.item(QStringLiteral("eqOutputSlot"))));
        EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqOutputsMenu")) != nullptr; }));
        EXPECT_TRUE(scene.waitForFrame());
        auto* menu = scene.item(QStringLiteral("eqOutputsMenu"));
        return menu ? menu->findChild<app::EqOutputsMenuState*>()->rows() : QVariantList();
    }
    // A row past the end gives an empty map, whose values read as false or an empty string, so a
    // missing row fails its expectations without stopping the program.
    static QVariantMap row(const QVariantList& rows, int i) { return rows.value(i).toMap(); }
    EqPanelWorld world;
};

TEST_F(EqOutputsMenu, EditsAnotherOutputAndComesBackToTheOneInUse) {
    QmlScene& scene = show();
    app::EqPanelState* state = kstest::panelStateOf(scene);
    QVariantList rows = open(scene);
    ASSERT_EQ(rows.size(), 1) << "only the output in use is known";
    EXPECT_TRUE(row(rows, 0).value(QStringLiteral("inUse")).toBool());
    EXPECT_EQ(row(rows, 0).value(QStringLiteral("button")).toString(), QStringLiteral("Editing"));
    // The menu's right edge 20 from the panel's.
    QQuickItem* menu = scene.item(QStringLiteral("eqOutputsMenu"));
    QQuickItem* panel = scene.item(QStringLiteral("eqPanel"));
    EXPECT_DOUBLE_EQ(menu->mapToItem(panel, QPointF(menu->width(), 0)).x(), panel->width() - 20);
    state->closeMenu();

    // Buds played once: known, and the speakers back in use.
    world.watcher.report(earbuds);
    // The last report decides the output in use, so the order matters: speakers second leaves the
    // buds known but idle, in row 1.
    world.watcher.report(speakers);
    rows = open(scene);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(row(rows, 1).value(QStringLiteral("name")).toString(), QStringLiteral("Pocket Buds"));
    EXPECT_EQ(row(rows, 1).value(QStringLiteral("glyph")).toString(), QStringLiteral("earbuds"));
    EXPECT_EQ(row(rows, 1).value(QStringLiteral("button")).toString(), QStringLiteral("Edit"));
    EXPECT_EQ(row(rows, 1).value(QStringLiteral("buttonLabel")).toString(), QStringLiteral("Edit Pocket Buds profile"));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_outputs_menu"));

    // Each row has a button of this name, so the search starts from the row's own item and not
    // from the scene.
    QQuickItem* second = kstest::itemNamed(scene.item(QStringLiteral("eqOutputRow1")), QStringLiteral("eqOutputEdit"));
    ASSERT_NE(second, nullptr);
    scene.click(scene.centreOf(second));
    EXPECT_EQ(world.eq.editing(), earbuds);
    EXPECT_TRUE(world.eq.editingAnother());
    EXPECT_EQ(state->menu(), QString()) << "choosing closes the menu";

    rows = open(scene);
    // Row 0 is still in use while row 1 is being edited: choosing a profile to edit doesn't change
    // the output in use.
    EXPECT_TRUE(row(rows, 0).value(QStringLiteral("inUse")).toBool());
    EXPECT_EQ(row(rows, 0).value(QStringLiteral("button")).toString(), QStringLiteral("Edit"));
    EXPECT_TRUE(row(rows, 1).value(QStringLiteral("editing")).toBool());
    EXPECT_EQ(row(rows, 1).value(QStringLiteral("button")).toString(), QStringLiteral("Editing"));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_outputs_menu_editing_another"));
    QQuickItem* first = kstest::itemNamed(scene.item(QStringLiteral("eqOutputRow0")), QStringLiteral("eqOutputEdit"));
    scene.click(scene.centreOf(first));
    EXPECT_FALSE(world.eq.editingAnother()) << "editing follows the output in use again";
}

TEST_F(EqOutputsMenu, EachRowSaysItsKindPresetAndCorrection) {
    world.eq.applyPreset(QStringLiteral("Rock"));
    world.clock.advance(1000);
    world.eq.updateBand(0, EqPanelWorld::bell(31, 7));
    app::EqCorrection correction;
    correction.model = QStringLiteral("Studio Cans 7");
    correction.source = QStringLiteral("yours");
    // The correction is switched off, yet the row is still expected to name its model.
    correction.on = false;
    world.eq.setCorrection(correction);
    EXPECT_EQ(app::EqOutputsMenuState::detailOf(world.eq, speakers),
              QStringLiteral("Speakers \u00B7 Rock, modified \u00B7 Correction: Studio Cans 7"));

    struct Case {
        app::EqOutputKind kind;
        const char* text;
    };
    for (const Case& c : {Case{app::EqOutputKind::bluetooth, "Bluetooth"}, Case{app::EqOutputKind::other, "Output"},
                          Case{app::EqOutputKind::headphones, "Wired headphones"}}) {
        const app::EqOutput output{QStringLiteral("o.") + QString::fromLatin1(c.text), QStringLiteral("X"), c.kind};
        EXPECT_EQ(app::EqOutputsMenuState::detailOf(world.eq, output), QString::fromLatin1(c.text) + QStringLiteral(" \u00B7 Flat"));
    }

    // A long, right-to-left and HTML-looking output name stays on its line.
    const app::EqOutput odd{QStringLiteral("odd"),
                            QStringLiteral("<b>DAC</b> \u05D0\u05D5\u05D3\u05D9\u05D5 ") + QString(200, QLatin1Char('x')),
                            app::EqOutputKind::usb};
    world.watcher.report(odd);
    world.watcher.report(speakers);
    QmlScene& scene = show();
    open(scene);
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_outputs_menu_hostile_names"));
    QQuickItem* menu = scene.item(QStringLiteral("eqOutputsMenu"));
    // Each name's box is measured in the menu's coordinates; with 200 letters in a row and no
    // space to break at, a name that took its full width would end beyond the menu's right edge.
    for (QQuickItem* name : scene.items(QStringLiteral("eqOutputName")))
        EXPECT_LE(name->mapRectToItem(menu, QRectF(0, 0, name->width(), name->height())).right(), menu->width());
}

} // namespace
