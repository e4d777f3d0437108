// The presets card's real QML over a real presets library on a temporary folder, in a real
// window: the kinds and favourites trees as drawn, a folder named in its row, and presets dragged
// into a folder with the mouse.

#include "app/state/app_settings.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "app/visualizer/panel/presets_card.h"
#include "tests/app/visualizer/milkdrop/preset_archives.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQuickItem>
#include <QTest>

using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

class PresetsCardScreen : public ::testing::Test {
protected:
    void TearDown() override { scene.reset(); }

    void open(const QStringList& relatives, const QStringList& favorites = {}) {
        for (const QString& relative : relatives) kstest::writeFile(world.file(relative), "[preset00]\n");
        world.load();
        runTask(world.settings->setMilkdropFavorites(favorites, true));
    }
    void show(const QString& tab) {
        runTask(world.settings->setMilkdropPresetsTab(tab));
        scene = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#101014"
    property bool shown: true
    property int closes: 0
    Loader {
        objectName: "cardSlot"
        active: parent.shown
        x: 20
        y: 20
        sourceComponent: MilkdropPresetsPanel {
            height: 560
            presets: presetsLibrary
            onClose: () => closes++
        }
    }
}
)"),
                                           QSize(420, 600), [this](QQmlEngine& engine) {
                                               engine.rootContext()->setContextProperty(QStringLiteral("presetsLibrary"),
                                                                                        world.presets.get());
                                           });
        ASSERT_TRUE(scene->waitForFrame());
        ASSERT_TRUE(runUntil([&] { return card() && card()->ready(); }));
        scene->waitForFrame();
    }
    app::MilkdropPresetsPanelState* card() const {
        QQuickItem* panel = scene->item(QStringLiteral("milkdropPresetsPanel"));
        return panel ? qobject_cast<app::MilkdropPresetsPanelState*>(panel->property("model").value<QObject*>()) : nullptr;
    }
    app::MilkdropPreset preset(const QString& relative) const {
        for (const app::MilkdropPreset& each : world.presets->all())
            if (each.relative == relative) return each;
        return {};
    }
    // The drawn row whose name is that text (not one the list has let go of and not yet deleted).
    QQuickItem* rowNamed(const QString& name) const {
        for (const char* kind : {"presetRow", "presetFolderRow"})
            for (QQuickItem* row : scene->items(QString::fromLatin1(kind)))
                if (row->isVisible() && row->property("index").toInt() >= 0 && row->property("name").toString() == name)
                    return row;
        return nullptr;
    }
    const app::PresetFolders& folders() const { return world.settings->milkdropFolders(); }
    void typeText(const QString& text) {
        for (const QChar c : text) QTest::keyClick(&scene->window(), c.toLatin1());
    }

    kstest::PresetWorld world;
    std::unique_ptr<QmlScene> scene;
};

TEST_F(PresetsCardScreen, TheKindsTreeDrawsKindsAboveCompactPresets) {
    open({QStringLiteral("Space/a.milk"), QStringLiteral("Space/Deep/b.milk"), QStringLiteral("c.milk"),
          QStringLiteral("Packs/<b>Bold & <i>co/x.milk"), QStringLiteral("Packs/שלום עולם/y.milk"),
          QStringLiteral("Packs/") + QStringLiteral("A very long kind name ").repeated(8).trimmed() + QStringLiteral("/z.milk")});
    runTask(world.settings->setMilkdropAllByKind(true));
    runTask(world.settings->setMilkdropKindOpen(QStringLiteral("Space"), true));
    runTask(world.settings->setMilkdropKindOpen(QStringLiteral("Packs"), true));
    show(QStringLiteral("all"));
    EXPECT_EQ(scene->item(QStringLiteral("groupByKind"))->property("tooltip").toString(), QStringLiteral("List A to Z"));
    QQuickItem* space = rowNamed(QStringLiteral("Space"));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->height(), 36);
    EXPECT_EQ(kstest::itemNamed(space, QStringLiteral("folderRowCount"))->property("text").toString(), QStringLiteral("2"));
    QQuickItem* a = rowNamed(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->height(), 36);
    EXPECT_FALSE(kstest::itemNamed(a, QStringLiteral("presetRowGroup"))->isVisible());
    // The kind's name is plain text, whatever it looks like.
    QQuickItem* bold = rowNamed(QStringLiteral("<b>Bold & <i>co"));
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(kstest::itemNamed(bold, QStringLiteral("folderRowName"))->property("textFormat").toInt(), int(Qt::PlainText));
    scene->save(QStringLiteral("visualizer_presets_card_by_kind"));
    // A click on a kind closes it.
    scene->click(scene->centreOf(space));
    ASSERT_TRUE(runUntil([&] { return !world.settings->milkdropOpenKinds().contains(QStringLiteral("Space")); }));
    // The toggle goes back to A to Z.
    scene->click(scene->centreOf(scene->item(QStringLiteral("groupByKind"))));
    ASSERT_TRUE(runUntil([&] { return !world.settings->milkdropAllByKind(); }));
    EXPECT_EQ(scene->item(QStringLiteral("groupByKind"))->property("tooltip").toString(), QStringLiteral("Group by kind"));
}

