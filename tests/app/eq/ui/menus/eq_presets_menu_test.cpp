// The presets menu in the real panel over the real controller: one menu at a time, choosing,
// naming (with a refused built-in name and a second try), Revert and Save, and a delete that
// Undo puts back in its place. Screenshots: the menu with long, right-to-left and HTML-looking
// names, and naming.

#include "app/eq/ui/menus/eq_panel_menus.h"

#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using kstest::EqPanelWorld;
using kstest::QmlScene;

class EqPresetsMenu : public ::testing::Test {
protected:
    // Saves the edited bands as user presets of these names, then goes back to Flat.
    void seed(const QStringList& names) {
        for (const QString& name : names) world.eq.savePreset(name);
        world.eq.applyPreset(QStringLiteral("Flat"));
        world.clock.advance(1000);
    }
    QmlScene& show() {
        QmlScene& scene = world.show(kstest::panelQml, QSize(1000, 900), true);
        EXPECT_TRUE(scene.waitForFrame());
        return scene;
    }
    void openPresets(QmlScene& scene) {
        scene.click(scene.centreOf(scene.item(QStringLiteral("eqPresetSlot"))));
        ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqPresetsMenu")) != nullptr; }));
        // Laid out: its rows stand where they are drawn.
        ASSERT_TRUE(scene.waitForFrame());
    }
    QStringList userNames() const {
        QStringList names;
        for (const auto& [name, bands] : world.eq.userPresets()) names << name;
        return names;
    }
    // The item once it is laid out (list rows come a frame later).
    static QQuickItem* waitFor(QmlScene& scene, const char* name) {
        QQuickItem* found = nullptr;
        kstest::runUntil([&] { return (found = scene.item(QString::fromLatin1(name))) != nullptr; });
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The row's button of that accessible label.
    static QQuickItem* labelled(QmlScene& scene, const char* name, const QString& label) {
        for (QQuickItem* item : scene.items(QString::fromLatin1(name)))
            if (item->property("label").toString() == label) return item;
        ADD_FAILURE() << "no " << name << " labelled " << label.toStdString();
        return nullptr;
    }
    static bool enabled(QmlScene& scene, const char* name) {
        return scene.property(QString::fromLatin1(name), "hasPress").toBool();
    }
    // Types into the focused name field and presses Enter.
    static void enter(QmlScene& scene, const QString& text) {
        QQuickItem* input = scene.item(QStringLiteral("eqInlineNameInput"));
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(kstest::runUntil([&] { return input->hasActiveFocus(); }));
        input->setProperty("text", text);
        scene.keyClick(Qt::Key_Return);
    }
    EqPanelWorld world;
};

TEST_F(EqPresetsMenu, SlotsOpenOneMenuAndAClickOutsideOnlyCloses) {
    QmlScene& scene = show();
    app::EqPanelState* state = kstest::panelStateOf(scene);
    ASSERT_NE(state, nullptr);
    openPresets(scene);
    EXPECT_EQ(state->menu(), QStringLiteral("presets"));
    QQuickItem* menu = scene.item(QStringLiteral("eqPresetsMenu"));
    EXPECT_EQ(menu->mapToItem(scene.item(QStringLiteral("eqPanel")), QPointF(0, 0)), QPointF(20, 138));
    // Without user presets: the note, and the 22 built-in presets with Flat ticked.
    EXPECT_TRUE(scene.property(QStringLiteral("eqPresetsEmpty"), "visible").toBool());
    EXPECT_EQ(scene.property(QStringLiteral("eqBuiltInPresets"), "count").toInt(), 22);
    scene.save(QStringLiteral("eq_presets_menu_empty"));

    // A click on the outputs slot lands on the scrim and only closes the menu; the presets slot
    // opens it again, and a second click there closes it.
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqOutputSlot"))));
    EXPECT_EQ(state->menu(), QString());
    openPresets(scene);
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqPresetSlot"))));
    EXPECT_EQ(state->menu(), QString());
    EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqPresetsMenu")) == nullptr; }));
}

TEST_F(EqPresetsMenu, ChoosingAppliesSelectsAndCloses) {
    while (!world.eq.editedBands().isEmpty()) world.eq.removeBand(0);
    seed({QStringLiteral("Nothing")});
    QmlScene& scene = show();
    app::EqPanelState* state = kstest::panelStateOf(scene);
    openPresets(scene);
    QQuickItem* classical = waitFor(scene, "eqBuiltIn_Classical");
    ASSERT_NE(classical, nullptr);
    scene.click(scene.centreOf(classical));
    EXPECT_EQ(world.eq.editedProfile().preset(), QStringLiteral("Classical"));
    EXPECT_EQ(state->menu(), QString());
    EXPECT_EQ(state->selected(), 0);

    // A user preset of no bands leaves nothing selected.
    openPresets(scene);
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqUserPresetLine"))));
    EXPECT_EQ(world.eq.editedProfile().preset(), QStringLiteral("Nothing"));
    EXPECT_EQ(state->selected(), -1);
    openPresets(scene);
    const QVariantList yours = scene.item(QStringLiteral("eqPresetsMenu"))->findChild<app::EqPresetsMenuState*>()->yours();
    ASSERT_EQ(yours.size(), 1);
    EXPECT_EQ(yours[0].toMap().value(QStringLiteral("count")).toString(), QStringLiteral("0 bands"));
    EXPECT_TRUE(yours[0].toMap().value(QStringLiteral("current")).toBool());
}

TEST_F(EqPresetsMenu, NamesANewPresetRefusingBuiltInNamesAndLettingTheUserTryAgain) {
    seed({QStringLiteral("My preset 1"), QStringLiteral("My preset 3")});
    EXPECT_EQ(app::EqPresetsMenuState::newName(world.eq), QStringLiteral("My preset 2"));
    QmlScene& scene = show();
    openPresets(scene);
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqSaveAsNewPreset"))));
    QQuickItem* input = nullptr;
    ASSERT_TRUE(kstest::runUntil([&] { return (input = scene.item(QStringLiteral("eqInlineNameInput"))) != nullptr; }));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("My preset 2"));
    EXPECT_EQ(input->property("selectedText").toString(), QStringLiteral("My preset 2")) << "typing replaces it";
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_presets_menu_naming"));

