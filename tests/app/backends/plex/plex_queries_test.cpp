/*
 * Checks what a PlexBackend reads through a test HTTP server, from tracks by id, radios and search
 * to recent albums and change marks, and lastly the addresses it builds for streams, files and
 * pictures. The fixture tests answer by path, and the recorded requests show how many were sent
 * and with which query. SetUp loads the backend, so its music sections are known from the start,
 * and the requests of that load count until a test clears them. The address test needs neither a
 * server nor a load, as it compares finished strings.
 */
#include "app/backends/plex/plex_backend.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using kstest::runTask;
using kstest::TestHttpServer;
using plextest::Json;

// The size is taken from the list itself, so the two cannot disagree. Items has to be an array,
// since the size of an object would be its number of keys.
QByteArray containerOf(const Json& items, const char* section = nullptr) {
    Json container{{"size", items.size()}};
    if (section) container["librarySectionID"] = section;
    container["Metadata"] = items;
    return QByteArray::fromStdString(Json{{"MediaContainer", container}}.dump());
}

// The track has a codec but no Stream list, so the answer tells nothing about sample rate or bit
// depth. The test on formats adds the streams itself.
Json trackItem(const std::string& id, const char* section = "1") {
    return Json{{"ratingKey", id}, {"type", "track"}, {"title", "T" + id}, {"librarySectionID", section},
                {"Media", Json::array({Json{{"audioCodec", "flac"}, {"Part", Json::array({Json{{"key", "/library/parts/" + id}}})}}})}};
}

// A media server with two music sections, "1" and "2", and routes added per test.
class PlexQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        http.route("GET", QStringLiteral("/identity"), TestHttpServer::Reply::json(R"({"MediaContainer":{"machineIdentifier":"m"}})"));
        // Sections 1 and 2 are of type artist and count as music; 3 holds films and must stay out
        // of results and change marks. Section 1 carries contentChangedAt and section 2 only
        // updatedAt, which the test on change marks relies on.
        http.route("GET", QStringLiteral("/library/sections"), TestHttpServer::Reply::json(R"({"MediaContainer":{"Directory":[
            {"key":"1","title":"Music","type":"artist","contentChangedAt":100},
            {"key":"2","title":"More","type":"artist","updatedAt":250},
            {"key":"3","title":"Films","type":"movie","contentChangedAt":9}]}})"));
        backend = std::make_unique<app::PlexBackend>(http.url(QStringLiteral("/")), plextest::testIdentity(), true, false,
                                                     QStringLiteral("Den"), plextest::testToken);
        // The routes above must stand before this call. It sends two requests that are not cleared
        // here, and the first count in the batch test includes them.
        runTask(backend->load());
    }

    QStringList idsOf(const QList<ks::Track>& tracks) const {
        QStringList ids;
        for (const auto& track : tracks) ids.append(track.id);
        return ids;
    }

    TestHttpServer http;
    // Declared after http, so it is destroyed first, while the server still exists.
    std::unique_ptr<app::PlexBackend> backend;
};

TEST_F(PlexQueriesTest, TracksByIdGoInBatchesOfFortyAndFallBackOneByOne) {
    QStringList ids;
    // 85 ids split into batches of 40, 40 and 5.
    for (int i = 0; i < 85; ++i) ids.append(QStringLiteral("t%1").arg(i));
    // The path is the exact list of ids joined by commas, so a batch of another size or in another
    // order would not meet its route.
    const auto routeBatch = [this](const QStringList& batch) {
        Json items = Json::array();
        for (const QString& id : batch) items.push_back(trackItem(id.toStdString()));
        http.route("GET", QStringLiteral("/library/metadata/") + batch.join(u','), TestHttpServer::Reply::json(containerOf(items)));
    };
    routeBatch(ids.mid(0, 40));
    routeBatch(ids.mid(40, 40));
    routeBatch(ids.mid(80));
    EXPECT_EQ(idsOf(runTask(backend->tracksById(ids))), ids);
    EXPECT_EQ(http.requests().size(), 2 + 3); // load, then three batches

    // t5 is gone: its batch is answered 404 and is asked for one by one.
    http.clearRequests();
    http.route("GET", QStringLiteral("/library/metadata/") + ids.mid(0, 40).join(u','), TestHttpServer::Reply::withStatus(404));
    // Adds 39 single routes. t5 gets none and is therefore answered 404, which has to drop that
    // one track and not fail the read.
    for (const QString& id : ids.mid(0, 40))
        if (id != QLatin1String("t5")) routeBatch({id});
    QStringList expected = ids;
    expected.removeOne(QStringLiteral("t5"));
    EXPECT_EQ(idsOf(runTask(backend->tracksById(ids))), expected);
    // One refused batch, 40 single requests with t5 among them, and the two batches that still
    // work make 43.
    EXPECT_EQ(http.requests().size(), 1 + 40 + 2);

    // Any other failure ends the read.
    http.route("GET", QStringLiteral("/library/metadata/") + ids.mid(40, 40).join(u','), TestHttpServer::Reply::withStatus(500));
    // The 45 ids left start at t40, so the first batch is exactly the path now answered 500. The
    // read has to fail as a whole here; leaving tracks out without a word is reserved for 404.
    EXPECT_FALSE(kstest::failureOf(backend->tracksById(ids.mid(40))).isEmpty());
}

