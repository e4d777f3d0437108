// Where a suggested album can be listened to: the services' album pages among the links of the
// album's releases on MusicBrainz, and their search pages when there is none.
#include "app/artwork/music_brainz_releases.h"
#include "app/suggestions/listen_service.h"
#include "app/suggestions/suggestion_finder.h"

#include "tests/app/ui/library/peeks/suggestions_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using app::ListenService;
using Reply = kstest::TestHttpServer::Reply;

// A page is rebuilt from the album id found in the link rather than passed through, so links of
// different shapes for one album give the same page. A link that belongs to another service, or
// that does not name an album, gives no page at all.
TEST(ListenLinks, albumLinksBecomeTheServicesOwnAlbumPages) {
    struct Case {
        const char* link;
        ListenService service;
        const char* page; // empty for none
    };
    const QList<Case> cases = {
        {"https://open.spotify.com/album/4aawyAB9vmqN3uQ7FjRGTy", ListenService::spotify,
         "https://open.spotify.com/album/4aawyAB9vmqN3uQ7FjRGTy"},
        {" https://open.spotify.com/intl-de/album/abc?si=1 ", ListenService::spotify, "https://open.spotify.com/album/abc"},
        {"https://open.spotify.com/album/abc/extra", ListenService::spotify, ""},
        {"https://open.spotify.com/track/abc", ListenService::spotify, ""},
        {"https://www.tidal.com/browse/album/123", ListenService::tidal, "https://listen.tidal.com/album/123"},
        {"https://tidal.com/album/12x", ListenService::tidal, ""},
        {"https://music.apple.com/gb/album/the-name/1440857781", ListenService::appleMusic,
         "https://music.apple.com/album/1440857781"},
        {"https://itunes.apple.com/us/album/the-name/id1440857781", ListenService::appleMusic,
         "https://music.apple.com/album/1440857781"},
        {"https://music.apple.com/gb/album/1440857781/the-name", ListenService::appleMusic, ""},
        {"https://www.youtube.com/playlist?list=OLAK5uy_abc", ListenService::youtubeMusic,
         "https://music.youtube.com/playlist?list=OLAK5uy_abc"},
        {"https://music.youtube.com/playlist?list=PLabc", ListenService::youtubeMusic, ""},
        {"https://music.youtube.com/browse/MPREb_xyz", ListenService::youtubeMusic, "https://music.youtube.com/browse/MPREb_xyz"},
        {"https://www.youtube.com/browse/MPREb_xyz", ListenService::youtubeMusic, ""},
        {"https://open.spotify.com/album/abc", ListenService::tidal, ""},
        {"not a link at all", ListenService::spotify, ""},
        {"/album/abc", ListenService::spotify, ""},
    };
    for (const Case& one : cases) {
        const std::optional<QUrl> page = app::albumPageOf(one.service, QString::fromUtf8(one.link));
        // A missing page becomes a null QString, which Qt compares as equal to an empty one, so it
        // matches the "" of the rejected rows.
        EXPECT_EQ(page ? page->toString() : QString(), QString::fromUtf8(one.page)) << one.link;
    }
}

TEST(ListenLinks, theEarliestDatedReleaseGivesEachServicesPage) {
    // Of the five Spotify links, "1999" comes before "2004-03-01", and the first of the two 1999
    // links wins the tie. The undated link at the head of the list loses to the dated ones, so an
    // empty date must not sort as the smallest string.
    const QList<app::ReleaseLink> links = {
        {"https://open.spotify.com/album/first", ""},
        {"https://open.spotify.com/album/dated", "2004-03-01"},
        {"https://open.spotify.com/album/undated", ""},
        {"https://open.spotify.com/album/earlier", "1999"},
        {"https://open.spotify.com/album/same", "1999"},
        {"https://music.apple.com/album/7", "2020"},
    };
    const QMap<ListenService, QUrl> pages = app::albumPages(links);
    EXPECT_EQ(pages.value(ListenService::spotify).toString(), "https://open.spotify.com/album/earlier");
    EXPECT_EQ(pages.value(ListenService::appleMusic).toString(), "https://music.apple.com/album/7");
    // A service without a link has no entry. Checking with contains matters, as value would return
    // an empty QUrl for a missing key as well.
    EXPECT_FALSE(pages.contains(ListenService::tidal));
}

