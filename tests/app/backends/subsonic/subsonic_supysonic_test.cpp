// The Subsonic source against a real Subsonic server (supysonic, started on 127.0.0.1 as it is: it
// takes no tokens) over a folder of generated audio files, and against the same server behind the
// gate that plays a server that takes tokens. One server of each serves every test of a run.

#include "app/backends/subsonic/subsonic_backend.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/supysonic_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using kstest::AudioFormat;
using kstest::runTask;
using kstest::SupysonicServer;

namespace {

// One row serves both ends of a test: SetUpTestSuite writes an audio file at `path` with the other
// values as its tags, and the tests hold what the backend reports against the same row. The
// lookups go by title, so a new row needs a title that no other row has.
struct Fixture {
    QString path; // below the music folder
    AudioFormat format;
    QString title;
    QString artist;
    QString album;
    int number;
};

// The list is built on the first call and then handed out by reference, so begin() and end() taken
// from two separate calls belong to the same container. The lookups by std::find_if below depend
// on that.
const QList<Fixture>& fixtures() {
    static const QList<Fixture> all{
        {"Ann Vale/Harbour Lights/01 Morning Tide.flac", AudioFormat::Flac, "Morning Tide", "Ann Vale", "Harbour Lights", 1},
        {"Ann Vale/Harbour Lights/02 Lanterns.mp3", AudioFormat::Mp3, "Lanterns", "Ann Vale", "Harbour Lights", 2},
        {"Ann Vale/Harbour Lights/03 Salt Wind.flac", AudioFormat::Flac, "Salt Wind", "Ann Vale", "Harbour Lights", 3},
        {"Ann Vale/Harbour Lights/04 Quayside.opus", AudioFormat::Opus, "Quayside", "Ann Vale", "Harbour Lights", 4},
        {"Ann Vale/Harbour Lights/05 Last Ferry.mp3", AudioFormat::Mp3, "Last Ferry", "Ann Vale", "Harbour Lights", 5},
        {"Bo Reed/Night Roads/01 Nightjar.flac", AudioFormat::Flac, "Nightjar", "Bo Reed", "Night Roads", 1},
    };
    return all;
}

// Works on its own copy, so the caller's list keeps its order. It is used where the order of the
// server's answer is not part of what is tested; the album and playlist checks compare unsorted
// lists instead.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// A status of 0 stands for a request that did not finish in time, so it can equal none of the HTTP
// codes the tests expect.
struct Fetched {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// A GET of the address as a player would make it, optionally for a byte range.
Fetched fetch(const QUrl& address, const QByteArray& range = {}) {
    // Declared before the reply on purpose: locals are destroyed in reverse order, so the reply
    // goes first. The manager is the parent of its replies, and destroyed first it would delete
    // the reply that the unique_ptr deletes too.
    QNetworkAccessManager http;
    QNetworkRequest request(address);
    // Without the header the server sends the whole file with a 200; with it, the part asked for
    // with a 206.
    if (!range.isEmpty()) request.setRawHeader("Range", range);
    std::unique_ptr<QNetworkReply> reply(http.get(request));
    if (!kstest::runUntil([&] { return reply->isFinished(); }, 60s)) return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
}

class Supysonic : public ::testing::Test {
protected:
    // The files go into the server's music folder, which is known once the object exists, and all
    // of them are in place before start(). A failure on the way is not thrown on but kept in
    // startFailure_, where SetUp finds it for each test.
    static void SetUpTestSuite() {
        // Leaves server_ null. SetUp asks the same question again and skips the test, so no test
        // body meets the null pointer.
        if (SupysonicServer::unavailable()) return;
        try {
            server_ = new SupysonicServer;
            std::vector<std::pair<QString, kstest::FixtureSound>> files;
            for (const Fixture& f : fixtures()) {
                // The artist is written as the album artist too, so the tracks of a folder share
                // one album artist. The track number is what puts Harbour Lights in order, from 1
                // for Morning Tide to 5 for Last Ferry.
                kstest::FixtureSound sound = kstest::soundOf(f.format, {{"title", {f.title}},
                                                                        {"artist", {f.artist}},
                                                                        {"albumartist", {f.artist}},
                                                                        {"album", {f.album}},
                                                                        {"tracknumber", {QString::number(f.number)}}});
                // Noise takes the bit rate of real music; the other lossless fixture, a tone, stays far below.
                if (f.title == QStringLiteral("Morning Tide")) sound.signal = kstest::pinkNoiseSignal(-12);
                files.emplace_back(f.path, sound);
            }
            kstest::AudioFixtures::makeAll(server_->musicFolder(), files);
            // Has the name of the Nightjar file with .txt in place of .flac. It must come after
            // makeAll: opening a file for writing creates no folders, and it is the Nightjar
            // fixture that brings "Bo Reed/Night Roads" into being.
            writeSidecar(QStringLiteral("Bo Reed/Night Roads/01 Nightjar.txt"), sidecarLyrics);
            server_->start();
        } catch (const std::exception& e) {
            startFailure_ = new std::string(e.what());
        }
    }
    // Deleting a null pointer does nothing, so this also covers a suite that was skipped or failed
    // to start. The pointers are set back to null so that a repeated run of the suite starts
    // afresh and does not meet an old failure.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete startFailure_;
        startFailure_ = nullptr;
    }