TEST_F(PlexQueriesTest, FormatsLearnedOnceStayWithTheTrack) {
    Json withStreams = trackItem("77");
    withStreams["Media"][0]["Part"][0]["Stream"] = Json::array({Json{{"streamType", 2}, {"samplingRate", 96000}, {"bitDepth", 24}}});
    http.route("GET", QStringLiteral("/library/metadata/9/children"), TestHttpServer::Reply::json(containerOf(Json::array({withStreams}))));
    // The same track as in the album answer, but without streams.
    http.route("GET", QStringLiteral("/library/metadata/4/allLeaves"), TestHttpServer::Reply::json(containerOf(Json::array({trackItem("77")}))));
    // The album has to be read first: its answer brings 96000 Hz and 24 bits, which the artist's
    // answer lacks and which the backend must fill in from memory below. The query checked next is
    // what asks the server for the streams.
    EXPECT_EQ(runTask(backend->tracksForAlbum(QStringLiteral("9"))).first().sampleRate, 96000);
    EXPECT_EQ(http.requestsFor(QStringLiteral("/library/metadata/9/children")).first().query.toString(),
              QStringLiteral("includeElements=Stream"));
    const ks::Track later = runTask(backend->tracksForArtist(QStringLiteral("4"))).first();
    EXPECT_EQ(later.sampleRate, 96000);
    EXPECT_EQ(later.bitDepth, 24);
}

