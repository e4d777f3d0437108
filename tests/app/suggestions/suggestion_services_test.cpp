// The suggestion services' clients against a stand-in for MusicBrainz, ListenBrainz, the Cover
// Art Archive and the iTunes store on 127.0.0.1.
#include "app/suggestions/itunes_previews.h"
#include "app/suggestions/listen_brainz_suggestions.h"
#include "app/suggestions/suggestion_errors.h"

#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;

// Compact JSON text as the bytes of a reply body. nlohmann's dump() throws on a string that is not
// valid UTF-8, so the replies written here have to stay valid.
QByteArray dump(const nlohmann::json& json) { return QByteArray::fromStdString(json.dump()); }

// Gives suggest() the owned names as a task that has its answer at once. The set is taken by value
// so that it lives in the coroutine's frame; a reference could dangle once the caller's temporary
// is gone.
QCoro::Task<QSet<QString>> ownedNow(QSet<QString> names) { co_return names; }

// The name MusicBrainz was asked for: the phrase of `artist:"<name>"`.
QString askedName(const TestHttpServer::Request& request) {
    QString query = request.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
    // This relies on the query starting with exactly `artist:"` and ending in a quote, and checks
    // neither. `artist:"Birch & \"Co\" #2"` loses its first eight characters and the last one,
    // then has its escaped quotes undone, which gives `Birch & "Co" #2`.
    query.remove(0, QStringLiteral("artist:\"").size());
    query.chop(1);
    return query.replace(QStringLiteral("\\\""), QStringLiteral("\""));
}

TEST(SuggestionSeeds, pickTheMostFrequentArtistsWithoutFeaturingCreditsOrPlaceholders) {
    struct Case {
        const char* what;
        QStringList names;
        QList<app::SuggestionSeed> seeds;
    };
    // In the spelling case, letter case and a leading "The" do not separate names, so three
    // spellings count as one artist. In the last case E5 is met last but leads with 2; A1, B2 and
    // C3 fill the other three places in the order met, and D4 drops out.
    const QList<Case> cases = {
        {"most frequent first, ties in the order met",
         {"Birch", "Alder", "Alder", "Cedar", "Birch", "Alder"},
         {{"Alder", 3}, {"Birch", 2}, {"Cedar", 1}}},
        {"featuring credits are cut and counted with the main artist",
         {"Alder feat. Moss", "Alder", "Alder ft. Fern", "Alder (featuring Reed)"},
         {{"Alder", 4}}},
        {"the first spelling met is kept",
         {"The Beeches", "beeches", "BEECHES"},
         {{"The Beeches", 3}}},
        {"placeholders give no seed", {"Various Artists", "VA", "Unknown Artist", "unknown", "Various", ""}, {}},
        {"at most four",
         {"A1", "B2", "C3", "D4", "E5", "E5"},
         {{"E5", 2}, {"A1", 1}, {"B2", 1}, {"C3", 1}}},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the streamed description tells
    // which one failed.
    for (const Case& one : cases) EXPECT_EQ(app::SuggestionFinder::seedsOf(one.names), one.seeds) << one.what;
}

TEST(SuggestionLinks, searchPagesKeepTheWholeTextInTheirQuery) {
    // The characters here mean something in an address: a bare & would start a second query item,
    // # would begin the fragment, and ? and / would change where the path or the query ends.
    const QString text = QStringLiteral("AC/DC & Friends #1 + ?x=y");
    for (app::ListenService service : app::listenServices()) {
        const QUrl page = app::SuggestionFinder::searchPage(service, text);
        EXPECT_TRUE(app::isWebAddress(page)) << page.toString();
        EXPECT_TRUE(page.fragment().isEmpty()) << page.toString();
        // Spotify takes the search text in its path, so the decoded path must hold the whole text
        // and the ? in it must not have opened a query.
        if (service == app::ListenService::spotify) {
            EXPECT_EQ(page.path(QUrl::FullyDecoded), QStringLiteral("/search/") + text);
            EXPECT_FALSE(page.hasQuery());
            continue;
        }
        const QUrlQuery query(page);
        // More than one item would mean that the & in the text split the query. The assertion also
        // guards front() on the next line against an empty list.
        ASSERT_EQ(query.queryItems().size(), 1) << page.toString();
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).front().second, text) << page.toString();
    }
}

