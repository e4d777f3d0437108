// Importing presets from real folders: what is copied where, what counts as there already, the
// progress per batch of 16, and the rescan that follows, also after a failure.
#include "tests/app/visualizer/milkdrop/preset_archives.h"

#include "tests/support/log_capture.h"
#include "tests/support/named_pipe.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace app;

namespace {

// The drop source is a temporary folder of its own, apart from the presets folder in the base. The
// constructor's load() ends the first scan, so each import starts on a library that is ready and
// still empty.
struct Importing : kstest::PresetWorld {
    QTemporaryDir from;
    // The (done, total) pairs of the latest import only, since import() clears them before it
    // starts.
    QList<std::pair<int, int>> reported;

    Importing() { load(); }
    QString source(const QString& relative) const { return from.filePath(relative); }
    // Blocks until the task has given its result, so the callback's hold on `this` cannot outlast
    // the fixture.
    MilkdropImport import(const QStringList& paths) {
        reported.clear();
        return kstest::runTask(presets->import(paths, [this](int done, int total) { reported.append({done, total}); }),
                               std::chrono::seconds(60));
    }
};

using Progress = QList<std::pair<int, int>>;

} // namespace

TEST(MilkdropImport, aFolderOfPresetsAndTexturesComesInUnderItsNameAndOnlyOnce) {
    Importing world;
    // Each file holds its own relative path as its content, so reading a copy back tells which
    // source it came from. Of the four, two are presets (one in upper case), one is a texture and
    // one is neither.
    for (const char* name : {"Pack/a.milk", "Pack/sub/b.MILK", "Pack/tex/noise.png", "Pack/readme.txt"})
        kstest::writeFile(world.source(QString::fromLatin1(name)), name);

    // The three counts are presets copied, presets there already and presets not copied. The
    // texture and the text file appear in none of them.
    EXPECT_EQ(world.import({world.source(QStringLiteral("Pack"))}), (MilkdropImport{2, 0, 0}));
    // The total is the 2 presets, not the 4 files. Two are fewer than a batch of 16, so only the
    // start and the end are reported.
    EXPECT_EQ(world.reported, (Progress{{0, 2}, {2, 2}}));
    EXPECT_EQ(kstest::readFile(world.file(QStringLiteral("Pack/a.milk"))), QByteArray("Pack/a.milk"));
    EXPECT_TRUE(QFileInfo::exists(world.file(QStringLiteral("Pack/sub/b.MILK"))));
    // The texture leaves its "Pack/tex" behind and lands in the one shared textures folder, while
    // presets keep their path below the dropped folder.
    EXPECT_TRUE(QFileInfo::exists(world.file(QStringLiteral("textures/noise.png"))));
    EXPECT_FALSE(QFileInfo::exists(world.file(QStringLiteral("Pack/readme.txt"))));
    EXPECT_EQ(world.relatives(), (QStringList{QStringLiteral("Pack/a.milk"), QStringLiteral("Pack/sub/b.MILK")}));

    EXPECT_EQ(world.import({world.source(QStringLiteral("Pack"))}), (MilkdropImport{0, 2, 0}));
    // The presets folder itself, and a file inside it, are there already.
    EXPECT_EQ(world.import({world.folder}), (MilkdropImport{0, 2, 0}));
    // A loose file goes to the top of the presets folder, so without being recognised this one
    // would be copied to a second "a.milk" there and counted as 1, 0, 0.
    EXPECT_EQ(world.import({world.file(QStringLiteral("Pack/a.milk"))}), (MilkdropImport{0, 1, 0}));
}

// Named pipes never hold the import: inside a folder or dropped alone, they are refused
// unopened, counted as not copied and named in the log.
TEST(MilkdropImport, namedPipesAreRefusedUnopenedAndTheImportEnds) {
    Importing world;
    kstest::LogCapture log;
    kstest::writeFile(world.source(QStringLiteral("Pack/a.milk")), "a");
    // Opening a pipe to read normally waits until someone opens it to write, and nobody does here.
    // An import that opened one would hang until runTask's limit.
    const kstest::NamedPipe inside(world.source(QStringLiteral("Pack/b.milk")));
    const kstest::NamedPipe texture(world.source(QStringLiteral("Pack/noise.png")));
    const kstest::NamedPipe dropped(world.source(QStringLiteral("c.milk")));

    // Copied is Pack/a.milk; refused are b.milk and c.milk. The pipe named noise.png is refused
    // too, but textures are not counted, so the last number is 2 and not 3.
    EXPECT_EQ(world.import({world.source(QStringLiteral("Pack")), dropped.path()}), (MilkdropImport{1, 0, 2}));
    EXPECT_FALSE(inside.wasOpened() || texture.wasOpened() || dropped.wasOpened());
    EXPECT_EQ(world.relatives(), QStringList{QStringLiteral("Pack/a.milk")});
    EXPECT_TRUE(log.contains(QStringLiteral("milkdrop import: \u201cb.milk\u201d is a named pipe, not a file, so it was not read.")));
    EXPECT_TRUE(log.contains(QStringLiteral("milkdrop import: \u201cc.milk\u201d is a named pipe")));
    EXPECT_FALSE(QFileInfo::exists(world.file(QStringLiteral("textures/noise.png"))));
}

