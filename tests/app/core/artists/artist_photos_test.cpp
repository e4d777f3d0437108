/*
 * Checks a store that keeps one picture per artist in a folder per source, both on disk and in
 * what the store answers from memory. The fixture puts the store over a subfolder of a new
 * temporary directory, and `runTask` takes each change to its end before anything is checked.
 * Tests then compare the store's answers with the file names really present, so a stale entry or a
 * file left over shows up. File names carry meaning throughout: the part before "~" comes from the
 * artist id, the part after it from the picture's bytes.
 */
#include "app/core/artists/artist_photos.h"

#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::ArtistPhotos;

const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n-picture-", 18);
// Four leading bytes and seven of text make 11. The content differs from `png`, so the same artist
// gets another file name for it.
const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0-other-", 11);

// Hidden files are listed too, so a leftover whose name begins with a dot would fail a comparison.
// Subfolders are left out, the order is by name, and a folder that does not exist gives an empty
// list.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Puts a file in place without the store knowing. The bytes are on disk on return because the
// `QFile` closes as it goes out of scope. A failed ASSERT leaves only this helper; the test goes
// on, marked as failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// `ReadWrite` keeps the content, where `WriteOnly` would empty the file; the file has to be open
// for its time to be set. With 11 minutes the time becomes 660 seconds before now.
void ageFile(const QString& path, qint64 minutes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60 * minutes), QFileDevice::FileModificationTime));
}

class ArtistPhotosTest : public ::testing::Test {
protected:
    // Lies two levels below the temporary directory, and neither level exists until something
    // creates it. Tests rely on that to see whether the store makes the folder and whether
    // anything lands beside it.
    QString folder() const { return dir.filePath(QStringLiteral("artwork/artist-photos")); }
    // Takes the name already made safe ("plex_abc", not "plex:abc"), so each test spells out the
    // folder it expects instead of asking the store.
    QString sourceFolder(const QString& safeName) const { return QDir(folder()).filePath(safeName); }

    QTemporaryDir dir;
    // Must stay below `dir`: members are made in the order declared, and `folder()` reads `dir`.
    // On the way out the store goes first and the directory is deleted after it.
    ArtistPhotos photos{folder()};
};

TEST(ArtistPhotosNames, ExtensionsStemsAndSafeNames) {
    // The lengths are given because a literal with zero bytes would otherwise end at the first
    // one, "RIFF" in this table. The pairs sit on either side of a limit: 4 and 5 bytes for PNG,
    // 11 and 12 for WebP. Whatever is not recognised, even nothing at all, gets ".jpg".
    const struct {
        QByteArray bytes;
        const char* extension;
    } pictures[] = {
        {QByteArray("\x89PNG", 4), ".jpg"}, // more than four bytes are needed
        {QByteArray("\x89PNGx", 5), ".png"},
        {QByteArray("RIFF\0\0\0\0WEBP", 12), ".webp"},
        {QByteArray("RIFF\0\0\0\0WEB", 11), ".jpg"},
        {QByteArray("GIF89a......"), ".jpg"},
        {QByteArray(), ".jpg"},
    };
    for (const auto& each : pictures)
        EXPECT_EQ(ArtistPhotos::extension(each.bytes), QLatin1String(each.extension)) << each.bytes.toHex().constData();

    // The stem is the first 20 of the 32 hex digits of the id's MD5, so its length is fixed and it
    // holds no character of the id itself.
    EXPECT_EQ(ArtistPhotos::stem(QStringLiteral("artist-1")),
              QString::fromLatin1(QCryptographicHash::hash("artist-1", QCryptographicHash::Md5).toHex().left(20)));
    // Stem, "~", 12 hex digits of the content's MD5 and the extension: 20 + 1 + 12 + 4 = 37
    // characters here. The same artist and bytes give the same name on each run.
    const QString name = ArtistPhotos::fileNameOf(QStringLiteral("artist-1"), png);
    EXPECT_EQ(name, ArtistPhotos::stem(QStringLiteral("artist-1")) + QLatin1Char('~') +
                        QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex().left(12)) +
                        QStringLiteral(".png"));

    // Each refused character becomes one "_", so "é" gives a single one although it is two bytes
    // in UTF-8. Dots stay inside a longer name but are replaced where the name is nothing but
    // dots, and an empty id still gives a usable folder name.
    const struct {
        const char* sourceId;
        const char* safe;
    } ids[] = {
        {"plex:abc", "plex_abc"}, {"a/b\\c", "a_b_c"}, {"jelly.fin-1_x", "jelly.fin-1_x"},
        {".", "_"},               {"..", "__"},       {"...", "___"},
        {"", "_"},                {"../x", ".._x"},   {"é", "_"},
    };
    for (const auto& each : ids)
        EXPECT_EQ(ArtistPhotos::safe(QString::fromUtf8(each.sourceId)), QLatin1String(each.safe)) << each.sourceId;
}

