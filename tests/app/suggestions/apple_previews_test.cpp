// The previews of a suggested album from a stand-in for the iTunes Search API on 127.0.0.1.
#include "app/suggestions/apple_previews.h"
#include "app/suggestions/suggestion_errors.h"

#include "tests/support/hasty_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

namespace {

using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;

// Text that is not valid JSON throws here, so a typing error in test data shows up as a failing
// test and not as an empty reply.
nlohmann::json parsed(const char* text) { return nlohmann::json::parse(text); }

// Picking goes through the results in order: an equal title ends the search, otherwise the best
// score wins, and a later result with the same score does not push out an earlier one.
TEST(ApplePreviewPick, anEqualTitleWinsAtOnceElseTheBestGradeWithoutEditionMarks) {
    struct Case {
        const char* what;
        const char* results;
        const char* album;
        std::optional<int> picked; // collectionId
    };
    // The raw strings with edition marks need the "js" delimiter, because a title such as "Needles
    // (Deluxe Edition)" followed by its quote would end a plain raw string. In the first case
    // result 1 equals the title only once its mark is dropped, so the plain title of result 2
    // beats it, and result 3 comes too late.
    const QList<Case> cases = {
        {"an edition mark scores as the plain title; a later equal title wins",
         R"js([{"collectionId": 1, "artistName": "Spruce", "collectionName": "Needles (Deluxe Edition)"},
             {"collectionId": 2, "artistName": "Spruce", "collectionName": "Needles"},
             {"collectionId": 3, "artistName": "Spruce", "collectionName": "Needles"}])js",
         "Needles", 2},
        {"the first of equal scores stays",
         R"js([{"collectionId": 1, "artistName": "Spruce", "collectionName": "Needles (Remastered)"},
             {"collectionId": 2, "artistName": "Spruce", "collectionName": "Needles - 2011 Remaster"}])js",
         "Needles", 1},
        {"another artist, a title that does not match, or a bad id give nothing",
         R"([{"collectionId": 1, "artistName": "Fir", "collectionName": "Needles"},
             {"collectionId": 2, "artistName": "Spruce", "collectionName": "Cones"},
             {"collectionId": "3", "artistName": "Spruce", "collectionName": "Needles"}])",
         "Needles", std::nullopt},
    };
    for (const Case& one : cases) {
        const std::optional<nlohmann::json> picked = app::ApplePreviews::pick(parsed(one.results), "Spruce", one.album);
        EXPECT_EQ(picked ? std::optional<int>((*picked)["collectionId"].get<int>()) : std::nullopt, one.picked) << one.what;
    }
}

// Members are built in the order they are declared, and that order is needed: the limiter takes
// the clock, and the previews take the server's address and the limiter.
class ApplePreviewsTest : public ::testing::Test {
protected:
    // The country comes from a function; its "GB" has to turn up in the search query.
    ApplePreviewsTest() : limiter_(clock_), previews_(http_.url("/itunes"), limiter_, [] { return QStringLiteral("GB"); }) {}

    // The function runs for every request and sees its query, so one path can give different
    // answers to different searches. It is captured by value because the route outlives this call.
    void answer(const QString& path, std::function<nlohmann::json(const TestHttpServer::Request&)> results) {
        http_.route("GET", path, [results](const TestHttpServer::Request& request) {
            return Reply::json(QByteArray::fromStdString(nlohmann::json{{"results", results(request)}}.dump()));
        });
    }

    TestHttpServer http_;
    kstest::HastyClock clock_;
    app::WindowLimiter limiter_;
    app::ApplePreviews previews_;
};