TEST(SuggestionLinks, onlyWebAddressesLeadToAService) {
    using app::ListenBrainzSuggestions;
    EXPECT_EQ(ListenBrainzSuggestions::serviceOf(QUrl(QStringLiteral("https://open.spotify.com/album/1"))),
              app::ListenService::spotify);
    EXPECT_EQ(ListenBrainzSuggestions::serviceOf(QUrl(QStringLiteral("https://tidal.com/browse/album/2"))),
              app::ListenService::tidal);
    EXPECT_EQ(ListenBrainzSuggestions::serviceOf(QUrl(QStringLiteral("https://music.apple.com/album/3"))),
              app::ListenService::appleMusic);
    EXPECT_EQ(ListenBrainzSuggestions::serviceOf(QUrl(QStringLiteral("https://music.youtube.com/browse/4"))),
              app::ListenService::youtubeMusic);
    // The refused addresses differ in what is wrong with them: an app scheme, a script that merely
    // mentions the host, a local file, a host that ends in "spotify.com" without being that domain
    // or part of it, and the right host over ftp.
    for (const char* refused : {"spotify:album:1", "javascript:alert(1)//open.spotify.com", "file:///etc/passwd",
                                "https://notspotify.com/album/1", "ftp://music.apple.com/x"})
        EXPECT_FALSE(ListenBrainzSuggestions::serviceOf(QUrl(QString::fromLatin1(refused)))) << refused;
}

// Gives each test its own server with default routes for artist lookup, similar artists and top
// albums, plus a client pointed at it. A test changes an answer by registering the same route
// again before it starts the search.
class SuggestionServicesTest : public ::testing::Test {
protected:
    SuggestionServicesTest() {
        services.listenBrainz = server.url(QStringLiteral("/lb/"));
        services.musicBrainz = server.url(QStringLiteral("/"));
        services.coverArt = server.url(QStringLiteral("/caa"));
        services.userAgent = QStringLiteral("Kestrand/test (https://kestrand.example)");
        // MusicBrainz expects clients to space out their requests; against the local server no
        // pause is needed, and one would slow down each search.
        services.musicBrainzGapMs = 0;
        // The second name has an ampersand, quotes and a hash, so it arrives intact only if the
        // client escapes it for both the search phrase and the address. Its id b-2 is also listed
        // below as similar to Alder, which makes it a seed that could come back as a suggestion.
        artistIds = {{QStringLiteral("Alder"), QStringLiteral("a-1")},
                     {QStringLiteral("Birch & \"Co\" #2"), QStringLiteral("b-2")}};
        // The handler looks names up when a request arrives. An unknown name gives an empty id and
        // so an empty artist list, which is a valid answer and not an error.
        server.route("GET", QStringLiteral("/ws/2/artist"), [this](const TestHttpServer::Request& request) {
            const QString id = artistIds.value(askedName(request));
            if (id.isEmpty()) return Reply::json(R"({"artists":[]})");
            // The extra braces matter: nlohmann reads a list of string-keyed pairs as an object,
            // and the pair of braces around it makes an array with that one object.
            return Reply::json(dump({{"artists", {{{"id", id.toStdString()}, {"score", 100}}}}}));
        });
        server.route("GET", QStringLiteral("/lb/similar-artists/json"), [this](const TestHttpServer::Request& request) {
            const QString id = request.query.queryItemValue(QStringLiteral("artist_mbids"));
            // The default is an empty array because a default-made json value would be sent as
            // null.
            return Reply::json(dump(similar.value(id, nlohmann::json::array())));
        });
        // Artist s-none has no albums. Others get a live album first and a plain one second, so a
        // client that took the first entry would pick the wrong title.
        server.route("GET", QStringLiteral("/ws/2/release-group"), [](const TestHttpServer::Request& request) {
            const std::string artist = request.query.queryItemValue(QStringLiteral("artist")).toStdString();
            if (artist == "s-none") return Reply::json(R"({"release-groups":[]})");
            return Reply::json(dump({{"release-groups",
                                      {{{"id", "live-" + artist}, {"title", "Live"}, {"secondary-types", {"Live"}}},
                                       {{"id", "rg-" + artist}, {"title", "Top of " + artist}, {"secondary-types", nlohmann::json::array()}}}}}));
        });
        // The best score belongs to an artist the ranking test marks as owned, and the third entry
        // is itself a seed there. Larch appears under both seeds, so its scores have to be added
        // up.
        similar.insert(QStringLiteral("a-1"), nlohmann::json::array({
            {{"artist_mbid", "s-owned"}, {"name", "The Owned Ones"}, {"score", 900}},
            {{"artist_mbid", "s-1"}, {"name", "Spruce"}, {"score", 500}},
            {{"artist_mbid", "b-2"}, {"name", "Birch & \"Co\" #2"}, {"score", 400}},
            {{"artist_mbid", "s-none"}, {"name", "Larch"}, {"score", 100}},
        }));
        similar.insert(QStringLiteral("b-2"), nlohmann::json::array({
            {{"artist_mbid", "s-2"}, {"name", "Willow"}, {"score", 450}},
            {{"artist_mbid", "s-none"}, {"name", "Larch"}, {"score", 100}},
        }));
    }

