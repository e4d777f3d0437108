/*
 * Checks the source that plays files opened directly, without a library: a path is read into a
 * track whose id is the path itself, with gaps in the tags filled from the file name. Reading also
 * settles the track's picture, either an image lying in the folder or the embedded cover saved to
 * the art folder. Tracks read once are kept and can be asked for again by id, while listings and
 * edits are refused. Each test gets its own temporary folder and a fresh source, so nothing kept
 * carries over.
 */
#include "app/backends/opened/opened_files.h"

#include "ks_core/unsupported_error.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using app::OpenedFiles;
using kstest::AudioFixtures;
using kstest::AudioFormat;
using kstest::soundOf;

// Makes missing parent folders first, so callers can name a path in a folder that does not exist
// yet. It has to return void, because a failing ASSERT_TRUE leaves the function without a value.
void putFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives no bytes, so a comparison with an expected picture fails
// instead of stopping the run.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The colour is what tells one cover from another once its bytes are read back from the art
// folder.
kstest::FixtureSound withCover(unsigned rgb) {
    kstest::FixtureSound song = soundOf(AudioFormat::Flac, {{"title", {"Song"}}});
    song.picture = kstest::FixturePicture{AudioFixtures::pngPicture(8, 8, rgb)};
    return song;
}

class OpenedFilesTest : public ::testing::Test {
protected:
    // The order of these members matters: the paths are built from `dir`, and `opened` takes
    // `art`, so each must be declared after what it uses. Destruction runs the other way, and the
    // folder goes last.
    QTemporaryDir dir;
    QString music = dir.filePath(QStringLiteral("music"));
    QString art = dir.filePath(QStringLiteral("art"));
    OpenedFiles opened{art};
};

TEST_F(OpenedFilesTest, aFileWithoutTagsIsNamedAfterItselfAndOneThatCannotBeReadStillGivesATrack) {
    const QString intro = AudioFixtures::make(music, QStringLiteral("Intro.flac"), soundOf(AudioFormat::Flac));
    const ks::Track track = opened.read(intro);
    EXPECT_EQ(track.id, intro);
    EXPECT_EQ(track.mediaKey, intro);
    EXPECT_EQ(track.file, intro);
    EXPECT_EQ(track.title, QStringLiteral("Intro"));
    EXPECT_EQ(track.sortTitle, QStringLiteral("Intro"));
    EXPECT_EQ(track.artistName, QString());
    EXPECT_EQ(track.albumTitle, QString());
    EXPECT_EQ(track.codec, QStringLiteral("flac"));
    EXPECT_EQ(track.library.id, QStringLiteral("opened"));
    EXPECT_EQ(track.library.name, QStringLiteral("Opened files"));
    EXPECT_FALSE(track.thumb);

    // The name has two dots to show that only the last suffix is dropped for the title:
    // "Broken.Take.flac" becomes "Broken.Take".
    const QString broken = dir.filePath(QStringLiteral("music/Broken.Take.flac"));
    putFile(broken, "not a flac file at all");
    const ks::Track unread = opened.read(broken);
    EXPECT_EQ(unread.title, QStringLiteral("Broken.Take"));
    EXPECT_EQ(unread.duration, ks::Duration{});
    // There is no readable stream to ask, so the codec has to come from the file name.
    EXPECT_EQ(unread.codec, QStringLiteral("flac"));
    EXPECT_EQ(unread.artistName, QString());
}