// Follows an album through both requests: the search gives the album, its year and its link, and
// the lookup by collection id gives the songs.
TEST_F(ApplePreviewsTest, anAlbumListsItsSongsByDiscAndNumberWithHttpsPreviewsOnly) {
    answer("/itunes/search", [](const TestHttpServer::Request&) {
        return parsed(R"([{"collectionId": 7, "artistName": "Spruce", "collectionName": "Needles",
                           "releaseDate": "1998-05-01T07:00:00Z", "collectionViewUrl": "https://music.apple.com/album/7"}])");
    });
    answer("/itunes/lookup", [](const TestHttpServer::Request&) {
        // Of the five rows the collection itself and the track without a name are dropped, which
        // leaves three. "Two" has no disc number and sorts as if on disc 1, so the order is One,
        // Two, Second disc.
        return parsed(R"([{"wrapperType": "collection", "collectionId": 7},
            {"wrapperType": "track", "trackName": "Second disc", "discNumber": 2, "trackNumber": 1},
            {"wrapperType": "track", "trackName": "Two", "trackNumber": 2, "trackTimeMillis": 61000,
             "previewUrl": "http://audio.example/two.m4a"},
            {"wrapperType": "track", "trackName": "One", "discNumber": 1, "trackNumber": 1,
             "previewUrl": "https://audio.example/one.m4a"},
            {"wrapperType": "track", "trackNumber": 3}])");
    });
    const std::optional<app::AlbumListing> listing = kstest::runTask(previews_.listing("Spruce", QStringLiteral("Needles")));
    ASSERT_TRUE(listing);
    // Only the year is taken from the full release date "1998-05-01T07:00:00Z".
    EXPECT_EQ(listing->year, "1998");
    EXPECT_EQ(listing->appleMusicUrl, QUrl("https://music.apple.com/album/7"));
    ASSERT_EQ(listing->tracks.size(), 3);
    EXPECT_EQ(listing->tracks.at(0), (app::ListedTrack{"One", 1, 1, std::nullopt, app::ApplePreview{QUrl("https://audio.example/one.m4a")}}));
    EXPECT_EQ(listing->tracks.at(1), (app::ListedTrack{"Two", 2, std::nullopt, 61000, std::nullopt})) << "plain http: no preview";
    EXPECT_EQ(listing->tracks.at(2).name, "Second disc");
    const auto search = http_.requestsFor("/itunes/search").first().query;
    EXPECT_EQ(search.queryItemValue("term", QUrl::FullyDecoded), "Spruce Needles");
    EXPECT_EQ(search.queryItemValue("entity"), "album");
    EXPECT_EQ(search.queryItemValue("country"), "GB");
    EXPECT_EQ(http_.requestsFor("/itunes/lookup").first().query.queryItemValue("id"), "7");

    // Kept per folded artist and album.
    EXPECT_EQ(kstest::runTask(previews_.listing("SPRUCE", QStringLiteral("needles"))), listing);
    // Two listings but one search: the second call, in other letter case, was answered from what
    // the first had kept.
    EXPECT_EQ(http_.requestsFor("/itunes/search").size(), 1);
}

// The path is longer here: album search, artist search, lookup of the artist's albums, then lookup
// of the album's songs. Each step needs the id found by the one before.
TEST_F(ApplePreviewsTest, anAlbumTheCombinedSearchMissesIsFoundInTheArtistsCatalogue) {
    answer("/itunes/search", [](const TestHttpServer::Request& request) {
        // "Sprucetones" comes first but only begins like the wanted name. Taking it would make the
        // next lookup ask for id 5 and not 6.
        if (request.query.queryItemValue("entity") == "musicArtist")
            return parsed(R"([{"artistId": 5, "artistName": "Sprucetones"}, {"artistId": 6, "artistName": "Spruce"}])");
        return parsed(R"([{"collectionId": 1, "artistName": "Spruce", "collectionName": "Something Else"}])");
    });
    answer("/itunes/lookup", [](const TestHttpServer::Request& request) {
        // The reply starts with a row for the artist, which has no album fields and must be passed
        // over before album 9 can be picked.
        if (request.query.queryItemValue("entity") == "album")
            return parsed(R"([{"wrapperType": "artist", "artistId": 6},
                {"collectionId": 9, "artistName": "Spruce", "collectionName": "Needles", "collectionViewUrl": "https://music.apple.com/album/9"}])");
        return parsed(R"([{"wrapperType": "track", "trackName": "Needle", "trackNumber": 1}])");
    });
    const std::optional<app::AlbumListing> listing = kstest::runTask(previews_.listing("Spruce", QStringLiteral("Needles")));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->tracks.first().name, "Needle");
    // The album row has no release date, so the year stays empty instead of failing the listing.
    EXPECT_FALSE(listing->year);
    const auto lookups = http_.requestsFor("/itunes/lookup");
    ASSERT_EQ(lookups.size(), 2);
    EXPECT_EQ(lookups.at(0).query.queryItemValue("id"), "6");
    EXPECT_EQ(lookups.at(0).query.queryItemValue("limit"), "200");
    EXPECT_EQ(lookups.at(1).query.queryItemValue("id"), "9");
}