TEST_F(ArtistPhotosTest, SettingTheSamePictureTwiceKeepsOneFileAndANewPictureReplacesTheOld) {
    kstest::runTask(photos.set(QStringLiteral("plex:abc"), QStringLiteral("ar1"), png));
    const QString first = ArtistPhotos::fileNameOf(QStringLiteral("ar1"), png);
    EXPECT_EQ(filesIn(sourceFolder(QStringLiteral("plex_abc"))), QStringList{first});
    EXPECT_EQ(photos.nameOf(QStringLiteral("plex:abc"), QStringLiteral("ar1")), first);

    // Same id and same bytes give the same file name, so the second set must end with that one
    // file and not lose it while clearing away the old picture.
    kstest::runTask(photos.set(QStringLiteral("plex:abc"), QStringLiteral("ar1"), png));
    EXPECT_EQ(filesIn(sourceFolder(QStringLiteral("plex_abc"))), QStringList{first});

    // The stem stays and the content part changes, so this is a second file name; the first file
    // has to be deleted for the list to hold one entry.
    kstest::runTask(photos.set(QStringLiteral("plex:abc"), QStringLiteral("ar1"), jpeg));
    const QString second = ArtistPhotos::fileNameOf(QStringLiteral("ar1"), jpeg);
    EXPECT_EQ(filesIn(sourceFolder(QStringLiteral("plex_abc"))), QStringList{second});
    EXPECT_EQ(photos.nameOf(QStringLiteral("plex:abc"), QStringLiteral("ar1")), second);
    EXPECT_TRUE(photos.holds(QStringLiteral("plex:abc"), second));
    // `holds` goes by the whole file name: the old name has the right stem but is refused.
    EXPECT_FALSE(photos.holds(QStringLiteral("plex:abc"), first));
    EXPECT_EQ(photos.uriOf(QStringLiteral("plex:abc"), second),
              QUrl::fromLocalFile(sourceFolder(QStringLiteral("plex_abc")) + QLatin1Char('/') + second));

    // A picture is found only by source and artist together: the same artist id under another
    // source, or another artist in the same source, gives nothing.
    EXPECT_EQ(photos.nameOf(QStringLiteral("plex:other"), QStringLiteral("ar1")), std::nullopt);
    EXPECT_EQ(photos.nameOf(QStringLiteral("plex:abc"), QStringLiteral("ar2")), std::nullopt);
}

TEST_F(ArtistPhotosTest, AFailedWriteFailsTheSetAndLeavesNothingBehind) {
    // A file where the source's folder should be.
    writeFile(sourceFolder(QStringLiteral("s1")), "in the way");
    // The folder cannot be made where a file has that name, and the failure must reach whoever
    // waits for the task.
    EXPECT_ANY_THROW(kstest::runTask(photos.set(QStringLiteral("s1"), QStringLiteral("ar1"), png)));
    EXPECT_EQ(photos.nameOf(QStringLiteral("s1"), QStringLiteral("ar1")), std::nullopt);
    EXPECT_EQ(filesIn(folder()), QStringList{QStringLiteral("s1")});
}

