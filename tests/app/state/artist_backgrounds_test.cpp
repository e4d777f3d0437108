/*
 * Tests keep artist pictures in a temporary support folder and two fake sources joined by one
 * CombinedBackend. The part of an artist id before the ~ picks the source. The picture then either
 * goes to a source that takes backgrounds itself, or becomes a file in that source's folder, named
 * from the rest of the id. The checks look at both ends, the files on disk and the edits the fake
 * server recorded, and at what the store remembers between calls.
 */
#include "app/state/artist_backgrounds.h"

#include "app/core/combined/combined_backend.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

using app::ArtistBackgrounds;
using app::CombinedBackend;
using kstest::runTask;

namespace {

// The leading bytes matter here, not the text after them: fileNameOf picks .png or .jpg by them.
const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + "first";
const QByteArray jpeg = QByteArray("\xff\xd8\xff", 3) + "second";

void touch(const QString& path, qint64 ageMs) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Flushed before the time is set, since bytes still buffered would be written on close and
    // make the file look new again.
    file.flush();
    file.setFileTime(QDateTime::currentDateTimeUtc().addMSecs(-ageMs), QFileDevice::FileModificationTime);
}

class BackgroundsFixture : public testing::Test {
protected:
    // The sources go in as bare pointers, so the fixture owns them; they are declared before
    // combined and therefore outlive it.
    BackgroundsFixture() { combined.setSources(folders.get(), {{QStringLiteral("s"), server.get()}}); }

    QStringList filesIn(const QString& sourceId) const {
        return QDir(backgrounds.folderOf(sourceId)).entryList(QDir::Files, QDir::Name);
    }

    kstest::TempAppSupport support;
    std::unique_ptr<kstest::FakeBackend> server = kstest::sourceWithLibrary(QStringLiteral("srv"), QStringLiteral("Home"));
    std::unique_ptr<kstest::FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    CombinedBackend combined;
    ArtistBackgrounds backgrounds{[this] { return support.supportDir(); }};
};

} // namespace

TEST(ArtistBackgroundNames, stemsAreSafeShortAndUnique) {
    const QString fifty(50, QLatin1Char('a'));
    const QString stem = ArtistBackgrounds::stemOf(fifty);
    // Fifty letters are cut to 40, then come a dash and 12 characters of digest: 53 in all.
    EXPECT_EQ(stem.size(), 40 + 1 + 12);
    EXPECT_TRUE(stem.startsWith(QString(40, QLatin1Char('a')) + QLatin1Char('-')));
    EXPECT_NE(ArtistBackgrounds::stemOf(fifty + QLatin1Char('b')), stem); // cut alike, told apart by the digest
    EXPECT_NE(ArtistBackgrounds::stemOf(QStringLiteral("a/b")), ArtistBackgrounds::stemOf(QStringLiteral("a:b")));
    // The slash becomes an underscore, so an id cannot lead out of the folder. Dots stay when more
    // text follows, but a bare ".." turns into "__".
    EXPECT_TRUE(ArtistBackgrounds::stemOf(QStringLiteral("../x")).startsWith(QStringLiteral(".._x-")));
    EXPECT_TRUE(ArtistBackgrounds::stemOf(QStringLiteral("..")).startsWith(QStringLiteral("__-")));
    EXPECT_TRUE(ArtistBackgrounds::fileNameOf(QStringLiteral("a1"), png).endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(ArtistBackgrounds::fileNameOf(QStringLiteral("a1"), jpeg).endsWith(QStringLiteral(".jpg")));
}

TEST_F(BackgroundsFixture, aPictureKeptTwiceLeavesOneFileAndResolvesToIt) {
    const ks::Artist artist = kstest::artist(QStringLiteral("f~a1"), QStringLiteral("A"), folders->libraryList[0]);
    int notified = 0;
    QObject::connect(&backgrounds, &ArtistBackgrounds::changed, [&] { ++notified; });
    runTask(backgrounds.set(artist, combined, png));
    runTask(backgrounds.set(artist, combined, jpeg));
    const QStringList files = filesIn(QStringLiteral("fold"));
    // The two pictures get different extensions, so the second cannot simply overwrite the first;
    // the .png has to be deleted.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], ArtistBackgrounds::fileNameOf(QStringLiteral("a1"), jpeg));
    EXPECT_EQ(notified, 2);

    const std::optional<QUrl> resolved = runTask(backgrounds.resolve(artist, combined));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->toLocalFile(), QDir(backgrounds.folderOf(QStringLiteral("fold"))).filePath(files[0]));
    EXPECT_EQ(backgrounds.known(artist.id), resolved);
    EXPECT_TRUE(runTask(backgrounds.hasOwn(artist, combined)));
    EXPECT_TRUE(runTask(backgrounds.canRemove(artist, combined)));

    // Moving the artist renames its file; removing it deletes the file.
    runTask(backgrounds.move(artist.id, QStringLiteral("f~a2"), combined));
    // The old id is forgotten altogether, not remembered as having no picture.
    EXPECT_FALSE(backgrounds.isKnown(artist.id));
    const ks::Artist moved = kstest::artist(QStringLiteral("f~a2"), QStringLiteral("A"), folders->libraryList[0]);
    ASSERT_EQ(filesIn(QStringLiteral("fold")).size(), 1);
    EXPECT_TRUE(filesIn(QStringLiteral("fold"))[0].startsWith(ArtistBackgrounds::stemOf(QStringLiteral("a2")) + QLatin1Char('~')));
    runTask(backgrounds.remove(moved, combined));
    EXPECT_TRUE(filesIn(QStringLiteral("fold")).isEmpty());
    EXPECT_EQ(runTask(backgrounds.resolve(moved, combined)), std::nullopt);
    // Having no picture is an answer too: once resolve has found none, the id counts as known.
    EXPECT_TRUE(backgrounds.isKnown(moved.id));
}