    // Builds the client on first use and hands out the same one afterwards, so what it keeps
    // between calls lasts for the whole test. Changes to `services` belong before the first call.
    app::ListenBrainzSuggestions& finder() {
        if (!made) made = std::make_unique<app::ListenBrainzSuggestions>(services, ks::Clock::system());
        return *made;
    }

    // What one search emitted, in order. Each entry of `lists` is a complete list as it stood at
    // that signal, not an addition to the one before.
    struct Told {
        QList<QList<app::Suggestion>> lists;
        QStringList failures;
    };
    // Runs a search to its end (or failure) and keeps what it told.
    Told searchAll(const QStringList& names, QSet<QString> owned = {}) {
        Told told;
        // The signals are connected after suggest() has returned, so anything emitted during that
        // call would be missed. The search has to report from the event loop, which runUntil()
        // drives below.
        std::unique_ptr<app::SuggestionSearch> search = finder().suggest(names, ownedNow(std::move(owned)));
        // The lambdas hold `told` by reference. It is declared before `search` and so outlives it,
        // and the connections end when the search is destroyed.
        QObject::connect(search.get(), &app::SuggestionSearch::listed, [&told](const QList<app::Suggestion>& list) { told.lists.append(list); });
        QObject::connect(search.get(), &app::SuggestionSearch::failed, [&told](const QString& message) { told.failures.append(message); });
        // This has to be EXPECT, as ASSERT cannot be used in a function that returns a value. A
        // search that does not end in time is reported here, and the caller still gets whatever
        // was told.
        EXPECT_TRUE(kstest::runUntil([&] { return search->ended(); }));
        return told;
    }

    TestHttpServer server;
    app::SuggestionServices services;
    // The route handlers read this table and the next through `this` at each request, so an entry
    // changed later in a test shows in the answers that follow.
    QHash<QString, QString> artistIds;
    QHash<QString, nlohmann::json> similar;
    // Declared last and therefore destroyed first, while the server and the addresses it was built
    // with still exist.
    std::unique_ptr<app::ListenBrainzSuggestions> made;
};

TEST_F(SuggestionServicesTest, aSearchRanksSimilarArtistsLeavesOutOwnedOnesAndSeedsAndThenAddsTheirAlbums) {
    const QString birch = QStringLiteral("Birch & \"Co\" #2");
    // The owned artist is given as "owned ones" while ListenBrainz says "The Owned Ones", so the
    // match has to ignore case and the article. Left in, that artist would lead with 2 × 900 =
    // 1800, and the seed Birch would come third with 2 × 400 = 800.
    const Told told = searchAll({QStringLiteral("Alder"), QStringLiteral("Alder"), birch},
                                {QStringLiteral("owned ones")});
    ASSERT_TRUE(told.failures.isEmpty()) << told.failures.join(QStringLiteral("; ")).toStdString();
    ASSERT_FALSE(told.lists.isEmpty());
    QStringList first;
    for (const app::Suggestion& suggestion : told.lists.front()) first << suggestion.name;
    // Alder counts twice: Spruce 1000, Willow 450, Larch 200 + 100.
    EXPECT_EQ(first, (QStringList{"Spruce", "Willow", "Larch"}));
    // A suggestion names the seed that led to it: Spruce is listed under Alder alone and Willow
    // under Birch alone.
    EXPECT_EQ(told.lists.front().front().seed, QStringLiteral("Alder"));
    EXPECT_EQ(told.lists.front().at(1).seed, birch);
    // The first list comes before any album lookup has finished, so names can be shown without
    // waiting for titles.
    EXPECT_FALSE(told.lists.front().front().albumTitle);

    // Again each time one gains its album; Larch has none.
    ASSERT_EQ(told.lists.size(), 3);
    const app::Suggestion spruce = told.lists.back().front();
    // The live album s-1 lists first was passed over for the one without secondary types.
    EXPECT_EQ(spruce.albumTitle, QStringLiteral("Top of s-1"));
    EXPECT_EQ(spruce.releaseGroupId, QStringLiteral("rg-s-1"));
    EXPECT_EQ(spruce.coverUrl, server.url(QStringLiteral("/caa/release-group/rg-s-1/front-250")).toString());
    // The pages meant for a browser are on the public site, although the requests themselves go to
    // the address set in `services`.
    EXPECT_EQ(spruce.albumPage(), QUrl(QStringLiteral("https://musicbrainz.org/release-group/rg-s-1")));
    EXPECT_EQ(spruce.artistPage(), QUrl(QStringLiteral("https://musicbrainz.org/artist/s-1")));
    EXPECT_FALSE(told.lists.back().at(2).albumTitle);

    // The hostile name reached MusicBrainz whole, and every request said who asks.
    QStringList asked;
    for (const auto& request : server.requestsFor(QStringLiteral("/ws/2/artist"))) asked << askedName(request);
    // Alder was passed twice but is looked up once: repeats raise a seed's weight, not the number
    // of requests.
    EXPECT_EQ(asked, (QStringList{"Alder", birch}));
    for (const auto& request : server.requests())
        EXPECT_EQ(request.header("User-Agent"), QByteArray("Kestrand/test (https://kestrand.example)")) << request.path;
}