    void SetUp() override {
        if (const auto why = SupysonicServer::unavailable()) GTEST_SKIP() << why->toStdString();
        // The message is evaluated only when the assertion fails, that is when the pointer is not
        // null, so the dereference does not happen after a good start.
        ASSERT_EQ(startFailure_, nullptr) << *startFailure_;
    }

    // Gives a backend that has not signed in yet; that happens in load(). Each call makes a new
    // one, so what a backend learned about the sign-in does not pass from one test to the next,
    // although the server behind them is shared.
    std::unique_ptr<app::SubsonicBackend> backend(QString password = QString::fromLatin1(SupysonicServer::password)) {
        return std::make_unique<app::SubsonicBackend>(password, std::nullopt, server_->address(),
                                                      QString::fromLatin1(SupysonicServer::user));
    }
    std::unique_ptr<app::SubsonicBackend> loaded() {
        auto b = backend();
        runTask(b->load(), 30s);
        return b;
    }
    // Reads the fixture from the server's own folder, so streams are compared with the very file
    // the server has. A file that cannot be opened is recorded by EXPECT, as ASSERT cannot be used
    // in a function that returns a value, and the result is then empty.
    static QByteArray fileBytes(const Fixture& fixture) {
        QFile file(server_->musicFolder() + QLatin1Char('/') + fixture.path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fixture.path.toStdString();
        return file.readAll();
    }
    // Collects the batches in the order they arrive. The callback writes to the local list by
    // reference, so the read has to run to its end inside runTask, before this function returns.
    static QList<ks::Track> allTracks(app::SubsonicBackend& b) {
        QList<ks::Track> read;
        const ks::TrackBatch collect = [&read](QList<ks::Track> batch) -> QCoro::Task<void> {
            read.append(batch);
            co_return;
        };
        runTask(b.readTracks(std::nullopt, collect), 30s);
        return read;
    }

    // Throws where a test would assert: the only caller is SetUpTestSuite, whose catch turns the
    // text into startFailure_. The folder of `path` must exist already.
    static void writeSidecar(const QString& path, const QByteArray& text) {
        QFile file(server_->musicFolder() + QLatin1Char('/') + path);
        // The write is tried only after the file has opened, and a write that stored fewer bytes
        // than given counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            throw std::runtime_error("the lyrics beside a fixture could not be written");
    }
    // Returns a reference into the given list. When the list is a temporary, as with
    // trackTitled(allTracks(*b), ...), the reference holds only to the end of that full
    // expression; a test that needs the track for longer copies it. A missing title throws, which
    // ends the test with the title in the message.
    static const ks::Track& trackTitled(const QList<ks::Track>& tracks, const QString& title) {
        const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const ks::Track& t) { return t.title == title; });
        if (found == tracks.end()) throw std::runtime_error("no track titled " + title.toStdString());
        return *found;
    }
    // The song as the server now describes it to this user.
    static app::SubsonicBackend::Json songOnServer(app::SubsonicBackend& b, const QString& id) {
        // Asks the server directly through the backend's signed-in get(), past the conversion to
        // ks::Track, so that raw fields such as "userRating" and "starred" can be checked. at()
        // throws when the answer has no "song".
        const app::SubsonicBackend::Params asked{{QStringLiteral("id"), id}};
        return runTask(b.get(QStringLiteral("getSong"), asked), 30s).at("song");
    }

