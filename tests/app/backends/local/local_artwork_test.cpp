/*
 * These tests change artwork and artist backgrounds through the backend on real audio files in a
 * temporary music folder, then look at the result from outside. A picture leaves traces in three
 * places: a "user_" file in the art folder, the tags inside the audio files, and the art_path
 * columns of the database. Tests therefore read the folder, re-read tags with a separate reader
 * and query rows directly. The helpers turn paths and names into the ids the backend takes, so
 * music has to be added before an id can be asked for.
 */
#include "tests/app/backends/local/local_writes_fixture.h"

#include "ks_core/unsupported_error.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace {

using kstest::AudioFixtures;
using kstest::AudioFormat;
using kstest::runTask;
using kstest::soundOf;

// The name filter leaves out whatever else lies in the art folder, so the counts below speak only
// of pictures that were set by an edit.
QStringList userPictures(const QString& art) {
    return QDir(art).entryList({QStringLiteral("user_*")}, QDir::Files);
}

// A failed ASSERT here leaves only this helper, not the test that called it; the calling test goes
// on without the file.
void putFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("picture");
}

class LocalArtworkTest : public kstest::LocalWritesTest {
protected:
    // The optional is dereferenced without a check, so the path must already have a track row with
    // an album.
    QString albumOf(const QString& path) {
        return QStringLiteral("b") + *textAt(QStringLiteral("SELECT album_id FROM tracks WHERE id = ?"), trackIdOf(path));
    }
    // An unknown name gives an empty string rather than a failure.
    QString artistNamed(const QString& name) {
        auto row = source->db().db().prepare(QStringLiteral("SELECT id FROM artists WHERE name = ?"));
        row.bindAll(name);
        return row.step() ? QStringLiteral("r") + QString::number(row.int64(0)) : QString();
    }
    // Bytes set a picture; std::nullopt in their place takes the present one away.
    ks::ArtworkEdit edit(ks::ItemKind kind, QStringList ids, std::optional<QByteArray> bytes) {
        ks::ArtworkEdit artwork;
        artwork.kind = kind;
        artwork.ids = std::move(ids);
        artwork.bytes = std::move(bytes);
        return artwork;
    }
};

TEST_F(LocalArtworkTest, onePictureOnTwoAlbumsIsOneFileThatGoesWhenNoAlbumUsesItAnyMore) {
    open();
    const QStringList paths = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"album", {"One"}}})},
                                        {"B/1.mp3", soundOf(AudioFormat::Mp3, {{"album", {"Two"}}})},
                                        {"B/2.ogg", soundOf(AudioFormat::OggVorbis, {{"album", {"Two"}}})}});
    const QString one = albumOf(paths[0]);
    const QString two = albumOf(paths[1]);
    const QByteArray picture = AudioFixtures::pngPicture(16, 16, 0xcc3333);

    // Both albums go into one edit with the same bytes, which is why one stored file has to serve
    // the two of them.
    runTask(source->updateArtwork(edit(ks::ItemKind::album, {one, two}, picture)));
    ASSERT_EQ(userPictures(art).size(), 1);
    EXPECT_TRUE(userPictures(art).front().endsWith(QLatin1String(".png")));
    // The first two paths are the FLAC and the MP3, the files expected to carry the picture
    // themselves.
    const std::vector<nlohmann::json> written = kstest::readTagsIndependently(paths.mid(0, 2));
    EXPECT_EQ(written[0]["pictures"].size(), 1u);
    EXPECT_EQ(written[1]["pictures"].size(), 1u);
    // The Ogg file cannot take a picture here; its row shows the album's all the same.
    const qint64 ogg = trackIdOf(paths[2]);
    EXPECT_TRUE(textAt(QStringLiteral("SELECT art_path FROM tracks WHERE id = ?"), ogg));

    // Album "Two" still points at the stored file, so clearing "One" must empty its tags and rows
    // but leave the file.
    runTask(source->updateArtwork(edit(ks::ItemKind::album, {one}, std::nullopt)));
    EXPECT_EQ(userPictures(art).size(), 1);
    EXPECT_TRUE(kstest::readTagsIndependently(paths[0])["pictures"].empty());
    EXPECT_FALSE(textAt(QStringLiteral("SELECT art_path FROM albums WHERE id = ?"), one.mid(1).toLongLong()));
    EXPECT_FALSE(textAt(QStringLiteral("SELECT art_path FROM tracks WHERE id = ?"), trackIdOf(paths[0])));

    runTask(source->updateArtwork(edit(ks::ItemKind::album, {two}, std::nullopt)));
    EXPECT_TRUE(userPictures(art).isEmpty());
}