TEST_F(SuggestionServicesTest, aSearchWithoutSeedsTellsOneEmptyListAndAsksNobody) {
    // Both names are placeholders, so no seed is left. The search still ends with a list, and a
    // listener need not treat this case as a failure.
    const Told told = searchAll({QStringLiteral("Various Artists"), QStringLiteral("VA")});
    ASSERT_EQ(told.lists.size(), 1);
    EXPECT_TRUE(told.lists.front().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SuggestionServicesTest, aSearchFailsOnlyWhenNoSeedAnswered) {
    // This replaces the fixture's route. The artist lookup still works, so the failure comes from
    // the similar-artists step and its message names ListenBrainz.
    server.route("GET", QStringLiteral("/lb/similar-artists/json"), Reply::withStatus(503));
    const Told failed = searchAll({QStringLiteral("Alder")});
    EXPECT_TRUE(failed.lists.isEmpty());
    EXPECT_EQ(failed.failures, (QStringList{"ListenBrainz is busy. Try again in a moment."}));

    // One seed answers, the other's lookup fails: the answer is shown.
    server.route("GET", QStringLiteral("/lb/similar-artists/json"), [this](const TestHttpServer::Request& request) {
        const QString id = request.query.queryItemValue(QStringLiteral("artist_mbids"));
        // Alder's lookup breaks with a 500 while Birch still gets its normal list.
        if (id == QLatin1String("a-1")) return Reply::withStatus(500);
        return Reply::json(dump(similar.value(id)));
    });
    const Told half = searchAll({QStringLiteral("Alder"), QStringLiteral("Birch & \"Co\" #2")});
    EXPECT_TRUE(half.failures.isEmpty());
    ASSERT_FALSE(half.lists.isEmpty());
    // With Birch as the one answering seed, Willow's 450 beats Larch's 100.
    EXPECT_EQ(half.lists.front().front().name, QStringLiteral("Willow"));
}

TEST_F(SuggestionServicesTest, aCancelledSearchTellsNothingMore) {
    TestHttpServer::Reply slow = Reply::json(dump(similar.value(QStringLiteral("a-1"))));
    // The delay leaves time to drop the search while its request is still waiting for an answer.
    slow.delayMs = 300;
    server.route("GET", QStringLiteral("/lb/similar-artists/json"), slow);
    int told = 0;
    {
        // The block ends the life of `search`; destroying it is how a search is cancelled.
        std::unique_ptr<app::SuggestionSearch> search = finder().suggest({QStringLiteral("Alder")}, ownedNow({}));
        QObject::connect(search.get(), &app::SuggestionSearch::listed, [&told] { ++told; });
        // Waiting until the server has the request makes sure the search is dropped in mid-request
        // and not before it asked anything.
        ASSERT_TRUE(kstest::runUntil([&] { return !server.requestsFor(QStringLiteral("/lb/similar-artists/json")).isEmpty(); }));
    }
    // The condition is never true, so this simply runs the event loop for 600 ms, twice the
    // reply's delay. A late answer has time to arrive and do harm; the false result is expected
    // and ignored.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_EQ(told, 0);
    // No album lookup means that the work behind the search stopped too, not just its signals.
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/ws/2/release-group")).isEmpty());
}

TEST_F(SuggestionServicesTest, listeningPagesAreKeptWhenFoundAndAskedAgainAfterAFailure) {
    const QString path = QStringLiteral("/ws/2/release-group/rg-1");
    // The middle relation is a script address, which has to be left out of the pages found.
    server.route("GET", path, Reply::json(dump({{"relations", {
        {{"url", {{"resource", "https://open.spotify.com/album/x"}}}},
        {{"url", {{"resource", "javascript:alert(1)"}}}},
        {{"url", {{"resource", "https://music.apple.com/album/y"}}}},
    }}})));
    app::Suggestion suggestion{QStringLiteral("s-1"), QStringLiteral("Spruce"), QStringLiteral("Alder"),
                               QStringLiteral("Cones & Needles"), QStringLiteral("rg-1"), std::nullopt};
    // One request fails and the route above answers from then on, so the first call below throws
    // and the second finds the pages.
    server.failNext(path, Reply::withStatus(500));
    EXPECT_EQ(kstest::failureOf(finder().listenPages(suggestion)), QStringLiteral("MusicBrainz answered with an error (500)."));
    const auto pages = kstest::runTask(finder().listenPages(suggestion));
    EXPECT_EQ(pages.keys(), (QList<app::ListenService>{app::ListenService::spotify, app::ListenService::appleMusic}));
    // The third call has to be answered from what was kept: one failed request and one good one
    // make the two counted next.
    kstest::runTask(finder().listenPages(suggestion));
    EXPECT_EQ(server.requestsFor(path).size(), 2) << "the found pages were kept";

    EXPECT_EQ(kstest::runTask(finder().listenLink(suggestion, app::ListenService::spotify)),
              QUrl(QStringLiteral("https://open.spotify.com/album/x")));
    // The album has no Tidal relation, so the link falls back to a search for artist and title
    // together. The ampersand in the title must not cut the text short.
    const QUrl search = kstest::runTask(finder().listenLink(suggestion, app::ListenService::tidal));
    EXPECT_EQ(search.host(), QStringLiteral("listen.tidal.com"));
    EXPECT_EQ(QUrlQuery(search).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
              QStringLiteral("Spruce Cones & Needles"));

    // Without a top album there is nothing to ask: every service is a search.
    suggestion.releaseGroupId.reset();
    suggestion.albumTitle.reset();
    EXPECT_TRUE(kstest::runTask(finder().listenPages(suggestion)).isEmpty());
}

TEST_F(SuggestionServicesTest, theTrackListOfTheTopAlbumComesFromItsRelease) {
    // Both tracks have position 1 on their own disc, and the second has no length, so the listing
    // must take the disc from the medium and cope with a missing value.
    server.route("GET", QStringLiteral("/ws/2/release"), Reply::json(dump({{"releases", {{
        {"date", "1999-04-01"},
        {"media", {{{"position", 1}, {"tracks", {{{"title", "One"}, {"position", 1}, {"length", 185000}}}}},
                   {{"position", 2}, {"tracks", {{{"title", "Two"}, {"position", 1}}}}}}},
    }}}})));
    const app::Suggestion suggestion{QStringLiteral("s-1"), QStringLiteral("Spruce"), QStringLiteral("Alder"),
                                     QStringLiteral("Cones"), QStringLiteral("rg-1"), std::nullopt};
    const std::optional<app::AlbumListing> listing = kstest::runTask(finder().listingOf(suggestion));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->year, QStringLiteral("1999"));
    ASSERT_EQ(listing->tracks.size(), 2);
    // The numbers are the track's position, its disc and its length in milliseconds. For "Two" the
    // missing length stays absent instead of turning into 0.
    EXPECT_EQ(listing->tracks.at(0), (app::ListedTrack{"One", 1, 1, 185000, std::nullopt}));
    EXPECT_EQ(listing->tracks.at(1), (app::ListedTrack{"Two", 1, 2, std::nullopt, std::nullopt}));
    EXPECT_FALSE(listing->appleMusicUrl);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/ws/2/release")).front().query.queryItemValue(QStringLiteral("release-group")),
              QStringLiteral("rg-1"));
}

