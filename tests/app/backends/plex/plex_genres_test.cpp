/*
 * Exercises the listing of genres and the search for a genre's albums in a Plex backend that talks
 * to a fake HTTP server. A fixture gives the server two music sections with overlapping tags and
 * loads the backend. The tests then run backend tasks to their end with runTask and compare the
 * results, and often the requests the server recorded as well. Server answers are changed in the
 * middle of a test, so the steps of a test depend on their order.
 */
#include "app/backends/plex/plex_backend.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using kstest::runTask;
using kstest::TestHttpServer;
using plextest::FakeAlbum;
using plextest::FakePlexServer;

// Keeps the albums' order, so comparing the titles checks the sorting too.
QStringList titlesOf(const QList<ks::Album>& albums) {
    QStringList titles;
    for (const auto& album : albums) titles.append(album.title);
    return titles;
}

QStringList libraryIdsOf(const ks::Genre& genre) {
    QStringList ids;
    for (const auto& library : genre.libraries) ids.append(library.id);
    ids.sort(); // in the order the libraries' lists arrived
    return ids;
}

// Two music sections whose genres, styles and track genres overlap.
class PlexGenresTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tag keys differ between sections: Jazz is 12 in section 1 and 41 in section 2. Type 9
        // lists hold album tags, type 10 lists track tags. The style is spelled rock in lower case
        // so that it has to be merged with the genre Rock although the two have different keys, 22
        // and 11.
        server.setTags(QStringLiteral("1"), QStringLiteral("genre"), QStringLiteral("9"),
                       {{QStringLiteral("Rock"), QStringLiteral("11")}, {QStringLiteral("Jazz"), QStringLiteral("12")}});
        server.setTags(QStringLiteral("1"), QStringLiteral("style"), QStringLiteral("9"),
                       {{QStringLiteral("Shoegaze"), QStringLiteral("21")}, {QStringLiteral("rock"), QStringLiteral("22")}});
        server.setTags(QStringLiteral("1"), QStringLiteral("genre"), QStringLiteral("10"),
                       {{QStringLiteral("Ambient"), QStringLiteral("31")}});
        server.setTags(QStringLiteral("2"), QStringLiteral("genre"), QStringLiteral("9"),
                       {{QStringLiteral("Jazz"), QStringLiteral("41")}});
        // With no styles and no track genres, Jazz is the single tag of section 2.
        server.setTags(QStringLiteral("2"), QStringLiteral("style"), QStringLiteral("9"), {});
        server.setTags(QStringLiteral("2"), QStringLiteral("genre"), QStringLiteral("10"), {});
        // After key and title come the genre keys, the style keys and the track genre keys. Album
        // a2 holds both 11 and 22, so two reads find it. Its title starts in lower case, as does
        // no other.
        server.setAlbums(QStringLiteral("1"), {{QStringLiteral("a1"), QStringLiteral("Loveless"), {}, {QStringLiteral("21")}, {}},
                                               {QStringLiteral("a2"), QStringLiteral("bright"), {QStringLiteral("11")}, {QStringLiteral("22")}, {}},
                                               {QStringLiteral("a3"), QStringLiteral("Calm"), {QStringLiteral("12")}, {}, {QStringLiteral("31")}}});
        server.setAlbums(QStringLiteral("2"), {{QStringLiteral("b1"), QStringLiteral("Azure"), {QStringLiteral("41")}, {}, {}}});
        // Requests made up to here stay in the server's record, so a test that compares a whole
        // list of requests clears the record first.
        runTask(backend->load());
    }

    // Gives path and query together, such as "/library/sections/1/all?type=9&style=21", in the
    // order of the record. Callers sort the list when the order of the reads does not matter.
    QStringList albumReads() const {
        QStringList asked;
        for (const auto& request : server.http.requests())
            if (request.path.endsWith(QLatin1String("/all"))) asked.append(request.path + u'?' + request.query.toString());
        return asked;
    }

    // Has to be declared before the backend, which is made from it and must be destroyed first.
    FakePlexServer server{{{QStringLiteral("1"), QStringLiteral("Music"), 0}, {QStringLiteral("2"), QStringLiteral("More"), 0}}};
    std::unique_ptr<app::PlexBackend> backend = server.backend();
};

