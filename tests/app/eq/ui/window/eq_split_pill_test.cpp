// The compact player's equalizer pill and its quick menu: the presets it offers, where the menu
// stands, and the real QML of the pill and the toolkit's menu over the real controller in a real
// window, on the output in use also while another output's profile is edited.

#include "app/eq/ui/window/eq_mini.h"
#include "app/ui/fx/menus/fx_menu_host.h"

#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using kstest::EqPanelWorld;
using kstest::QmlScene;
using kstest::runUntil;

class EqSplitPill : public ::testing::Test {
protected:
    void TearDown() override { app::FxMenuHost::instance().closeCurrent(); }

    QmlScene& show() {
        return world.show(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#16151a"
    EqSplitPill { x: 300; y: 420 }
}
)"), QSize(600, 480));
    }
    static bool holds(QQuickItem* item, const QString& name) {
        for (QQuickItem* child : item->childItems())
            if ((child->objectName() == name && child->isVisible()) || holds(child, name)) return true;
        return false;
    }
    // The labels of the open menu's lines, "✓" after a checked one.
    static QStringList lines(QmlScene& scene) {
        QStringList labels;
        for (QQuickItem* line : scene.items(QStringLiteral("menuLine"))) {
            const QString label = line->property("label").toString();
            if (label.isEmpty()) continue;
            const bool checked = holds(line, QStringLiteral("eqQuickCheck"));
            labels << label + (checked ? QStringLiteral(" \u2713") : QString());
        }
        return labels;
    }
    static QQuickItem* lineNamed(QmlScene& scene, const QString& label) {
        for (QQuickItem* line : scene.items(QStringLiteral("menuLine")))
            if (line->property("label").toString() == label) return line;
        return nullptr;
    }
    void openMenu(QmlScene& scene) {
        ASSERT_TRUE(scene.waitForFrame());
        scene.click(scene.centreOf(scene.item(QStringLiteral("eqPillPreset"))));
        ASSERT_TRUE(runUntil([&] { return app::FxMenuHost::instance().menuOpen() && !lines(scene).isEmpty(); }));
        // Clicks go to the lines once the menu has faded in where it stands.
        ASSERT_TRUE(runUntil([&] {
            QQuickItem* menu = app::FxMenuHost::instance().openMenu();
            return menu && menu->property("fade").toDouble() >= 1;
        }));
        ASSERT_TRUE(scene.waitForFrame());
    }

    EqPanelWorld world;
};

TEST_F(EqSplitPill, TheQuickPresetsAreTheCurrentOneThenRecentOnesThenTheFillers) {
    world.eq.applyPreset(QStringLiteral("Rock"));
    EXPECT_EQ(app::eqQuickPresets(world.eq),
              (QStringList{QStringLiteral("Rock"), QStringLiteral("Flat"), QStringLiteral("Classical")}));

    // Five recent presets: the current one and the first four others; no fillers.
    for (const char* name : {"Jazz", "Pop", "Dance", "Latin", "Piano"}) world.eq.applyPreset(QString::fromLatin1(name));
    EXPECT_EQ(app::eqQuickPresets(world.eq),
              (QStringList{QStringLiteral("Piano"), QStringLiteral("Latin"), QStringLiteral("Dance"), QStringLiteral("Pop"),
                           QStringLiteral("Jazz")}));

    // A deleted preset is not offered, but a profile that still names it starts the list.
    world.eq.savePreset(QStringLiteral("Mine"));
    world.eq.applyPreset(QStringLiteral("Rock"));
    world.eq.applyPreset(QStringLiteral("Mine"));
    world.eq.deletePreset(QStringLiteral("Mine"));
    const QStringList offered = app::eqQuickPresets(world.eq);
    EXPECT_EQ(offered.first(), QStringLiteral("Mine"));
    EXPECT_EQ(offered.count(QStringLiteral("Mine")), 1);
    EXPECT_LE(offered.size(), 5);

    // The menu stands n × 32 + 56 above the pill and 6 more, right-aligned with it.
    EXPECT_EQ(app::eqQuickMenuPoint(QRectF(400, 500, 80, 32), 5), QPointF(400 + 80 - 240, 500 - (5 * 32 + 56) - 6));
}