    // " Rock " trims to a built-in name: refused, and the field stays for another try.
    enter(scene, QStringLiteral(" Rock "));
    EXPECT_FALSE(world.eq.isUserPreset(QStringLiteral("Rock")));
    ASSERT_NE(scene.item(QStringLiteral("eqNewPresetName")), nullptr);
    enter(scene, QStringLiteral("rock"));
    EXPECT_TRUE(world.eq.isUserPreset(QStringLiteral("rock")));
    EXPECT_EQ(world.eq.editedProfile().preset(), QStringLiteral("rock"));
    EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqNewPresetName")) == nullptr; }));
    EXPECT_EQ(kstest::panelStateOf(scene)->menu(), QStringLiteral("presets")) << "naming leaves the menu open";
    EXPECT_EQ(userNames(), (QStringList{QStringLiteral("My preset 1"), QStringLiteral("My preset 3"), QStringLiteral("rock")}));
}

TEST_F(EqPresetsMenu, RevertAndSaveFollowTheModifiedPreset) {
    seed({QStringLiteral("Mine")});
    QmlScene& scene = show();
    openPresets(scene);
    // Flat as it is: nothing to revert or save.
    EXPECT_FALSE(enabled(scene, "eqRevertPreset"));
    EXPECT_FALSE(enabled(scene, "eqSavePreset"));
    EXPECT_TRUE(enabled(scene, "eqSaveAsNewPreset"));

    // A modified built-in: Revert and Save as new, not Save, whose tip says why.
    world.eq.applyPreset(QStringLiteral("Rock"));
    world.clock.advance(1000);
    world.eq.updateBand(0, EqPanelWorld::bell(31, 5.5));
    EXPECT_TRUE(enabled(scene, "eqRevertPreset"));
    EXPECT_FALSE(enabled(scene, "eqSavePreset"));
    EXPECT_NE(scene.property(QStringLiteral("eqSavePreset"), "tip").toString(), QString());
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqRevertPreset"))));
    EXPECT_FALSE(world.eq.isModified());
    EXPECT_EQ(kstest::panelStateOf(scene)->menu(), QStringLiteral("presets"));

    // A modified user preset can be saved over.
    world.eq.applyPreset(QStringLiteral("Mine"));
    world.clock.advance(1000);
    world.eq.updateBand(0, EqPanelWorld::bell(40, -3));
    ASSERT_TRUE(enabled(scene, "eqSavePreset"));
    EXPECT_EQ(scene.property(QStringLiteral("eqSavePreset"), "tip").toString(), QString());
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqSavePreset"))));
    EXPECT_FALSE(world.eq.isModified());
    EXPECT_EQ(world.eq.presetBands(QStringLiteral("Mine"))->at(0).gain, -3);

    // The current preset deleted: no tick anywhere, only Save as new acts.
    world.eq.deletePreset(QStringLiteral("Mine"));
    EXPECT_FALSE(enabled(scene, "eqRevertPreset"));
    EXPECT_FALSE(enabled(scene, "eqSavePreset"));
    auto* presets = scene.item(QStringLiteral("eqPresetsMenu"))->findChild<app::EqPresetsMenuState*>();
    for (const QVariant& row : presets->builtIn()) EXPECT_FALSE(row.toMap().value(QStringLiteral("current")).toBool());
}

