// The player service in the desktop's media controls: MPRIS on a private session bus, read and
// driven by a D-Bus client of its own connection and by dbus-send, over the real bridge; remote
// covers from a real HTTP server on 127.0.0.1; covers left in audio files that the fixtures make.

#include "app/playback/system_media_controls.h"

#include "app/books/book.h"
#include "app/playback/book_player.h"
#include "app/playback/cover_copy.h"
#include "ks_core/scanner/embedded_cover.h"
#include "ks_core/scanner/folder_lister.h"
#include "ks_core/tags/tag_reader.h"
#include "platform/linux/mpris_media_controls.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dbus_send.h"
#include "tests/support/log_capture.h"
#include "tests/support/mpris_client.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/temp_app_support.h"
#include "tests/support/test_http_server.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <stdexcept>

namespace kstest {
namespace {

using platform::MprisMediaControls;

// A folder source whose pictures are on a server, at addresses that carry a login in their query.
class ServerCoverSource final : public FakeBackend {
public:
    ServerCoverSource(QUrl server) : FakeBackend(QStringLiteral("folders"), QStringLiteral("Your folders")), server_(std::move(server)) {}
    // The media key is taken as a file path, so the sound plays from disk and only the pictures go
    // through the server.
    QUrl streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const override {
        return QUrl::fromLocalFile(track.mediaKey);
    }
    // Works on a copy of the base address and replaces its path and query. The key arrives here as
    // the plain id, which the server's route compares with its own names.
    std::optional<QUrl> imageUri(const QString& pictureKey, int sizePx) const override {
        QUrl url = server_;
        url.setPath(QStringLiteral("/rest/getCoverArt"));
        url.setQuery(QUrlQuery{{QStringLiteral("id"), pictureKey},
                               {QStringLiteral("size"), QString::number(sizePx)},
                               {QStringLiteral("u"), QStringLiteral("me")},
                               {QStringLiteral("t"), QStringLiteral("secrettoken")},
                               {QStringLiteral("s"), QStringLiteral("salt")}});
        return url;
    }

private:
    QUrl server_;
};

// A folder source whose picture keys are the paths of picture files, as the folder library's are.
class FileCoverSource final : public FakeBackend {
public:
    FileCoverSource() : FakeBackend(QStringLiteral("folders"), QStringLiteral("Your folders")) {}
    QUrl streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const override {
        return QUrl::fromLocalFile(track.mediaKey);
    }
    // The size is ignored: the file is offered as it is, whatever width is asked for.
    std::optional<QUrl> imageUri(const QString& pictureKey, int) const override { return QUrl::fromLocalFile(pictureKey); }
};

// A folder source whose pictures stay in an audio file, as the folder scan leaves them.
class EmbeddedCoverSource final : public FakeBackend {
public:
    // Holds a single cover and gives its address for every picture key, so a test may put any key
    // in a track's thumb.
    explicit EmbeddedCoverSource(ks::EmbeddedCover cover)
        : FakeBackend(QStringLiteral("folders"), QStringLiteral("Your folders")), cover_(std::move(cover)) {}
    QUrl streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const override {
        return QUrl::fromLocalFile(track.mediaKey);
    }
    std::optional<QUrl> imageUri(const QString&, int) const override { return cover_.url(); }

private:
    ks::EmbeddedCover cover_;
};

// Puts the real controls on a private bus and reads them back through a client with a connection
// of its own, so a test sees only what has crossed the bus. Changes arrive asynchronously, which
// is why the tests wait with runUntil before they check a value.
class SystemMediaControlsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The skip leaves SetUp at once with the pointers below still null. TearDown runs even
        // then, and resetting a null pointer does nothing.
        if (!bus_.failure().isEmpty()) GTEST_SKIP() << bus_.failure().toStdString();
        // Qt keeps connections by name for the whole process, so TearDown has to disconnect this
        // same name before the next test connects to its own bus.
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kstest-smc-player")));
        controls_ = std::make_unique<app::SystemMediaControls>(service());
        // The factory hands out controls that work on connection_, so the connection must outlive
        // controls_.
        controls_->attachWindows([this] { return std::make_unique<MprisMediaControls>(*connection_); });
        ASSERT_NE(controls_->controls(), nullptr);
        client_ = std::make_unique<MprisClient>(bus_.address(), MprisMediaControls::serviceName);
    }
    // Takes things down in the reverse order of their making: the client, the controls that use
    // the connection, then the connection. Dropping the handle does not close a named connection,
    // hence the explicit disconnect. The base class comes last because controls_ was built on its
    // service.
    void TearDown() override {
        client_.reset();
        controls_.reset();
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kstest-smc-player"));
        PlayerTest::TearDown();
    }

