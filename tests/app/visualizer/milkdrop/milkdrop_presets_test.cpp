// The presets library over a real folder: the first start's unpacking of an archive made here by
// libarchive's writer, the markers that spare later starts, the program's own preset, entries
// that must be written nowhere, and the listing.
#include "tests/app/visualizer/milkdrop/preset_archives.h"

#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace app;
using kstest::ArchiveEntry;
using Kind = kstest::ArchiveEntry::Kind;

namespace {

const QByteArray ownPreset("[preset00]\nzoom=0.99\n");
// The path relative to the presets folder serves as the place on disk, the name in the listing and
// the entry among the favourites.
const QString ownKey = QStringLiteral("Kestrand/Kestrand - Lock.milk");

// A report at the start, one per 50 files and one at the end: 122 gives 0, 50, 100, 122. The
// strict `<` keeps a multiple of 50 from ending twice, so 100 gives 0, 50, 100.
QList<std::pair<int, int>> expectedProgress(int total) {
    QList<std::pair<int, int>> steps{{0, total}};
    for (int handled = 50; handled < total; handled += 50) steps.append({handled, total});
    steps.append({total, total});
    return steps;
}

} // namespace

TEST(MilkdropPresets, firstStartUnpacksWithProgressAndInstallsTheOwnPresetAsFavouriteAndFirst) {
    kstest::PresetWorld world;
    QList<ArchiveEntry> entries = kstest::tinyPresets(120);
    // Files under "! Transition" are unpacked like the others but must stay out of the listing.
    entries.append({QStringLiteral("! Transition/a.milk"), "[preset00]\n"});
    entries.append({QStringLiteral("Empty/"), {}, Kind::folder});
    // A preset of zero bytes is still a file: it is written, counted in the progress and listed.
    entries.append({QStringLiteral("Empty/nothing.milk"), {}});
    // The archive and the own preset have to be in place before load(), which does the unpacking.
    world.archive = kstest::presetArchive(entries);
    world.own = {{ownKey, ownPreset}};
    world.load();

    // 120 tiny presets, the transition and the empty one make 122. The own preset does not come
    // from the archive and is not counted here.
    EXPECT_EQ(world.progress, expectedProgress(122)); // the folder entry is not a file
    EXPECT_FALSE(world.presets->unpacking());
    EXPECT_TRUE(world.presets->ready());
    EXPECT_TRUE(QFileInfo(world.folder + QStringLiteral("/textures")).isDir());
    EXPECT_TRUE(QFileInfo::exists(world.file(QStringLiteral(".shipped-presets"))));
    EXPECT_TRUE(QFileInfo::exists(world.file(QStringLiteral(".kestrand-presets"))));
    EXPECT_EQ(kstest::readFile(world.file(QStringLiteral("Empty/nothing.milk"))), QByteArray());
    EXPECT_TRUE(QFileInfo::exists(world.file(QStringLiteral("! Transition/a.milk"))));
    const QStringList listed = world.relatives();
    // The same number as in the progress, but from another sum: the transition drops out and the
    // own preset comes in.
    EXPECT_EQ(listed.size(), 122); // 120, the empty one and the own one
    EXPECT_FALSE(listed.contains(QStringLiteral("! Transition/a.milk")));
    EXPECT_TRUE(listed.contains(ownKey));
    EXPECT_EQ(kstest::readFile(world.file(ownKey)), ownPreset);
    EXPECT_EQ(world.settings->milkdropFavorites(), QStringList{ownKey});
    // No ".tmp" sibling is left behind.
    QStringList leftovers;
    QDir(world.folder + QStringLiteral("/Pack")).entryList({QStringLiteral("*.tmp")}, QDir::Files).swap(leftovers);
    EXPECT_TRUE(leftovers.isEmpty());

    const auto first = world.presets->shuffle();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->relative, ownKey);
    // The pick avoids what was shown last, so a second draw cannot land on the own preset by
    // chance.
    EXPECT_NE(world.presets->shuffle()->relative, ownKey); // only once
}