TEST_F(BackgroundsFixture, aServerThatKeepsBackgroundsGetsThePictureAndNoSourceFails) {
    server->capabilities.canSetBackground = true;
    const ks::Artist artist = kstest::artist(QStringLiteral("s~a1"), QStringLiteral("A"), server->libraryList[0]);
    runTask(backgrounds.set(artist, combined, png));
    ASSERT_EQ(server->backgroundEdits.size(), 1);
    EXPECT_EQ(server->backgroundEdits[0].bytes, png);
    // With canSetBackground on, the bytes go to the server unchanged and no copy is left on disk.
    EXPECT_TRUE(filesIn(QStringLiteral("srv")).isEmpty());
    EXPECT_FALSE(runTask(backgrounds.canRemove(artist, combined)));

    // The library belongs to a connected server, but the prefix z matches no source, and the
    // prefix decides.
    const ks::Artist stray = kstest::artist(QStringLiteral("z~a1"), QStringLiteral("A"), server->libraryList[0]);
    EXPECT_EQ(kstest::failureOf(backgrounds.set(stray, combined, png)), QStringLiteral("No connected source for z~a1"));
}

TEST_F(BackgroundsFixture, theFirstListingDropsStaleTemporaryFilesAndOddNames) {
    const QString folder = backgrounds.folderOf(QStringLiteral("fold"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString stem = ArtistBackgrounds::stemOf(QStringLiteral("a1"));
    // At 601 seconds a temporary file is dropped, while one of 10 seconds stays, as a write could
    // still be using it.
    touch(QDir(folder).filePath(QStringLiteral("old.jpg.tmp")), 601'000);
    touch(QDir(folder).filePath(QStringLiteral("young.jpg.tmp")), 10'000);
    // Neither name has the form stem~rest.ext: the first has nothing before the ~, the second has
    // no ~ at all. So hasOwn finds no picture.
    touch(QDir(folder).filePath(QStringLiteral("~") + stem + QStringLiteral(".jpg")), 0);
    touch(QDir(folder).filePath(stem + QStringLiteral(".jpg")), 0);
    const ks::Artist artist = kstest::artist(QStringLiteral("f~a1"), QStringLiteral("A"), folders->libraryList[0]);
    EXPECT_FALSE(runTask(backgrounds.hasOwn(artist, combined)));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("old.jpg.tmp"))));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("young.jpg.tmp"))));

    touch(QDir(folder).filePath(stem + QStringLiteral("~abc.png")), 0);
    // The first store has already done its first listing, so a new one is made to see the added
    // file. The file holds just "x", which shows that the listing goes by name and not by content.
    ArtistBackgrounds fresh{[this] { return support.supportDir(); }};
    EXPECT_TRUE(runTask(fresh.hasOwn(artist, combined)));
}
