// The rotation over a real presets folder: the history and its cap, the random pick past hidden,
// failed and recent presets, stepping back and forth, and the marks and folders it stores.
#include "tests/app/visualizer/milkdrop/preset_archives.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace app;

namespace {

// A library of `count` presets "Pack/p<i>.milk", scanned.
struct Rotation : kstest::PresetWorld {
    // The numbers are padded to four digits so that sorting by name is sorting by number, which
    // makes at(i) the preset p<i>. The files are written before load(), as that is what scans
    // them.
    explicit Rotation(int count) {
        for (int i = 0; i < count; ++i)
            kstest::writeFile(file(QStringLiteral("Pack/p%1.milk").arg(i, 4, 10, QLatin1Char('0'))), "[preset00]\n");
        load();
    }
    MilkdropPreset at(int i) const { return presets->all().at(i); }
    // Oldest first, the order in which the presets were selected.
    QStringList historyNames() const {
        QStringList names;
        for (const MilkdropPreset& p : presets->history()) names.append(p.relative);
        return names;
    }
};

} // namespace

TEST(MilkdropRotation, theHistoryKeepsTheLast200) {
    // One more than the history holds.
    Rotation world(201);
    for (int i = 0; i < 201; ++i) world.presets->select(world.at(i));
    EXPECT_EQ(world.presets->history().size(), 200);
    // p0 fell off the front. The position moved down with the entries, from 200 to 199, and so
    // still stands on p200.
    EXPECT_EQ(world.presets->history().first(), world.at(1));
    EXPECT_EQ(world.presets->position(), 199);
    EXPECT_EQ(world.presets->current(), world.at(200));
}

TEST(MilkdropRotation, thePickAvoidsTheRecentEndOfTheHistory) {
    struct Case {
        int candidates;
        int recent; // how many of the last shown are avoided
    };
    // Half of the candidates, rounded down and at most 30, are avoided: 3 gives 1, 10 gives 5, 60
    // gives 30, and 80 gives 30 instead of 40.
    for (const Case c : {Case{2, 1}, Case{3, 1}, Case{10, 5}, Case{60, 30}, Case{80, 30}}) {
        SCOPED_TRACE(c.candidates);
        Rotation world(c.candidates);
        // Each preset is selected once in order, so the end of the history is the end of the
        // listing.
        for (int i = 0; i < c.candidates; ++i) world.presets->select(world.at(i));
        QSet<QString> avoided;
        // With 10 candidates and 5 recent these are p5 to p9, which leaves p0 to p4 to pick from.
        for (int i = c.candidates - c.recent; i < c.candidates; ++i) avoided.insert(world.at(i).relative);
        // The pick is random, so many draws are needed to catch a wrong one. The avoided set is
        // worked out once, which relies on pick() leaving the history as it is.
        for (int draw = 0; draw < 300; ++draw) {
            const auto picked = world.presets->pick();
            ASSERT_TRUE(picked);
            EXPECT_FALSE(avoided.contains(picked->relative)) << picked->relative.toStdString();
        }
    }
    // Half of one rounds down to 0, so nothing is avoided and a lone preset can follow itself.
    Rotation single(1);
    single.presets->select(single.at(0));
    EXPECT_EQ(single.presets->pick(), single.at(0));
}

TEST(MilkdropRotation, withEveryPresetHiddenOrFailedThereIsNothingToPick) {
    Rotation world(3);
    world.presets->select(world.at(0));
    // One preset is ruled out by failure and the other two by hiding; each kind alone would leave
    // something to pick.
    world.presets->failed(world.at(0));
    kstest::runTask(world.presets->setHiddenAll({world.at(1), world.at(2)}, true));
    EXPECT_FALSE(world.presets->pick());
    EXPECT_FALSE(world.presets->next());
    EXPECT_FALSE(world.presets->shuffle());
    // Finding nothing is no change: the history stays put and the failed preset remains the
    // current one.
    EXPECT_EQ(world.presets->position(), 0);
    EXPECT_EQ(world.presets->current(), world.at(0));
}