TEST(MilkdropPresets, laterStartsUnpackOnlyWhenTheArchiveChangedAndNeverOverwrite) {
    kstest::PresetWorld world;
    world.archive = kstest::presetArchive(kstest::tinyPresets(3));
    world.own = {{ownKey, ownPreset}};
    world.load();
    // One preset is edited and one deleted, the two changes by a user that a later start has to
    // respect.
    const QString edited = world.file(QStringLiteral("Pack/p0000.milk"));
    const QString deleted = world.file(QStringLiteral("Pack/p0001.milk"));
    kstest::writeFile(edited, "the user's own edit");
    ASSERT_TRUE(QFile::remove(deleted));

    // The folder on disk outlives the restart, with its markers, the edit and the deletion.
    world.restart();
    world.load();
    EXPECT_TRUE(world.progress.isEmpty()); // the marker matched: nothing unpacked
    EXPECT_EQ(kstest::readFile(edited), QByteArray("the user's own edit"));
    EXPECT_FALSE(QFileInfo::exists(deleted));
    EXPECT_FALSE(world.presets->shuffle()->relative.isEmpty());
    // The own preset comes first on the first start only; afterwards there is no preset set to
    // begin with.
    EXPECT_FALSE(world.presets->startWith());

    // One more entry is enough to make the archive differ from the one the marker stands for.
    QList<ArchiveEntry> changed = kstest::tinyPresets(3);
    changed.append({QStringLiteral("Pack/new.milk"), "[preset00]\n"});
    world.archive = kstest::presetArchive(changed);
    world.restart();
    world.load();
    // Progress counts the entries handled, not the files written: p0000.milk is already there and
    // left alone, yet the end is 4 of 4.
    EXPECT_EQ(world.progress.last(), std::make_pair(4, 4));
    EXPECT_EQ(kstest::readFile(edited), QByteArray("the user's own edit"));
    EXPECT_TRUE(QFileInfo::exists(deleted)); // back, only now
    EXPECT_TRUE(world.relatives().contains(QStringLiteral("Pack/new.milk")));
}

TEST(MilkdropPresets, aChangedOwnPresetIsRewrittenWithoutTouchingTheFavourites) {
    kstest::PresetWorld world;
    world.own = {{ownKey, ownPreset}};
    world.load();
    // Takes the own preset out of the favourites that the first start put it in, as a user would.
    kstest::runTask(world.settings->setMilkdropFavorites({ownKey}, false));

    world.own = {{ownKey, QByteArray("[preset00]\nzoom=1.01\n")}};
    world.restart();
    world.load();
    // Unlike the archive's files, which are never overwritten, the program's own preset is
    // replaced when its content changes.
    EXPECT_EQ(kstest::readFile(world.file(ownKey)), QByteArray("[preset00]\nzoom=1.01\n"));
    // Becoming a favourite belongs to the first installation. A rewrite that added it again would
    // undo the user's choice.
    EXPECT_TRUE(world.settings->milkdropFavorites().isEmpty());
    EXPECT_FALSE(world.presets->startWith());
}

TEST(MilkdropPresets, entriesThatLeadOutOrAreNoFilesAreWrittenNowhere) {
    QTemporaryDir outside;
    kstest::PresetWorld world;
    // The folder has to exist before load() so that the link can be placed in it.
    ASSERT_TRUE(QDir().mkpath(world.folder));
    // A folder link inside the presets folder that points out of it.
    ASSERT_TRUE(QFile::link(outside.path(), world.file(QStringLiteral("Out"))));
    // Two ordinary entries show that the refused ones do not stop the unpacking.
    QList<ArchiveEntry> entries = kstest::tinyPresets(2);
    entries.append({QStringLiteral("../x.milk"), "climbs"});
    entries.append({QStringLiteral("/abs.milk"), "absolute"});
    entries.append({QStringLiteral("Pack/link.milk"), {}, Kind::link, outside.filePath(QStringLiteral("linked.milk"))});
    // The hard link points to a valid preset of the same archive, so it is refused for its kind
    // and not for its target.
    entries.append({QStringLiteral("Pack/hard.milk"), {}, Kind::hardLink, QStringLiteral("Pack/p0000.milk")});
    entries.append({QStringLiteral("Pack/device.milk"), {}, Kind::device});
    // Nothing in this name looks wrong; only the link already on disk makes it lead out. Checking
    // the entry's text alone would let it through.
    entries.append({QStringLiteral("Out/escaped.milk"), "through the link"});
    world.archive = kstest::presetArchive(entries);
    kstest::LogCapture log;
    world.load();

    // Where "../x.milk" would land: beside the presets folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(world.folder).absolutePath() + QStringLiteral("/x.milk")));
    // An absolute name is neither written at the root nor cut down to a relative one inside the
    // presets folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs.milk")));
    EXPECT_FALSE(QFileInfo::exists(world.file(QStringLiteral("abs.milk"))));
    for (const char* name : {"Pack/link.milk", "Pack/hard.milk", "Pack/device.milk"}) {
        SCOPED_TRACE(name);
        const QFileInfo info(world.file(QString::fromLatin1(name)));
        // exists() follows a link and is false for one whose target is missing, as linked.milk is,
        // so isSymLink() has to be asked as well.
        EXPECT_FALSE(info.exists() || info.isSymLink());
    }
    // Hidden files are included, so that a partly written file with a dotted name would be noticed
    // too.
    EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_EQ(world.relatives(), (QStringList{QStringLiteral("Pack/p0000.milk"), QStringLiteral("Pack/p0001.milk")}));
    EXPECT_TRUE(log.contains(QStringLiteral("\"Pack/link.milk\", which is a link")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"Pack/hard.milk\", which is a hard link")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"Pack/device.milk\", which is a device")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"../x.milk\", which leads outside")));
    // Nothing failed: the archive counts as unpacked.
    EXPECT_TRUE(QFileInfo::exists(world.file(QStringLiteral(".shipped-presets"))));
}

