// The equalizer's rows of the settings dialog: the registry's group and player-bar row, the
// summary, and the real QML of the main row, the profiles by output and the shortcut's caps
// over the real controller and settings in a real window.

#include "app/commands/app_command.h"
#include "app/eq/ui/window/eq_popover.h"
#include "app/eq/ui/settings/eq_settings.h"
#include "app/state/app_settings.h"
#include "app/ui/settings/rows/setting_page.h"

#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using kstest::EqPanelWorld;
using kstest::QmlScene;

class EqSettingsRows : public ::testing::Test {
protected:
    // Uses the world's temporary folder, so world has to stay declared before settingsFile. The
    // name differs from the world's own preferences.json, which keeps the two stores apart.
    EqSettingsRows() : settingsFile(world.folder.filePath(QStringLiteral("settings.json"))) {
        settings.setKeymapRules(app::commandKeymapRules());
        settings.load(settingsFile);
        // Given to the tree after loading, so that QML looking the settings up finds them already
        // read.
        world.tree.give(QStringLiteral("AppSettings"), &settings);
    }
    // The popover is shared by the whole process and outlives the fixture, so it is closed and its
    // shell taken back here, while the scene still exists. Tests that registered no shell skip the
    // second step.
    void TearDown() override {
        app::EqPopover::shared().closeInApp();
        if (shell_) app::EqPopover::shared().unregisterShell(shell_);
    }

    app::SettingsContext context() { return {&settings, &world.tree}; }

    // A row's view in a window, as the dialog makes it from the registry.
    QmlScene& showView(const app::SettingView& view, double width, const QString& name) {
        QmlScene& scene = world.show(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#121217"
    // Stands for the settings dialog: the row closes it through this signal.
    Item {
        id: dialog
        objectName: "fakeDialog"
        signal closeAsked()
        property int closed: 0
        onCloseAsked: { closed += 1; visible = false }
        anchors.fill: parent
        SettingViewLoader {
            objectName: "rowView"
            x: 20; y: 20
            width: %1
            height: item ? item.implicitHeight : 0
        }
    }
}
)").arg(width), QSize(int(width) + 40, 900));
        QQuickItem* loader = scene.item(QStringLiteral("rowView"));
        loader->setProperty("settingView", view.toMap());
        // The view can only be handed over once the loader exists, so the wait comes after that
        // and ends when the loader has created the named item.
        EXPECT_TRUE(kstest::runUntil([&] { return scene.item(name) != nullptr; }));
        return scene;
    }

    // The result points into the group's own rows, so callers keep the group in a local for as
    // long as they use it. An unknown id gives null.
    const app::SettingRowDef* rowOf(const app::SettingGroup& group, const char* id) {
        for (const app::SettingRowPtr& row : group.rows)
            if (row->id() == QLatin1String(id)) return row.get();
        return nullptr;
    }

    void registerShell(QmlScene& scene) {
        shell_ = scene.root();
        // The panel opens inside the registered root, which lets a test find it in its own scene.
        // The callback has nothing to do here and finishes at once.
        app::EqPopover::shared().registerShell(shell_, []() -> QCoro::Task<void> { co_return; });
    }

    EqPanelWorld world;
    app::Preferences settingsFile;
    app::AppSettings settings;
    // Becomes null by itself when the scene's root is destroyed, so TearDown does not hand over a
    // dangling pointer.
    QPointer<QQuickItem> shell_;
};