TEST(MilkdropImport, fortyPresetsReportPerBatchOfSixteen) {
    Importing world;
    QStringList paths;
    // 40 presets make batches of 16, 16 and 8, which gives the reports at 0, 16, 32 and 40.
    for (int i = 0; i < 40; ++i) {
        paths.append(world.source(QStringLiteral("loose/p%1.milk").arg(i)));
        kstest::writeFile(paths.last(), "[preset00]\n");
    }
    paths.append(world.source(QStringLiteral("gone.milk"))); // no longer there: passed over
    // The missing path is left out before counting: it is not a failure in the third number, and
    // the total reported below stays 40 instead of 41.
    EXPECT_EQ(world.import(paths), (MilkdropImport{40, 0, 0}));
    EXPECT_EQ(world.reported, (Progress{{0, 40}, {16, 40}, {32, 40}, {40, 40}}));
    EXPECT_EQ(world.presets->all().size(), 40);
}

TEST(MilkdropImport, texturesAreGatheredFlatAndNotCounted) {
    Importing world;
    // One texture sits deep in a dropped folder, the other is dropped by itself with its extension
    // in upper case; both must end directly in "textures".
    kstest::writeFile(world.source(QStringLiteral("one/deep/a.jpg")), "a");
    kstest::writeFile(world.source(QStringLiteral("two/b.TGA")), "b");
    // All three counts stay 0 although two files are written, so a result of zeros does not mean
    // that nothing was copied.
    EXPECT_EQ(world.import({world.source(QStringLiteral("one")), world.source(QStringLiteral("two/b.TGA"))}), (MilkdropImport{0, 0, 0}));
    EXPECT_TRUE(QFileInfo::exists(world.file(QStringLiteral("textures/a.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(world.file(QStringLiteral("textures/b.TGA"))));
}

TEST(MilkdropImport, twoFilesOfOneNameSaveOneAndFindTheOtherThere) {
    Importing world;
    kstest::writeFile(world.source(QStringLiteral("x/a.milk")), "first");
    kstest::writeFile(world.source(QStringLiteral("y/a.milk")), "second");
    // Both loose files aim at the same "a.milk" at the top of the presets folder. The one that
    // comes second counts as there already, even though its content differs.
    EXPECT_EQ(world.import({world.source(QStringLiteral("x/a.milk")), world.source(QStringLiteral("y/a.milk"))}),
              (MilkdropImport{1, 1, 0}));
    // Which of the two wins is left open. What must hold is that the file is one of them whole,
    // never a mixture.
    const QByteArray kept = kstest::readFile(world.file(QStringLiteral("a.milk")));
    EXPECT_TRUE(kept == "first" || kept == "second") << kept.toStdString();
}

TEST(MilkdropImport, aFolderLinkInsideThePresetsFolderIsNotFollowedOut) {
    Importing world;
    QTemporaryDir outside;
    // The dropped folder has the same name as the link, so the target Pack/a.milk would go through
    // the link into `outside`. Without the link the import would simply succeed, hence the ASSERT.
    ASSERT_TRUE(QFile::link(outside.path(), world.file(QStringLiteral("Pack"))));
    kstest::writeFile(world.source(QStringLiteral("Pack/a.milk")), "a");
    const MilkdropImport result = world.import({world.source(QStringLiteral("Pack"))});
    // The refused preset is counted as not copied, and the import still ends normally instead of
    // throwing.
    EXPECT_EQ(result, (MilkdropImport{0, 0, 1}));
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

TEST(MilkdropImport, aFailureThatIsNotTheFileSystemsStillRescansWhatWasCopied) {
    Importing world;
    QStringList paths;
    // 20 presets are one full batch and 4 more, so the failure falls between two batches.
    for (int i = 0; i < 20; ++i) {
        paths.append(world.source(QStringLiteral("p%1.milk").arg(i)));
        kstest::writeFile(paths.last(), "[preset00]\n");
    }
    // Throws from the report that follows the first batch, when 16 files are already on disk.
    const auto failing = [](int done, int) {
        if (done == 16) throw std::runtime_error("the caller gave up");
    };
    // The exception reaches the caller through the task, so the rescan must happen on the way out
    // and not only after a normal end.
    EXPECT_THROW(kstest::runTask(world.presets->import(paths, failing)), std::runtime_error);
    // The 16 of the first batch are listed and the last 4 were never copied. Without the rescan
    // the list would still be the empty one from the fixture's load().
    EXPECT_EQ(world.presets->all().size(), 16);
}