TEST_F(ArtistPhotosTest, MoveRenamesTheFileUnlessTheTargetHasAPicture) {
    kstest::runTask(photos.set(QStringLiteral("s1"), QStringLiteral("old"), png));
    kstest::runTask(photos.move(QStringLiteral("s1"), QStringLiteral("old"), QStringLiteral("new")));
    // `mid(20)` cuts off the old stem and keeps "~", the content hash and ".png": a move changes
    // the artist part only.
    const QString moved = ArtistPhotos::stem(QStringLiteral("new")) +
                          ArtistPhotos::fileNameOf(QStringLiteral("old"), png).mid(20);
    EXPECT_EQ(photos.nameOf(QStringLiteral("s1"), QStringLiteral("new")), moved);
    EXPECT_EQ(photos.nameOf(QStringLiteral("s1"), QStringLiteral("old")), std::nullopt);
    EXPECT_EQ(filesIn(sourceFolder(QStringLiteral("s1"))), QStringList{moved});

    // The target keeps its own picture; the moved one is deleted.
    kstest::runTask(photos.set(QStringLiteral("s1"), QStringLiteral("other"), jpeg));
    kstest::runTask(photos.move(QStringLiteral("s1"), QStringLiteral("other"), QStringLiteral("new")));
    EXPECT_EQ(photos.nameOf(QStringLiteral("s1"), QStringLiteral("new")), moved);
    EXPECT_EQ(photos.nameOf(QStringLiteral("s1"), QStringLiteral("other")), std::nullopt);
    EXPECT_EQ(filesIn(sourceFolder(QStringLiteral("s1"))), QStringList{moved});

    // Nothing to move is nothing done.
    kstest::runTask(photos.move(QStringLiteral("s1"), QStringLiteral("nobody"), QStringLiteral("x")));
    // A move from an artist without a picture must neither fail nor touch the picture that is
    // there.
    EXPECT_EQ(filesIn(sourceFolder(QStringLiteral("s1"))), QStringList{moved});

    kstest::runTask(photos.remove(QStringLiteral("s1"), QStringLiteral("new")));
    EXPECT_EQ(photos.nameOf(QStringLiteral("s1"), QStringLiteral("new")), std::nullopt);
    EXPECT_TRUE(filesIn(sourceFolder(QStringLiteral("s1"))).isEmpty());
}

TEST_F(ArtistPhotosTest, AMoveTheFileSystemRefusesIsLoggedAndTheFileKeepsItsName) {
    kstest::runTask(photos.set(QStringLiteral("s1"), QStringLiteral("old"), png));
    const QString name = ArtistPhotos::fileNameOf(QStringLiteral("old"), png);
    // The store still has the entry from `set`, so the move below does try to rename a file and
    // fails.
    QFile::remove(QDir(sourceFolder(QStringLiteral("s1"))).filePath(name)); // gone behind the store's back
    kstest::LogCapture log;
    // Must not throw: the failure shows in the log only, which is why the capture is set up before
    // this call.
    kstest::runTask(photos.move(QStringLiteral("s1"), QStringLiteral("old"), QStringLiteral("new")));
    EXPECT_TRUE(log.contains(QStringLiteral("the picture ") + name + QStringLiteral(" could not be moved: ")));
    EXPECT_EQ(photos.nameOf(QStringLiteral("s1"), QStringLiteral("old")), std::nullopt);
    EXPECT_EQ(photos.nameOf(QStringLiteral("s1"), QStringLiteral("new")), std::nullopt);
}