TEST_F(EqSettingsRows, TheSummarySaysWhatPlaysThroughTheEqualizer) {
    app::EqCorrection correction;
    correction.model = QStringLiteral("Studio 7");
    correction.source = QStringLiteral("Yours");
    correction.bands = {EqPanelWorld::bell(3000, -2)};
    correction.saved = correction.bands;
    // The first case has a correction switched on and still expects the plain text for off: being
    // off outranks the rest. A correction that is switched off reads the same as none.
    const struct {
        const char* what;
        bool on;
        std::optional<bool> correctionOn; // none: no correction
        const char* summary;
    } cases[] = {
        {"off", false, true, "Off. Music reaches the output without it."},
        {"on, no correction", true, std::nullopt, "Flat, on Speakers."},
        {"on, correction on", true, true, "Flat, with headphone correction, on Speakers."},
        {"on, correction off", true, false, "Flat, on Speakers."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one controller, so each sets both the correction and the switch.
        // Clearing it in the other branch matters for the second case, which would otherwise keep
        // the first one's correction.
        if (c.correctionOn) {
            world.eq.setCorrection(correction);
            world.eq.setCorrectionOn(*c.correctionOn);
        } else {
            world.eq.setCorrection(std::nullopt);
        }
        world.eq.setOn(c.on);
        EXPECT_EQ(app::eqSummary(world.eq), QString::fromUtf8(c.summary));
    }
}

TEST_F(EqSettingsRows, TheGroupAndThePlayerBarRowShowOnlyWithAController) {
    const app::SettingGroup group = app::eqSettingsGroup();
    EXPECT_EQ(group.id, QStringLiteral("equalizer"));
    EXPECT_EQ(group.title, QStringLiteral("Equalizer"));
    EXPECT_EQ(group.desc, QStringLiteral("Changes how music sounds while it is on."));
    EXPECT_TRUE(group.card);
    QStringList ids;
    QList<app::RowType> types;
    for (const app::SettingRowPtr& row : group.rows) {
        ids << row->id();
        types << row->type();
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("eq.on"), QStringLiteral("eq.profiles"), QStringLiteral("eq.shortcut")}));
    // The tests turn rows into PanelRow or ControlRow with static_cast, which checks nothing at
    // run time, so they rest on these types.
    EXPECT_EQ(types, (QList<app::RowType>{app::RowType::panel, app::RowType::panel, app::RowType::control}));
    EXPECT_EQ(rowOf(group, "eq.shortcut")->desc(), QStringLiteral("Turns the equalizer on or off from anywhere in Kestrand."));

    const app::SettingRowPtr barRow = app::eqPlayerBarButtonRow();
    EXPECT_EQ(barRow->id(), QStringLiteral("playbar.eq"));
    EXPECT_EQ(barRow->type(), app::RowType::control);

    // Without a store tree there is no controller to be found, which is the condition that hides
    // both the group and the bar's row.
    const app::SettingsContext without{&settings, nullptr};
    EXPECT_FALSE(app::shownBy(group.shownWhen, without));
    EXPECT_FALSE(barRow->shown(without));
    EXPECT_TRUE(app::shownBy(group.shownWhen, context()));
    EXPECT_TRUE(barRow->shown(context()));

    // Found by their search words.
    const QList<app::SettingPageDef> pages{
        app::SettingPageDef{.page = app::SettingsPage::audio, .title = QStringLiteral("Audio"), .groups = {group}}};
    // The word is in none of the texts checked above, so the hit shows that rows are also found by
    // words they do not display.
    const QList<app::SettingHit> hits = app::searchSettings(pages, QStringLiteral("autoeq"));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].row->id(), QStringLiteral("eq.profiles"));
    EXPECT_EQ(app::searchSettings(pages, QStringLiteral("ctrl+shift+e")).size(), 1);

    // The player-bar switch shows and hides the bar's button through the controller.
    QmlScene& scene = showView(static_cast<const app::ControlRow&>(*barRow).view(context()), 200,
                                QStringLiteral("eqPlayerBarSwitch"));
    // The named item wraps the switch, and its first child is what gets clicked. value(0) returns
    // null for an empty list, where an index would be out of range.
    QQuickItem* toggle = scene.item(QStringLiteral("eqPlayerBarSwitch"))->childItems().value(0);
    ASSERT_NE(toggle, nullptr);
    // Makes sure the button starts out shown, so that the false at the end is the click's doing.
    ASSERT_TRUE(world.eq.playerBarButton());
    ASSERT_TRUE(scene.waitForFrame());
    scene.click(scene.centreOf(toggle));
    EXPECT_FALSE(world.eq.playerBarButton());
}

