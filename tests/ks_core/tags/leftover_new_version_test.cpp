/*
 * Checks when a new version left behind by a killed write is deleted, first by calling
 * removeStaleNewVersion on single paths and then through a library scan. A path is removed only if
 * its name is that of an existing file plus a dot, six letters or digits and .tmp, it is a plain
 * file, its last change is not recent (5 seconds is, 120 are not) and nobody holds it locked. The
 * answer tells whether the file was removed.
 */
#include "ks_core/tags/file_replacer.h"

#include "ks_core/library_db/local_db.h"
#include "ks_core/scanner/local_scanner.h"
#include "tests/ks_core/tags/file_bytes.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using kstest::filesIn;


// A file in `folder` whose last change lies `ageSeconds` back.
QString leave(const QString& folder, const QString& name, int ageSeconds) {
    const QString path = QDir(folder).filePath(name);
    kstest::writeBytesToFile(path, "a copy of the audio");
    QFile file(path);
    // The time is set after the content is written, since a later write would make the file new
    // again; setFileTime needs the file open.
    EXPECT_TRUE(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    return path;
}

TEST(LeftoverNewVersion, onlyTheWritersOwnStaleNewVersionsAreRemoved) {
    QTemporaryDir dir;
    kstest::writeBytesToFile(dir.filePath(QStringLiteral("Song.flac")), "audio");
    kstest::writeBytesToFile(dir.filePath(QStringLiteral("Other.mp3")), "audio");
    // A folder whose name fits the pattern, for the check on folders below.
    QDir(dir.path()).mkdir(QStringLiteral("Song.flac.FoLdEr.tmp"));
    struct Case {
        const char* name;
        QString file;
        int ageSeconds;
        bool removed;
    };
    // The first two cases meet every condition; the refused ones break one of them, such as aB3dE
    // with five characters where six are needed.
    const QList<Case> cases{
        {"a leftover of a killed write", QStringLiteral("Song.flac.aB3dE5.tmp"), 120, true},
        {"digits only", QStringLiteral("Other.mp3.123456.tmp"), 120, true},
        {"a write that began within the minute", QStringLiteral("Song.flac.Zz9Yy8.tmp"), 5, false},
        {"the file it was to replace is gone", QStringLiteral("Gone.flac.aB3dE5.tmp"), 120, false},
        {"five letters", QStringLiteral("Song.flac.aB3dE.tmp"), 120, false},
        {"another character", QStringLiteral("Song.flac.aB3d-5.tmp"), 120, false},
        {"another ending", QStringLiteral("Song.flac.aB3dE5.temp"), 120, false},
        {"an atomic write's own form", QStringLiteral("Song.flac.tmp"), 120, false},
    };
    for (const auto& c : cases) {
        const QString path = leave(dir.path(), c.file, c.ageSeconds);
        EXPECT_EQ(ks::removeStaleNewVersion(path), c.removed) << c.name;
        EXPECT_EQ(QFile::exists(path), !c.removed) << c.name;
    }

    // A write under way holds its new version locked.
    const QString held = leave(dir.path(), QStringLiteral("Song.flac.HeLd00.tmp"), 120);
    // A flock belongs to the open file description, so it also stands against another open of the
    // same file within this process. Closing the descriptor lets it go.
    const int lock = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // At 120 seconds old and well named, the file is kept by the lock alone.
    EXPECT_FALSE(ks::removeStaleNewVersion(held));
    ::close(lock);
    EXPECT_TRUE(ks::removeStaleNewVersion(held)) << "once the lock is let go";

    // Links and folders are never taken.
    const QString link = dir.filePath(QStringLiteral("Other.mp3.LiNk00.tmp"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("Other.mp3")), link));
    EXPECT_FALSE(ks::removeStaleNewVersion(link));
    EXPECT_FALSE(ks::removeStaleNewVersion(dir.filePath(QStringLiteral("Song.flac.FoLdEr.tmp"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Other.mp3"))));
}

TEST(LeftoverNewVersion, aScanRemovesTheLeftoversOfTheFoldersItWalks) {
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("music"));
    kstest::AudioFixtures::makeAll(music, {{QStringLiteral("A/one.mp3"), kstest::soundOf(kstest::AudioFormat::Mp3)},
                                           {QStringLiteral("A/B/two.flac"), kstest::soundOf(kstest::AudioFormat::Flac)}});
    // All three are ten minutes old, so age keeps none of them.
    leave(music + QStringLiteral("/A"), QStringLiteral("one.mp3.Kill01.tmp"), 600);
    leave(music + QStringLiteral("/A/B"), QStringLiteral("two.flac.Kill02.tmp"), 600);
    leave(music + QStringLiteral("/A/B"), QStringLiteral("notes.txt.Kill03.tmp"), 600); // nothing it was to replace

    kstest::FakeClock clock;
    const QString database = dir.filePath(QStringLiteral("library.db"));
    auto db = ks::LocalDb::open(database, clock);
    const qint64 library = db.addLibrary(QStringLiteral("Music"), music);
    ks::ScanArgs args;
    args.databasePath = database;
    args.libraryId = library;
    args.folder = music;
    // The art folder and the database lie beside the music folder, so they cannot show up in the
    // listings below.
    args.artFolder = dir.filePath(QStringLiteral("art"));
    ks::LocalScanner(db, args, [](const ks::ScanProgress&) {}, ks::FolderLister::system(), clock).run();

    EXPECT_EQ(filesIn(music + QStringLiteral("/A")), QStringList{QStringLiteral("one.mp3")});
    EXPECT_EQ(filesIn(music + QStringLiteral("/A/B")), (QStringList{QStringLiteral("notes.txt.Kill03.tmp"), QStringLiteral("two.flac")}));
}

} // namespace