TEST(ListenLinks, searchPagesHoldTheWholeQueryAndTheReleaseLinksAreReadInOrder) {
    // Each of these signs would change the meaning of a URL if left bare: the slash splits a path,
    // the ampersand starts another parameter, the hash starts the fragment and the question mark
    // starts the query. Spotify takes the text as a path segment and the others as a query value,
    // so both places are covered.
    const QString text = QStringLiteral("AC/DC & Friends #1 ?x=y");
    const QStringList expected = {"https://open.spotify.com/search/AC%2FDC%20%26%20Friends%20%231%20%3Fx%3Dy",
                                  "https://listen.tidal.com/search?q=AC%2FDC%20%26%20Friends%20%231%20%3Fx%3Dy",
                                  "https://music.apple.com/search?term=AC%2FDC%20%26%20Friends%20%231%20%3Fx%3Dy",
                                  "https://music.youtube.com/search?q=AC%2FDC%20%26%20Friends%20%231%20%3Fx%3Dy"};
    QStringList made;
    // FullyEncoded is needed for the comparison, since the default form of toString decodes signs
    // such as %20. The pages are compared as one list, which also fixes the order of
    // listenServices.
    for (ListenService service : app::listenServices()) made.append(app::searchPageOf(service, text).toString(QUrl::FullyEncoded));
    EXPECT_EQ(made, expected);

    // A relation whose url is a string, a relation without a url and a release that is a string
    // are passed over without losing their neighbours. The second release has no date, which is
    // read as an empty one.
    const nlohmann::json answer = nlohmann::json::parse(R"({"releases": [
        {"date": "2001", "relations": [{"url": {"resource": "https://a"}}, {"url": "not an object"}, {"type": "x"}]},
        {"relations": [{"url": {"resource": "https://b"}}]}, "not a release"]})");
    EXPECT_EQ(app::releaseLinksOf(answer), (QList<app::ReleaseLink>{{"https://a", "2001"}, {"https://b", ""}}));
}

TEST(ReleaseTracks, theEarliestDatedReleaseWithMediaListsItsTracksByDisc) {
    struct Case {
        const char* what;
        const char* answer;
        app::ReleaseTracks tracks;
    };
    // In the first row 2001-02 is the earliest but has no media, so 2001-03 is taken. Its tracks
    // stay in the order sent, disc 2 before disc 1, and a number may be a string or an integer and
    // goes before the position: 4, not 9. In the second row "A1" is no number, so position 1 is
    // used; the track without a title is dropped; the second medium counts as disc 2; and a track
    // with neither number nor position keeps an unset number.
    const QList<Case> cases = {
        {"the earliest dated release with media, its media numbered by position",
         R"({"releases": [
            {"date": "2005", "media": [{"position": 1, "tracks": [{"title": "Late", "number": "1"}]}]},
            {"date": "2001-02", "media": []},
            {"date": "2001-03", "media": [{"position": 2, "tracks": [{"title": "B", "number": "3", "length": 1000}]},
                                          {"position": 1, "tracks": [{"title": "A", "number": 4, "position": 9}]}]}]})",
         {"2001-03", {{2, 3, "B", 1000}, {1, 4, "A", std::nullopt}}}},
        {"undated releases: the first with media; a medium without a position counts; a vinyl side falls back",
         R"({"releases": [{"media": []},
            {"media": [{"tracks": [{"title": "A1 side", "number": "A1", "position": 1}, {"number": "2"}]},
                       {"tracks": [{"title": "No number"}]}]},
            {"media": [{"tracks": [{"title": "Other"}]}]}]})",
         {"", {{1, 1, "A1 side", std::nullopt}, {2, std::nullopt, "No number", std::nullopt}}}},
        {"no release with media", R"({"releases": [{"date": "2001"}]})", {"", {}}},
    };
    for (const Case& one : cases) EXPECT_EQ(app::releaseTracksOf(nlohmann::json::parse(one.answer)), one.tracks) << one.what;
}

class ListenLinksTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so links, kept answers and a server that was
    // taken down do not carry over to the next test.
    kstest::SuggestionServer server_;
};