TEST(MilkdropRotation, steppingBackThenSelectingDropsWhatLayAhead) {
    Rotation world(8);
    // The history is p0 to p3 and the position is on p3.
    for (int i = 0; i < 4; ++i) world.presets->select(world.at(i));
    EXPECT_EQ(world.presets->previous(), world.at(2));
    EXPECT_EQ(world.presets->previous(), world.at(1));
    EXPECT_EQ(world.presets->next(), world.at(2)); // no new pick while entries lie ahead
    EXPECT_EQ(world.presets->previous(), world.at(1));
    // Selected from p1 with p2 and p3 ahead: those two go and p7 takes their place, leaving p0,
    // p1, p7.
    world.presets->select(world.at(7));
    EXPECT_EQ(world.historyNames(), (QStringList{world.at(0).relative, world.at(1).relative, world.at(7).relative}));
    EXPECT_EQ(world.presets->current(), world.at(7));
    EXPECT_EQ(world.presets->previous(), world.at(1));
    EXPECT_EQ(world.presets->previous(), world.at(0));
    // Before the first entry there is nothing, and the position stays at 0 instead of going below
    // it.
    EXPECT_FALSE(world.presets->previous());
    EXPECT_EQ(world.presets->position(), 0);
}

TEST(MilkdropRotation, hidingTheCurrentPresetLandsOnOneThatIsShown) {
    Rotation world(10);
    for (int i = 0; i < 5; ++i) world.presets->select(world.at(i));
    world.presets->previous();
    world.presets->previous();
    world.presets->previous(); // at p1, with p2, p3, p4 ahead
    kstest::runTask(world.presets->setHidden(world.at(3)));
    EXPECT_EQ(world.presets->current(), world.at(1)); // another one: the current stays

    // Hiding the current preset moves forward along the history first, before any new pick: from
    // p1 over p2 and p3 to p4.
    kstest::runTask(world.presets->setHiddenAll({world.at(1), world.at(2)}, true));
    EXPECT_EQ(world.presets->current(), world.at(4)); // past the hidden p2 and p3

    // p4 is the last entry, so nothing lies ahead this time and a newly picked preset has to be
    // added at the end.
    kstest::runTask(world.presets->setHidden(world.at(4)));
    const auto landed = world.presets->current();
    ASSERT_TRUE(landed);
    EXPECT_FALSE(world.presets->isHidden(*landed));
    EXPECT_EQ(world.presets->history().last(), *landed);

    kstest::runTask(world.presets->setHiddenAll({*landed}, false)); // showing again changes nothing
    EXPECT_EQ(world.presets->current(), landed);
}

TEST(MilkdropRotation, everyChangeOfTheCurrentPresetNotifies) {
    Rotation world(4);
    int notified = 0;
    QObject::connect(world.presets.get(), &MilkdropPresets::changed, [&] { ++notified; });
    // select, next, previous and shuffle each move to another preset and notify once, which makes
    // 4.
    world.presets->select(world.at(0));
    world.presets->next();
    world.presets->previous();
    world.presets->shuffle();
    // Marking a preset as failed does not move the current one, so it adds no notification.
    world.presets->failed(world.at(1));
    EXPECT_EQ(notified, 4);
}