TEST_F(ArtistPhotosTest, LoadReadsTheLayoutAndSweepsOnlyStaleTemporaryFiles) {
    const QString s1 = sourceFolder(QStringLiteral("plex_abc"));
    const QString kept = QStringLiteral("0123456789abcdef0123~aaaaaaaaaaaa.jpg");
    writeFile(QDir(s1).filePath(kept), "x");
    writeFile(QDir(s1).filePath(QStringLiteral("~begins-with-tilde.jpg")), "x");
    writeFile(QDir(s1).filePath(QStringLiteral("no-tilde.jpg")), "x");
    writeFile(QDir(s1).filePath(QStringLiteral("inner/ffffffffffffffffffff~bbbbbbbbbbbb.jpg")), "x");
    const QString stale = QDir(s1).filePath(QStringLiteral("fedcba9876543210fedc~cccccccccccc.png.tmp"));
    const QString fresh = QDir(s1).filePath(QStringLiteral("fedcba9876543210fedc~dddddddddddd.png.tmp"));
    writeFile(stale, "x");
    writeFile(fresh, "x");
    // Ageing comes after writing, since writing sets the time anew. 11 and 9 minutes lie on either
    // side of the age at which a temporary file is swept.
    ageFile(stale, 11);
    ageFile(fresh, 9);
    writeFile(QDir(folder()).filePath(QStringLiteral("loose~file.jpg")), "x"); // not in a source's folder

    kstest::runTask(photos.load());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh));

    // The stem of a file name is the part before its first "~": look the file up through it.
    EXPECT_TRUE(photos.holds(QStringLiteral("plex:abc"), kept));
    // "plex:abc" and "plex/abc" both become "plex_abc", so they share one folder and its pictures.
    EXPECT_TRUE(photos.holds(QStringLiteral("plex/abc"), kept)); // the same safe name
    // Nothing before the "~" means no stem, so no artist could ever be matched to this file. The
    // next two lines refuse a file one folder deeper and a temporary file, even one that stays on
    // disk.
    EXPECT_FALSE(photos.holds(QStringLiteral("plex:abc"), QStringLiteral("~begins-with-tilde.jpg")));
    EXPECT_FALSE(photos.holds(QStringLiteral("plex:abc"), QStringLiteral("ffffffffffffffffffff~bbbbbbbbbbbb.jpg")));
    EXPECT_FALSE(photos.holds(QStringLiteral("plex:abc"), QStringLiteral("fedcba9876543210fedc~dddddddddddd.png.tmp")));
    EXPECT_EQ(photos.uriOf(QStringLiteral("plex:abc"), kept), QUrl::fromLocalFile(QDir(s1).filePath(kept)));

    // A picture set in one run is found by the next.
    kstest::runTask(photos.set(QStringLiteral("s2"), QStringLiteral("ar"), png));
    // A second store over the same folder knows only what its own `load` reads, so the name it
    // gives must come from the file.
    ArtistPhotos next{folder()};
    kstest::runTask(next.load());
    EXPECT_EQ(next.nameOf(QStringLiteral("s2"), QStringLiteral("ar")), ArtistPhotos::fileNameOf(QStringLiteral("ar"), png));
}

TEST_F(ArtistPhotosTest, WithoutAFolderLoadGivesNoPictures) {
    kstest::runTask(photos.load());
    EXPECT_EQ(photos.nameOf(QStringLiteral("s1"), QStringLiteral("ar")), std::nullopt);
    // Loading only reads: an absent folder is no failure and is not created.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(ArtistPhotosTest, NoSourceIdOrArtistIdLeadsOutOfTheFolder) {
    const QStringList sourceIds{QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../.."),
                                QStringLiteral("/etc"), QStringLiteral(""), QStringLiteral("..\\..")};
    const QString inside = QDir(folder()).canonicalPath();
    for (const QString& sourceId : sourceIds) {
        // The source ids turn into names such as "__" and "_etc"; "." and "" both give "_" and
        // share a folder. The artist id reaches the path only as a hash, so its slashes have no
        // effect.
        kstest::runTask(photos.set(sourceId, QStringLiteral("../../escape"), png));
        const std::optional<QString> name = photos.nameOf(sourceId, QStringLiteral("../../escape"));
        ASSERT_TRUE(name) << sourceId.toStdString();
        const QFileInfo written(photos.uriOf(sourceId, *name).toLocalFile());
        ASSERT_TRUE(written.exists()) << sourceId.toStdString();
        // Two steps up from the file, with links and dots resolved, must be the store's folder:
        // exactly one source folder lies between them.
        EXPECT_EQ(QFileInfo(written.canonicalPath()).canonicalPath(), QDir(folder()).canonicalPath())
            << sourceId.toStdString();
        EXPECT_TRUE(written.canonicalFilePath().startsWith(inside + QLatin1Char('/'))) << sourceId.toStdString();
    }
    // Nothing was written beside the folder.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("artwork"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("artist-photos")});
    // An id of ".." used as it stands would write into "artwork", one of "../.." into the
    // temporary directory itself, so both levels are listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("artwork")});
}

} // namespace
