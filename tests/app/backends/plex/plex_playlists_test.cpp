/*
 * Runs a PlexBackend against a fake server and checks the requests it sends for playlists,
 * ratings, play reports and book places, together with what it makes of the answers. The fixture
 * loads the backend and then clears the recorded requests, so a test sees just its own traffic. A
 * test registers an answer or accepts a write, runs the backend's task to its end, and then reads
 * the last request to that path or the list of writes.
 */
#include "app/backends/plex/plex_backend.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

namespace {

using kstest::runTask;
using kstest::TestHttpServer;
using plextest::FakePlexServer;
using plextest::Json;
using Sent = QList<std::pair<QString, QString>>;

// Id and duration are enough here: the id names the item in a request, and the duration is
// reported or limits a position.
ks::Track bookTrack(const QString& id, qint64 durationMs) {
    ks::Track track;
    track.id = id;
    track.duration = std::chrono::milliseconds(durationMs);
    return track;
}

// A media server with one music section; writes are accepted where a test says so.
class PlexPlaylistsTest : public ::testing::Test {
protected:
    void SetUp() override {
        runTask(backend->load());
        server.http.clearRequests();
    }

    // EXPECT_FALSE reports a path that was not asked for but lets the test go on, so the empty
    // list needs its own return before last(). A request without a query gives the same empty
    // result; the reported failure tells the two apart.
    Sent lastSentTo(const QString& path) const {
        const auto requests = server.http.requestsFor(path);
        EXPECT_FALSE(requests.isEmpty()) << path.toStdString();
        return requests.isEmpty() ? Sent() : FakePlexServer::sentQuery(requests.last());
    }

