// The presets card's trees over a real presets library on a temporary folder and real settings:
// the All tab grouped by kind, the Favorites tree of the user's folders, making and naming folders,
// and dragging presets and folders between them.

#include "app/visualizer/panel/inline_name.h"
#include "app/visualizer/panel/presets_card.h"
#include "tests/app/visualizer/milkdrop/preset_archives.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using kstest::runTask;
using kstest::runUntil;

namespace {

class PresetTrees : public ::testing::Test {
protected:
    void open(const QStringList& relatives, const QString& tab) {
        for (const QString& relative : relatives) kstest::writeFile(world.file(relative), "[preset00]\n");
        runTask(world.settings->setMilkdropPresetsTab(tab));
        world.load();
        card = std::make_unique<app::MilkdropPresetsPanelState>();
        card->setPresets(world.presets.get());
        ASSERT_TRUE(runUntil([&] { return card->ready(); }));
    }
    void openKinds(const QStringList& relatives) {
        runTask(world.settings->setMilkdropAllByKind(true));
        open(relatives, QStringLiteral("all"));
        ASSERT_TRUE(card->byKind());
    }
    // Favourites at the given relative names (plus other presets that are not), then the tab.
    void openFavorites(const QStringList& favorites, const QStringList& others = {}) {
        open(favorites + others, QStringLiteral("favorites"));
        runTask(world.settings->setMilkdropFavorites(favorites, true));
    }
    app::MilkdropPreset preset(const QString& relative) const {
        for (const app::MilkdropPreset& each : world.presets->all())
            if (each.relative == relative) return each;
        ADD_FAILURE() << relative.toStdString();
        return {};
    }
    // Each line as "<indent><name>": a folder with its count and "+" when drawn open, "-" closed.
    QStringList drawn() const {
        QStringList out;
        for (const auto& row : card->lines().rows()) {
            const app::PresetLine& line = row.line;
            const QString indent(line.depth * 2, QLatin1Char(' '));
            if (line.isFolder())
                out.append(indent + line.folder.name + QStringLiteral(" (%1) ").arg(line.count) + (line.expanded ? u'+' : u'-'));
            else
                out.append(indent + line.preset.name());
        }
        return out;
    }
    int rowOf(const QString& name) const {
        const auto& rows = card->lines().rows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const app::PresetLine& line = rows.at(i).line;
            if ((line.isFolder() ? line.folder.name : line.preset.name()) == name) return int(i);
        }
        ADD_FAILURE() << name.toStdString();
        return -1;
    }
    const app::PresetFolders& folders() const { return world.settings->milkdropFolders(); }
    QString folderNamed(const QString& name) const {
        for (const auto& [id, folder] : folders().folders())
            if (folder.name == name) return id;
        return {};
    }
    // A folder under the given one (none: the top level), renamed at once.
    QString makeFolder(const QString& name, const std::optional<QString>& parent = std::nullopt) {
        const QString id = world.presets->newFolder({}, parent);
        runTask(world.presets->renameFolder(id, name));
        return id;
    }

    kstest::PresetWorld world;
    std::unique_ptr<app::MilkdropPresetsPanelState> card;
};

TEST_F(PresetTrees, KindsNestByFolderAndOpenFromTheSettings) {
    openKinds({QStringLiteral("Space/a.milk"), QStringLiteral("Space/Deep/b.milk"), QStringLiteral("c.milk"),
               QStringLiteral("Packs/One/x.milk")});
    // A kind that holds only kinds still counts what lies below it.
    EXPECT_EQ(drawn(), (QStringList{QStringLiteral("Packs (1) -"), QStringLiteral("Space (2) -"), QStringLiteral("c")}));
    EXPECT_EQ(card->view(), QStringLiteral("all by kind"));
    card->toggleFolder(rowOf(QStringLiteral("Space")));
    ASSERT_TRUE(runUntil([&] { return drawn().size() == 5; }));
    EXPECT_EQ(world.settings->milkdropOpenKinds(), QStringList{QStringLiteral("Space")});
    EXPECT_EQ(drawn(), (QStringList{QStringLiteral("Packs (1) -"), QStringLiteral("Space (2) +"), QStringLiteral("  Deep (1) -"),
                                    QStringLiteral("  a"), QStringLiteral("c")}));
    card->toggleFolder(rowOf(QStringLiteral("Deep")));
    ASSERT_TRUE(runUntil([&] { return drawn().size() == 6; }));
    EXPECT_EQ(drawn().at(3), QStringLiteral("    b"));
    const app::PresetLine& b = card->lines().rows().at(3).line;
    EXPECT_TRUE(b.compact);
    EXPECT_EQ(b.extent(), 36);
    EXPECT_EQ(card->lines().data(card->lines().index(2), app::PresetRows::isKindRole).toBool(), true);
}

