/*
 * Checks the read queries of the backend over two music libraries: search, recent lists, genres,
 * single albums, random tracks, mixes, appearances and credits. The tests replace answers of the
 * fake server with handlers that look at the query parameters, mostly ParentId, so the ids in a
 * merged result tell which library they came from. A test then runs a backend task to its end and
 * checks order, limits, duplicates and the library given to an item, and often the request log
 * too. TwoLibraries loads the backend before a test sets its routes, and a later route for the
 * same path takes over from the earlier one.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using jellyfintest::FakeJellyfinServer;
using jellyfintest::Json;
using kstest::runTask;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;
using Request = TestHttpServer::Request;

// A missing parameter and an empty one both give an empty string, so handlers use hasQueryItem
// where presence is what matters.
QString queryParam(const Request& request, const char* key) { return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); }

// The total equals the length of the list, so the answer reads as complete. An empty result has to
// be passed as Json::array(), because a default Json would be written as null.
Reply items(const Json& list) { return Reply::json(QByteArray::fromStdString(Json{{"Items", list}, {"TotalRecordCount", list.size()}}.dump())); }

// A server with two music libraries whose "Items", "Artists" and "Persons" answers the test writes.
struct TwoLibraries {
    // The order A, B matters: several tests expect the tracks or artists of A to come first in a
    // merged list.
    TwoLibraries(bool emby = false) : server({{QStringLiteral("A"), QStringLiteral("A"), 0}, {QStringLiteral("B"), QStringLiteral("B"), 0}}, emby) {
        backend = server.backend();
        runTask(backend->load());
    }
    // Declared before the backend, so the server is still there while the backend is destroyed.
    FakeJellyfinServer server;
    std::unique_ptr<app::JellyfinBackend> backend;
};

TEST(JellyfinQueries, SearchCutsEachListAndSendsNothingForBlanks) {
    TwoLibraries f;
    EXPECT_TRUE(runTask(f.backend->search(QStringLiteral("   "), 5)).artists.isEmpty());
    f.server.http.clearRequests();
    EXPECT_TRUE(runTask(f.backend->search(QStringLiteral("  "), 5)).tracks.isEmpty());
    // A search text of nothing but spaces is answered with empty lists, without a single request.
    EXPECT_TRUE(f.server.http.requests().isEmpty());

    // Both libraries answer five entries and share the first: A gives shared, A1 to A4 and B gives
    // shared, B1 to B4. With a limit of 5 the merged list is already full after A.
    const auto artistsOf = [](const Request& request) {
        Json list = Json::array();
        const QString lib = queryParam(request, "ParentId");
        for (int i = 0; i < 5; ++i) list.push_back(Json{{"Id", (i == 0 ? QStringLiteral("shared") : lib + QString::number(i)).toStdString()}, {"Name", "Ab"}});
        return items(list);
    };
    f.server.http.route("GET", QStringLiteral("/Artists/AlbumArtists"), artistsOf);
    f.server.http.route("GET", QStringLiteral("/Persons"), artistsOf);
    f.server.http.route("GET", QStringLiteral("/Items"), [](const Request& request) {
        const QString types = queryParam(request, "IncludeItemTypes");
        const QString lib = queryParam(request, "ParentId");
        Json list = Json::array();
        // The handler returns the video playlist whatever the request says, so the backend has to
        // drop it itself.
        if (types == u"Playlist") {
            list.push_back(Json{{"Id", "p1"}, {"Name", "Mix"}, {"MediaType", "Audio"}});
            list.push_back(Json{{"Id", "p2"}, {"Name", "Films"}, {"MediaType", "Video"}});
        } else {
            // Four per library is fewer than the limit, so the merged list takes four from A and
            // its fifth from B, which is BMusicAlbum0.
            for (int i = 0; i < 4; ++i) list.push_back(Json{{"Id", (lib + types + QString::number(i)).toStdString()}, {"Name", "Ab"}});
        }
        return items(list);
    });
    // The spaces around the text are cut before it is sent, as the SearchTerm check below shows.
    const ks::SearchResults found = runTask(f.backend->search(QStringLiteral(" ab "), 5));
    ASSERT_EQ(found.artists.size(), 5);
    EXPECT_EQ(found.artists[0].id, QStringLiteral("shared"));
    EXPECT_EQ(found.artists[4].id, QStringLiteral("A4")) << "the first library fills the list first";
    EXPECT_EQ(found.composers.size(), 5);
    EXPECT_EQ(found.albums.size(), 5);
    EXPECT_EQ(found.albums[4].id, QStringLiteral("BMusicAlbum0"));
    EXPECT_EQ(found.albums[4].library.id, QStringLiteral("B"));
    EXPECT_EQ(found.tracks.size(), 5);
    ASSERT_EQ(found.playlists.size(), 1);
    EXPECT_EQ(found.playlists[0].title, QStringLiteral("Mix"));
    for (const Request& request : f.server.http.requestsFor(QStringLiteral("/Items"))) {
        EXPECT_EQ(queryParam(request, "SearchTerm"), QStringLiteral("ab"));
        EXPECT_EQ(queryParam(request, "Limit"), QStringLiteral("5"));
        // Playlists belong to no single library, so their search must not be limited to one.
        if (queryParam(request, "IncludeItemTypes") == u"Playlist") {
            EXPECT_FALSE(request.query.hasQueryItem(QStringLiteral("ParentId")));
        }
    }
    EXPECT_EQ(queryParam(f.server.http.requestsFor(QStringLiteral("/Persons")).first(), "PersonTypes"), QStringLiteral("Composer"));
}

TEST(JellyfinQueries, RecentListsAndGenres) {
    TwoLibraries f;
    // Played tracks: library A plays albums x (day 3) and y (day 1); B plays z (day 2) and x (day 0).
    f.server.http.route("GET", QStringLiteral("/Items"), [](const Request& request) {
        const QString types = queryParam(request, "IncludeItemTypes");
        const QString lib = queryParam(request, "ParentId");
        // The day is raised by one so that day 0 still gives a valid date, 2025-01-01. With the
        // fixed leading zero this works up to day 8.
        const auto played = [](const char* id, const char* album, int day) {
            return Json{{"Id", id}, {"AlbumId", album}, {"UserData", {{"LastPlayedDate", "2025-01-0" + std::to_string(day + 1) + "T00:00:00Z"}}}};
        };
        // Album y was played twice and x in both libraries. Each is listed once, at its newest
        // play: x on day 3, z on day 2, y on day 1.
        if (types == u"Audio" && lib == u"A") return items(Json::array({played("t1", "x", 3), played("t2", "y", 1), played("t0", "y", 0)}));
        // t5 has neither album nor play date and must add nothing to the list.
        if (types == u"Audio" && lib == u"B") return items(Json::array({played("t3", "z", 2), played("t4", "x", 0), Json{{"Id", "t5"}}}));
        // The albums come back in another order than they were played, so the backend has to sort
        // them by the plays. This test must stand before the two by library, or the lookup by id
        // would get the recently added lists.
        if (types == u"MusicAlbum" && request.query.hasQueryItem(QStringLiteral("Ids")))
            return items(Json::array({Json{{"Id", "y"}}, Json{{"Id", "z"}}, Json{{"Id", "x"}}}));
        const auto added = [](const char* id, int day) { return Json{{"Id", id}, {"DateCreated", "2025-02-0" + std::to_string(day) + "T00:00:00Z"}}; };
        if (lib == u"A") return items(Json::array({added("a5", 5), added("a3", 3)}));
        return items(Json::array({added("b4", 4), added("b1", 1)}));
    });
    const QList<ks::Album> played = runTask(f.backend->recentlyPlayed(std::nullopt));
    QStringList ids;
    for (const ks::Album& a : played) ids.append(a.id);
    EXPECT_EQ(ids, QStringList({QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("y")}));
    EXPECT_EQ(queryParam(f.server.http.requestsFor(QStringLiteral("/Items")).first(), "Limit"), QStringLiteral("100"));
    EXPECT_EQ(played[1].library.id, QStringLiteral("B")) << "the album's library as learned from its track";

    // The lists are merged by date before the cut: A has days 5 and 3, B has 4 and 1, so a limit
    // of 2 leaves a5 and b4.
    const QList<ks::Album> added = runTask(f.backend->recentlyAdded(2));
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].id, QStringLiteral("a5"));
    EXPECT_EQ(added[1].id, QStringLiteral("b4"));

    // Five entries become three genres: Rock from both libraries is merged, "rock" stays separate
    // because case counts, and the entry without a name is dropped.
    f.server.http.route("GET", QStringLiteral("/Genres"), [](const Request& request) {
        if (queryParam(request, "ParentId") == u"A") return items(Json::array({Json{{"Name", "Rock"}}, Json{{"Name", "rock"}}}));
        return items(Json::array({Json{{"Name", "Rock"}}, Json{{"Name", "Ambient"}}, Json{{"Id", "nameless"}}}));
    });
    const QList<ks::Genre> genres = runTask(f.backend->genres());
    ASSERT_EQ(genres.size(), 3);
    EXPECT_EQ(genres[0].name, QStringLiteral("Ambient"));
    // Searched by name, so the test does not depend on the order of "Rock" and "rock".
    const auto rock = std::find_if(genres.begin(), genres.end(), [](const ks::Genre& g) { return g.name == u"Rock"; });
    ASSERT_NE(rock, genres.end());
    // The merged genre keeps both libraries it was found in.
    EXPECT_EQ(rock->libraries.size(), 2);
}

TEST(JellyfinQueries, AlbumsAndTracksOfOneItem) {
    TwoLibraries f;
    f.server.http.route("GET", QStringLiteral("/Items"), [](const Request& request) {
        // Tells which library an album belongs to: asked for the id inside a library, just B
        // answers with it. The item's own answer does not name a library.
        if (queryParam(request, "IncludeItemTypes") == u"MusicAlbum" && request.query.hasQueryItem(QStringLiteral("Ids")))
            return items(queryParam(request, "ParentId") == u"B" && queryParam(request, "Ids") == u"al/1" ? Json::array({Json{{"Id", "al/1"}}}) : Json::array());
        // With the album as parent, the answer is its tracks.
        if (queryParam(request, "ParentId") == u"al/1")
            return items(Json::array({Json{{"Id", "t1"}, {"AlbumId", "al/1"}}, Json{{"Id", "t2"}, {"AlbumId", "al/1"}}}));
        return items(Json::array());
    });
    // The test server decodes the path; the encoding of ids as one segment is checked with the addresses.
    f.server.http.route("GET", QStringLiteral("/Items/al/1"), Reply::json(R"({"Id":"al/1","Name":"Slash"})"));
    const std::optional<ks::Album> album = runTask(f.backend->album(QStringLiteral("al/1")));
    ASSERT_TRUE(album);
    EXPECT_EQ(album->library.id, QStringLiteral("B"));
    EXPECT_EQ(album->title, QStringLiteral("Slash"));
    // No route exists for this id, and an unknown album is an empty result, not an error.
    EXPECT_EQ(runTask(f.backend->album(QStringLiteral("nowhere"))), std::nullopt);

    const QList<ks::Track> tracks = runTask(f.backend->tracksForAlbum(QStringLiteral("al/1")));
    ASSERT_EQ(tracks.size(), 2);
    // The tracks do not name a library either; they get the one of their album.
    EXPECT_EQ(tracks[0].library.id, QStringLiteral("B"));
    const Request& byAlbum = f.server.http.requestsFor(QStringLiteral("/Items")).last();
    EXPECT_TRUE(queryParam(byAlbum, "Fields").endsWith(QStringLiteral(",People")));
}

// A track counts as gone only when the server says so with a 404. A server error or a failed
// connection says nothing about the track, and treating it as gone would give up tracks during an
// outage.
TEST(JellyfinQueries, GoneTracksAreOnlyThoseAnswered404) {
    TwoLibraries f;
    f.server.http.route("GET", QStringLiteral("/Items/here"), Reply::json(R"({"Id":"here"})"));
    f.server.http.route("GET", QStringLiteral("/Items/broken"), Reply::withStatus(500));
    // "gone" has no route, so the fake answers it with 404, while "broken" gets a 500 and is left
    // out of the result.
    EXPECT_EQ(runTask(f.backend->tracksGone({QStringLiteral("here"), QStringLiteral("gone"), QStringLiteral("broken")})),
              QSet<QString>({QStringLiteral("gone")}));
    // Built by hand and never loaded, it points at a local port where no server is expected, so
    // the request fails without any HTTP status.
    auto unreachable = std::make_unique<app::JellyfinBackend>(QStringLiteral("1"), QStringLiteral("d"), app::JellyfinFlavor::jellyfin,
                                                              QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("t"), QStringLiteral("u1"));
    EXPECT_TRUE(runTask(unreachable->tracksGone({QStringLiteral("a")})).isEmpty());
}

TEST(JellyfinQueries, RandomTracksAndMixes) {
    TwoLibraries f;
    // A library answers as many tracks as it is asked for, so one alone can fill the result and
    // the merged list has to be cut.
    f.server.http.route("GET", QStringLiteral("/Items"), [](const Request& request) {
        Json list = Json::array();
        const int count = queryParam(request, "Limit").toInt();
        for (int i = 0; i < count; ++i) list.push_back(Json{{"Id", (queryParam(request, "ParentId") + QString::number(i)).toStdString()}});
        return items(list);
    });
    const QList<ks::Track> random = runTask(f.backend->randomTracks(std::nullopt, 25));
    EXPECT_EQ(random.size(), 25);
    EXPECT_EQ(queryParam(f.server.http.requestsFor(QStringLiteral("/Items")).last(), "SortBy"), QStringLiteral("Random"));

    // The mix has 100 tracks although 10 is passed, so for a genre seed that argument does not set
    // the length.
    const QList<ks::Track> genreMix = runTask(f.backend->radioTracks(ks::RadioSeed::genre(QStringLiteral("Rock")), std::nullopt, 10));
    ASSERT_EQ(genreMix.size(), 100);
    EXPECT_EQ(genreMix.last().library.id, QStringLiteral("A")) << "the first library fills the mix";

    // The mix answer also holds an album and gives no libraries, so the backend has to sort out
    // both.
    f.server.http.route("GET", QStringLiteral("/Items/s1/InstantMix"), Reply::json(R"({"Items":[
        {"Id":"t1","Type":"Audio","AlbumId":"alA"},{"Id":"al","Type":"MusicAlbum"},{"Id":"t2","Type":"Audio","AlbumId":"alB"}]})"));
    // Replaces the route above and places alA in library A and alB in B. The ids are searched with
    // contains because several can come joined in one parameter.
    f.server.http.route("GET", QStringLiteral("/Items"), [](const Request& request) {
        if (queryParam(request, "ParentId") == u"A" && queryParam(request, "Ids").contains(QStringLiteral("alA"))) return items(Json::array({Json{{"Id", "alA"}}}));
        if (queryParam(request, "ParentId") == u"B" && queryParam(request, "Ids").contains(QStringLiteral("alB"))) return items(Json::array({Json{{"Id", "alB"}}}));
        return items(Json::array());
    });
    ks::RadioSeed seed;
    seed.id = QStringLiteral("s1");
    EXPECT_EQ(runTask(f.backend->radioTracks(seed, std::nullopt, 100)).size(), 2) << "the album entry is dropped";
    // Track t1 is dropped because its album is in A; t2 remains because alB is found in B.
    const QList<ks::Track> onlyB = runTask(f.backend->radioTracks(seed, QSet<QString>{QStringLiteral("B")}, 100));
    ASSERT_EQ(onlyB.size(), 1);
    EXPECT_EQ(onlyB[0].id, QStringLiteral("t2"));
}

TEST(JellyfinQueries, AppearancesLeaveOutTheArtistsOwnAlbums) {
    TwoLibraries f;
    // The spaces around the name must not spoil the comparison with the names that "Artists"
    // returns.
    f.server.http.route("GET", QStringLiteral("/Items/ar1"), Reply::json(R"({"Id":"ar1","Name":" A ","Type":"MusicArtist"})"));
    f.server.http.route("GET", QStringLiteral("/Items/per"), Reply::json(R"({"Id":"per","Name":"P","Type":"Person"})"));
    f.server.http.route("GET", QStringLiteral("/Artists"), [](const Request& request) {
        if (queryParam(request, "ParentId") != u"A") return items(Json::array());
        // "A feat. B" holds the artist's name as a separate word, so ar2 is scanned as well. "AB"
        // merely begins with the same letter and is another artist.
        return items(Json::array({Json{{"Id", "ar2"}, {"Name", "A feat. B"}}, Json{{"Id", "ar3"}, {"Name", "AB"}}}));
    });
    f.server.http.route("GET", QStringLiteral("/Items"), [](const Request& request) {
        if (queryParam(request, "ParentId") != u"A") return items(Json::array());
        if (request.query.hasQueryItem(QStringLiteral("ArtistIds"))) {
            const QString id = queryParam(request, "ArtistIds");
            // The album artist is ar1 here, which makes this the artist's own album and keeps it
            // out of the result.
            const Json own{{"Id", "t0"}, {"AlbumId", "own"}, {"AlbumArtists", Json::array({Json{{"Id", "ar1"}}})}, {"ArtistItems", Json::array({Json{{"Id", "ar1"}}})}};
            // The album artist is someone else and the asked artist is on the track, which makes
            // it an appearance. The asked id is echoed, so the same rule holds for ar2.
            const Json guest{{"Id", "t1"}, {"AlbumId", "guest"}, {"AlbumArtists", Json::array({Json{{"Id", "z"}}})}, {"ArtistItems", Json::array({Json{{"Id", id.toStdString()}}})}};
            const Json other{{"Id", "t2"}, {"AlbumId", "old"}, {"AlbumArtists", Json::array({Json{{"Id", "z"}}})}, {"ArtistItems", Json::array({Json{{"Id", id.toStdString()}}})}};
            return items(id == u"ar1" ? Json::array({own, guest}) : Json::array({other}));
        }
        // The albums by id.
        Json list = Json::array();
        // The years decide the order: "old" from 1970 comes before "guest" from 2000, although it
        // is found in the later scan.
        for (const QString& id : queryParam(request, "Ids").split(u','))
            list.push_back(Json{{"Id", id.toStdString()}, {"ProductionYear", id == u"old" ? 1970 : 2000}});
        return items(list);
    });
    const QList<ks::Album> found = runTask(f.backend->appearsOn(QStringLiteral("ar1")));
    QStringList ids;
    for (const ks::Album& a : found) ids.append(a.id);
    EXPECT_EQ(ids, QStringList({QStringLiteral("old"), QStringLiteral("guest")}));
    // Counts the requests to library A alone, as B is asked too and would show the ids a second
    // time.
    QStringList scanned;
    for (const Request& request : f.server.http.requestsFor(QStringLiteral("/Items")))
        if (request.query.hasQueryItem(QStringLiteral("ArtistIds")) && queryParam(request, "ParentId") == u"A")
            scanned.append(queryParam(request, "ArtistIds"));
    EXPECT_EQ(scanned, QStringList({QStringLiteral("ar1"), QStringLiteral("ar2")})) << "A feat. B is scanned, AB is not";

    f.server.http.clearRequests();
    EXPECT_TRUE(runTask(f.backend->appearsOn(QStringLiteral("per"))).isEmpty());
    // The one request fetches the item. Its type is Person, not MusicArtist, so nothing further is
    // asked.
    EXPECT_EQ(f.server.http.requests().size(), 1);
}

TEST(JellyfinQueries, CreditsGroupAlbumsByRole) {
    TwoLibraries f;
    f.server.http.route("GET", QStringLiteral("/Items/ar1"), Reply::json(R"({"Id":"ar1","Name":"Ann","Type":"MusicArtist"})"));
    // Names are compared without outer spaces and without regard to case, so " ann " is taken as
    // the same person as Ann, while "Anne" is not.
    f.server.http.route("GET", QStringLiteral("/Persons"), Reply::json(R"({"Items":[{"Id":"p1","Name":" ann "},{"Id":"p2","Name":"Anne"}]})"));
    f.server.http.route("GET", QStringLiteral("/Items"), [](const Request& request) {
        if (request.query.hasQueryItem(QStringLiteral("PersonIds"))) {
            if (queryParam(request, "ParentId") != u"A") return items(Json::array());
            const std::string id = queryParam(request, "PersonIds").toStdString();
            // The asked id is echoed in the credits, so the scans for ar1 and p1 return the same
            // two tracks. t1 credits a composer and a conductor, t2 just the composer.
            const Json people = Json::array({Json{{"Id", id}, {"Name", "Ann"}, {"Type", "Composer"}}, Json{{"Id", id}, {"Name", "Ann"}, {"Type", "Conductor"}}});
            return items(Json::array({Json{{"Id", "t1"}, {"AlbumId", "al1"}, {"People", people}},
                                      Json{{"Id", "t2"}, {"AlbumId", "al2"}, {"People", Json::array({people[0]})}}}));
        }
        Json list = Json::array();
        for (const QString& id : queryParam(request, "Ids").split(u','))
            list.push_back(Json{{"Id", id.toStdString()}, {"ProductionYear", id == u"al2" ? 1990 : 2000}});
        return items(list);
    });
    const ks::CreditedAlbums credited = runTask(f.backend->creditedOn(QStringLiteral("ar1")));
    ASSERT_EQ(credited.size(), 2u);
    // The composer group comes before the conductor group when the result is walked through.
    EXPECT_EQ(credited.begin()->first, ks::CreditRole::composer);
    const QList<ks::Album>& composed = credited.at(ks::CreditRole::composer);
    ASSERT_EQ(composed.size(), 2) << "credited under both ids, listed once";
    // Within a role the albums go by year, so al2 from 1990 stands before al1 from 2000.
    EXPECT_EQ(composed[0].id, QStringLiteral("al2"));
    // Just al1 has a conductor credit.
    EXPECT_EQ(credited.at(ks::CreditRole::conductor).size(), 1);
    QStringList scanned;
    for (const Request& request : f.server.http.requestsFor(QStringLiteral("/Items")))
        if (request.query.hasQueryItem(QStringLiteral("PersonIds")) && queryParam(request, "ParentId") == u"A") scanned.append(queryParam(request, "PersonIds"));
    EXPECT_EQ(scanned, QStringList({QStringLiteral("ar1"), QStringLiteral("p1")}));
}

TEST(JellyfinQueries, AlbumsByIdAreAskedFiftyAtATime) {
    TwoLibraries f;
    // The empty name is on purpose: it must not lead to a search among the artists, where it could
    // match anybody.
    f.server.http.route("GET", QStringLiteral("/Items/ar1"), Reply::json(R"({"Id":"ar1","Name":"","Type":"MusicArtist"})"));
    f.server.http.route("GET", QStringLiteral("/Items"), [](const Request& request) {
        if (request.query.hasQueryItem(QStringLiteral("ArtistIds"))) {
            if (queryParam(request, "ParentId") != u"A") return items(Json::array());
            Json list = Json::array();
            // 120 tracks on 120 different albums, so no album id is merged away. No album artist
            // is named, so none counts as the artist's own album.
            for (int i = 0; i < 120; ++i)
                list.push_back(Json{{"Id", "t" + std::to_string(i)}, {"AlbumId", "al" + std::to_string(i)}, {"ArtistItems", Json::array({Json{{"Id", "ar1"}}})}});
            return items(list);
        }
        return items(Json::array());
    });
    // The result does not matter here, since the lookups are answered with empty lists; the test
    // looks at the requests.
    runTask(f.backend->appearsOn(QStringLiteral("ar1")));
    QList<qsizetype> groups;
    for (const Request& request : f.server.http.requestsFor(QStringLiteral("/Items")))
        if (request.query.hasQueryItem(QStringLiteral("Ids"))) groups.append(queryParam(request, "Ids").split(u',').size());
    // 120 ids are split as 50 + 50 + 20. Three groups in all also means that no group is asked
    // again for the other library.
    EXPECT_EQ(groups, QList<qsizetype>({50, 50, 20}));
    EXPECT_TRUE(f.server.http.requestsFor(QStringLiteral("/Artists")).isEmpty()) << "an empty name scans only the artist's id";
}

} // namespace