class ItunesPreviewsTest : public ::testing::Test {
protected:
    // The initialiser calls server.url(), which works because `server` is declared before
    // `previews` and so is already built. Swapping the two members would use the server before it
    // exists.
    ItunesPreviewsTest() : previews(server.url(QStringLiteral("/")), QStringLiteral("Kestrand/test")) {
        server.route("GET", QStringLiteral("/search"), [](const TestHttpServer::Request& request) {
            // The same path serves album and song searches, and the entity parameter tells them
            // apart. The first album has the exact title but another artist; the right one carries
            // a "(Deluxe)" suffix, so matching must check the artist and allow for the suffix.
            if (request.query.queryItemValue(QStringLiteral("entity")) == QLatin1String("album"))
                return Reply::json(dump({{"results", {
                    {{"artistName", "Someone Else"}, {"collectionName", "Cones"}, {"collectionId", 9}},
                    {{"artistName", "Spruce"}, {"collectionName", "Cones (Deluxe)"}, {"collectionId", 7}},
                }}}));
            return Reply::json(dump({{"results", {
                {{"artistName", "Spruce"}, {"trackName", "Hit"}, {"trackNumber", 4}, {"previewUrl", "https://clips.example/hit.m4a"}},
                {{"artistName", "Not Spruce"}, {"trackName", "Other"}},
            }}}));
        });
        // The reply mixes the album's own entry with its tracks, told apart by wrapperType. The
        // second track's preview is a local file address, which must not reach the listing.
        server.route("GET", QStringLiteral("/lookup"), Reply::json(dump({{"results", {
            {{"wrapperType", "collection"}, {"releaseDate", "2004-05-06T07:00:00Z"}, {"collectionViewUrl", "https://music.apple.com/album/7"}},
            {{"wrapperType", "track"}, {"trackName", "Needle"}, {"trackNumber", 1}, {"discNumber", 1},
             {"trackTimeMillis", 30000}, {"previewUrl", "https://clips.example/needle.m4a"}},
            {{"wrapperType", "track"}, {"trackName", "Sap"}, {"trackNumber", 2}, {"discNumber", 1},
             {"previewUrl", "file:///home/someone/secret.m4a"}},
        }}})));
    }