TEST_F(EqSplitPill, ThePillSwitchesAndItsMenuPicksOnTheOutputInUse) {
    world.eq.setOn(false);
    QmlScene& scene = show();
    QQuickItem* toggle = scene.item(QStringLiteral("eqPillToggle"));
    EXPECT_EQ(toggle->property("label").toString(), QStringLiteral("Equalizer off"));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_split_pill_off"));
    scene.click(scene.centreOf(toggle));
    EXPECT_TRUE(world.eq.on());
    EXPECT_EQ(toggle->property("label").toString(), QStringLiteral("Equalizer on, Flat"));
    EXPECT_EQ(scene.property(QStringLiteral("eqPillPreset"), "label").toString(), QStringLiteral("Equalizer preset, Flat"));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_split_pill_on"));

    // The menu: the switch line, the output in use, the quick presets, and the way to the panel.
    ASSERT_NO_FATAL_FAILURE(openMenu(scene));
    EXPECT_EQ(lines(scene), (QStringList{QStringLiteral("Equalizer"), QStringLiteral("Speakers"), QStringLiteral("Flat \u2713"),
                                         QStringLiteral("Rock"), QStringLiteral("Classical"),
                                         QStringLiteral("Open equalizer\u2026")}));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_split_pill_menu"));

    // "Equalizer" toggles and the menu stays open with its switch changed.
    scene.click(scene.centreOf(lineNamed(scene, QStringLiteral("Equalizer"))));
    EXPECT_FALSE(world.eq.on());
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* sw = scene.item(QStringLiteral("eqQuickSwitch"));
        return sw && !sw->property("value").toBool();
    }));
    EXPECT_TRUE(app::FxMenuHost::instance().menuOpen());

    // A pick while off applies the preset, turns the equalizer on and closes the menu.
    scene.click(scene.centreOf(lineNamed(scene, QStringLiteral("Rock"))));
    ASSERT_TRUE(runUntil([&] { return !app::FxMenuHost::instance().menuOpen(); }));
    EXPECT_TRUE(world.eq.on());
    EXPECT_EQ(world.eq.profileFor(world.eq.inUse().id).preset(), QStringLiteral("Rock"));
    EXPECT_EQ(scene.property(QStringLiteral("eqPillPresetName"), "text").toString(), QStringLiteral("Rock"));
}

TEST_F(EqSplitPill, AfterEditingAnotherOutputAPickChangesWhatIsHeard) {
    const app::EqOutput speakers = world.eq.inUse();
    const app::EqOutput buds{QStringLiteral("bt.buds"), QStringLiteral("Pocket Buds"), app::EqOutputKind::bluetooth};
    world.watcher.report(buds);
    world.eq.applyPreset(QStringLiteral("Jazz"));
    world.watcher.report(speakers);
    world.eq.editOutput(buds.id);
    ASSERT_TRUE(world.eq.editingAnother());
    world.eq.setOn(true);
    const qsizetype chainsBefore = world.sink.chains.size();

    QmlScene& scene = show();
    ASSERT_NO_FATAL_FAILURE(openMenu(scene));
    // The header names the output in use, and so does the check: Flat, not the buds' Jazz.
    const QStringList shown = lines(scene);
    EXPECT_EQ(shown.value(1), QStringLiteral("Speakers"));
    EXPECT_EQ(shown.value(2), QStringLiteral("Flat \u2713"));
    EXPECT_FALSE(shown.contains(QStringLiteral("Jazz \u2713")));

    scene.click(scene.centreOf(lineNamed(scene, QStringLiteral("Rock"))));
    ASSERT_TRUE(runUntil([&] { return !app::FxMenuHost::instance().menuOpen(); }));
    EXPECT_EQ(world.eq.profileFor(speakers.id).preset(), QStringLiteral("Rock")) << "the output in use";
    EXPECT_EQ(world.eq.profileFor(buds.id).preset(), QStringLiteral("Jazz")) << "the edited one stays";
    EXPECT_FALSE(world.eq.editingAnother());
    // The engine glides to the new chain on its clock.
    ASSERT_TRUE(runUntil([&] {
        world.clock.advance(100);
        return world.sink.chains.size() > chainsBefore && world.sink.chains.last() != world.sink.chains.value(chainsBefore - 1);
    })) << "the sound changed";
}

} // namespace