TEST_F(ApplePreviewsTest, withoutAnAlbumTheArtistsPopularSongsAreListedWithoutNumbers) {
    answer("/itunes/search", [](const TestHttpServer::Request&) {
        nlohmann::json songs = nlohmann::json::array();
        songs.push_back({{"artistName", "Somebody Else"}, {"trackName", "Not theirs"}});
        // Twelve matching songs follow one by somebody else. That one is skipped and the rest is
        // cut at ten, so "Song 0" is first and "Song 9" last.
        for (int i = 0; i < 12; ++i)
            songs.push_back({{"artistName", "Willow"}, {"trackName", "Song " + std::to_string(i)}, {"trackNumber", i},
                             {"discNumber", 1}, {"artistViewUrl", "https://music.apple.com/artist/3"}});
        return songs;
    });
    const std::optional<app::AlbumListing> listing = kstest::runTask(previews_.listing("Willow", std::nullopt));
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->tracks.size(), 10);
    EXPECT_EQ(listing->tracks.first().name, "Song 0");
    // The reply did carry a track number 3 and a disc number 1 for this song; both are dropped,
    // since these songs are not the running order of one album.
    EXPECT_FALSE(listing->tracks.at(3).trackNumber);
    EXPECT_FALSE(listing->tracks.at(3).discNumber);
    EXPECT_EQ(listing->appleMusicUrl, QUrl("https://music.apple.com/artist/3"));
    const auto search = http_.requestsFor("/itunes/search").first().query;
    EXPECT_EQ(search.queryItemValue("entity"), "song");
    EXPECT_EQ(search.queryItemValue("limit"), "25");
    // The server gives the same rows whoever is asked for, and none is by "Nobody", so no songs
    // remain and the listing is empty.
    EXPECT_FALSE(kstest::runTask(previews_.listing("Nobody", QStringLiteral(" "))).has_value()) << "a blank album is none";
}

TEST_F(ApplePreviewsTest, failuresSayWhatHappenedAndAreNotKept) {
    struct Case {
        Reply reply;
        const char* message;
    };
    // 403 and 429 share one message, while other error codes name their number. The byte 0xFF
    // cannot occur in UTF-8, so that body arrives with success but cannot be parsed.
    const QList<Case> cases = {
        {Reply::withStatus(403), "Apple is busy. Try again in a minute."},
        {Reply::withStatus(429), "Apple is busy. Try again in a minute."},
        {Reply::withStatus(500), "Apple answered 500."},
        {Reply::json("{\"results\": [\xff]}"), "Apple sent something unreadable."},
        {Reply::dropped(), "Could not reach Apple. Check your connection."},
    };
    // The same artist and album are asked for every time. If a failure were kept, the later cases
    // would repeat the first message.
    for (const Case& one : cases) {
        http_.route("GET", "/itunes/search", one.reply);
        EXPECT_EQ(kstest::failureOf(previews_.listing("Spruce", QStringLiteral("Needles"))), one.message);
    }
    // An empty but readable reply is not a failure: the listing has no value and nothing is
    // thrown. It also shows that the five failures before it left nothing behind.
    answer("/itunes/search", [](const TestHttpServer::Request&) { return nlohmann::json::array(); });
    EXPECT_FALSE(kstest::runTask(previews_.listing("Spruce", QStringLiteral("Needles"))).has_value());
}

} // namespace