TEST_F(PresetsCardScreen, AFolderIsNamedInItsRowAndEnterReportsOnce) {
    open({QStringLiteral("Calm.milk"), QStringLiteral("Storm.milk")},
         {QStringLiteral("Calm.milk"), QStringLiteral("Storm.milk")});
    show(QStringLiteral("favorites"));
    scene->click(scene->centreOf(scene->item(QStringLiteral("addFolder"))));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("inlineNameField")) != nullptr; }));
    QQuickItem* field = scene->item(QStringLiteral("inlineNameField"));
    ASSERT_TRUE(runUntil([&] { return field->hasActiveFocus(); }));
    const QString id = card()->editingFolder();
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("New folder"));
    scene->save(QStringLiteral("visualizer_presets_card_naming"));
    // Typing replaces the selected name; 200 characters keep the first 120.
    typeText(QString(200, QLatin1Char('x')));
    EXPECT_EQ(field->property("text").toString(), QString(120, QLatin1Char('x')));
    field->setProperty("text", QStringLiteral("Waves"));
    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return folders().folders().at(id).name == QStringLiteral("Waves"); }));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("inlineNameField")) == nullptr; }));
    EXPECT_TRUE(card()->editingFolder().isEmpty());

    // Escape in the box cancels the naming, and the card stays.
    card()->addFolder();
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* box = scene->item(QStringLiteral("inlineNameField"));
        return box && box->hasActiveFocus();
    }));
    const QString second = card()->editingFolder();
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return card()->editingFolder().isEmpty(); }));
    EXPECT_EQ(folders().folders().at(second).name, QStringLiteral("New folder"));
    EXPECT_EQ(scene->root()->property("closes").toInt(), 0);

    // A click elsewhere in the card keeps what was typed.
    card()->addFolder();
    const QString clicked = card()->editingFolder();
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* box = scene->item(QStringLiteral("inlineNameField"));
        return box && box->hasActiveFocus();
    }));
    typeText(QStringLiteral("Sun"));
    scene->click(scene->centreOf(rowNamed(QStringLiteral("Calm"))));
    ASSERT_TRUE(runUntil([&] { return folders().folders().at(clicked).name == QStringLiteral("Sun"); }));

    // Closing the card while naming keeps what was typed.
    card()->addFolder();
    const QString third = card()->editingFolder();
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* box = scene->item(QStringLiteral("inlineNameField"));
        return box && box->hasActiveFocus();
    }));
    typeText(QStringLiteral("Rain"));
    scene->root()->setProperty("shown", false);
    ASSERT_TRUE(runUntil([&] { return folders().folders().at(third).name == QStringLiteral("Rain"); }));
}