TEST(MilkdropRotation, unfavouritingTakesThePresetOutOfItsFolderFirst) {
    Rotation world(3);
    // The second favourite is there to show that removing the first leaves it alone.
    kstest::runTask(world.presets->setFavorites({world.at(0), world.at(1)}, true));
    const QString folder = world.presets->newFolder({world.at(0)}, std::nullopt);
    // newFolder() returns the id and not a task, so there is nothing to await; the test waits for
    // the placement to appear in the settings.
    ASSERT_TRUE(kstest::runUntil([&] { return world.settings->milkdropFolders().folderOf(world.at(0).relative) == folder; }));

    QList<std::pair<bool, bool>> seen; // (placed, favourite) at each notification of the settings
    // Connected only after the setup, so that the notifications of the favourites and the new
    // folder are not recorded.
    QObject::connect(world.settings.get(), &AppSettings::changed, [&] {
        seen.append({world.settings->milkdropFolders().folderOf(world.at(0).relative).has_value(),
                     world.settings->milkdropFavorites().contains(world.at(0).relative)});
    });
    kstest::runTask(world.presets->setFavorite(world.at(0), false));
    // Two stores in this order: first out of the folder, then out of the favourites. The other way
    // round, listeners would briefly see a preset that is in a folder but no favourite.
    EXPECT_EQ(seen, (QList<std::pair<bool, bool>>{{false, true}, {false, false}}));
    EXPECT_TRUE(world.presets->isFavorite(world.at(1)));
}

TEST(MilkdropRotation, aNewFolderOpensItsParentsAndGivesItsIdBeforeItIsStored) {
    Rotation world(2);
    // f2 lies in f1, both closed. f3 and f4 name each other as parent, a loop that stored data can
    // contain.
    const PresetFolders closed = PresetFolders::fromJson(nlohmann::ordered_json::parse(
        R"({"folders":[{"id":"f1","name":"Top","open":false},{"id":"f2","name":"Mid","parent":"f1","open":false},)"
        R"({"id":"f3","name":"x","parent":"f4","open":false},{"id":"f4","name":"y","parent":"f3","open":false}]})"));
    kstest::runTask(world.settings->setMilkdropFolders(closed));

    const QString id = world.presets->newFolder({world.at(0)}, QStringLiteral("f2"));
    // f1 to f4 are taken, so the next free id is f5.
    EXPECT_EQ(id, QStringLiteral("f5"));
    const PresetFolders now = world.settings->milkdropFolders();
    // Both the parent and its own parent are opened; were either left closed, the new folder would
    // be out of sight.
    EXPECT_TRUE(now.folders().at(QStringLiteral("f1")).open);
    EXPECT_TRUE(now.folders().at(QStringLiteral("f2")).open);
    EXPECT_EQ(now.folderOf(world.at(0).relative), id);
    EXPECT_EQ(now.folders().at(id).parent, QStringLiteral("f2"));

    // A loop of parents is opened once round and ends.
    const QString inLoop = world.presets->newFolder({}, QStringLiteral("f3"));
    // The way up from f3 goes to f4 and back to f3, so the walk has to stop at a folder it has
    // already met. These lines ask the settings again because `now` is a copy from before this
    // call.
    EXPECT_TRUE(world.settings->milkdropFolders().folders().at(QStringLiteral("f3")).open);
    EXPECT_TRUE(world.settings->milkdropFolders().folders().at(QStringLiteral("f4")).open);
    EXPECT_EQ(inLoop, QStringLiteral("f6"));
}

TEST(MilkdropRotation, folderOperationsThatChangeNothingStoreNothing) {
    Rotation world(2);
    int notified = 0;
    QObject::connect(world.settings.get(), &AppSettings::changed, [&] { ++notified; });
    // There are no folders, so "f1" is an unknown id for each of these calls.
    kstest::runTask(world.presets->renameFolder(QStringLiteral("f1"), QStringLiteral("x")));
    kstest::runTask(world.presets->deleteFolder(QStringLiteral("f1")));
    kstest::runTask(world.presets->setFolderOpen(QStringLiteral("f1"), false));
    kstest::runTask(world.presets->moveFolder(QStringLiteral("f1"), std::nullopt));
    // The preset is in no folder and is moved to none, so nothing changes here either.
    kstest::runTask(world.presets->moveToFolder({world.at(0)}, std::nullopt));
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(world.settings->milkdropFolders().sameAs(PresetFolders()));
}