TEST_F(EqSettingsRows, TheMainRowSwitchesAndStacksItsControlsWhenNarrow) {
    const app::SettingGroup group = app::eqSettingsGroup();
    const app::SettingView view = static_cast<const app::PanelRow*>(rowOf(group, "eq.on"))->view(context());

    // The rule: beside the text from 460, under it below, shrunk but never grown.
    const struct {
        // The scale is min(1, width / controls). At 459 the 190 wide controls move under the text
        // but fit, so they stay at 1; at 150 they shrink to 150 / 190 ≈ 0.79.
        double width, controls;
        bool stacked;
        double scale;
    } rules[] = {{640, 190, false, 1}, {460, 190, false, 1}, {459, 190, true, 1}, {150, 190, true, 150.0 / 190}};
    for (const auto& r : rules) {
        const app::EqMainRowPlacement p = app::eqMainRowPlacement(r.width, r.controls);
        EXPECT_EQ(p.stacked, r.stacked) << r.width;
        EXPECT_DOUBLE_EQ(p.scale, r.scale) << r.width;
    }

    // One width on each side of the limit of 460, to see the real layout follow the rule checked
    // above.
    for (const double width : {640.0, 420.0}) {
        SCOPED_TRACE(width);
        // Needed in each round, because the click at the end of the round before has turned the
        // equalizer off.
        world.eq.setOn(true);
        // Each round replaces the scene, so the items are looked up again and none is kept across
        // rounds.
        QmlScene& scene = showView(view, width, QStringLiteral("eqSettingsMain"));
        QQuickItem* title = scene.item(QStringLiteral("eqSettingsTitle"));
        QQuickItem* controls = scene.item(QStringLiteral("eqSettingsControls"));
        QQuickItem* sw = scene.item(QStringLiteral("eqSettingsSwitch"));
        ASSERT_TRUE(title && controls && sw);
        EXPECT_TRUE(scene.item(QStringLiteral("eqSettingsLive"))->isVisible());
        EXPECT_EQ(scene.property(QStringLiteral("eqSettingsSummary"), "text").toString(), QStringLiteral("Flat, on Speakers."));
        // Mapped to the scene because the title and the controls may have different parents, whose
        // local positions could not be compared.
        const double titleY = title->mapToScene(QPointF()).y();
        const double controlsY = controls->mapToScene(QPointF()).y();
        if (width >= 460) EXPECT_LT(controlsY, titleY + 30) << "beside the text";
        else EXPECT_GT(controlsY, titleY + 30) << "under the text";
        EXPECT_LE(controls->scale(), 1);
        ASSERT_TRUE(scene.waitForFrame());
        scene.save(QStringLiteral("eq_settings_main_%1").arg(int(width)));

        scene.click(scene.centreOf(sw));
        EXPECT_FALSE(world.eq.on());
        EXPECT_FALSE(scene.item(QStringLiteral("eqSettingsLive"))->isVisible());
        EXPECT_EQ(scene.property(QStringLiteral("eqSettingsSummary"), "text").toString(),
                  QStringLiteral("Off. Music reaches the output without it."));
    }
}