TEST_F(OpenedFilesTest, tagsMapOntoTheTrack) {
    kstest::FixtureSound song = soundOf(AudioFormat::Flac,
                                    {{"title", {"  Largo  "}},
                                     {"artist", {"Anna & Ben"}},
                                     {"album", {"Works"}},
                                     {"albumartist", {"Anna"}},
                                     {"genre", {"Classical", "Baroque"}},
                                     {"tracknumber", {"3"}},
                                     {"date", {"1999"}}},
                                    {{"MOVEMENTNAME", {"Largo"}}, {"MOVEMENT", {"2.5"}}});
    const QString path = AudioFixtures::make(music, QStringLiteral("Largo.flac"), song);
    const ks::Track track = opened.read(path);
    // The blanks around the tag's value are trimmed.
    EXPECT_EQ(track.title, QStringLiteral("Largo"));
    EXPECT_EQ(track.albumTitle, QStringLiteral("Works"));
    EXPECT_EQ(track.albumArtist, QStringLiteral("Anna"));
    // A single album artist fills only the text field above; the list of names stays empty.
    EXPECT_TRUE(track.albumArtists.isEmpty());
    EXPECT_EQ(track.genres, (QStringList{QStringLiteral("Classical"), QStringLiteral("Baroque")}));
    EXPECT_EQ(track.index, 3);
    EXPECT_EQ(track.year, 1999);
    EXPECT_GT(track.duration, ks::Duration{});
    // A movement number that is not whole is no movement number, but it stands in for the series part,
    // and the movement name for the series.
    EXPECT_FALSE(track.movementNumber);
    EXPECT_EQ(track.seriesPart, 2.5);
    EXPECT_EQ(track.series, QStringLiteral("Largo"));
}

TEST(OpenedFilesBitrate, bitRatesAboveTenThousandAreBitsPerSecond) {
    // The limit itself still counts as kilobits: 10000 stays 10000, while 10001 is divided by 1000
    // and rounded down to 10.
    const std::vector<std::pair<int, qint64>> cases{{320, 320}, {320000, 320}, {10000, 10000}, {10001, 10}};
    for (const auto& [reported, kbits] : cases) EXPECT_EQ(OpenedFiles::bitrateKbits(reported), kbits) << reported;
    EXPECT_FALSE(OpenedFiles::bitrateKbits(std::nullopt));
}