    kstest::TempAppSupport support; // refused writes are recorded there
    FakePlexServer server{{{QStringLiteral("1"), QStringLiteral("Music"), 0}}};
    // Built from the server, so it has to be declared after it. Members are destroyed in reverse
    // order, so the backend also goes before the server and the support folder.
    std::unique_ptr<app::PlexBackend> backend = server.backend(true);
};

TEST_F(PlexPlaylistsTest, PlaylistRequestsNameTheServersTracksAndSendOnlyWhatIsGiven) {
    server.answerItems(QStringLiteral("/playlists"),
                       Json::array({Json{{"ratingKey", "p1"}, {"title", "Road"}, {"composite", "/c"}, {"leafCount", 3},
                                         {"duration", 600000}},
                                    Json{{"ratingKey", "p2"}, {"smart", 1}}}));
    const QList<ks::Playlist> playlists = runTask(backend->playlists());
    ASSERT_EQ(playlists.size(), 2);
    // The first playlist has no smart key and reads as false; the second carries the number 1 and
    // reads as true.
    EXPECT_FALSE(playlists[0].smart);
    EXPECT_TRUE(playlists[1].smart);
    EXPECT_EQ(playlists[0].thumb, QStringLiteral("/c"));
    EXPECT_EQ(lastSentTo(QStringLiteral("/playlists")), (Sent{{"playlistType", "audio"}}));

    // This POST shares its path with the GET above. lastSentTo takes the newest request whatever
    // its method, so after the create it reads the POST.
    server.http.route("POST", QStringLiteral("/playlists"),
                      TestHttpServer::Reply::json(FakePlexServer::container(Json::array({Json{{"ratingKey", "p3"}, {"title", "New"}}}))));
    EXPECT_EQ(runTask(backend->createPlaylist(QStringLiteral("New"), {QStringLiteral("t1"), QStringLiteral("t2")})).id,
              QStringLiteral("p3"));
    EXPECT_EQ(lastSentTo(QStringLiteral("/playlists")),
              (Sent{{"type", "audio"}, {"smart", "0"}, {"title", "New"},
                    {"uri", "server://machine-1/com.plexapp.plugins.library/library/metadata/t1,t2"}}));
    // An answer that lists no playlist counts as a failure, as there is no new id to hand back.
    server.http.route("POST", QStringLiteral("/playlists"), TestHttpServer::Reply::json(FakePlexServer::container(Json::array())));
    EXPECT_EQ(kstest::failureOf(backend->createPlaylist(QStringLiteral("New"), {QStringLiteral("t1")})),
              QStringLiteral("Den did not give back the playlist it made."));

    for (const char* path : {"/playlists/p1", "/playlists/p1/items", "/playlists/p1/items/17/move"})
        server.accept("PUT", QString::fromLatin1(path));
    server.accept("DELETE", QStringLiteral("/playlists/p1/items/17"));
    server.accept("DELETE", QStringLiteral("/playlists/p1"));
    // Counting starts afresh here; the list of writes checked further down begins with the first
    // rename.
    server.http.clearRequests();
    runTask(backend->renamePlaylist(QStringLiteral("p1"), QStringLiteral("Trip")));
    EXPECT_EQ(lastSentTo(QStringLiteral("/playlists/p1")), (Sent{{"title", "Trip"}}));
    // The summary is sent when it is given. The rename before this one must leave the key out
    // rather than send it empty.
    runTask(backend->renamePlaylist(QStringLiteral("p1"), QStringLiteral("Trip"), QStringLiteral("Long")));
    EXPECT_EQ(lastSentTo(QStringLiteral("/playlists/p1")), (Sent{{"title", "Trip"}, {"summary", "Long"}}));
    // Adding nothing must send nothing: the list of writes below holds one PUT to the items path,
    // the one for t9.
    runTask(backend->addToPlaylist(QStringLiteral("p1"), {}));
    runTask(backend->addToPlaylist(QStringLiteral("p1"), {QStringLiteral("t9")}));
    EXPECT_EQ(lastSentTo(QStringLiteral("/playlists/p1/items")),
              (Sent{{"uri", "server://machine-1/com.plexapp.plugins.library/library/metadata/t9"}}));
    // Without an item to follow, the query stays empty; with one it becomes after=12. Both 17 and
    // 12 are ids of playlist items, not of tracks.
    runTask(backend->movePlaylistItem(QStringLiteral("p1"), QStringLiteral("17"), std::nullopt));
    EXPECT_EQ(lastSentTo(QStringLiteral("/playlists/p1/items/17/move")), Sent());
    runTask(backend->movePlaylistItem(QStringLiteral("p1"), QStringLiteral("17"), QStringLiteral("12")));
    EXPECT_EQ(lastSentTo(QStringLiteral("/playlists/p1/items/17/move")), (Sent{{"after", "12"}}));
    runTask(backend->removeFromPlaylist(QStringLiteral("p1"), QStringLiteral("17")));
    runTask(backend->deletePlaylist(QStringLiteral("p1")));
    // Seven writes in the order of the calls: two renames, one add, two moves, one removal and the
    // deletion of the playlist. The empty add leaves no trace.
    EXPECT_EQ(server.writes(),
              (QStringList{QStringLiteral("PUT /playlists/p1"), QStringLiteral("PUT /playlists/p1"), QStringLiteral("PUT /playlists/p1/items"),
                           QStringLiteral("PUT /playlists/p1/items/17/move"), QStringLiteral("PUT /playlists/p1/items/17/move"),
                           QStringLiteral("DELETE /playlists/p1/items/17"), QStringLiteral("DELETE /playlists/p1")}));

    server.http.route("POST", QStringLiteral("/playlists/p1/posters"), TestHttpServer::Reply::withStatus(500));
    EXPECT_EQ(kstest::failureOf(backend->setPlaylistCover(QStringLiteral("p1"), QByteArray("PNG"))),
              QStringLiteral("Cover upload failed (500)"));
}

TEST_F(PlexPlaylistsTest, ItemsOfTracksHeldForDeletionAreLeftOut) {
    // The item id names a place in the playlist and the ratingKey names the track, so one track
    // can stand in it twice, as t1 does with 11 and 14.
    const auto entry = [](const char* id, qint64 itemId) {
        return Json{{"ratingKey", id}, {"type", "track"}, {"playlistItemID", itemId}, {"librarySectionID", "1"}};
    };
    server.answerItems(QStringLiteral("/playlists/p1/items"),
                       Json::array({entry("t1", 11), entry("t2", 12), Json{{"ratingKey", "v"}, {"type", "movie"}}, entry("t3", 13),
                                    entry("t1", 14)}));
    // Puts t2 on hold before the playlist is read; the server's answer still lists it, so it is
    // the backend that has to leave it out.
    runTask(backend->deleteFiles({QStringLiteral("t2")}, 8000));
    QStringList listed;
    for (const ks::PlaylistItem& item : runTask(backend->playlistItems(QStringLiteral("p1"))))
        listed.append(item.itemId + u':' + item.track.id);
    // Five entries come in and three go out: 12 is missing because t2 is on hold, and v because it
    // is a movie. Playlist order is kept, and t1 appears twice.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("11:t1"), QStringLiteral("13:t3"), QStringLiteral("14:t1")}));
    // Lifts the hold, so the test does not end with a deletion still pending.
    runTask(backend->restoreFiles({QStringLiteral("t2")}));
}

TEST_F(PlexPlaylistsTest, RatingsAreWholeStepsFromOneToTenAndZeroClearsThem) {
    server.accept("PUT", QStringLiteral("/:/rate"));
    struct Case {
        double asked;
        double kept;
        QString sent;
    };
    // An exact 0 clears the rating: -1 is sent, but 0 is returned. 7.6 rounds to 8. 0.3 would
    // round to 0 and so clear the rating, which is why it is raised to 1. 12 is cut to 10.
    for (const Case& c : {Case{0, 0, QStringLiteral("-1")}, Case{7.6, 8, QStringLiteral("8")}, Case{0.3, 1, QStringLiteral("1")},
                          Case{12, 10, QStringLiteral("10")}}) {
        EXPECT_EQ(runTask(backend->setRating(QStringLiteral("t1"), c.asked)), c.kept) << c.asked;
        EXPECT_EQ(lastSentTo(QStringLiteral("/:/rate")),
                  (Sent{{"key", "t1"}, {"identifier", "com.plexapp.plugins.library"}, {"rating", c.sent}}))
            << c.asked;
    }
}

TEST_F(PlexPlaylistsTest, PlayReportsAndBookPlacesKeepTheirRules) {
    server.accept("GET", QStringLiteral("/:/timeline"));
    server.accept("GET", QStringLiteral("/:/progress"));
    // 61,500,900 microseconds are 61500.9 ms and are sent as 61500, so the position is cut to
    // whole milliseconds and not rounded up.
    runTask(backend->reportPlayback(bookTrack(QStringLiteral("t1"), 200500), ks::PlaybackState::paused,
                                    std::chrono::microseconds(61'500'900)));
    EXPECT_EQ(lastSentTo(QStringLiteral("/:/timeline")),
              (Sent{{"ratingKey", "t1"}, {"key", "/library/metadata/t1"}, {"identifier", "com.plexapp.plugins.library"},
                    {"state", "paused"}, {"time", "61500"}, {"duration", "200500"}, {"hasMDE", "1"}}));

    const QList<ks::Track> book{bookTrack(QStringLiteral("b1"), 1000), bookTrack(QStringLiteral("b2"), 2000),
                                bookTrack(QStringLiteral("b3"), 3000)};
    // Index 1 is b2, which lasts 2000 ms. 5 s lie past its end, so the time sent is held at 2000.
    runTask(backend->keepBookPlace(book, 1, std::chrono::seconds(5)));
    EXPECT_EQ(lastSentTo(QStringLiteral("/:/progress")),
              (Sent{{"key", "b2"}, {"identifier", "com.plexapp.plugins.library"}, {"time", "2000"}, {"state", "stopped"}}));
    // Index 3 is one past the last of the three files. Nothing is sent, so the count stays at the
    // single request made before.
    runTask(backend->keepBookPlace(book, 3, std::chrono::seconds(1)));
    EXPECT_EQ(server.http.requestsFor(QStringLiteral("/:/progress")).size(), 1);

    struct Case {
        Json items;
        std::optional<std::pair<qint64, qint64>> place; // index, position in ms
    };
    // The newest lastViewedAt picks the file. In the first row b1 has an offset but is older, 100
    // against 200, so b2 wins; without an offset it counts as finished, which gives index 2 at
    // position 0. The last row yields no place: b1 has its time as a string, and x is no file of
    // this book.
    const QList<Case> cases{
        // The latest is the second file, without an offset: the third file from its start.
        {Json::array({Json{{"ratingKey", "b1"}, {"lastViewedAt", 100}, {"viewOffset", 500}},
                      Json{{"ratingKey", "b2"}, {"lastViewedAt", 200}}}),
         std::pair<qint64, qint64>{2, 0}},
        // The last file without an offset: its end.
        {Json::array({Json{{"ratingKey", "b3"}, {"lastViewedAt", 300}}}), std::pair<qint64, qint64>{2, 3000}},
        // Viewed at the same second: the one with an offset.
        {Json::array({Json{{"ratingKey", "b3"}, {"lastViewedAt", 300}}, Json{{"ratingKey", "b1"}, {"lastViewedAt", 300}, {"viewOffset", 700}}}),
         std::pair<qint64, qint64>{0, 700}},
        {Json::array({Json{{"ratingKey", "b1"}, {"lastViewedAt", "300"}}, Json{{"ratingKey", "x"}, {"lastViewedAt", 1}}}), std::nullopt},
    };
    for (const Case& c : cases) {
        // The path holds the ids of the whole book joined by commas in book order, so one request
        // covers all files.
        server.answerItems(QStringLiteral("/library/metadata/b1,b2,b3"), c.items);
        const std::optional<ks::RemotePlace> place = runTask(backend->bookPlace(book));
        // ASSERT ends the test on a mismatch, so once place is known to be set, c.place is set as
        // well and can be read below.
        ASSERT_EQ(place.has_value(), c.place.has_value()) << c.items.dump();
        if (!place) continue;
        EXPECT_EQ(place->index, c.place->first) << c.items.dump();
        EXPECT_EQ(ks::wholeMilliseconds(place->position), c.place->second) << c.items.dump();
        // The server counts in seconds and the place in milliseconds, so 200 becomes 200000. The
        // row with a string time would throw in get, but it has no place and has already been
        // skipped.
        qint64 latest = 0;
        for (const Json& item : c.items) latest = std::max(latest, item["lastViewedAt"].get<qint64>());
        EXPECT_EQ(ks::epochMilliseconds(*place->at), latest * 1000);
    }
}

} // namespace