TEST_F(EqSettingsRows, EditOnAProfileOpensThePanelOnThatOutputOnceTheDialogHasClosed) {
    // Kept before another output is reported, since inUse() follows the watcher and is needed
    // later to switch back.
    const app::EqOutput speakers = world.eq.inUse();
    const app::EqOutput buds{QStringLiteral("bt.buds"), QStringLiteral("Pocket Buds"), app::EqOutputKind::bluetooth};
    world.watcher.report(buds);
    // Edits go to the output in use, so this preset and the correction below land in the buds'
    // profile and not in that of the speakers.
    world.eq.applyPreset(QStringLiteral("Rock"));
    app::EqCorrection correction;
    correction.model = QStringLiteral("Studio 7");
    correction.source = QStringLiteral("Yours");
    // Switched off on purpose: the row's detail is still expected to name the correction.
    correction.on = false;
    world.eq.setCorrection(correction);
    // Back on the speakers, so that the buds' profile is one that is not in use when its Edit
    // button is clicked.
    world.watcher.report(speakers);
    // A preset that is gone keeps its name, marked modified.
    world.eq.savePreset(QStringLiteral("Mine"));
    world.eq.deletePreset(QStringLiteral("Mine"));

    const app::SettingGroup group = app::eqSettingsGroup();
    const app::SettingView view = static_cast<const app::PanelRow*>(rowOf(group, "eq.profiles"))->view(context());
    QmlScene& scene = showView(view, 640, QStringLiteral("eqSettingsProfiles"));
    registerShell(scene);
    const QList<QQuickItem*> rows = scene.items(QStringLiteral("eqProfileRow"));
    // Fatal on failure, because the checks below index both rows: the speakers in use first, then
    // the buds.
    ASSERT_EQ(rows.size(), 2);
    const QList<QQuickItem*> names = scene.items(QStringLiteral("eqProfileName"));
    const QList<QQuickItem*> details = scene.items(QStringLiteral("eqProfileDetail"));
    const QList<QQuickItem*> inUse = scene.items(QStringLiteral("eqProfileInUse"));
    EXPECT_EQ(names[0]->property("text").toString(), QStringLiteral("Speakers"));
    EXPECT_TRUE(inUse[0]->isVisible());
    EXPECT_EQ(details[0]->property("text").toString(), QStringLiteral("Mine, modified"));
    EXPECT_EQ(names[1]->property("text").toString(), QStringLiteral("Pocket Buds"));
    EXPECT_FALSE(inUse[1]->isVisible());
    EXPECT_EQ(details[1]->property("text").toString(), QStringLiteral("Rock \u00b7 Correction: Studio 7"));
    const QList<QQuickItem*> edits = scene.items(QStringLiteral("eqProfileEdit"));
    EXPECT_EQ(edits[1]->property("label").toString(), QStringLiteral("Edit Pocket Buds profile"));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_settings_profiles"));

    QQuickItem* dialog = scene.item(QStringLiteral("fakeDialog"));
    // Starts at -1 to tell a popover that never opened from one that opened before the dialog had
    // closed, which would record 0.
    int closedWhenShown = -1;
    // Reads the dialog's counter at the moment of opening, since afterwards the order of the two
    // could no longer be told. The test of isOpen() limits this to openings.
    QObject::connect(&app::EqPopover::shared(), &app::EqPopover::openChanged, dialog,
                     [&] { if (app::EqPopover::shared().isOpen()) closedWhenShown = dialog->property("closed").toInt(); });
    scene.click(scene.centreOf(edits[1]));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqPanel")) != nullptr; }));
    EXPECT_EQ(closedWhenShown, 1) << "the dialog closed first";
    EXPECT_EQ(world.eq.editing().id, buds.id);
    // The speakers are still in use while the buds are edited; the click changes what is edited,
    // not what plays.
    EXPECT_TRUE(world.eq.editingAnother());

    // "Edit" on the output in use edits it: no banner.
    app::EqPopover::shared().closeInApp();
    world.eq.editOutput(speakers.id);
    ASSERT_FALSE(world.eq.editingAnother());
}

TEST_F(EqSettingsRows, TheShortcutRowShowsTheKeysAsTheyAreMapped) {
    const app::SettingGroup group = app::eqSettingsGroup();
    const app::SettingView view = static_cast<const app::ControlRow*>(rowOf(group, "eq.shortcut"))->view(context());
    QmlScene& scene = showView(view, 200, QStringLiteral("eqShortcutCaps"));
    // Reads the text from inside each cap: its last child's first child. Hidden caps are skipped,
    // so the result is what the user sees, in order.
    const auto caps = [&] {
        QStringList labels;
        for (QQuickItem* cap : scene.items(QStringLiteral("eqKeyCap")))
            if (cap->isVisible()) labels << cap->childItems().last()->childItems().first()->property("text").toString();
        return labels;
    };
    EXPECT_EQ(caps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("E")}));
    EXPECT_FALSE(scene.item(QStringLiteral("eqShortcutNone"))->isVisible());
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_settings_shortcut"));

    // A media key alone has no caps to draw, so it is expected to look just like a command without
    // keys.
    const struct {
        const char* what;
        std::optional<QString> combo; // none: no keys at all
        QStringList caps;
    } cases[] = {
        {"remapped", QStringLiteral("Alt+Q"), {QStringLiteral("Alt"), QStringLiteral("Q")}},
        {"only a media key", QStringLiteral("Media Play Pause"), {}},
        {"no keys", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("playback.equalizer");
        // Each case builds on a new keymap, not on the one before. Clearing the command first
        // leaves the assigned combination as its only one.
        const app::Keymap cleared = app::clearCombos(app::Keymap(), id);
        const app::Keymap keymap = c.combo ? app::assignCombo(cleared, id, *c.combo) : cleared;
        kstest::runTask(settings.setKeymap(keymap));
        // The row is already on screen when the keymap changes, so this waits for its bindings to
        // catch up instead of making a new view.
        ASSERT_TRUE(kstest::runUntil([&] { return caps() == c.caps; })) << caps().join(QLatin1Char(' ')).toStdString();
        // The text for no keys and the caps exclude each other: it shows exactly when the expected
        // list is empty.
        EXPECT_EQ(scene.item(QStringLiteral("eqShortcutNone"))->isVisible(), c.caps.isEmpty());
    }
}

} // namespace