TEST_F(OpenedFilesTest, theFoldersOwnPictureWinsByNameBeforeExtension) {
    struct Case {
        QStringList pictures;
        QString expected;
    };
    const std::vector<Case> cases{
        {{QStringLiteral("folder.jpg"), QStringLiteral("cover.png")}, QStringLiteral("cover.png")},
        {{QStringLiteral("folder.jpg"), QStringLiteral("cover.webp")}, QStringLiteral("cover.webp")},
        {{QStringLiteral("artwork.webp")}, QStringLiteral("artwork.webp")},
        {{QStringLiteral("front.jpeg"), QStringLiteral("album.jpg")}, QStringLiteral("front.jpeg")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new folder for each case, case1 to case4, keeps the pictures of one case out of the
        // next.
        const QString folder = dir.filePath(QStringLiteral("case%1").arg(++n));
        // The content is not a real image, so the choice can rest only on the file's name.
        for (const QString& picture : c.pictures) putFile(QDir(folder).filePath(picture), "picture");
        // The song carries a cover of its own, so each case also shows that a picture in the
        // folder goes before the embedded one.
        const QString path = AudioFixtures::make(folder, QStringLiteral("Song.flac"), withCover(0xff0000));
        EXPECT_EQ(opened.read(path).thumb, QDir(folder).filePath(c.expected)) << c.expected.toStdString();
    }
}

TEST_F(OpenedFilesTest, embeddedCoversAreKeptOncePerFolder) {
    const QString folder = dir.filePath(QStringLiteral("album"));
    const QString first = AudioFixtures::make(folder, QStringLiteral("1.flac"), withCover(0xff0000));
    const QString second = AudioFixtures::make(folder, QStringLiteral("2.flac"), withCover(0x00ff00));
    // The order of the two reads decides the result: the first file's red cover is saved for the
    // folder, and the second file gets that same picture although its own is green.
    const auto firstThumb = opened.read(first).thumb;
    const auto secondThumb = opened.read(second).thumb;
    ASSERT_TRUE(firstThumb);
    EXPECT_EQ(firstThumb, secondThumb);
    EXPECT_EQ(QFileInfo(*firstThumb).absolutePath(), QDir(art).absolutePath());
    EXPECT_TRUE(firstThumb->endsWith(QStringLiteral(".png")));
    EXPECT_EQ(bytesOf(*firstThumb), AudioFixtures::pngPicture(8, 8, 0xff0000));
}

// Folder names that differ only outside Latin-1 ("Ω" is U+03A9, "©" U+00A9: the same low byte)
// keep covers of their own.
TEST_F(OpenedFilesTest, foldersWhoseNamesDifferOutsideLatin1KeepTheirOwnCovers) {
    // The covers differ in colour, so if the folders shared one saved picture, the second would
    // come back red instead of blue.
    const QString omega = AudioFixtures::make(dir.filePath(QStringLiteral("Ω")), QStringLiteral("1.flac"), withCover(0xff0000));
    const QString copyright =
        AudioFixtures::make(dir.filePath(QStringLiteral("©")), QStringLiteral("1.flac"), withCover(0x0000ff));
    const auto omegaThumb = opened.read(omega).thumb;
    const auto copyrightThumb = opened.read(copyright).thumb;
    ASSERT_TRUE(omegaThumb && copyrightThumb);
    EXPECT_NE(*omegaThumb, *copyrightThumb);
    EXPECT_EQ(bytesOf(*omegaThumb), AudioFixtures::pngPicture(8, 8, 0xff0000));
    EXPECT_EQ(bytesOf(*copyrightThumb), AudioFixtures::pngPicture(8, 8, 0x0000ff));
}

TEST_F(OpenedFilesTest, tracksByIdKeepOrderAndRepeatsAndSkipFilesThatWentAway) {
    const QString first = AudioFixtures::make(music, QStringLiteral("First.flac"), soundOf(AudioFormat::Flac));
    const QString second = AudioFixtures::make(music, QStringLiteral("Second.flac"), soundOf(AudioFormat::Flac));
    // Read before it is removed, so the source already keeps a track for it. Being kept must not
    // bring a deleted file back into the answer.
    opened.read(first);
    ASSERT_TRUE(QFile::remove(first));
    // Four ids go in: a deleted file, the second file, one that never existed and the second file
    // again. Two tracks come out, both for the second file.
    const auto tracks = kstest::runTask(opened.tracksById({first, second, dir.filePath(QStringLiteral("none.flac")), second}));
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].id, second);
    EXPECT_EQ(tracks[1].title, QStringLiteral("Second"));
    EXPECT_TRUE(opened.kept(second)); // read on first ask, kept from then on
    // Nothing is reported as gone, not even the first file, which was deleted above.
    EXPECT_TRUE(kstest::runTask(opened.tracksGone({first, second})).isEmpty());
}

// The refusal has to be thrown by the call itself, before any task is run, so the results are
// dropped and runTask is not used. A refusal that came only when the task was awaited would reach
// FAIL. The message names the method that was called.
TEST_F(OpenedFilesTest, listingsAndEditsRefuseAtTheCall) {
    try {
        (void)opened.setRating(QStringLiteral("x"), 8);
        FAIL() << "setRating did not refuse";
    } catch (const ks::UnsupportedError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Opened files have no setRating"));
    }
    try {
        (void)opened.albums(std::nullopt);
        FAIL() << "albums did not refuse";
    } catch (const ks::UnsupportedError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Opened files have no albums"));
    }
    // Asking for a single album is not refused like the listing; it answers with none.
    EXPECT_FALSE(kstest::runTask(opened.album(QStringLiteral("b1"))));
    // Only the media key is set, which shows that the address is built from it alone. The blank in
    // the name checks that the path is treated as a local file and not parsed as a URL.
    ks::Track track;
    track.mediaKey = QStringLiteral("/m/a b.flac");
    EXPECT_EQ(opened.streamUri(track), QUrl::fromLocalFile(QStringLiteral("/m/a b.flac")));
}

} // namespace