TEST_F(PlexQueriesTest, RadiosShareTheWantedCountAmongSimilarItems) {
    struct Case {
        int similar;
        int tracksEach;
        qsizetype expected;
        qsizetype eachAtMost;
    };
    // The share of one album is the wanted count divided by the number of similar albums, rounded
    // up. 100 over 12 gives 9, and 100 over 1 gives 100. 100 over 3 gives 34, but three albums of
    // 5 tracks hold just 15, so the radio comes out shorter than wanted.
    const QList<Case> cases{{12, 20, 100, 9}, {1, 150, 100, 100}, {3, 5, 15, 34}};
    for (const Case& c : cases) {
        Json similar = Json::array();
        for (int i = 0; i < c.similar; ++i) {
            // Track ids are built as album, hyphen, number, such as r0-3, so the album can be read
            // back from the id when the tracks are counted.
            const std::string album = "r" + std::to_string(i);
            similar.push_back(Json{{"ratingKey", album}, {"type", "album"}});
            Json tracks = Json::array();
            for (int t = 0; t < c.tracksEach; ++t) tracks.push_back(trackItem(album + "-" + std::to_string(t)));
            http.route("GET", QStringLiteral("/library/metadata/%1/children").arg(QString::fromStdString(album)),
                       TestHttpServer::Reply::json(containerOf(tracks)));
        }
        // An album seed takes two steps: this list of similar albums, then the children of those
        // albums. The route is set anew in each round.
        http.route("GET", QStringLiteral("/library/metadata/al/nearest"), TestHttpServer::Reply::json(containerOf(similar)));
        ks::RadioSeed seed;
        seed.kind = ks::RadioKind::album;
        seed.id = QStringLiteral("al");
        const QList<ks::Track> radio = runTask(backend->radioTracks(seed, std::nullopt, 100));
        EXPECT_EQ(radio.size(), c.expected) << c.similar;
        QHash<QString, int> perAlbum;
        // Takes the part before the first hyphen, so r0-3 counts for r0.
        for (const auto& track : radio) ++perAlbum[track.id.section(u'-', 0, 0)];
        for (auto count = perAlbum.cbegin(); count != perAlbum.cend(); ++count) EXPECT_LE(count.value(), c.eachAtMost);
        // The limit stays 12 in all three rounds, also when fewer albums come back. Requests of
        // earlier rounds are still recorded, so the last one is read.
        EXPECT_EQ(http.requestsFor(QStringLiteral("/library/metadata/al/nearest")).last().query.toString(), QStringLiteral("limit=12"));
    }

    // A track seed asks for 100 similar tracks and keeps only the libraries asked for.
    http.route("GET", QStringLiteral("/library/metadata/t1/nearest"),
               TestHttpServer::Reply::json(containerOf(Json::array({trackItem("n1", "1"), trackItem("n2", "2"),
                                                                    Json{{"ratingKey", "x"}, {"type", "album"}}}))));
    ks::RadioSeed seed;
    seed.kind = ks::RadioKind::track;
    seed.id = QStringLiteral("t1");
    // n1 falls out because it is in section 1, and x because it is an album and not a track.
    // Similar tracks are used as they come, with no second step through albums.
    EXPECT_EQ(idsOf(runTask(backend->radioTracks(seed, QSet<QString>{QStringLiteral("2")}, 100))), QStringList{QStringLiteral("n2")});
    EXPECT_EQ(http.requestsFor(QStringLiteral("/library/metadata/t1/nearest")).last().query.toString(), QStringLiteral("limit=100"));

    http.clearRequests();
    // A genre seed gives an empty radio here without asking the server at all.
    EXPECT_TRUE(runTask(backend->radioTracks(ks::RadioSeed::genre(QStringLiteral("Jazz")), std::nullopt, 100)).isEmpty());
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(PlexQueriesTest, SearchKeepsOnlyThisServersMusicAndAudioPlaylists) {
    // Section ids come both as numbers and as strings and must match either way. Section 3 holds
    // films and 7 is not on this server, so a9 and c7 are left out. Playlists carry no section and
    // are judged by playlistType, and the hub of episodes is passed over.
    http.route("GET", QStringLiteral("/hubs/search"), TestHttpServer::Reply::json(R"({"MediaContainer":{"Hub":[
        {"type":"artist","Metadata":[{"ratingKey":"a1","title":"Anna","librarySectionID":1},
                                     {"ratingKey":"a9","title":"Anna","librarySectionID":3}]},
        {"type":"album","Metadata":[{"ratingKey":"b2","title":"Roads","librarySectionID":"2"}]},
        {"type":"track","Metadata":[{"ratingKey":"c1","title":"Night","librarySectionID":1},
                                    {"ratingKey":"c7","title":"Night","librarySectionID":7}]},
        {"type":"playlist","Metadata":[{"ratingKey":"p1","title":"Drive","playlistType":"audio"},
                                       {"ratingKey":"p2","title":"Clips","playlistType":"video"}]},
        {"type":"episode","Metadata":[{"ratingKey":"e1","librarySectionID":1}]}]}})"));
    // The spaces around the term are trimmed before it is sent, as the query checked below shows.
    const ks::SearchResults all = runTask(backend->search(QStringLiteral("  anna "), 10));
    const auto sent = http.requestsFor(QStringLiteral("/hubs/search")).last();
    EXPECT_EQ(sent.query.toString(QUrl::FullyDecoded), QStringLiteral("query=anna&limit=10&includeCollections=0&includeExternalMedia=0"));
    ASSERT_EQ(all.artists.size(), 1);
    EXPECT_EQ(all.artists[0].id, QStringLiteral("a1"));
    ASSERT_EQ(all.albums.size(), 1);
    EXPECT_EQ(idsOf(all.tracks), QStringList{QStringLiteral("c1")});
    ASSERT_EQ(all.playlists.size(), 1);
    EXPECT_EQ(all.playlists[0].id, QStringLiteral("p1"));
    EXPECT_TRUE(all.composers.isEmpty());

    // Limited to section 2, the artist and the track of section 1 go and album b2 stays. The
    // playlist stays too, as it belongs to no section that could rule it out.
    const ks::SearchResults scoped = runTask(backend->search(QStringLiteral("anna"), 10, QSet<QString>{QStringLiteral("2")}));
    EXPECT_TRUE(scoped.artists.isEmpty());
    EXPECT_EQ(scoped.albums.size(), 1);
    EXPECT_TRUE(scoped.tracks.isEmpty());
    EXPECT_EQ(scoped.playlists.size(), 1);

    http.clearRequests();
    // Nothing is left of this term after trimming, so the result is empty and no request goes out.
    const ks::SearchResults blank = runTask(backend->search(QStringLiteral("   "), 10));
    EXPECT_TRUE(blank.artists.isEmpty() && blank.albums.isEmpty() && blank.tracks.isEmpty() && blank.playlists.isEmpty());
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(PlexQueriesTest, RecentAlbumsComeLatestFirst) {
    // x1 and x2 would change places between the two lists: x1 was played but added early, while x2
    // was never played and added last. x3 has no addedAt.
    http.route("GET", QStringLiteral("/library/sections/1/all"), TestHttpServer::Reply::json(R"({"MediaContainer":{"Metadata":[
        {"ratingKey":"x1","type":"album","lastViewedAt":300,"addedAt":10},
        {"ratingKey":"x2","type":"album","addedAt":30},
        {"ratingKey":"x3","type":"album","lastViewedAt":100}]}})"));
    http.route("GET", QStringLiteral("/library/sections/2/all"), TestHttpServer::Reply::json(R"({"MediaContainer":{"Metadata":[
        {"ratingKey":"y1","type":"album","lastViewedAt":200,"addedAt":20}]}})"));
    QStringList played;
    // The sections are merged by lastViewedAt and then cut to 2: x1 with 300, y1 with 200. x3 with
    // 100 drops out, although it is among the played albums of its own section.
    for (const auto& album : runTask(backend->recentlyPlayed(std::nullopt, 2))) played.append(album.id);
    EXPECT_EQ(played, (QStringList{QStringLiteral("x1"), QStringLiteral("y1")}));
    const auto asked = http.requestsFor(QStringLiteral("/library/sections/1/all")).last();
    // A section is asked for as many albums as are wanted in total, since the latest two could
    // both come from the same section.
    EXPECT_EQ(asked.header("X-Plex-Container-Size"), "2");
    EXPECT_EQ(asked.query.toString(QUrl::FullyDecoded), QStringLiteral("type=9&sort=lastViewedAt:desc&lastViewedAt>>=0"));

    QStringList added;
    // Sorted by addedAt: 30, 20, 10, and x3 without a date at the end. The routes still give the
    // same answers as before, so this order comes from the backend and not from the server.
    for (const auto& album : runTask(backend->recentlyAdded(20))) added.append(album.id);
    EXPECT_EQ(added, (QStringList{QStringLiteral("x2"), QStringLiteral("y1"), QStringLiteral("x1"), QStringLiteral("x3")}));

    http.clearRequests();
    // Section 9 is not among the music sections, so there is nothing left to ask and no request is
    // sent.
    EXPECT_TRUE(runTask(backend->recentlyAdded(20, QSet<QString>{QStringLiteral("9")})).isEmpty());
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(PlexQueriesTest, GoneTracksAreOnlyThoseAnswered404) {
    http.route("GET", QStringLiteral("/library/metadata/here"), TestHttpServer::Reply::json(containerOf(Json::array({trackItem("here")}))));
    http.route("GET", QStringLiteral("/library/metadata/busy"), TestHttpServer::Reply::withStatus(503));
    // "gone" has no route and is answered 404. "busy" gets 503, which says nothing about the
    // track, so it must not be reported as gone.
    EXPECT_EQ(runTask(backend->tracksGone({QStringLiteral("here"), QStringLiteral("gone"), QStringLiteral("busy")})),
              QSet<QString>{QStringLiteral("gone")});

    // Relies on nothing listening at port 1, so the connection fails. A server out of reach has to
    // give an empty set: otherwise a lost connection would look like the loss of all tracks.
    auto unreachable = std::make_unique<app::PlexBackend>(QUrl(QStringLiteral("http://127.0.0.1:1")), plextest::testIdentity(),
                                                          true, false, QStringLiteral("Gone"), plextest::testToken);
    EXPECT_TRUE(runTask(unreachable->tracksGone({QStringLiteral("here")})).isEmpty());
}