TEST_F(ListenLinksTest, theListenLinkIsTheAlbumPageElseTheServicesSearch) {
    server_.pages.insert("rg-1", {"https://open.spotify.com/album/n1", "https://example.com/album/2"});
    // The search text is made of the second and fourth values, the artist and the album. Alder is
    // the seed that led to the artist and stays out of it.
    app::Suggestion withAlbum{"s-1", "Spruce", "Alder", "Needles", "rg-1", std::nullopt};
    app::SuggestionFinder& finder = server_.finder();
    EXPECT_EQ(kstest::runTask(finder.listenLink(withAlbum, ListenService::spotify)).toString(),
              "https://open.spotify.com/album/n1");
    // The group has no Tidal link, so the Tidal link falls back to a search although Spotify has
    // an album page.
    EXPECT_EQ(kstest::runTask(finder.listenLink(withAlbum, ListenService::tidal)).toString(QUrl::FullyEncoded),
              "https://listen.tidal.com/search?q=Spruce%20Needles");
    EXPECT_EQ(server_.http.requestsFor("/mb/ws/2/release").size(), 1) << "the pages are kept";
    const auto asked = server_.http.requestsFor("/mb/ws/2/release").first().query;
    EXPECT_EQ(asked.queryItemValue("status"), "official");
    EXPECT_EQ(asked.queryItemValue("inc"), "url-rels");

    // Without a release group there is nothing to look up: the pages are an empty map, not a
    // failure, and the search holds the artist's name alone.
    app::Suggestion artistOnly{"s-2", "Willow", "Alder", std::nullopt, std::nullopt, std::nullopt};
    EXPECT_TRUE(kstest::runTask(finder.listenPages(artistOnly)).isEmpty());
    EXPECT_EQ(kstest::runTask(finder.listenLink(artistOnly, ListenService::appleMusic)).toString(QUrl::FullyEncoded),
              "https://music.apple.com/search?term=Willow");

    // MusicBrainz out of reach: the search page, and the failure is not kept.
    server_.http.goDown();
    // This has to be a group that was not asked about before. The pages kept for rg-1 would be
    // answered without a request, and the lost connection would not show.
    app::Suggestion other{"s-3", "Hazel", "Birch", "Catkins", "rg-3", std::nullopt};
    EXPECT_EQ(kstest::failureOf(finder.listenPages(other)),
              "Could not reach MusicBrainz or ListenBrainz. Check your connection.");
    // The same failure that listenPages reports is absorbed by listenLink, so the user still gets
    // a page to open.
    EXPECT_EQ(kstest::runTask(finder.listenLink(other, ListenService::youtubeMusic)).toString(QUrl::FullyEncoded),
              "https://music.youtube.com/search?q=Hazel%20Catkins");
    ASSERT_TRUE(server_.http.comeBack());
    server_.pages.insert("rg-3", {"https://music.youtube.com/browse/MPREb_c"});
    EXPECT_EQ(kstest::runTask(finder.listenPages(other)).value(ListenService::youtubeMusic).toString(),
              "https://music.youtube.com/browse/MPREb_c");
}

TEST_F(ListenLinksTest, theMusicBrainzListingHasTheReleasesTracksWithoutPreviews) {
    // The values of a track are its title, its number on the disc, the disc and the length: Needle
    // is track 2 of disc 1, Cone track 1 of disc 2. The listing keeps this order.
    server_.releases.insert("rg-1", {{"Needle", 2, 1, 30000, {}}, {"Cone", 1, 2, std::nullopt, {}}});
    app::SuggestionFinder& finder = server_.finder();
    const app::Suggestion spruce{"s-1", "Spruce", "Alder", "Needles", "rg-1", std::nullopt};
    const std::optional<app::AlbumListing> listing = kstest::runTask(finder.listingOf(spruce));
    // The checks below dereference the optional, so the test has to stop here if there is no
    // listing.
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->year, "2001");
    EXPECT_FALSE(listing->appleMusicUrl);
    ASSERT_EQ(listing->tracks.size(), 2);
    EXPECT_EQ(listing->tracks.at(0), (app::ListedTrack{"Needle", 2, 1, 30000, std::nullopt}));
    EXPECT_EQ(listing->tracks.at(1).discNumber, 2);
    // The path is the same as for the listen links, but the query asks for recordings instead of
    // URL relations, so an answer to one cannot stand in for the other.
    const auto asked = server_.http.requestsFor("/mb/ws/2/release").first().query;
    EXPECT_EQ(asked.queryItemValue("inc"), "recordings");
    EXPECT_EQ(asked.queryItemValue("limit"), "25");

    // The server was given no releases for rg-2. The result is an unset optional rather than a
    // listing with no tracks, so a caller has one condition to check.
    const app::Suggestion empty{"s-2", "Willow", "Alder", "Bare", "rg-2", std::nullopt};
    EXPECT_FALSE(kstest::runTask(finder.listingOf(empty))) << "a release group without tracks lists nothing";
    const app::Suggestion noAlbum{"s-2", "Willow", "Alder", std::nullopt, std::nullopt, std::nullopt};
    EXPECT_FALSE(kstest::runTask(finder.listingOf(noAlbum)));
}

} // namespace