    // Two timed lines. The second tag reads as 0 minutes, 2 seconds and 50 hundredths, which is
    // the 2,500 ms the lyrics test expects as its start.
    static inline const QByteArray sidecarLyrics = "[00:01.00]Wings over the marsh\n[00:02.50]Calling in the dark\n";
    // Owned by the suite and shared by its tests, so what a test changes on the server stays there
    // for the next one. The playlist test therefore deletes its playlist, and the rating test ends
    // with the rating cleared.
    static inline SupysonicServer* server_ = nullptr;
    static inline std::string* startFailure_ = nullptr;
};

// Keeps the order of the tracks, so the result can be compared as it is where order matters, or
// passed through sorted() where it does not.
QStringList titlesOf(const QList<ks::Track>& tracks) {
    QStringList titles;
    for (const auto& t : tracks) titles << t.title;
    return titles;
}

QStringList fixtureTitles() {
    QStringList titles;
    for (const Fixture& f : fixtures()) titles << f.title;
    return titles;
}

} // namespace

TEST_F(Supysonic, signsInWithThePasswordAsTheServerTakesNoTokensAndAWrongOneIsRefused) {
    auto b = loaded();
    // Settled during load(): the server turns tokens down, and the backend goes on with the
    // password.
    EXPECT_EQ(b->signIn(), app::subsonic::SignIn::password);
    EXPECT_EQ(b->displayName(), "Subsonic");
    EXPECT_FALSE(b->isOpenSubsonic());
    ASSERT_EQ(b->libraries().size(), 1);
    EXPECT_EQ(b->libraries()[0].name, "Music");
    EXPECT_TRUE(b->isLocalConnection());

    // Any password other than the server's would do. load() has to fail with the text meant for
    // the user, not with the server's own message.
    auto wrong = backend(QStringLiteral("harbour-light"));
    EXPECT_EQ(kstest::failureOf(wrong->load(), 30s), "The server did not accept the user name or password.");
}

TEST_F(Supysonic, theWholeReadAlbumsAndSearchesFindTheScannedFiles) {
    auto b = loaded();
    // By search pages, in batches.
    const QList<ks::Track> paged = allTracks(*b);
    // Equal sorted lists show at once that no track is missing and that none came twice across the
    // page boundaries.
    EXPECT_EQ(sorted(titlesOf(paged)), sorted(fixtureTitles()));
    for (const ks::Track& t : paged) {
        const auto fixture = std::find_if(fixtures().begin(), fixtures().end(), [&](const Fixture& f) { return f.title == t.title; });
        // Has to stop the test here: the lines below dereference the iterator.
        ASSERT_NE(fixture, fixtures().end());
        EXPECT_EQ(t.artistName, fixture->artist) << t.title.toStdString();
        EXPECT_EQ(t.albumTitle, fixture->album) << t.title.toStdString();
        EXPECT_EQ(t.index, fixture->number) << t.title.toStdString();
        EXPECT_EQ(t.library.id, b->libraries()[0].id) << t.title.toStdString();
        EXPECT_TRUE(t.albumId.has_value()) << t.title.toStdString();
        // The server sends bit/s; the track holds kbit/s.
        EXPECT_LT(t.bitrate.value_or(0), 10'000) << t.title.toStdString();
        if (fixture->format == AudioFormat::Mp3) {
            // The MP3 fixtures come as 128,000 bit/s and have to be held as 128. Left undivided,
            // the value would break the limit of 10,000 above as well, which is the check that
            // covers the other formats.
            EXPECT_EQ(t.bitrate, 128) << t.title.toStdString();
        }
    }

    // All at once, by the album walk.
    const QList<ks::Track> walked = runTask(b->tracks(std::nullopt), 30s);
    // The walk through the albums takes another path than the search pages and must end at the
    // same six titles.
    EXPECT_EQ(sorted(titlesOf(walked)), sorted(fixtureTitles()));
    EXPECT_EQ(runTask(b->trackTotal(), 30s), fixtures().size());

    const QList<ks::Album> albums = runTask(b->albums(std::nullopt), 30s);
    QStringList albumTitles;
    for (const ks::Album& a : albums) albumTitles << a.title;
    EXPECT_EQ(sorted(albumTitles), (QStringList{"Harbour Lights", "Night Roads"}));
    const auto harbour = std::find_if(albums.begin(), albums.end(), [](const ks::Album& a) { return a.title == "Harbour Lights"; });
    ASSERT_NE(harbour, albums.end());
    EXPECT_EQ(harbour->artistName, "Ann Vale");
    const QList<ks::Track> ofAlbum = runTask(b->tracksForAlbum(harbour->id), 30s);
    // Not sorted on purpose: this is the order of the track numbers. By title, Lanterns would come
    // first and Morning Tide third.
    EXPECT_EQ(titlesOf(ofAlbum), (QStringList{"Morning Tide", "Lanterns", "Salt Wind", "Quayside", "Last Ferry"}));
    const auto one = runTask(b->album(harbour->id), 30s);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->title, "Harbour Lights");

    // A search finds a track by a word of its title, an album and an artist by theirs.
    const ks::SearchResults ferry = runTask(b->search(QStringLiteral("ferry"), 10), 30s);
    EXPECT_EQ(titlesOf(ferry.tracks), QStringList{"Last Ferry"});
    const ks::SearchResults roads = runTask(b->search(QStringLiteral("Night Roads"), 10), 30s);
    ASSERT_EQ(roads.albums.size(), 1);
    EXPECT_EQ(roads.albums[0].title, "Night Roads");
    const ks::SearchResults reed = runTask(b->search(QStringLiteral("reed"), 10), 30s);
    ASSERT_EQ(reed.artists.size(), 1);
    EXPECT_EQ(reed.artists[0].name, "Bo Reed");
    // A search without a hit is an empty result, not an error.
    EXPECT_TRUE(runTask(b->search(QStringLiteral("nothing like this"), 10), 30s).tracks.isEmpty());
}