TEST_F(PlexQueriesTest, ChangeMarksNameEveryMusicSectionAndWaitForRefreshes) {
    // Section 2 has no contentChangedAt, so its updatedAt of 250 stands in. Section 3 has a time
    // but is left out, as it holds no music.
    EXPECT_EQ(runTask(backend->changeMark()), QStringLiteral("1:100,2:250"));
    http.route("GET", QStringLiteral("/library/sections"), TestHttpServer::Reply::json(R"({"MediaContainer":{"Directory":[
            {"key":"1","title":"Music","type":"artist","contentChangedAt":100,"refreshing":1},
            {"key":"2","title":"More","type":"artist"}]}})"));
    // One section that is refreshing is enough to give no mark at all, even though the other one
    // is idle.
    EXPECT_EQ(runTask(backend->changeMark()), std::nullopt);
    http.route("GET", QStringLiteral("/library/sections"), TestHttpServer::Reply::json(R"({"MediaContainer":{"Directory":[
            {"key":"1","title":"Music","type":"artist","contentChangedAt":100,"refreshing":false},
            {"key":"2","title":"More","type":"artist"}]}})"));
    // A refreshing value of false counts as idle. Section 2 now has neither time but is still
    // named, with null in its place, so the mark shows which sections exist.
    EXPECT_EQ(runTask(backend->changeMark()), QStringLiteral("1:100,2:null"));
    EXPECT_EQ(backend->changeCheckInterval(), std::chrono::seconds(300));
}