TEST_F(PresetTrees, ASearchOpensTheKindsThatHoldWhatMatchesWithoutSavingThem) {
    openKinds({QStringLiteral("Space/a.milk"), QStringLiteral("Space/Deep/b.milk"), QStringLiteral("c.milk")});
    const struct {
        const char* search;
        QStringList lines;
    } cases[] = {
        // Deep matches by name and is closed: drawn closed. Space only holds it: drawn open.
        {" DEEP ", {"Space (2) +", "  Deep (1) -"}},
        {"b", {"Space (2) +", "  Deep (1) +", "    b"}},
        {"space", {"Space (2) -"}},
        {"nowhere", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        card->setSearch(QString::fromLatin1(c.search));
        EXPECT_EQ(drawn(), c.lines);
        EXPECT_TRUE(world.settings->milkdropOpenKinds().isEmpty());
    }
    EXPECT_EQ(card->nothingLine(), QStringLiteral("Nothing matches “nowhere”"));
    // A kind drawn open only for the search is saved open when clicked; it looks the same until
    // the search is cleared.
    card->setSearch(QStringLiteral("b"));
    card->toggleFolder(rowOf(QStringLiteral("Space")));
    ASSERT_TRUE(runUntil([&] { return world.settings->milkdropOpenKinds() == QStringList{QStringLiteral("Space")}; }));
    EXPECT_EQ(drawn(), (QStringList{QStringLiteral("Space (2) +"), QStringLiteral("  Deep (1) +"), QStringLiteral("    b")}));
    card->setSearch(QString());
    EXPECT_EQ(drawn(), (QStringList{QStringLiteral("Space (2) +"), QStringLiteral("  Deep (1) -"), QStringLiteral("  a"),
                                    QStringLiteral("c")}));
}

TEST_F(PresetTrees, TheKindsAreBuiltOncePerScanAndClosingAKindDropsItsSelection) {
    openKinds({QStringLiteral("Space/a.milk"), QStringLiteral("Space/b.milk"), QStringLiteral("c.milk")});
    runTask(world.settings->setMilkdropKindOpen(QStringLiteral("Space"), true));
    const app::PresetKinds* kinds = &card->kindsNow();
    EXPECT_TRUE(kinds->builtFrom(world.presets->all()));
    card->tap(rowOf(QStringLiteral("a")), Qt::ControlModifier);
    card->tap(rowOf(QStringLiteral("c")), Qt::ControlModifier);
    EXPECT_EQ(card->selectedCount(), 2);
    runTask(world.presets->setFavorites({preset(QStringLiteral("c.milk"))}, true));
    EXPECT_TRUE(card->kindsNow().builtFrom(world.presets->all()));
    card->toggleFolder(rowOf(QStringLiteral("Space")));
    ASSERT_TRUE(runUntil([&] { return drawn().size() == 2; }));
    EXPECT_EQ(card->selectedCount(), 1); // a is out of sight, and out of the selection
    // The tab's toggle goes back to the flat list, A to Z, with the folder under each name.
    card->groupByKind(false);
    ASSERT_TRUE(runUntil([&] { return !card->byKind(); }));
    EXPECT_EQ(drawn(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(world.settings->milkdropAllByKind());
}

TEST_F(PresetTrees, TheFavoritesTreeListsFoldersFirstAndCountsEveryFavouriteBelow) {
    openFavorites({QStringLiteral("Ambient/Calm.milk"), QStringLiteral("Beat.milk"), QStringLiteral("Drift.milk"),
                   QStringLiteral("Rain.milk"), QStringLiteral("Storm.milk")},
                  {QStringLiteral("NotFavourite.milk")});
    const QString outer = makeFolder(QStringLiteral("Outer"));
    const QString inner = makeFolder(QStringLiteral("inner"), outer);
    const QString empty = makeFolder(QStringLiteral("Empty"));
    runTask(world.presets->moveToFolder({preset(QStringLiteral("Rain.milk"))}, outer));
    runTask(world.presets->moveToFolder({preset(QStringLiteral("Storm.milk")), preset(QStringLiteral("Ambient/Calm.milk"))}, inner));
    // A placement that is no favourite neither shows nor counts.
    runTask(world.presets->moveToFolder({preset(QStringLiteral("NotFavourite.milk"))}, inner));
    EXPECT_EQ(drawn(), (QStringList{QStringLiteral("Empty (0) +"), QStringLiteral("Outer (3) +"), QStringLiteral("  inner (2) +"),
                                    QStringLiteral("    Calm"), QStringLiteral("    Storm"), QStringLiteral("  Rain"),
                                    QStringLiteral("Beat"), QStringLiteral("Drift")}));
    EXPECT_TRUE(card->lines().rows().at(0).line.empty);
    EXPECT_FALSE(card->lines().rows().at(1).line.empty);
    // A closed folder shows its line only, with the count of all below it.
    card->toggleFolder(rowOf(QStringLiteral("Outer")));
    ASSERT_TRUE(runUntil([&] { return drawn().size() == 4; }));
    EXPECT_EQ(drawn().at(1), QStringLiteral("Outer (3) -"));
    // An empty folder still flips its stored flag.
    card->toggleFolder(rowOf(QStringLiteral("Empty")));
    ASSERT_TRUE(runUntil([&] { return !folders().folders().at(empty).open; }));

    const struct {
        const char* search;
        QStringList lines;
    } cases[] = {
        // Matching the folder's name: as without a search, its own flag decides.
        {"outer", {"Outer (3) -"}},
        // Matching only presets inside the closed folder: drawn open, with just those.
        {"storm", {"Outer (3) +", "  inner (2) +", "    Storm"}},
        // The preset's own folder path in the presets folder matches too.
        {"ambient", {"Outer (3) +", "  inner (2) +", "    Calm"}},
        {"nowhere", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        card->setSearch(QString::fromLatin1(c.search));
        EXPECT_EQ(drawn(), c.lines);
    }
    EXPECT_FALSE(folders().folders().at(outer).open);
}

TEST_F(PresetTrees, FavouritesInAMissingFolderAreLooseAndNamesDifferingInCaseKeepTheirOrder) {
    openFavorites({QStringLiteral("A.milk"), QStringLiteral("B.milk")});
    app::PresetFolders::Folders made;
    made[QStringLiteral("f1")] = app::PresetFolder{QStringLiteral("f1"), QStringLiteral("b"), std::nullopt, true};
    made[QStringLiteral("f2")] = app::PresetFolder{QStringLiteral("f2"), QStringLiteral("B"), std::nullopt, true};
    app::PresetFolders::Placed placed;
    placed[QStringLiteral("A.milk")] = QStringLiteral("gone");
    placed[QStringLiteral("B.milk")] = QStringLiteral("f1");
    runTask(world.settings->setMilkdropFolders(app::PresetFolders(made, placed)));
    EXPECT_EQ(drawn(), (QStringList{QStringLiteral("B (0) +"), QStringLiteral("b (1) +"), QStringLiteral("  B"), QStringLiteral("A")}));
}

TEST_F(PresetTrees, ANewFolderOpensItsClosedAncestorsAndIsNamedAtOnce) {
    openFavorites({QStringLiteral("Calm.milk"), QStringLiteral("Storm.milk")});
    const QString outer = makeFolder(QStringLiteral("Outer"));
    const QString inner = makeFolder(QStringLiteral("Inner"), outer);
    runTask(world.presets->moveToFolder({preset(QStringLiteral("Storm.milk"))}, inner));
    runTask(world.presets->setFolderOpen(inner, false));
    runTask(world.presets->setFolderOpen(outer, false));
    card->setSearch(QStringLiteral("storm")); // reaches Inner although both are closed
    QSignalSpy made(card.get(), &app::MilkdropPresetsPanelState::folderMade);
    card->tap(rowOf(QStringLiteral("Storm")), Qt::ControlModifier);
    const QList<app::FxMenuEntry> entries = card->favoritesMenuEntries(rowOf(QStringLiteral("Inner")));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.at(0).label, QStringLiteral("New folder"));
    EXPECT_EQ(entries.at(1).label, QStringLiteral("Rename"));
    EXPECT_TRUE(entries.at(2).divider);
    EXPECT_EQ(entries.at(3).label, QStringLiteral("Delete folder"));
    EXPECT_FALSE(entries.at(3).destructive);
    entries.at(0).onTap();
    ASSERT_EQ(made.size(), 1);
    const QString id = made.at(0).at(0).toString();
    EXPECT_TRUE(folders().folders().at(outer).open);
    EXPECT_TRUE(folders().folders().at(inner).open);
    EXPECT_EQ(folders().folders().at(id).parent, inner);
    EXPECT_EQ(card->editingFolder(), id);
    EXPECT_EQ(card->selectedCount(), 0);
    // Being named, it stays listed though the search matches nothing in it.
    EXPECT_TRUE(drawn().contains(QStringLiteral("    New folder (0) +")));
    // Scrolled to whole: the lines start 4 below the list's top.
    const QVariant to = card->folderScroll(id, 0, 60, 500);
    ASSERT_TRUE(to.isValid());
    EXPECT_EQ(to.toDouble(), 4 + 36 + 36 + 36 - 60);
    // A folder's menu outside the rows offers a new folder only; none on a folder being named.
    EXPECT_EQ(card->favoritesMenuEntries(-1).size(), 1);
    EXPECT_TRUE(card->favoritesMenuEntries(rowOf(QStringLiteral("New folder"))).isEmpty());
    // A late answer of another editor is left alone; the right one renames, trimmed.
    card->named(outer, QStringLiteral("Nope"));
    card->named(id, QStringLiteral("  Waves  "));
    ASSERT_TRUE(runUntil([&] { return folders().folders().at(id).name == QStringLiteral("Waves"); }));
    EXPECT_EQ(folders().folders().at(outer).name, QStringLiteral("Outer"));
    EXPECT_TRUE(card->editingFolder().isEmpty());
}

TEST_F(PresetTrees, CancellingOrBlankNamesKeepTheDefaultName) {
    openFavorites({QStringLiteral("Calm.milk")});
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(QStringLiteral("   "))}) {
        card->addFolder();
        const QString id = card->editingFolder();
        ASSERT_FALSE(id.isEmpty());
        card->named(id, answer);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(folders().folders().at(id).name.startsWith(QStringLiteral("New folder")));
    }
}

TEST_F(PresetTrees, TheNameEditorReportsOnceAndStillRenamesWhenTheCardIsGone) {
    openFavorites({QStringLiteral("Calm.milk")});
    const QString first = card->newFolder(std::nullopt);
    {
        app::InlineNameState editor;
        editor.setCard(card.get());
        editor.setProperty("folderId", first);
        editor.setProperty("text", QStringLiteral("Typed"));
        editor.finish(QStringLiteral("Entered"));
        editor.finish(QStringLiteral("Again"));
    } // its removal reports nothing more
    ASSERT_TRUE(runUntil([&] { return folders().folders().at(first).name == QStringLiteral("Entered"); }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(folders().folders().at(first).name, QStringLiteral("Entered"));

    // Removed without an answer, together with the card: the typed text, after the removal.
    const QString second = card->newFolder(std::nullopt);
    {
        auto editor = std::make_unique<app::InlineNameState>();
        editor->setCard(card.get());
        editor->setProperty("folderId", second);
        editor->setProperty("text", QStringLiteral("Half typed"));
        card.reset();
        editor.reset();
        EXPECT_NE(folders().folders().at(second).name, QStringLiteral("Half typed"));
    }
    ASSERT_TRUE(runUntil([&] { return folders().folders().at(second).name == QStringLiteral("Half typed"); }));
}

TEST_F(PresetTrees, DragsMoveWhatIsNotThereYetAndRefuseTheRest) {
    openFavorites({QStringLiteral("A.milk"), QStringLiteral("B.milk"), QStringLiteral("C.milk"), QStringLiteral("D.milk")});
    const QString target = makeFolder(QStringLiteral("Target"));
    const QString outer = makeFolder(QStringLiteral("Outer"));
    const QString inner = makeFolder(QStringLiteral("Inner"), outer);
    runTask(world.presets->moveToFolder({preset(QStringLiteral("A.milk"))}, target));

    // A preset over the folder it is in: no highlight, and the drop changes nothing.
    ASSERT_TRUE(card->startDrag(rowOf(QStringLiteral("A"))));
    EXPECT_EQ(card->dragText(), QStringLiteral("A"));
    card->dragOver(card->targetOf(rowOf(QStringLiteral("A"))));
    EXPECT_FALSE(card->dropHighlight().isValid());
    const app::PresetFolders before = folders();
    card->drop(target);
    card->dragEnded();
    EXPECT_TRUE(folders().sameAs(before));

    // Three selected, one of them in the target already: allowed, the other two move in.
    for (const char* name : {"A", "B", "C"}) card->tap(rowOf(QString::fromLatin1(name)), Qt::ControlModifier);
    ASSERT_TRUE(card->startDrag(rowOf(QStringLiteral("B"))));
    EXPECT_EQ(card->dragText(), QStringLiteral("3 presets"));
    EXPECT_EQ(card->lines().rows().at(rowOf(QStringLiteral("C"))).dragging, true);
    card->dragOver(target);
    EXPECT_EQ(card->dropHighlight(), QVariant(target));
    EXPECT_TRUE(card->lines().rows().at(rowOf(QStringLiteral("Target"))).dropTarget);
    card->drop(target);
    card->dragEnded();
    ASSERT_TRUE(runUntil([&] { return folders().folderOf(QStringLiteral("C.milk")) == target; }));
    EXPECT_EQ(folders().folderOf(QStringLiteral("B.milk")), target);
    EXPECT_EQ(folders().folderOf(QStringLiteral("A.milk")), target);
    EXPECT_FALSE(card->lines().rows().at(rowOf(QStringLiteral("C"))).dragging);
    EXPECT_FALSE(card->dropHighlight().isValid());

    // An unselected preset while others are selected: that preset alone; the selection stays.
    card->letGo();
    card->tap(rowOf(QStringLiteral("A")), Qt::ControlModifier);
    ASSERT_TRUE(card->startDrag(rowOf(QStringLiteral("D"))));
    EXPECT_EQ(card->dragText(), QStringLiteral("D"));
    card->drop(outer);
    card->dragEnded();
    ASSERT_TRUE(runUntil([&] { return folders().folderOf(QStringLiteral("D.milk")) == outer; }));
    EXPECT_EQ(folders().folderOf(QStringLiteral("A.milk")), target);
    EXPECT_EQ(card->selectedCount(), 1);

    // A folder onto itself, its own subfolder or the folder holding it: refused.
    ASSERT_TRUE(card->startDrag(rowOf(QStringLiteral("Outer"))));
    EXPECT_EQ(card->dragText(), QStringLiteral("Outer"));
    EXPECT_TRUE(card->dragIsFolder());
    for (const QString& refused : {outer, inner}) {
        card->dragOver(refused);
        EXPECT_FALSE(card->dropHighlight().isValid());
        card->dragLeft();
    }
    card->dragOver(QString()); // the top level, where it is
    EXPECT_FALSE(card->dropHighlight().isValid());
    card->dragEnded();
    // Inner onto the space below the rows: the top level.
    ASSERT_TRUE(card->startDrag(rowOf(QStringLiteral("Inner"))));
    EXPECT_FALSE(card->canDrop(outer));
    card->dragOver(QString());
    EXPECT_EQ(card->dropHighlight(), QVariant(QString()));
    card->drop(QString());
    card->dragEnded();
    ASSERT_TRUE(runUntil([&] { return !folders().folders().at(inner).parent.has_value(); }));
    // Nothing drags outside the Favorites tree.
    card->show(QStringLiteral("all"));
    EXPECT_FALSE(card->startDrag(0));
}

TEST_F(PresetTrees, HoldingADragOverAClosedFolderOpensIt) {
    openFavorites({QStringLiteral("A.milk"), QStringLiteral("B.milk")});
    const QString closed = makeFolder(QStringLiteral("Closed"));
    const QString other = makeFolder(QStringLiteral("Other"));
    runTask(world.presets->setFolderOpen(closed, false));
    runTask(world.presets->setFolderOpen(other, false));

    // Leaving before the time: it stays closed.
    ASSERT_TRUE(card->startDrag(rowOf(QStringLiteral("A"))));
    card->dragOver(closed);
    QTest::qWait(300);
    card->dragLeft();
    QTest::qWait(app::MilkdropPresetsPanelState::openDelayMs);
    EXPECT_FALSE(folders().folders().at(closed).open);
    // Held there: it opens.
    card->dragOver(closed);
    ASSERT_TRUE(runUntil([&] { return folders().folders().at(closed).open; }));
    card->dragEnded();

    // The dragged folder's own row never opens it.
    ASSERT_TRUE(card->startDrag(rowOf(QStringLiteral("Other"))));
    card->dragOver(other);
    QTest::qWait(app::MilkdropPresetsPanelState::openDelayMs + 200);
    EXPECT_FALSE(folders().folders().at(other).open);
    card->dragEnded();
}

TEST_F(PresetTrees, APresetsMenuInFavoritesFilesTheTargetsIntoANewFolderBesideThem) {
    openFavorites({QStringLiteral("A.milk"), QStringLiteral("B.milk"), QStringLiteral("C.milk")});
    const QString outer = makeFolder(QStringLiteral("Outer"));
    runTask(world.presets->moveToFolder({preset(QStringLiteral("A.milk")), preset(QStringLiteral("B.milk"))}, outer));
    card->tap(rowOf(QStringLiteral("A")), Qt::ControlModifier);
    card->tap(rowOf(QStringLiteral("B")), Qt::ControlModifier);
    const QList<app::FxMenuEntry> entries = card->menuEntries(rowOf(QStringLiteral("B")));
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries.at(0).label, QStringLiteral("2 presets"));
    EXPECT_EQ(entries.at(1).label, QStringLiteral("Add to new folder"));
    EXPECT_TRUE(entries.at(2).divider);
    EXPECT_EQ(entries.at(3).label, QStringLiteral("Remove from favorites"));
    entries.at(1).onTap();
    const QString made = card->editingFolder();
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(folders().folders().at(made).parent, outer);
    EXPECT_EQ(folders().folderOf(QStringLiteral("A.milk")), made);
    EXPECT_EQ(folders().folderOf(QStringLiteral("B.milk")), made);
    // Outside Favorites the menu has no folders.
    card->show(QStringLiteral("all"));
    EXPECT_EQ(card->menuEntries(0).size(), 2);
}

TEST(PresetDragScroll, OnlyWhatReachesPastAnEdgeScrolls) {
    const struct {
        double y;
        int sign;
    } cases[] = {{-20, -1}, {2, -1}, {4, 0}, {100, 0}, {196, 0}, {199, 1}, {230, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        const double step = app::MilkdropPresetsPanelState::edgeScrollStep(c.y, 200);
        EXPECT_EQ((step > 0) - (step < 0), c.sign);
    }
    EXPECT_GT(app::MilkdropPresetsPanelState::edgeScrollStep(230, 200), app::MilkdropPresetsPanelState::edgeScrollStep(199, 200));
}

} // namespace