TEST_F(PresetsCardScreen, PresetsDragIntoAFolderAndTheTreeShowsTheNesting) {
    open({QStringLiteral("Alpha.milk"), QStringLiteral("Beta.milk"), QStringLiteral("Gamma.milk"), QStringLiteral("Delta.milk"),
          QStringLiteral("Deep/<i>Looks like <b>markup.milk"), QStringLiteral("مرحبا بالعالم.milk")},
         {QStringLiteral("Alpha.milk"), QStringLiteral("Beta.milk"), QStringLiteral("Gamma.milk"), QStringLiteral("Delta.milk"),
          QStringLiteral("Deep/<i>Looks like <b>markup.milk"), QStringLiteral("مرحبا بالعالم.milk")});
    const QString outer = world.presets->newFolder({}, std::nullopt);
    runTask(world.presets->renameFolder(outer, QStringLiteral("Outer")));
    const QString inner = world.presets->newFolder({preset(QStringLiteral("Gamma.milk"))}, outer);
    runTask(world.presets->renameFolder(inner, QStringLiteral("Inner")));
    const QString closed = world.presets->newFolder({preset(QStringLiteral("Delta.milk"))}, std::nullopt);
    runTask(world.presets->renameFolder(closed, QStringLiteral("Closed")));
    runTask(world.presets->setFolderOpen(closed, false));
    show(QStringLiteral("favorites"));
    scene->save(QStringLiteral("visualizer_presets_card_favorites_folders"));
    ASSERT_NE(rowNamed(QStringLiteral("Inner")), nullptr);
    EXPECT_GT(rowNamed(QStringLiteral("Inner"))->property("depth").toInt(), 0);

    // Alpha shown and Beta Ctrl-clicked: both selected, then dragged by Beta onto Outer.
    scene->click(scene->centreOf(rowNamed(QStringLiteral("Alpha"))));
    QTest::mouseClick(&scene->window(), Qt::LeftButton, Qt::ControlModifier,
                      scene->centreOf(rowNamed(QStringLiteral("Beta"))).toPoint());
    ASSERT_EQ(card()->selectedCount(), 2);
    const QPointF from = scene->centreOf(rowNamed(QStringLiteral("Beta")));
    const QPointF to = scene->centreOf(rowNamed(QStringLiteral("Outer")));
    scene->mousePress(from);
    for (int step = 1; step <= 8; ++step) scene->mouseMove(from + (to - from) * (step / 8.0));
    ASSERT_TRUE(card()->dragging());
    EXPECT_EQ(card()->dropHighlight(), QVariant(outer));
    EXPECT_TRUE(scene->item(QStringLiteral("favDragChip"))->isVisible());
    EXPECT_EQ(scene->item(QStringLiteral("favDragChipText"))->property("text").toString(), QStringLiteral("2 presets"));
    scene->waitForFrame();
    scene->save(QStringLiteral("visualizer_presets_card_dragging"));
    scene->mouseRelease(to);
    ASSERT_TRUE(runUntil([&] { return folders().folderOf(QStringLiteral("Beta.milk")) == outer; }));
    EXPECT_EQ(folders().folderOf(QStringLiteral("Alpha.milk")), outer);
    EXPECT_FALSE(card()->dragging());
    EXPECT_FALSE(scene->item(QStringLiteral("favDragChip"))->isVisible());

    // Held over the closed folder, it opens; released outside the card, nothing moves.
    ASSERT_TRUE(runUntil([&] { return rowNamed(QStringLiteral("Alpha")) != nullptr; }));
    scene->waitForFrame();
    const QPointF start = scene->centreOf(rowNamed(QStringLiteral("Alpha")));
    const QPointF over = scene->centreOf(rowNamed(QStringLiteral("Closed")));
    scene->mousePress(start);
    for (int step = 1; step <= 8; ++step) scene->mouseMove(start + (over - start) * (step / 8.0));
    ASSERT_TRUE(runUntil([&] { return folders().folders().at(closed).open; }));
    scene->mouseMove(QPointF(410, 590));
    scene->mouseRelease(QPointF(410, 590));
    EXPECT_FALSE(card()->dragging());
    EXPECT_EQ(folders().folderOf(QStringLiteral("Alpha.milk")), outer);
}

TEST_F(PresetsCardScreen, TheEscapeThatClosesAMenuLeavesTheSelectionAndTheCard) {
    open({QStringLiteral("A.milk"), QStringLiteral("B.milk"), QStringLiteral("C.milk")});
    show(QStringLiteral("all"));
    for (const char* name : {"A", "B"})
        QTest::mouseClick(&scene->window(), Qt::LeftButton, Qt::ControlModifier,
                          scene->centreOf(rowNamed(QString::fromLatin1(name))).toPoint());
    ASSERT_EQ(card()->selectedCount(), 2);
    scene->mousePress(scene->centreOf(rowNamed(QStringLiteral("B"))), Qt::RightButton);
    scene->mouseRelease(scene->centreOf(rowNamed(QStringLiteral("B"))), Qt::RightButton);
    ASSERT_TRUE(runUntil([] { return app::FxMenuHost::instance().menuOpen(); }));
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([] { return !app::FxMenuHost::instance().menuOpen(); }));
    EXPECT_EQ(card()->selectedCount(), 2);
    EXPECT_EQ(scene->root()->property("closes").toInt(), 0);
    // Then the selection goes, and then the card.
    scene->keyClick(Qt::Key_Escape);
    EXPECT_EQ(card()->selectedCount(), 0);
    EXPECT_EQ(scene->root()->property("closes").toInt(), 0);
    scene->keyClick(Qt::Key_Escape);
    EXPECT_EQ(scene->root()->property("closes").toInt(), 1);
}

TEST_F(PresetsCardScreen, ADragNearTheLowerEdgeScrollsTheList) {
    QStringList names;
    for (int i = 0; i < 40; ++i) names.append(QStringLiteral("p%1.milk").arg(i, 2, 10, QLatin1Char('0')));
    open(names, names);
    show(QStringLiteral("favorites"));
    QQuickItem* list = scene->item(QStringLiteral("presetsList"));
    const double top = list->property("contentY").toDouble();
    const QPointF start = scene->centreOf(rowNamed(QStringLiteral("p00")));
    const QPointF edge = scene->pointOf(list, QPointF(list->width() / 2, list->height() - 1));
    scene->mousePress(start);
    for (int step = 1; step <= 8; ++step) scene->mouseMove(start + (edge - start) * (step / 8.0));
    ASSERT_TRUE(runUntil([&] { return list->property("contentY").toDouble() > top + 100; }));
    scene->mouseRelease(edge);
    EXPECT_FALSE(card()->dragging());
}

} // namespace