TEST_F(Supysonic, streamAddressesServeTheFilesBytesOrAnMp3Transcode) {
    auto b = loaded();
    const QList<ks::Track> tracks = allTracks(*b);
    for (const Fixture& fixture : fixtures()) {
        const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const ks::Track& t) { return t.title == fixture.title; });
        ASSERT_NE(track, tracks.end()) << fixture.title.toStdString();
        const QByteArray bytes = fileBytes(fixture);
        const Fetched whole = fetch(b->streamUri(*track));
        EXPECT_EQ(whole.status, 200) << fixture.path.toStdString();
        // Compared with == inside EXPECT_TRUE so that a failure prints the two sizes; EXPECT_EQ
        // would print the audio bytes themselves.
        EXPECT_TRUE(whole.body == bytes) << fixture.path.toStdString() << ": " << whole.body.size() << " bytes, the file has "
                                         << bytes.size();
        // A player seeking asks for a range.
        const Fetched part = fetch(b->streamUri(*track), "bytes=100-199");
        EXPECT_EQ(part.status, 206) << fixture.path.toStdString();
        // Both ends of an HTTP byte range are included, so 100-199 is 100 bytes starting at offset
        // 100, which is mid(100, 100).
        EXPECT_TRUE(part.body == bytes.mid(100, 100)) << fixture.path.toStdString();
    }

    // A lossless track at a lower quality is transcoded to MP3 by the server, unless its bit rate
    // (sent in bit/s) is below that quality's already.
    const auto flac = std::find_if(tracks.begin(), tracks.end(), [](const ks::Track& t) { return t.title == "Morning Tide"; });
    ASSERT_NE(flac, tracks.end());
    // Salt Wind is a plain tone, which FLAC packs so tightly that it already lies below the low
    // quality. No codec means that the file is to be streamed as it is.
    EXPECT_EQ(b->transcodeFor(trackTitled(tracks, "Salt Wind"), ks::StreamCodec::mp3, ks::StreamQuality::low), std::nullopt);
    // Morning Tide was generated from noise, which hardly compresses, so its bit rate lies above
    // the low quality and a transcode is due.
    ASSERT_EQ(b->transcodeFor(*flac, ks::StreamCodec::mp3, ks::StreamQuality::low), ks::StreamCodec::mp3);
    const Fetched transcoded = fetch(b->streamUri(*flac, ks::StreamQuality::low, ks::StreamCodec::mp3));
    EXPECT_EQ(transcoded.status, 200);
    EXPECT_EQ(transcoded.contentType, "audio/mpeg");
    QTemporaryDir scratch;
    // The name has no extension, so it gives ffprobe no hint of the format; the answer has to come
    // from the bytes.
    const QString probed = scratch.filePath(QStringLiteral("transcoded"));
    QFile out(probed);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(transcoded.body);
    // Closed before ffprobe runs, as bytes still in the file's buffer would be missing from what
    // the tool reads.
    out.close();
    EXPECT_EQ(kstest::runTool(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=format_name", "-of",
                                                          "default=nw=1:nk=1", probed})
                  .trimmed(),
              "mp3");
}