TEST(MilkdropPresets, anEntryThatCannotBeWrittenIsSkippedAndTheNextStartTriesAgain) {
    kstest::PresetWorld world;
    // A file stands where the entry needs a folder.
    kstest::writeFile(world.file(QStringLiteral("Blocked")), "a file, not a folder");
    QList<ArchiveEntry> entries = kstest::tinyPresets(3);
    // The blocked entry is second of four, so two good ones still follow it and must be unpacked.
    entries.insert(1, {QStringLiteral("Blocked/x.milk"), "[preset00]\n"});
    world.archive = kstest::presetArchive(entries);
    kstest::LogCapture log;
    world.load();

    EXPECT_EQ(world.relatives().size(), 3);
    // The skipped entry counts as handled, so the progress still reaches its end.
    EXPECT_EQ(world.progress.last(), std::make_pair(4, 4));
    EXPECT_TRUE(log.contains(QStringLiteral("milkdrop presets: Could not open the folder \"Blocked\"")));
    // The marker is withheld after a failed write; with it, the next start would take the archive
    // as done and the preset would never arrive.
    EXPECT_FALSE(QFileInfo::exists(world.file(QStringLiteral(".shipped-presets"))));

    ASSERT_TRUE(QFile::remove(world.file(QStringLiteral("Blocked"))));
    world.restart();
    world.load();
    // The archive is the same as before, so it is the absent marker alone that causes this second
    // unpacking.
    EXPECT_TRUE(world.relatives().contains(QStringLiteral("Blocked/x.milk")));
    EXPECT_TRUE(QFileInfo::exists(world.file(QStringLiteral(".shipped-presets"))));
}

TEST(MilkdropPresets, bytesThatAreNotXzEndTheScanWithNoPresetsAndNoMarker) {
    kstest::PresetWorld world;
    world.archive = QByteArray("this is not an archive at all, only some text");
    kstest::LogCapture log;
    world.load();
    // A failed unpacking still ends the scan; otherwise whoever waits for ready() would wait for
    // good.
    EXPECT_TRUE(world.presets->ready());
    EXPECT_FALSE(world.presets->unpacking());
    EXPECT_TRUE(world.presets->all().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("milkdrop presets: unpacking presets: ")));
    // Without the marker a later start does not take these bytes for an archive already unpacked.
    EXPECT_FALSE(QFileInfo::exists(world.file(QStringLiteral(".shipped-presets"))));
}

TEST(MilkdropPresets, listsMilkFilesInAnyCaseSortedByNameAcrossFolders) {
    kstest::PresetWorld world;
    // Mixed in are a file of another type, a transition and a texture, none of which may be
    // listed.
    for (const char* name : {"a/beta.milk", "b/Alpha.milk", "LOUD.MILK", "c/gamma.txt", "! Transition/t.milk",
                             "deep/er/zeta.milk", "textures/noise.png"})
        kstest::writeFile(world.file(QString::fromLatin1(name)), "[preset00]\n");
    // A folder whose name ends like a preset's must not be taken for one.
    ASSERT_TRUE(QDir().mkpath(world.file(QStringLiteral("folder.milk"))));
    world.load();
    // The order goes by file name, ignoring case and folder: Alpha, beta, LOUD, zeta. Sorting by
    // path would put a/beta.milk first, and minding case would put LOUD before beta.
    EXPECT_EQ(world.relatives(), (QStringList{QStringLiteral("b/Alpha.milk"), QStringLiteral("a/beta.milk"),
                                              QStringLiteral("LOUD.MILK"), QStringLiteral("deep/er/zeta.milk")}));
    const MilkdropPreset deep = world.presets->all().last();
    EXPECT_EQ(deep.name(), QStringLiteral("zeta"));
    EXPECT_EQ(deep.group(), QStringLiteral("deep/er"));
    // Index 2 is LOUD.MILK, which lies at the top of the presets folder and so has an empty group.
    EXPECT_EQ(world.presets->all()[2].group(), QString());
    EXPECT_EQ(world.presets->textures(), world.folder + QStringLiteral("/textures"));
}

TEST(MilkdropPresets, everyCallerOfLoadGetsTheSameScan) {
    kstest::PresetWorld world;
    world.archive = kstest::presetArchive(kstest::tinyPresets(60));
    int scans = 0;
    QObject::connect(world.presets.get(), &MilkdropPresets::scanEnded, [&] { ++scans; });
    // The coroutine reaches its captures through this lambda object, so the object must live until
    // the task has ended.
    auto both = [&]() -> QCoro::Task<void> {
        // Two calls are begun before either is awaited, so the second meets a scan still under
        // way; the third comes after the end and must not start another.
        auto first = world.presets->load();
        auto second = world.presets->load();
        co_await first;
        co_await second;
        co_await world.presets->load();
    };
    kstest::runTask(both(), std::chrono::seconds(60));
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(world.presets->all().size(), 60);
}