TEST_F(LocalArtworkTest, aTrackHasNoArtworkOfItsOwnAndOnlyAnArtistHasABackground) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"albumartist", {"Ann"}}})}}).front();
    const QString track = QStringLiteral("t") + QString::number(trackIdOf(path));
    // A try block stands here instead of EXPECT_THROW because the message is compared as well as
    // the type.
    try {
        runTask(source->updateArtwork(edit(ks::ItemKind::track, {track}, AudioFixtures::pngPicture())));
        ADD_FAILURE() << "a track took artwork";
    } catch (const ks::UnsupportedError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("A track shows its album\u2019s artwork"));
    }
    EXPECT_TRUE(userPictures(art).isEmpty());
    EXPECT_THROW(runTask(source->updateBackground(edit(ks::ItemKind::album, {albumOf(path)}, AudioFixtures::pngPicture()))),
                 ks::UnsupportedError);

    const QString ann = artistNamed(QStringLiteral("Ann"));
    // These bytes begin like a JPEG but hold no decodable image, so the ".jpg" ending can come
    // only from the leading bytes.
    runTask(source->updateBackground(edit(ks::ItemKind::artist, {ann}, QByteArray("\xff\xd8\xff jpeg"))));
    ASSERT_EQ(userPictures(art).size(), 1);
    EXPECT_TRUE(userPictures(art).front().endsWith(QLatin1String(".jpg")));
    runTask(source->updateBackground(edit(ks::ItemKind::artist, {ann}, std::nullopt)));
    EXPECT_TRUE(userPictures(art).isEmpty());
}

TEST_F(LocalArtworkTest, aBackgroundIsFoundInTheOneFolderAboveAllOfTheArtistsAlbums) {
    open();
    // Ann's tracks lie in "Album A", "Album B/CD1" and "Album B/CD2", whose nearest shared folder
    // is "Ann". Di's albums share nothing below the music folder itself.
    addMusic({{"Ann/Album A/1.flac", soundOf(AudioFormat::Flac, {{"album", {"A"}}, {"albumartist", {"Ann"}}})},
              {"Ann/Album B/CD1/1.flac", soundOf(AudioFormat::Flac, {{"album", {"B"}}, {"albumartist", {"Ann"}}})},
              {"Ann/Album B/CD2/1.flac", soundOf(AudioFormat::Flac, {{"album", {"B"}}, {"albumartist", {"Ann"}}})},
              {"Bo/Album/1.flac", soundOf(AudioFormat::Flac, {{"album", {"C"}}, {"albumartist", {"Bo"}}})},
              {"Root.flac", soundOf(AudioFormat::Flac, {{"album", {"D"}}, {"albumartist", {"Cy"}}})},
              {"X/One/1.flac", soundOf(AudioFormat::Flac, {{"album", {"E"}}, {"albumartist", {"Di"}}})},
              {"Y/Two/1.flac", soundOf(AudioFormat::Flac, {{"album", {"F"}}, {"albumartist", {"Di"}}})}});
    // The capitals check that the name is matched without regard to case and returned as it is on
    // disk.
    putFile(music + QStringLiteral("/Ann/Fanart.JPG"));
    putFile(music + QStringLiteral("/Bo/backdrop.png"));
    // Bo's folder holds two candidates, and "fanart" has to win over "backdrop" although its
    // ending differs.
    putFile(music + QStringLiteral("/Bo/fanart.webp"));
    // A picture in the music folder itself must not be handed to Cy or Di, whose albums meet only
    // there.
    putFile(music + QStringLiteral("/fanart.jpg"));
    putFile(music + QStringLiteral("/X/fanart.jpg"));

    struct Case {
        const char* artist;
        std::optional<QString> found;
    };
    const std::vector<Case> cases{
        {"Ann", music + QStringLiteral("/Ann/Fanart.JPG")},
        {"Bo", music + QStringLiteral("/Bo/fanart.webp")},
        {"Cy", std::nullopt}, // its album lies in the folder root
        {"Di", std::nullopt}, // albums in two different parent folders
    };
    for (const Case& c : cases) {
        const QString id = artistNamed(QString::fromLatin1(c.artist));
        // Without this check a missing artist row would look like an artist with no background,
        // and the two nullopt cases would pass for the wrong reason.
        ASSERT_FALSE(id.isEmpty()) << c.artist;
        EXPECT_EQ(runTask(source->findBackground(id)), c.found) << c.artist;
    }

    // Answered from the cache until its file goes.
    const QString bo = artistNamed(QStringLiteral("Bo"));
    // With the remembered file gone, the search has to run again and fall back to "backdrop.png".
    QFile::remove(music + QStringLiteral("/Bo/fanart.webp"));
    EXPECT_EQ(runTask(source->findBackground(bo)), music + QStringLiteral("/Bo/backdrop.png"));
    // The requested size of 1920 does not alter the address of a local file, and an empty path
    // gives no address.
    EXPECT_EQ(source->backgroundUri(music + QStringLiteral("/Bo/backdrop.png"), 1920),
              QUrl::fromLocalFile(music + QStringLiteral("/Bo/backdrop.png")));
    EXPECT_FALSE(source->backgroundUri(QString(), 1920));
}

} // namespace
