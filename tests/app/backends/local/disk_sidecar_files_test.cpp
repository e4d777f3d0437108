/*
 * Exercises writing, deleting, finding and fingerprinting lyrics files beside audio files, on real
 * files in a temporary folder that each test makes for itself. Operations come back as tasks:
 * runTask() gives the result of one expected to succeed, while start() and finish() let a test
 * overlap two operations or look at a failure. Writes and deletes of one path run one after
 * another in the order they were started, and isBusy() tells, without an instance, whether a path
 * still has work waiting. A write goes through a temporary file beside its target, so several
 * tests also count what is left in the folder.
 */
#include "app/backends/local/disk_sidecar_files.h"

#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

namespace {

using app::DiskSidecarFiles;
using app::FileSystemError;

// Lists folders as well as files, sorted by name, so that a leftover temporary or a replaced
// target shows up.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Numbers given out in order, then counting up from 1000.
DiskSidecarFiles::Random numbers(std::deque<quint32> given) {
    // The state sits behind shared pointers so that copies of the returned function go on through
    // one sequence instead of each starting again.
    auto queue = std::make_shared<std::deque<quint32>>(std::move(given));
    auto next = std::make_shared<quint32>(1000);
    return [queue, next] {
        if (queue->empty()) return (*next)++;
        const quint32 number = queue->front();
        queue->pop_front();
        return number;
    };
}

TEST(DiskSidecarFiles, writesOfOnePathRunInOrderAndAFailedOneDoesNotBlockTheNext) {
    QTemporaryDir dir;
    const QString sidecar = dir.filePath(QStringLiteral("Song.lrc"));
    kstest::putFile(sidecar, "old");
    // Every name the first write draws is taken already: it gives up after 8 clashes.
    std::deque<quint32> clashing;
    // The suffix is the drawn number in hexadecimal, so these are Song.lrc.1.tmp to
    // Song.lrc.8.tmp. The first write uses up all eight numbers, and the second then draws 1000,
    // which gives the free name Song.lrc.3e8.tmp.
    for (quint32 n = 1; n <= 8; ++n) {
        clashing.push_back(n);
        kstest::putFile(QStringLiteral("%1.%2.tmp").arg(sidecar, QString::number(n, 16)), "taken");
    }
    DiskSidecarFiles files(numbers(clashing));
    // Both writes are started before either is waited for, so the second has to queue behind the
    // first.
    auto first = kstest::start(files.write(sidecar, "first"));
    auto second = kstest::start(files.write(sidecar, "second"));
    EXPECT_TRUE(DiskSidecarFiles::isBusy(sidecar));
    ASSERT_TRUE(second.finish());
    EXPECT_TRUE(first.done()) << "the second write starts only after the first has ended";
    EXPECT_NE(first.failure(), QString());
    EXPECT_THROW(first.value(), FileSystemError);
    EXPECT_EQ(second.failure(), QString());
    EXPECT_EQ(kstest::fileBytes(sidecar), QByteArray("second"));
    EXPECT_FALSE(DiskSidecarFiles::isBusy(sidecar));
    EXPECT_EQ(entriesOf(dir.path()).size(), 9) << "the sidecar and the 8 files that were there; no new temporary";
}

TEST(DiskSidecarFiles, twoSpellingsOfOnePathShareOneChain) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Music/sub")));
    const QString written = dir.filePath(QStringLiteral("Music/A.lrc"));
    const QString spelled = dir.filePath(QStringLiteral("Music/sub/../A.lrc"));
    DiskSidecarFiles files;
    // The order shows in the outcome: a delete that ran first would fail, as there is no file yet,
    // and the write would then leave one behind.
    auto write = kstest::start(files.write(written, QByteArray(200'000, 'x')));
    auto remove = kstest::start(files.remove(spelled));
    // A third spelling, with other letter case and a "./" in it, has to lead to the same chain.
    EXPECT_TRUE(DiskSidecarFiles::isBusy(dir.filePath(QStringLiteral("music/./a.LRC"))));
    ASSERT_TRUE(remove.finish());
    EXPECT_EQ(write.failure(), QString());
    EXPECT_EQ(remove.failure(), QString()) << "the delete ran after the write";
    EXPECT_FALSE(QFile::exists(written));

    // Deleting a file that is not there fails.
    auto again = kstest::start(files.remove(written));
    ASSERT_TRUE(again.finish());
    EXPECT_THROW(again.value(), FileSystemError);
}

TEST(DiskSidecarFiles, aWriteThatCannotReplaceTheTargetLeavesItAndNoTemporary) {
    QTemporaryDir dir;
    // The target is a folder with a file in it, which a rename cannot replace.
    const QString target = dir.filePath(QStringLiteral("Song.lrc"));
    ASSERT_TRUE(QDir().mkpath(target));
    kstest::putFile(target + QStringLiteral("/inside"), "kept");
    DiskSidecarFiles files;
    auto write = kstest::start(files.write(target, "lyrics"));
    ASSERT_TRUE(write.finish());
    EXPECT_THROW(write.value(), FileSystemError);
    // A temporary that was not cleared away would be a second entry here.
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("Song.lrc")});
    EXPECT_EQ(kstest::fileBytes(target + QStringLiteral("/inside")), QByteArray("kept"));
}

TEST(DiskSidecarFiles, fingerprintsFilesUpTo8MiB) {
    QTemporaryDir dir;
    const QString exact = dir.filePath(QStringLiteral("exact.lrc"));
    const QString over = dir.filePath(QStringLiteral("over.lrc"));
    // 8 × 1024 × 1024 = 8,388,608 bytes, the largest size that is still hashed; one byte more
    // gives the fixed text "long" instead.
    const QByteArray bytes(8'388'608, 'a');
    kstest::putFile(exact, bytes);
    kstest::putFile(over, bytes + "a");
    DiskSidecarFiles files;
    EXPECT_EQ(kstest::runTask(files.fingerprint(exact)), app::fingerprintOf(bytes));
    EXPECT_EQ(kstest::runTask(files.fingerprint(over)), QStringLiteral("long"));
    // A missing file is an answer here, not a failure, unlike in remove() and syncedTags().
    EXPECT_EQ(kstest::runTask(files.fingerprint(dir.filePath(QStringLiteral("missing.lrc")))), std::nullopt);
    // The form is the byte count, a colon and the SHA-256 in hex, here of the three bytes "abc".
    EXPECT_EQ(app::fingerprintOf("abc"),
              QStringLiteral("3:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(DiskSidecarFiles, siblingsAreTheOtherAudioFilesOfTheSameName) {
    QTemporaryDir dir;
    // Only song.MP3 qualifies: the base name and extension match whatever their case. Song.flac is
    // the file asked about, Song.lrc and the names ending in .bak and .txt are not audio,
    // Songs.mp3 has another base name, and Song.wav below is a folder.
    for (const char* name : {"Song.flac", "song.MP3", "Song.lrc", "Song.flac.bak", "SONG.opus.txt", "Songs.mp3"})
        kstest::putFile(dir.filePath(QString::fromLatin1(name)), "");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Song.wav")));
    DiskSidecarFiles files;
    EXPECT_EQ(kstest::runTask(files.siblings(dir.filePath(QStringLiteral("Song.flac")))),
              QStringList{dir.filePath(QStringLiteral("song.MP3"))});
    // A folder that cannot be listed is an error, so it is not mistaken for one without siblings.
    auto unlisted = kstest::start(files.siblings(dir.filePath(QStringLiteral("gone/Song.flac"))));
    ASSERT_TRUE(unlisted.finish());
    EXPECT_THROW(unlisted.value(), FileSystemError);
}

TEST(DiskSidecarFiles, findsTheSidecarAndTellsWhetherTheTagsHoldSyncedLyrics) {
    QTemporaryDir dir;
    kstest::FixtureSound synced = kstest::soundOf(kstest::AudioFormat::Flac);
    // The time stamp in brackets is what makes these lyrics count as synced; the plain line below
    // has none.
    synced.lyrics = QStringLiteral("[00:01.00]timed line");
    kstest::FixtureSound plain = kstest::soundOf(kstest::AudioFormat::Mp3);
    plain.lyrics = QStringLiteral("a plain line");
    const QStringList audio =
        kstest::AudioFixtures::makeAll(dir.path(), {{QStringLiteral("Synced.flac"), synced},
                                                    {QStringLiteral("Plain.mp3"), plain},
                                                    {QStringLiteral("Bare.mp3"), kstest::soundOf(kstest::AudioFormat::Mp3)}});
    kstest::putFile(dir.filePath(QStringLiteral("plain.LRC")), "[00:01.00]x");
    DiskSidecarFiles files;
    EXPECT_TRUE(kstest::runTask(files.syncedTags(audio[0])));
    EXPECT_FALSE(kstest::runTask(files.syncedTags(audio[1])));
    EXPECT_FALSE(kstest::runTask(files.syncedTags(audio[2])));
    // An unreadable file fails rather than answering false, which would mean tags without synced
    // lyrics.
    auto missing = kstest::start(files.syncedTags(dir.filePath(QStringLiteral("Missing.flac"))));
    ASSERT_TRUE(missing.finish());
    EXPECT_NE(missing.failure(), QString());

    // The sidecar is found although its case differs from Plain.mp3, and the path comes back as
    // the name is spelled on disk.
    EXPECT_EQ(kstest::runTask(files.find(audio[1])), dir.filePath(QStringLiteral("plain.LRC")));
    EXPECT_EQ(kstest::runTask(files.find(audio[0])), std::nullopt);
}

} // namespace