    // A missing title reads as an empty string, so a wait on it simply goes on until the metadata
    // has arrived.
    QString shownTitle() { return client_->metadata().value(QStringLiteral("xesam:title")).toString(); }
    // A property of the player as dbus-send, another program, prints it.
    QString printed(const QString& name) {
        // Returns the program's printed text unparsed; printedString and printedDouble pick the
        // values out of it.
        return DbusSend(bus_.address())
            .property(MprisMediaControls::serviceName, MprisMediaControls::objectPath, MprisMediaControls::playerInterface,
                      name);
    }

    TempAppSupport folders_; // the cover copies go to its cache folder
    // Declared before the connection and the client, so that it is destroyed after them.
    PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<app::SystemMediaControls> controls_;
    std::unique_ptr<MprisClient> client_;
};

// Walks one queue through playing, moving on, pausing, emptying and refilling, and checks after
// each step what a client reads.
TEST_F(SystemMediaControlsTest, StatusAndMetadataFollowTheService) {
    EXPECT_EQ(client_->playbackStatus(), QStringLiteral("Stopped")) << "nothing is shown before the service notifies";

    // Only the second track has an album artist, so the two tracks cover both the fallback to the
    // artist and the real value.
    ks::Track withAlbumArtist = track("b");
    withAlbumArtist.albumArtist = QStringLiteral("The Band");
    run(service().playContext(combined_.get(), {track("a"), withAlbumArtist}, QStringLiteral("Album"), {}));
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Playing"); }));
    QVariantMap shown = client_->metadata();
    EXPECT_EQ(shown.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Track a"));
    EXPECT_EQ(shown.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Artist r1")});
    EXPECT_EQ(shown.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Album a1"));
    EXPECT_EQ(shown.value(QStringLiteral("xesam:albumArtist")).toStringList(), QStringList{QStringLiteral("Artist r1")})
        << "without an album artist the artist stands in";
    // MPRIS counts time in microseconds: 20 s is 20'000'000.
    EXPECT_EQ(shown.value(QStringLiteral("mpris:length")).toLongLong(), 20'000'000);
    // MPRIS wants an object path as the track id, so the id is compared in the form trackPath
    // gives it.
    EXPECT_EQ(shown.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(),
              MprisMediaControls::trackPath(track("a").id));
    // The position is read anew on each turn, because MPRIS does not announce its ordinary
    // progress as a property change.
    ASSERT_TRUE(runUntil([&] { return client_->property(QStringLiteral("Position")).toLongLong() > 0; }))
        << "the timeline follows the position";

    run(service().next());
    ASSERT_TRUE(runUntil([&] { return shownTitle() == QStringLiteral("Track b"); }));
    EXPECT_EQ(client_->metadata().value(QStringLiteral("xesam:albumArtist")).toStringList(),
              QStringList{QStringLiteral("The Band")});

    run(service().pause());
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Paused"); }));

    // An empty queue disables the controls; the next track shows again.
    run(service().clearQueue());
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Stopped"); }));
    // The title must be gone and not merely out of date, or a desktop would go on showing the last
    // track.
    EXPECT_FALSE(client_->metadata().contains(QStringLiteral("xesam:title")));
    run(service().playContext(combined_.get(), tracks({"c"}), QStringLiteral("Album"), {}));
    ASSERT_TRUE(runUntil([&] { return shownTitle() == QStringLiteral("Track c"); }));
    // No play() is called after this playContext, so reaching Playing shows that a new context
    // starts by itself, even though the service was paused before the queue was emptied.
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Playing"); }));
}

// The opposite direction to the test above: the client gives the orders and the service is watched
// for their effect. The reply to a call and its effect are checked separately, since the effect
// may come later.
TEST_F(SystemMediaControlsTest, AClientMovesPlaysPausesAndSeeksTheService) {
    run(service().playContext(combined_.get(), tracks({"a", "b", "c"}), QStringLiteral("Album"), {}));
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Playing"); }));

    EXPECT_EQ(client_->call(QStringLiteral("Next")), QString());
    ASSERT_TRUE(settlesAt(1));
    ASSERT_TRUE(runUntil([&] { return shownTitle() == QStringLiteral("Track b"); }));

    EXPECT_EQ(client_->call(QStringLiteral("PlayPause")), QString());
    ASSERT_TRUE(runUntil([&] { return !service().player().playing(); }));
    // PlayPause is a toggle, so the pause has to be seen on both sides before the second call;
    // otherwise it could act on a state that is still changing.
    ASSERT_TRUE(runUntil([&] { return client_->playbackStatus() == QStringLiteral("Paused"); }));
    EXPECT_EQ(client_->call(QStringLiteral("PlayPause")), QString());
    ASSERT_TRUE(runUntil([&] { return service().playing(); }));
    // A client seeks once the player says it can.
    ASSERT_TRUE(runUntil([&] { return client_->property(QStringLiteral("CanSeek")).toBool(); }));

    // SetPosition carries the id of the track it is meant for, and MPRIS has a player ignore it if
    // that track is no longer the current one. The id is therefore read from the metadata just
    // before the call.
    const QDBusObjectPath shown = client_->metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    EXPECT_EQ(client_->call(QStringLiteral("SetPosition"), {QVariant::fromValue(shown), qlonglong(12'000'000)}), QString());
    ASSERT_TRUE(runUntil([&] { return service().positionNow() >= std::chrono::seconds(12); }));
    // The track goes on playing after the jump, so the position may be a little past 12 s, but not
    // as far as 14 s.
    EXPECT_LT(service().positionNow(), std::chrono::seconds(14));
    ASSERT_TRUE(runUntil([&] { return !client_->seeks.isEmpty(); })) << "the client hears of the jump";
    EXPECT_GE(client_->seeks.last(), 12'000'000);

    // A device's stop pauses.
    EXPECT_EQ(client_->call(QStringLiteral("Stop")), QString());
    ASSERT_TRUE(runUntil([&] { return !service().player().playing(); }));
    // The queue and the place in it survive the stop: b is still the current track.
    EXPECT_EQ(currentId(), QStringLiteral("b"));
}

// Checks the volume both ways: set on the service and read by the client, then set by the client
// and applied by the service.
TEST_F(SystemMediaControlsTest, TheVolumeFollowsTheServiceAndAClientSetsIt) {
    run(service().setVolume(0.4));
    ASSERT_TRUE(runUntil([&] { return client_->property(QStringLiteral("Volume")).toDouble() == 0.4; }))
        << "shown with nothing in the queue";
    // The whole map is compared, so the volume must have been announced in a change that holds
    // nothing else.
    EXPECT_TRUE(client_->changes.contains(QVariantMap{{QStringLiteral("Volume"), 0.4}}));

    run(service().playContext(combined_.get(), tracks({"a"}), QStringLiteral("Album"), {}));
    // Each case pairs what the client asks for with what the service ends up with: 0.7 is kept,
    // 0.003 becomes silence and 1.5 is held at the maximum of 1.0.
    const struct {
        double set;
        double applied;
    } cases[] = {{0.7, 0.7}, {0.003, 0.0}, {1.5, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // Without this, an announcement left from an earlier step could satisfy the wait below.
        client_->changes.clear();
        EXPECT_EQ(client_->setProperty(QStringLiteral("Volume"), c.set), QString());
        ASSERT_TRUE(runUntil([&] { return service().volume() == c.applied; }));
        // The client is told what the service applied.
        ASSERT_TRUE(runUntil([&] { return client_->changes.contains(QVariantMap{{QStringLiteral("Volume"), c.applied}}); }));
        EXPECT_EQ(client_->property(QStringLiteral("Volume")).toDouble(), c.applied);
    }
}

TEST_F(SystemMediaControlsTest, ARemoteCoverIsShownAsALocalCopyNeverByItsAddress) {
    TestHttpServer server;
    const QByteArray png = AudioFixtures::pngPicture(16, 16);
    // The one route serves both outcomes, chosen by the id in the query: 404 for "missing" and the
    // picture for anything else.
    server.route("GET", QStringLiteral("/rest/getCoverArt"), [&](const TestHttpServer::Request& request) {
        if (request.query.queryItemValue(QStringLiteral("id")) == QStringLiteral("missing"))
            return TestHttpServer::Reply::withStatus(404);
        return TestHttpServer::Reply::text(png, "image/png");
    });
    ServerCoverSource covers(server.url());
    covers.libraryList = source_.libraryList;
    combined_->setSources(&covers, {});
    // Capturing starts before the first cover is asked for, so the check at the end covers the log
    // of both fetches.
    LogCapture log;

    ks::Track withCover = track("a");
    // The tag tells the combined backend that the key belongs to the folder source. It is taken
    // off again on the way there: the server is asked for the bare id.
    withCover.thumb = app::CombinedBackend::tag(app::folderTag, QStringLiteral("al-7"));
    ks::Track missing = track("b");
    missing.thumb = app::CombinedBackend::tag(app::folderTag, QStringLiteral("missing"));
    run(service().playContext(combined_.get(), {withCover, missing}, QStringLiteral("Album"), {}));
    ASSERT_TRUE(runUntil([&] { return client_->metadata().contains(QStringLiteral("mpris:artUrl")); }));
    const QUrl art(client_->metadata().value(QStringLiteral("mpris:artUrl")).toString());
    ASSERT_TRUE(art.isLocalFile()) << art.toString().toStdString();
    // The slash is part of the comparison, so a sibling folder whose name merely begins like the
    // cache folder's does not pass.
    EXPECT_TRUE(art.toLocalFile().startsWith(folders_.cacheDir() + QLatin1Char('/'))) << art.toString().toStdString();
    QFile copy(art.toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy is the server's reply byte for byte, not a picture encoded anew.
    EXPECT_EQ(copy.readAll(), png);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/rest/getCoverArt")).size(), 1);

    // A cover the server does not give is not shown at all.
    run(service().next());
    ASSERT_TRUE(runUntil([&] { return shownTitle() == QStringLiteral("Track b"); }));
    ASSERT_TRUE(runUntil([&] { return log.contains(QStringLiteral("media controls: the cover could not be fetched (HTTP 404")); }));
    // The wait for the log line matters here: before the fetch has failed, a missing address could
    // just mean that the cover is still on its way.
    EXPECT_FALSE(client_->metadata().contains(QStringLiteral("mpris:artUrl")));

    // Nothing the bus was told, nor the log, holds the server's address or the login.
    for (const QVariantMap& change : client_->changes) {
        // A change without metadata or without a cover gives an empty string here and passes, so
        // every recorded change can go through the same check.
        const QString told = change.value(QStringLiteral("Metadata")).toMap().value(QStringLiteral("mpris:artUrl")).toString();
        EXPECT_FALSE(told.contains(QStringLiteral("secrettoken")) || told.startsWith(QStringLiteral("http"))) << told.toStdString();
    }
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("secrettoken")));
}

// What another program reads of a book: the title of the chapter the position is in, from the
// first moments after the book is resumed in its third chapter, and the speed it plays at.
TEST_F(SystemMediaControlsTest, ABookShowsTheChapterItIsInAndTheSpeedItPlaysAt) {
    if (const QString missing = DbusSend::missing(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    app::BookPlayer books(service());
    controls_->setBooks(&books);
    // books is local and goes before the fixture's controls, which hold a pointer to it. The guard
    // is declared after books, so it runs first, even when an ASSERT leaves the test early.
    const auto forget = qScopeGuard([&] { controls_->setBooks(nullptr); });
    ks::Track part = track("part");
    part.duration = std::chrono::seconds(62);
    // The chapters start at 0, 20 and 40 s in a file of 62 s. The place at 45 s used below thus
    // lies in the third, which has index 2.
    part.mediaKey = makeChapteredM4a(QDir(dir_.path()).filePath(QStringLiteral("part.m4a")), 62'000,
                                     {{0, QStringLiteral("Opening")}, {20'000, QStringLiteral("Middle")},
                                      {40'000, QStringLiteral("Closing")}});
    ks::Album album;
    album.id = QStringLiteral("f~book");
    album.title = QStringLiteral("Slow Hours");
    album.artistName = QStringLiteral("Eli Strand");
    const app::Book book = app::Book::ofAlbum(album, {part});

    ASSERT_TRUE(run(books.playBook(combined_.get(), book, app::BookPlace{.file = 0, .offset = std::chrono::seconds(45),
                                                                         .speed = 1.5})));
    // The chapter list may come in after the sound has started, so both are awaited before the
    // position is looked at.
    ASSERT_TRUE(runUntil([&] { return books.chapters().size() == 3 && service().playing(); }));
    ASSERT_TRUE(runUntil([&] { return service().positionNow() >= std::chrono::seconds(45); }));
    // One turn of the position after the chapters came in.
    runUntil([] { return false; }, std::chrono::milliseconds(600));
    // The last chapter runs from 40 s to the end at 62 s, so the moments played since 45 s, even
    // at speed 1.5, do not leave it.
    ASSERT_EQ(books.chapterIndex(), 2);
    const QString metadata = printed(QStringLiteral("Metadata"));
    // For a book, the title field holds the chapter and the album field holds the book's own
    // title.
    EXPECT_EQ(printedString(metadata, QStringLiteral("xesam:title")), QStringLiteral("Closing")) << metadata.toStdString();
    EXPECT_EQ(printedString(metadata, QStringLiteral("xesam:album")), QStringLiteral("Slow Hours"));
    EXPECT_EQ(printedDouble(printed(QStringLiteral("Rate"))), 1.5);
    // MPRIS clients keep to the range these two properties give, so the book's speed has to lie
    // within it.
    EXPECT_LE(printedDouble(printed(QStringLiteral("MinimumRate"))), 1.5);
    EXPECT_GE(printedDouble(printed(QStringLiteral("MaximumRate"))), 1.5);

    client_->changes.clear();
    run(service().setSpeed(2.0));
    // The rate may be announced together with other properties, so each change is searched for it
    // instead of being compared as a whole.
    ASSERT_TRUE(runUntil([&] {
        return std::any_of(client_->changes.begin(), client_->changes.end(),
                           [](const QVariantMap& change) { return change.value(QStringLiteral("Rate")) == 2.0; });
    })) << "a client is told of the new rate";
    EXPECT_EQ(printedDouble(printed(QStringLiteral("Rate"))), 2.0);

    // Back to music, at the normal speed.
    run(books.backToQueue(false));
    run(service().playContext(combined_.get(), tracks({"a"}), QStringLiteral("Album"), {}));
    ASSERT_TRUE(runUntil([&] { return shownTitle() == QStringLiteral("Track a"); }));
    // Nothing here sets the speed back: leaving the book has to end its 2.0 before the music
    // plays.
    EXPECT_EQ(printedDouble(printed(QStringLiteral("Rate"))), 1.0);
}

// A cover in a folder whose names hold spaces is told as a valid URI, its path percent-encoded.
TEST_F(SystemMediaControlsTest, ACoverFilesAddressIsPercentEncoded) {
    if (const QString missing = DbusSend::missing(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    FileCoverSource covers;
    covers.libraryList = source_.libraryList;
    combined_->setSources(&covers, {});
    // Only the folder is made, not the picture file. The test is about how the address is written,
    // and it is told without the file being there.
    const QString folder = QDir(dir_.path()).filePath(QStringLiteral("Eli Strand/Slow Hours"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Besides the space, the name holds a #, which would begin a fragment if left as it is and cut
    // the path short.
    const QString cover = QDir(folder).filePath(QStringLiteral("cover #1.jpg"));
    ks::Track withCover = track("a");
    withCover.thumb = app::CombinedBackend::tag(app::folderTag, cover);
    run(service().playContext(combined_.get(), {withCover}, QStringLiteral("Album"), {}));
    ASSERT_TRUE(runUntil([&] { return client_->metadata().contains(QStringLiteral("mpris:artUrl")); }));

    const QString told = printedString(printed(QStringLiteral("Metadata")), QStringLiteral("mpris:artUrl"));
    // The slashes are exempt from encoding, so the path keeps its parts while the file name
    // becomes cover%20%231.jpg.
    EXPECT_EQ(told, QStringLiteral("file://") + QString::fromUtf8(QUrl::toPercentEncoding(cover, "/")));
    EXPECT_FALSE(told.contains(QLatin1Char(' '))) << told.toStdString();
    // Strict mode rejects a malformed address where Qt's default, tolerant mode would quietly
    // repair it. Turning it back into a path then shows that the encoding lost nothing.
    const QUrl strict(told, QUrl::StrictMode);
    ASSERT_TRUE(strict.isValid()) << told.toStdString();
    EXPECT_EQ(strict.toLocalFile(), cover);
}

// The picture exists only inside the FLAC file, so a client can be given a file address only after
// the picture has been taken out and written to the cache folder.
TEST_F(SystemMediaControlsTest, ACoverLeftInItsAudioFileIsShownAsAKeptSizeOfIt) {
    QTemporaryDir music;
    FixtureSound sound = soundOf(AudioFormat::Flac);
    sound.picture = FixturePicture{AudioFixtures::pngPicture(1024, 1024, 0x20a040)};
    const QString file = AudioFixtures::makeAll(music.path(), {{QStringLiteral("a.flac"), sound}}).first();
    // Taken after the file is written, because the time and size given to the cover must be those
    // of the file as it is on disk.
    const ks::FolderLister::Status status = *ks::FolderLister::system().status(file);
    // The tag reader reports where the picture lies in the file instead of loading it, and this
    // place is what the cover's address is made from.
    EmbeddedCoverSource covers(ks::EmbeddedCover{
        file, status.modifiedMs, status.size, ks::TagReader::readLeavingPicturesInPlace(file).pictures.front().place, 0});
    covers.libraryList = source_.libraryList;
    combined_->setSources(&covers, {});

    ks::Track withCover = track("a");
    // The key only has to be present and tagged for the folder source; EmbeddedCoverSource answers
    // any key with its one cover.
    withCover.thumb = app::CombinedBackend::tag(app::folderTag, QStringLiteral("any"));
    run(service().playContext(combined_.get(), {withCover}, QStringLiteral("Album"), {}));
    ASSERT_TRUE(runUntil([&] { return client_->metadata().contains(QStringLiteral("mpris:artUrl")); }));
    const QUrl art(client_->metadata().value(QStringLiteral("mpris:artUrl")).toString());
    ASSERT_TRUE(art.isLocalFile()) << art.toString().toStdString();
    EXPECT_TRUE(art.toLocalFile().startsWith(folders_.cacheDir() + QLatin1Char('/'))) << art.toString().toStdString();
    const QImage shown(art.toLocalFile());
    // The picture in the file is square, so both sides of the kept copy have the same length.
    EXPECT_EQ(shown.size(), QSize(app::CoverCopy::embeddedWidth, app::CoverCopy::embeddedWidth));
    // The fixture's colour 0x20a040 has 0xa0, or 160, as its green part. Values from 152 to 168
    // pass, which leaves room for small shifts when the picture is scaled and encoded.
    EXPECT_NEAR(shown.pixelColor(10, 10).green(), 0xa0, 8);
}

// Uses no fixture and so needs no bus: the factory itself plays the part of a desktop without
// media controls.
TEST(SystemMediaControlsFacility, AFacilityThatCannotBeMadeIsLoggedAndLeftOut) {
    LogCapture log;
    app::PlayerService service(std::make_unique<app::LocalPlayer>(QStringLiteral("smc-none")));
    app::SystemMediaControls controls(service);
    // The exception must not leave attachWindows. It ends as a log line with the exception's own
    // text, and controls() stays null.
    controls.attachWindows([]() -> std::unique_ptr<platform::MediaControls> {
        throw std::runtime_error("The session bus cannot be reached.");
    });
    EXPECT_EQ(controls.controls(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("SMTC unavailable: The session bus cannot be reached.")));
    // The service goes on notifying without any controls, so the handling of a change has to cope
    // with the null pointer; the test passes here by simply getting through.
    Q_EMIT service.changed(); // nothing to show it in
}

} // namespace
} // namespace kstest