TEST_F(Supysonic, aPlaylistKeepsItsOrderThroughAMoveAndARemoval) {
    auto b = loaded();
    // Goes by way of one track's album id to the whole album. The playlist is then made from the
    // ids in album order, which is the starting order for the moves below.
    const QList<ks::Track> album = runTask(b->tracksForAlbum(trackTitled(allTracks(*b), "Lanterns").albumId.value()), 30s);
    ASSERT_EQ(album.size(), 5);
    QStringList ids;
    for (const ks::Track& t : album) ids << t.id;
    const ks::Playlist made = runTask(b->createPlaylist(QStringLiteral("Tides"), ids), 30s);
    // Reads the playlist from the server again on each call, so the checks see what was stored
    // there and not what the backend was told to do.
    const auto titlesInPlaylist = [&] {
        QStringList titles;
        for (const ks::PlaylistItem& item : runTask(b->playlistItems(made.id), 30s)) titles << item.track.title;
        return titles;
    };
    EXPECT_EQ(titlesInPlaylist(), (QStringList{"Morning Tide", "Lanterns", "Salt Wind", "Quayside", "Last Ferry"}));

    // Entry 3 after entry 0 gives 0, 3, 1, 2, 4.
    runTask(b->movePlaylistItem(made.id, QStringLiteral("3"), QStringLiteral("0")), 30s);
    EXPECT_EQ(titlesInPlaylist(), (QStringList{"Morning Tide", "Quayside", "Lanterns", "Salt Wind", "Last Ferry"}));
    // To the top when no entry is to be followed.
    runTask(b->movePlaylistItem(made.id, QStringLiteral("4"), std::nullopt), 30s);
    EXPECT_EQ(titlesInPlaylist(), (QStringList{"Last Ferry", "Morning Tide", "Quayside", "Lanterns", "Salt Wind"}));
    // Entries are named by their place in the list as it stands now, not by a lasting id. After
    // the two moves place 2 holds Quayside, which was entry 3 at the start.
    runTask(b->removeFromPlaylist(made.id, QStringLiteral("2")), 30s);
    EXPECT_EQ(titlesInPlaylist(), (QStringList{"Last Ferry", "Morning Tide", "Lanterns", "Salt Wind"}));

    runTask(b->deletePlaylist(made.id), 30s);
    const QList<ks::Playlist> left = runTask(b->playlists(), 30s);
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [&](const ks::Playlist& p) { return p.id == made.id; }));
}

// Rating a track stars it; rating it again while it is starred keeps both; clearing the rating
// clears the star.
TEST_F(Supysonic, ratingsStarAndUnstarOnTheServer) {
    auto b = loaded();
    // A copy, as the list it is taken from is gone at the end of this line.
    const ks::Track salt = trackTitled(allTracks(*b), "Salt Wind");
    // `rating` is sent on a scale of 0 to 10, `stars` is what the server stores, and `kept` is the
    // value handed back, two for each star. 7.4 is 3.7 stars, stored as 4 and kept as 8; 3 is 1.5
    // stars, which rounds up to 2 and is kept as 4.
    struct Step {
        double rating;
        double kept;
        int stars;
    };
    // The steps build on each other: the second and third rate a track that is already starred,
    // and the 0 has a rating and a star to clear. It also leaves the shared server as it was.
    for (const Step step : {Step{7.4, 8, 4}, Step{3, 4, 2}, Step{10, 10, 5}, Step{0, 0, 0}}) {
        SCOPED_TRACE(step.rating);
        EXPECT_EQ(runTask(b->setRating(salt.id, step.rating), 30s), step.kept);
        const auto song = songOnServer(*b, salt.id);
        // A song without a rating has no such field, and the default of 0 makes that equal to no
        // stars.
        EXPECT_EQ(song.value("userRating", 0), step.stars);
        EXPECT_EQ(song.contains("starred"), step.stars > 0);
    }
}