TEST_F(PlexGenresTest, GenresJoinLibrariesAndStylesUnderTheFirstSpelling) {
    const QList<ks::Genre> genres = runTask(backend->genres());
    QStringList names;
    for (const auto& genre : genres) names.append(genre.name);
    // The album genre Rock wins over the style rock; the style Shoegaze and the track genre Ambient count.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ambient"), QStringLiteral("Jazz"), QStringLiteral("Rock"),
                                  QStringLiteral("Shoegaze")}));
    // The indexes follow the sorted names checked above: 1 is Jazz, found in both sections, and 2
    // is Rock, found in section 1 alone.
    EXPECT_EQ(libraryIdsOf(genres[1]), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(libraryIdsOf(genres[2]), QStringList{QStringLiteral("1")});
    // Album and track genres share this path and differ in the type, so first() also fixes that
    // the album list is asked for first.
    EXPECT_EQ(server.http.requestsFor(QStringLiteral("/library/sections/1/genre")).first().query.toString(),
              QStringLiteral("type=9"));

    // Only the libraries asked for; a failing style list leaves the other lists.
    server.setTags(QStringLiteral("1"), QStringLiteral("style"), QStringLiteral("9"), {}, 500);
    // Shoegaze came from the style list alone and drops out. Ambient stays because it is a track
    // genre.
    const QList<ks::Genre> withoutStyles = runTask(backend->genres(QSet<QString>{QStringLiteral("1")}));
    names.clear();
    for (const auto& genre : withoutStyles) names.append(genre.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ambient"), QStringLiteral("Jazz"), QStringLiteral("Rock")}));

    // A failing album genre list fails the whole listing.
    server.setTags(QStringLiteral("2"), QStringLiteral("genre"), QStringLiteral("9"), {}, 500);
    // The failure text names the method, the path without its query, and the status.
    EXPECT_EQ(kstest::failureOf(backend->genres()), QStringLiteral("GET /library/sections/2/genre failed (500)"));
}

// Each kind of tag has its own filter: genre, style or track.genre. The last check passes nullopt
// in place of a set of libraries, so Jazz is looked up as 12 in section 1 and as 41 in section 2.
TEST_F(PlexGenresTest, AlbumsOfAGenreAreFoundByGenreStyleAndTrackGenreKeys) {
    struct Case {
        QString genre;
        QStringList titles;
        // Must be written in sorted order, because the recorded requests are sorted before the
        // comparison and these are not.
        QStringList filters; // the album reads of section 1
    };
    const QList<Case> cases{
        {QStringLiteral("Shoegaze"), {QStringLiteral("Loveless")}, {QStringLiteral("type=9&style=21")}},
        // Another case finds the same key; an album with the genre as genre and style comes once.
        {QStringLiteral("rock"), {QStringLiteral("bright")}, {QStringLiteral("type=9&genre=11"), QStringLiteral("type=9&style=22")}},
        {QStringLiteral("Ambient"), {QStringLiteral("Calm")}, {QStringLiteral("type=9&track.genre=31")}},
    };
    for (const Case& c : cases) {
        // Without this, the album reads of the previous case would be counted again.
        server.http.clearRequests();
        EXPECT_EQ(titlesOf(runTask(backend->albumsForGenre(c.genre, QSet<QString>{QStringLiteral("1")}))), c.titles)
            << c.genre.toStdString();
        QStringList expected;
        for (const QString& filter : c.filters) expected.append(QStringLiteral("/library/sections/1/all?") + filter);
        QStringList asked = albumReads();
        asked.sort();
        EXPECT_EQ(asked, expected) << c.genre.toStdString();
        // No page size is sent with these reads.
        for (const auto& request : server.http.requestsFor(QStringLiteral("/library/sections/1/all")))
            EXPECT_TRUE(request.header("X-Plex-Container-Size").isEmpty());
    }

    // Across libraries the albums are ordered by sort title ignoring case.
    EXPECT_EQ(titlesOf(runTask(backend->albumsForGenre(QStringLiteral("Jazz"), std::nullopt))),
              (QStringList{QStringLiteral("Azure"), QStringLiteral("Calm")}));
}

TEST_F(PlexGenresTest, AnUnknownNameReadsTheListsAgainAndAsksForNoAlbums) {
    // Looks up a known name first, so the lists have been read once before the record is cleared.
    EXPECT_TRUE(runTask(backend->albumsForGenre(QStringLiteral("Jazz"), QSet<QString>{QStringLiteral("1")})).size() == 1);
    server.http.clearRequests();
    EXPECT_TRUE(runTask(backend->albumsForGenre(QStringLiteral("Polka"), QSet<QString>{QStringLiteral("1")})).isEmpty());
    QStringList paths;
    for (const auto& request : server.http.requests()) paths.append(request.path + u'?' + request.query.toString());
    paths.sort();
    // The track genre list is expected twice, and no path ends in /all, so no albums were asked
    // for.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/library/sections/1/genre?type=10"),
                                  QStringLiteral("/library/sections/1/genre?type=10"),
                                  QStringLiteral("/library/sections/1/genre?type=9"),
                                  QStringLiteral("/library/sections/1/style?type=9")}));

    // A style list that cannot be read leaves the genre keys in use.
    server.setTags(QStringLiteral("1"), QStringLiteral("style"), QStringLiteral("9"), {}, 503);
    // Run for its effect, not its result: the styles now answer 503, so the lookups below work
    // without style keys. Rock is still found by genre key 11, while Shoegaze, known by style key
    // 21 alone, finds nothing.
    runTask(backend->genres(QSet<QString>{QStringLiteral("1")}));
    EXPECT_EQ(titlesOf(runTask(backend->albumsForGenre(QStringLiteral("Rock"), QSet<QString>{QStringLiteral("1")}))),
              QStringList{QStringLiteral("bright")});
    EXPECT_TRUE(titlesOf(runTask(backend->albumsForGenre(QStringLiteral("Shoegaze"), QSet<QString>{QStringLiteral("1")})))
                    .isEmpty());

    // A failing album read fails the operation.
    server.http.failNext(QStringLiteral("/library/sections/1/all"), TestHttpServer::Reply::withStatus(500));
    EXPECT_EQ(kstest::failureOf(backend->albumsForGenre(QStringLiteral("Rock"), QSet<QString>{QStringLiteral("1")})),
              QStringLiteral("GET /library/sections/1/all failed (500)"));
}

} // namespace