TEST_F(EqPresetsMenu, ADeletedPresetComesBackInPlaceWithUndo) {
    seed({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")});
    QmlScene& scene = show();
    openPresets(scene);
    const QList<app::EqBand> secondBands = *world.eq.presetBands(QStringLiteral("Second"));
    scene.click(scene.centreOf(labelled(scene, "eqDeletePresetButton", QStringLiteral("Delete Second"))));
    EXPECT_EQ(userNames(), (QStringList{QStringLiteral("First"), QStringLiteral("Third")})) << "deleted at once";
    EXPECT_EQ(kstest::panelStateOf(scene)->menu(), QStringLiteral("presets"));
    ASSERT_TRUE(scene.property(QStringLiteral("eqPresetDeleted"), "visible").toBool());
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_presets_menu_deleted"));
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqUndoDeletePreset"))));
    EXPECT_EQ(userNames(), (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
    EXPECT_EQ(*world.eq.presetBands(QStringLiteral("Second")), secondBands);
    EXPECT_FALSE(scene.property(QStringLiteral("eqPresetDeleted"), "visible").toBool());

    // A name taken again in the meantime is not overwritten.
    app::EqController& eq = world.eq;
    eq.restorePreset(QStringLiteral("First"), {}, 0);
    EXPECT_EQ(eq.presetBands(QStringLiteral("First"))->size(), secondBands.size());
}

TEST_F(EqPresetsMenu, EscapeEndsARenameFirstAndThenTheMenu) {
    seed({QStringLiteral("Old"), QStringLiteral("Other")});
    QmlScene& scene = show();
    app::EqPanelState* state = kstest::panelStateOf(scene);
    openPresets(scene);
    scene.click(scene.centreOf(labelled(scene, "eqRenamePresetButton", QStringLiteral("Rename Old"))));
    QQuickItem* input = nullptr;
    ASSERT_TRUE(kstest::runUntil([&] { return (input = scene.item(QStringLiteral("eqInlineNameInput"))) && input->hasActiveFocus(); }));
    scene.keyClick(Qt::Key_Escape);
    EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqRenamePreset")) == nullptr; }));
    EXPECT_EQ(state->menu(), QStringLiteral("presets"));
    scene.waitForFrame();
    EXPECT_EQ(userNames(), (QStringList{QStringLiteral("Old"), QStringLiteral("Other")}));

    // A rename to a taken name changes nothing and closes the field; a good one keeps the place.
    scene.click(scene.centreOf(labelled(scene, "eqRenamePresetButton", QStringLiteral("Rename Old"))));
    enter(scene, QStringLiteral("Other"));
    EXPECT_EQ(userNames(), (QStringList{QStringLiteral("Old"), QStringLiteral("Other")}));
    EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqRenamePreset")) == nullptr; }));
    scene.waitForFrame();
    scene.click(scene.centreOf(labelled(scene, "eqRenamePresetButton", QStringLiteral("Rename Old"))));
    enter(scene, QStringLiteral("  New  "));
    EXPECT_EQ(userNames(), (QStringList{QStringLiteral("New"), QStringLiteral("Other")}));

    scene.item(QStringLiteral("eqPanel"))->forceActiveFocus();
    scene.keyClick(Qt::Key_Escape);
    EXPECT_EQ(state->menu(), QString());
}

TEST_F(EqPresetsMenu, HostileNamesStayPlainAndFit) {
    const QString longName = QString(QStringLiteral("Very long preset name ")).repeated(3).left(60);
    seed({longName, QStringLiteral("\u05D1\u05E1 \u05D7\u05D6\u05E7 \u05DE\u05D0\u05D5\u05D3"), QStringLiteral("<b>bold</b> &amp; <i>x</i>")});
    QmlScene& scene = show();
    openPresets(scene);
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_presets_menu_hostile_names"));
    QQuickItem* menu = scene.item(QStringLiteral("eqPresetsMenu"));
    for (QQuickItem* line : scene.items(QStringLiteral("eqUserPresetLine"))) {
        const QRectF box = line->mapRectToItem(menu, QRectF(0, 0, line->width(), line->height()));
        EXPECT_LE(box.right(), menu->width());
    }
}

} // namespace