TEST(PlexAddresses, CarryTheTokenAndKeepTheServersHost) {
    // The token holds a slash and a plus on purpose. Both have to be escaped in a query, where a
    // bare plus can be read as a space.
    const app::PlexBackend backend(QUrl(QStringLiteral("http://127.0.0.1:32400")), plextest::testIdentity(), true, false,
                                   QStringLiteral("Den"), QStringLiteral("tok/en+1"));
    const QString client = plextest::testIdentity().clientIdentifier();
    ks::Track track;
    track.id = QStringLiteral("501");
    struct Case {
        QString mediaKey;
        ks::StreamQuality quality;
        std::optional<ks::StreamCodec> codec;
        QString expected;
    };
    const QString token = QStringLiteral("X-Plex-Token=tok%2Fen%2B1");
    // The transcoder is pointed at the track by its id, 501, so the media key "/k" of the two
    // transcoding rows appears nowhere in their addresses.
    const QString common = QStringLiteral("path=%2Flibrary%2Fmetadata%2F501&mediaIndex=0&partIndex=0&protocol=http"
                                          "&directPlay=0&directStream=0");
    const QString identify = QStringLiteral("&X-Plex-Client-Identifier=") + client +
                             QStringLiteral("&X-Plex-Product=Kestrand&X-Plex-Version=0.1.0&X-Plex-Platform=Linux");
    // At original quality just the path of the media key is kept: its host, port and query are
    // dropped, so the token goes to the backend's own server, and a codec asked for is ignored.
    // Below that, high gives 320 and low 128. No codec means opus in mkv with an extra profile,
    // while mp3 needs no profile. The session name joins client, track and bitrate, plus -mp3 for
    // that codec, so different streams of one track get different sessions.
    const QList<Case> cases{
        {QStringLiteral("/library/parts/11/file.flac"), ks::StreamQuality::original, std::nullopt,
         QStringLiteral("http://127.0.0.1:32400/library/parts/11/file.flac?") + token},
        {QStringLiteral("/library/parts/11/file.flac?x=1"), ks::StreamQuality::original, ks::StreamCodec::mp3,
         QStringLiteral("http://127.0.0.1:32400/library/parts/11/file.flac?") + token},
        {QStringLiteral("//elsewhere.example/steal.flac"), ks::StreamQuality::original, std::nullopt,
         QStringLiteral("http://127.0.0.1:32400/steal.flac?") + token},
        {QStringLiteral("https://elsewhere.example:8443/steal.flac?a=b"), ks::StreamQuality::original, std::nullopt,
         QStringLiteral("http://127.0.0.1:32400/steal.flac?") + token},
        {QString(), ks::StreamQuality::original, std::nullopt, QStringLiteral("http://127.0.0.1:32400?") + token},
        {QStringLiteral("/k"), ks::StreamQuality::high, std::nullopt,
         QStringLiteral("http://127.0.0.1:32400/music/:/transcode/universal/start.mkv?") + common +
             QStringLiteral("&audioCodec=opus&musicBitrate=320&session=") + client + QStringLiteral("-501-320") +
             QStringLiteral("&X-Plex-Session-Identifier=") + client + QStringLiteral("-501-320") +
             QStringLiteral("&X-Plex-Client-Profile-Name=Generic&X-Plex-Client-Profile-Extra=add-transcode-target%28type%3D"
                            "musicProfile%26context%3Dstreaming%26protocol%3Dhttp%26container%3Dmkv%26audioCodec%3Dopus%29&") +
             token + identify},
        {QStringLiteral("/k"), ks::StreamQuality::low, ks::StreamCodec::mp3,
         QStringLiteral("http://127.0.0.1:32400/music/:/transcode/universal/start.mp3?") + common +
             QStringLiteral("&audioCodec=mp3&musicBitrate=128&session=") + client + QStringLiteral("-501-128-mp3") +
             QStringLiteral("&X-Plex-Session-Identifier=") + client + QStringLiteral("-501-128-mp3&") + token + identify},
    };
    for (const Case& c : cases) {
        track.mediaKey = c.mediaKey;
        // Compared in encoded form, as a decoded one would hide a wrong or missing escape.
        EXPECT_EQ(backend.streamUri(track, c.quality, c.codec).toString(QUrl::FullyEncoded), c.expected) << c.mediaKey.toStdString();
    }

    // The key's own download=0 must not survive: its query is dropped with the host, and
    // download=1 is added after the token.
    track.mediaKey = QStringLiteral("//elsewhere.example/steal.flac?download=0");
    EXPECT_EQ(backend.fileTagUri(track).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:32400/steal.flac?") + token + QStringLiteral("&download=1"));
    // The signature is the media key as it stands, with host and query, and not the address made
    // from it. Without a key there is no signature.
    EXPECT_EQ(backend.fileSignature(track), track.mediaKey);
    track.mediaKey.clear();
    EXPECT_EQ(backend.fileSignature(track), std::nullopt);

    // Original quality means no transcoding, even when mp3 is asked for. At medium the codec asked
    // for wins, and without one it is opus. The track has no media key by now, which does not
    // change these answers.
    EXPECT_EQ(backend.transcodeFor(track, ks::StreamCodec::mp3, ks::StreamQuality::original), std::nullopt);
    EXPECT_EQ(backend.transcodeFor(track, std::nullopt, ks::StreamQuality::medium), ks::StreamCodec::opus);
    EXPECT_EQ(backend.transcodeFor(track, ks::StreamCodec::mp3, ks::StreamQuality::medium), ks::StreamCodec::mp3);

    // An empty path gives no address at all, not one with an empty url value.
    EXPECT_EQ(backend.imageUri(QString(), 160), std::nullopt);
    EXPECT_EQ(backend.imageUri(QStringLiteral("/library/metadata/5/thumb/1"), 160)->toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:32400/photo/:/transcode?width=160&height=160&minSize=1&upscale=1"
                             "&url=%2Flibrary%2Fmetadata%2F5%2Fthumb%2F1&") + token);
    // The height follows from the width at 16 to 9, so 1920 gives 1080, while the image above is
    // square at 160 by 160. A background is also not scaled up: upscale is 0 here and 1 there.
    EXPECT_EQ(backend.backgroundUri(QStringLiteral("/library/metadata/4/art/2"), 1920)->toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:32400/photo/:/transcode?width=1920&height=1080&minSize=1&upscale=0"
                             "&url=%2Flibrary%2Fmetadata%2F4%2Fart%2F2&") + token);
}

} // namespace