    TestHttpServer server;
    app::ItunesPreviews previews;
};

TEST_F(ItunesPreviewsTest, anAlbumListsItsTracksWithWebPreviewsOnly) {
    const auto listing = kstest::runTask(previews.listing(QStringLiteral("Spruce"), QStringLiteral("Cones")));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->year, QStringLiteral("2004"));
    EXPECT_EQ(listing->appleMusicUrl, QUrl(QStringLiteral("https://music.apple.com/album/7")));
    ASSERT_EQ(listing->tracks.size(), 2);
    EXPECT_EQ(listing->tracks.at(0).preview, app::ApplePreview{QUrl(QStringLiteral("https://clips.example/needle.m4a"))});
    EXPECT_FALSE(listing->tracks.at(1).preview) << "a clip that is not on the web is not played";
    // Id 7 shows that the album by Spruce was chosen over id 9, the same title by someone else.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/lookup")).front().query.queryItemValue(QStringLiteral("id")), QStringLiteral("7"));

    // Only the letter case differs from the first call, so both share one kept answer and the
    // search count stays at one.
    kstest::runTask(previews.listing(QStringLiteral("spruce"), QStringLiteral("CONES")));
    EXPECT_EQ(server.requestsFor(QStringLiteral("/search")).size(), 1) << "kept per folded artist and album";
}

TEST_F(ItunesPreviewsTest, withoutAnAlbumTheArtistsPopularTracksAreListed) {
    const auto listing = kstest::runTask(previews.listing(QStringLiteral("Spruce"), std::nullopt));
    ASSERT_TRUE(listing);
    // The song by "Not Spruce" is dropped although the store returned it.
    ASSERT_EQ(listing->tracks.size(), 1);
    EXPECT_EQ(listing->tracks.front().name, QStringLiteral("Hit"));
    // The store gives this song number 4, but in a list of popular tracks that number would not be
    // its place, so it is left empty.
    EXPECT_FALSE(listing->tracks.front().trackNumber);
    EXPECT_FALSE(listing->appleMusicUrl);
}

TEST_F(ItunesPreviewsTest, aFailureOfTheStoreIsAnApplePreviewErrorAndIsNotKept) {
    server.failNext(QStringLiteral("/search"), Reply::withStatus(500));
    EXPECT_THROW(kstest::runTask(previews.listing(QStringLiteral("Spruce"), QStringLiteral("Cones"))), app::ApplePreviewError);
    // The second call must ask again and succeed; a kept failure would throw here too.
    EXPECT_TRUE(kstest::runTask(previews.listing(QStringLiteral("Spruce"), QStringLiteral("Cones"))));
}

} // namespace