// The server takes the now-playing notice and the submission of a play as well-formed requests,
// and refuses a report of a track it does not have.
TEST_F(Supysonic, playReportsReachTheServer) {
    auto b = loaded();
    ks::Track ferry = trackTitled(allTracks(*b), "Last Ferry");
    // Against 180 seconds, the report at 1 second is a play just begun and the one at 175 seconds
    // a play almost done. With the real length both positions would lie at or past the end.
    ferry.duration = std::chrono::minutes(3); // the fixture itself lasts a second
    runTask(b->reportPlayback(ferry, ks::PlaybackState::playing, std::chrono::seconds(1)), 30s);
    runTask(b->reportPlayback(ferry, ks::PlaybackState::playing, std::chrono::seconds(175)), 30s);
    // Has the form of an id but belongs to no track, so the refusal comes from the server's
    // lookup.
    ferry.id = QStringLiteral("00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(kstest::failureOf(b->reportPlayback(ferry, ks::PlaybackState::playing, std::chrono::seconds(1)), 30s).isEmpty());
}

// A server without lyrics of its own answers from the text file beside the track.
TEST_F(Supysonic, lyricsComeFromTheTextFileBesideTheTrack) {
    auto b = loaded();
    const QList<ks::Track> tracks = allTracks(*b);
    const auto lyrics = runTask(b->lyrics(trackTitled(tracks, "Nightjar")), 30s);
    ASSERT_TRUE(lyrics.has_value());
    // The text counts as synced because its lines carry time tags.
    EXPECT_TRUE(lyrics->synced);
    ASSERT_EQ(lyrics->lines.size(), 2);
    EXPECT_EQ(lyrics->lines[0].text, "Wings over the marsh");
    EXPECT_EQ(lyrics->lines[1].start, std::chrono::milliseconds(2'500));
    EXPECT_EQ(lyrics->source, ks::LyricsSource::server);
    // Lanterns has no text file beside it, and that gives no lyrics rather than an error.
    EXPECT_FALSE(runTask(b->lyrics(trackTitled(tracks, "Lanterns")), 30s).has_value());
}

namespace {

// supysonic behind the token gate, which plays a server that takes tokens (API version 1.16.1).
class SupysonicTokens : public ::testing::Test {
protected:
    // The same course as in the suite above, with a server of its own: the gate is chosen when the
    // server is made, so one server cannot play both parts. The single file is written before
    // start() here too.
    static void SetUpTestSuite() {
        if (SupysonicServer::unavailable()) return;
        try {
            server_ = new SupysonicServer(SupysonicServer::Gate::tokens);
            kstest::AudioFixtures::make(server_->musicFolder(), QStringLiteral("Ann Vale/Tide/01 Morning.mp3"),
                                        kstest::soundOf(AudioFormat::Mp3, {{"title", {QStringLiteral("Morning")}}}));
            server_->start();
        } catch (const std::exception& e) {
            startFailure_ = new std::string(e.what());
        }
    }
    // Frees the server of this suite only; the other suite holds its own under the same member
    // name.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete startFailure_;
        startFailure_ = nullptr;
    }
    // Skips where supysonic cannot run, and otherwise fails each test with the reason the suite
    // did not start.
    void SetUp() override {
        if (const auto why = SupysonicServer::unavailable()) GTEST_SKIP() << why->toStdString();
        ASSERT_EQ(startFailure_, nullptr) << *startFailure_;
    }
    // Takes the password without a default, so each test states whether it signs in with the right
    // one. The backend still has to be loaded.
    static std::unique_ptr<app::SubsonicBackend> backend(const QString& password) {
        return std::make_unique<app::SubsonicBackend>(password, std::nullopt, server_->address(),
                                                      QString::fromLatin1(SupysonicServer::user));
    }
    static inline SupysonicServer* server_ = nullptr;
    static inline std::string* startFailure_ = nullptr;
};

} // namespace

// A server that takes tokens gets them, and its stream addresses carry no password.
TEST_F(SupysonicTokens, signsInWithATokenAndAWrongPasswordIsRefused) {
    auto b = backend(QString::fromLatin1(SupysonicServer::password));
    runTask(b->load(), 30s);
    EXPECT_EQ(b->signIn(), app::subsonic::SignIn::token);
    const ks::SearchResults found = runTask(b->search(QStringLiteral("morning"), 10), 30s);
    ASSERT_EQ(found.tracks.size(), 1);
    const QUrl stream = b->streamUri(found.tracks[0]);
    EXPECT_FALSE(QUrlQuery(stream.query()).hasQueryItem(QStringLiteral("p")));
    // fetch() uses a new network manager that knows nothing of the sign-in, so a 200 shows that
    // the address alone is enough for a player.
    EXPECT_EQ(fetch(stream).status, 200);

    auto wrong = backend(QStringLiteral("harbour-light"));
    EXPECT_EQ(kstest::failureOf(wrong->load(), 30s), "The server did not accept the user name or password.");
    // A wrong password must not make the backend fall back to sending the password itself: it
    // stays with tokens after the refusal.
    EXPECT_EQ(wrong->signIn(), app::subsonic::SignIn::token);
}
