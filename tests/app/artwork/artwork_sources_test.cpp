/*
 * Asks MusicBrainz, Apple and YouTube Music directly, without a search around them, and checks the
 * requests they send, the candidates they make of the recorded answers and the wording of their
 * failures. MusicBrainz comes from the world's finder, while the Apple and YouTube Music sources
 * are built inside the tests. Where a limiter gap or a retry wait is involved, the task is started
 * first, the fake clock is advanced while it is suspended, and runTask or failureOf then collects
 * the outcome. The last test checks Apple's static rules, which need no server.
 */
#include "tests/app/artwork/artwork_services_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace kstest {
namespace {

using Candidate = ks::ArtworkCandidate;

// A fresh stop for sources that require one; no test here sets it off.
std::shared_ptr<app::ArtworkStop> noStop() { return std::make_shared<app::ArtworkStop>(); }

class ArtworkSourcesTest : public ::testing::Test {
protected:
    // The members, the world included, are ready before this body runs. Routing so late is fine
    // because no source has asked anything yet.
    ArtworkSourcesTest() { servers.routeRecordings(); }

    // The order of these three members matters: the world is built from the servers, and
    // musicBrainz refers to an object inside the world's finder. Destruction runs the other way
    // round.
    ArtworkServers servers;
    ArtworkFinderWorld world{servers};
    app::MusicBrainzArt& musicBrainz = world.finder->musicBrainz();
};

TEST_F(ArtworkSourcesTest, MusicBrainzOffersTheFrontCoversOfTheMatchingReleaseGroups) {
    QCoro::Task<app::ArtworkCandidates> asking = musicBrainz.albumCovers("The Quiet Lanterns", "Harbour Lights (Deluxe Edition)", noStop());
    world.clock.advance(1'100); // the limiter's gap does not hold up the first request
    const app::ArtworkCandidates found = runTask(std::move(asking));
    // The live album has no cover (404): no candidate and no failure; a back cover is not offered.
    ASSERT_EQ(found.size(), 2);
    // The fields are provider, thumbnail, full picture, width, height, caption and credit. The
    // archive's answer yields no size here, so width and height stay empty.
    EXPECT_EQ(found.at(0), (Candidate{"Cover Art Archive", QUrl("https://coverart.example/release/111/100-500.jpg"),
                                      QUrl("https://coverart.example/release/111/100.jpg"), std::nullopt, std::nullopt,
                                      QString("Harbour Lights · 2004"), std::nullopt}));
    EXPECT_EQ(found.at(1).thumbUri, QUrl("https://coverart.example/release/111/300.png"));
    const QList<TestHttpServer::Request> searches = servers.musicBrainz.requestsFor("/ws/2/release-group");
    ASSERT_EQ(searches.size(), 1);
    // "(Deluxe Edition)" was part of the title asked for but is not in the query, so the edition
    // is dropped before searching. Full decoding is needed because the quotes and spaces travel
    // percent-encoded.
    EXPECT_EQ(searches.first().query.queryItemValue("query", QUrl::FullyDecoded),
              R"(releasegroup:"Harbour Lights" AND artist:"The Quiet Lanterns")");
    EXPECT_EQ(searches.first().query.queryItemValue("fmt"), "json");
    EXPECT_EQ(searches.first().header("User-Agent"), "Kestrand/1.2.3 ( https://kestrand.example )");
}

TEST_F(ArtworkSourcesTest, MusicBrainzOffersCommonsPhotosOfTheArtistOnceEachWithTheirCredit) {
    QCoro::Task<app::ArtworkCandidates> asking = musicBrainz.artistPhotos("Ines Marlowe", noStop());
    // Three MusicBrainz requests, 1.1 s apart on the limiter's clock.
    for (int i = 0; i < 3; ++i) {
        // Waits for request i + 1 to arrive before moving the clock, so each advance covers the
        // gap before the next one. The three requests are the artist search and one look at each
        // of the two artists found.
        runUntil([this, i] { return servers.musicBrainz.requests().size() > i; }, std::chrono::seconds(5));
        world.clock.advance(1'100);
    }
    const app::ArtworkCandidates found = runTask(std::move(asking));
    ASSERT_EQ(found.size(), 2);
    // The thumbnail and the full picture share one address here, while the second photo has a
    // thumbnail of its own. The credit keeps its escaped angle brackets as plain text.
    EXPECT_EQ(found.at(0), (Candidate{"Wikimedia Commons", QUrl("https://upload.commons.example/Ines_Marlowe_(2019).jpg"),
                                      QUrl("https://upload.commons.example/Ines_Marlowe_(2019).jpg"), 1200, 1600,
                                      QString("Ines Marlowe · cellist"), QString("&lt;unknown&gt;")}));
    // The credit joins the author and the licence with a middle dot.
    EXPECT_EQ(found.at(1).credit, QString("Rue & Pell photos · CC BY-SA 4.0"));
    EXPECT_EQ(found.at(1).thumbUri, QUrl("https://upload.commons.example/thumb/500px-Ines_Marlowe_on_stage.jpg"));
    const QList<TestHttpServer::Request> asked = servers.commons.requestsFor("/w/api.php");
    // All files go to Commons in one request, their titles joined by "|". Three titles are asked
    // for but only two candidates come back, so a file that is asked for need not end up being
    // offered.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().query.queryItemValue("titles", QUrl::FullyDecoded),
              "File:Ines Marlowe (2019).jpg|File:Ines Marlowe on stage.jpg|File:Ines Marlowe portrait.png");
}

TEST_F(ArtworkSourcesTest, OnlyTheFirstSixPictureFilesAreAskedForAtCommons) {
    // Stands in for the first artist's recording and is filled with ten picture links, more than
    // may be asked for.
    nlohmann::json many{{"id", "5d1a0c2e-7f3b-4a6d-9e8c-1b2a3c4d5e01"}, {"relations", nlohmann::json::array()}};
    for (int i = 1; i <= 10; ++i)
        many["relations"].push_back({{"type", "image"},
                                     {"url", {{"resource", QStringLiteral("https://%1/wiki/File:Photo_%2.jpg")
                                                               .arg(servers.commons.url().authority()).arg(i).toStdString()}}}});
    servers.musicBrainz.route("GET", "/ws/2/artist/5d1a0c2e-7f3b-4a6d-9e8c-1b2a3c4d5e01",
                              TestHttpServer::Reply::json(QByteArray::fromStdString(many.dump())));
    // The second artist has no links, so all the titles checked below come from the first. It
    // still costs a request, which is why the loop below runs three times.
    servers.musicBrainz.route("GET", "/ws/2/artist/6e2b1d3f-8a4c-4b7e-8f9d-2c3b4d5e6f02", TestHttpServer::Reply::json("{}"));
    QCoro::Task<app::ArtworkCandidates> asking = musicBrainz.artistPhotos("Ines Marlowe", noStop());
    for (int i = 0; i < 3; ++i) {
        runUntil([this, i] { return servers.musicBrainz.requests().size() > i; }, std::chrono::seconds(5));
        world.clock.advance(1'100);
    }
    // The candidates are ignored: Commons still answers with its usual recording, and only the
    // request sent to it matters here.
    runTask(std::move(asking));
    // The links say "Photo_1.jpg" and the titles "Photo 1.jpg": underscores become spaces. Of the
    // ten links the first six remain, in their order.
    const QStringList titles = servers.commons.requestsFor("/w/api.php").first().query.queryItemValue("titles", QUrl::FullyDecoded).split('|');
    EXPECT_EQ(titles, (QStringList{"File:Photo 1.jpg", "File:Photo 2.jpg", "File:Photo 3.jpg", "File:Photo 4.jpg",
                                   "File:Photo 5.jpg", "File:Photo 6.jpg"}));
}

TEST_F(ArtworkSourcesTest, BusyAnswersAreTriedAgainAfterTwoAndFourSeconds) {
    // The next two requests get 503, and the third falls through to the recorded answer.
    servers.musicBrainz.failNext("/ws/2/release-group", TestHttpServer::Reply::withStatus(503), 2);
    QCoro::Task<app::ArtworkCandidates> asking = musicBrainz.albumCovers("The Quiet Lanterns", "Harbour Lights", noStop());
    // Serves both kinds of check: with a long limit a request has to arrive, with the short one it
    // must not. It returns as soon as the count is reached, so only the negative checks use up
    // their whole time.
    const auto asked = [this](int count, std::chrono::milliseconds within) {
        return runUntil([this, count] { return servers.musicBrainz.requests().size() >= count; }, within);
    };
    const std::chrono::milliseconds soon(300);
    ASSERT_TRUE(asked(1, std::chrono::seconds(5)));
    // The 503 must have been read and the wait begun before the clock moves. Advanced too early,
    // the time would pass before the timer exists, and the retry would then come later than the
    // test expects.
    runUntil([this] { return world.clock.activeTimerCount() > 0; });
    // 1,999 ms and then 1 ms meet the two seconds exactly; the second wait is pinned in the same
    // way with 3,999 and 1.
    world.clock.advance(1'999);
    EXPECT_FALSE(asked(2, soon)) << "the first retry waits 2 s";
    world.clock.advance(1);
    ASSERT_TRUE(asked(2, std::chrono::seconds(5)));
    runUntil([this] { return world.clock.activeTimerCount() > 0; });
    world.clock.advance(3'999);
    EXPECT_FALSE(asked(3, soon)) << "the second retry waits 4 s";
    world.clock.advance(1);
    ASSERT_TRUE(asked(3, std::chrono::seconds(5)));
    // The third request got the recorded answer, so the retries end in the usual two covers with
    // no trace of the failures.
    EXPECT_EQ(runTask(std::move(asking)).size(), 2);
}

TEST_F(ArtworkSourcesTest, ThreeBusyAnswersInARowAreGivenUpAfterTheWaitsTheServerAsks) {
    // A wait asked for is kept to at most 10 s.
    TestHttpServer::Reply busy = TestHttpServer::Reply::withStatus(429);
    // Asks for 120 s, far above the limit, so the waits measured below show the limit and not the
    // server's wish.
    busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("120")));
    servers.musicBrainz.failNext("/ws/2/artist", busy, 3);
    QCoro::Task<app::ArtworkCandidates> asking = musicBrainz.artistPhotos("Ines Marlowe", noStop());
    // Three requests have two waits between them. Each turn sees its request arrive, shows that
    // 9,999 ms bring no further one and completes the ten seconds with the last millisecond.
    for (int count = 1; count <= 2; ++count) {
        ASSERT_TRUE(runUntil([this, count] { return servers.musicBrainz.requests().size() >= count; }, std::chrono::seconds(5)));
        runUntil([this] { return world.clock.activeTimerCount() > 0; });
        world.clock.advance(9'999);
        EXPECT_FALSE(runUntil([this, count] { return servers.musicBrainz.requests().size() > count; }, std::chrono::milliseconds(300)));
        world.clock.advance(1);
    }
    EXPECT_EQ(failureOf(std::move(asking)), "MusicBrainz is busy. Try again in a minute.");
    // After the third refusal there is no further attempt; the failure is told at once.
    EXPECT_EQ(servers.musicBrainz.requests().size(), 3);
}

TEST_F(ArtworkSourcesTest, MusicBrainzFailuresAreWordedByWhatWentWrong) {
    // Each case changes the servers just before its own request, because failNext answers are used
    // up by the requests that follow.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
        bool connection;
    };
    const QList<Case> cases{
        {"another status", [this] { servers.musicBrainz.failNext("/ws/2/release-group", TestHttpServer::Reply::withStatus(400)); },
         "MusicBrainz could not search (400).", false},
        {"not JSON", [this] { servers.musicBrainz.failNext("/ws/2/release-group", TestHttpServer::Reply::text("<html>")); },
         "The artwork service sent something unreadable.", false},
        // Every kept release group failed, but not every time for the connection: the last
        // failure is told, not the connection.
        {"covers answered 500",
         [this] {
             // Twice: the client sends a request again once when a kept connection drops it.
             servers.coverArt.failNext("/release-group/3f1c2b7a-0d55-4e0b-9c1e-5b9a1e7d2c01", TestHttpServer::Reply::dropped(), 2);
             // This group normally answers 404, which counts as having no cover and not as a
             // failure. With 500 here and dropped connections above, both groups fail.
             servers.coverArt.failNext("/release-group/8e0d6a1f-44b2-4c3d-8f7e-2a6b9c0d1e02", TestHttpServer::Reply::withStatus(500));
         },
         "127.0.0.1 answered 500.", false},
        {"covers unreachable", [this] { servers.coverArt.goDown(); },
         "Could not reach the artwork services. Check your connection.", true},
    };
    // The order of the cases matters: the last one takes the cover server down, and it stays down
    // until after the loop.
    for (const Case& c : cases) {
        c.arrange();
        QCoro::Task<app::ArtworkCandidates> asking = musicBrainz.albumCovers("The Quiet Lanterns", "Harbour Lights", noStop());
        // Passes the 1.1 s gap that the previous case's request left on the limiter. Without it
        // the next request would wait on a clock that nobody moves.
        world.clock.advance(2'000);
        try {
            runTask(std::move(asking));
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const app::ArtworkSearchError& error) {
            // Only ArtworkSearchError is caught, so a failure of another type leaves the loop and
            // fails the test.
            EXPECT_EQ(error.message(), c.message) << c.what;
            EXPECT_EQ(error.connectionFailure(), c.connection) << c.what;
        }
    }
    servers.coverArt.comeBack();
}

TEST_F(ArtworkSourcesTest, AppleOffersAlbumCoversAtTheirLargeSizeInTheMatchingOrder) {
    // A source of its own with another country than the world's "US", so that the country seen in
    // the request can only come from this function.
    auto apple = std::make_unique<app::AppleArt>(servers.services(), *world.limiter, [] { return QStringLiteral("DE"); });
    const app::ArtworkCandidates found = runTask(apple->albumCovers("The Quiet Lanterns", "Harbour Lights", noStop()));
    ASSERT_EQ(found.size(), 2);
    // The two addresses differ only in their last segment: 300 pixels for the thumbnail and 3000
    // for the full picture.
    EXPECT_EQ(found.at(0),
              (Candidate{"Apple Music",
                         QUrl("https://is1.apple-art.example/image/thumb/Music/ab/cd/ef/harbour.jpg/300x300bb.jpg"),
                         QUrl("https://is1.apple-art.example/image/thumb/Music/ab/cd/ef/harbour.jpg/3000x3000bb.jpg"),
                         std::nullopt, std::nullopt, QString("Harbour Lights (Deluxe Edition) · 2004"), std::nullopt}));
    // A release date shorter than a year gives the title alone.
    EXPECT_EQ(found.at(1).caption, QString("Harbour Lights - Single"));
    const TestHttpServer::Request asked = servers.appleSearch.requests().first();
    // The title goes before the artist, in one search term.
    EXPECT_EQ(asked.query.queryItemValue("term", QUrl::FullyDecoded), "Harbour Lights The Quiet Lanterns");
    EXPECT_EQ(asked.query.queryItemValue("country"), "DE");
    EXPECT_EQ(asked.query.queryItemValue("entity"), "album");
}

TEST_F(ArtworkSourcesTest, AppleRetriesARefusedCountryOnceInTheUnitedStatesStore) {
    auto apple = std::make_unique<app::AppleArt>(servers.services(), *world.limiter, [] { return QStringLiteral("DE"); });
    // The body names the country as the invalid value, which is the refusal that leads to a second
    // try in another store.
    TestHttpServer::Reply refused = TestHttpServer::Reply::json(R"json({"errorMessage": "Invalid value(s) for key(s): [country]"})json", 400);
    servers.appleSearch.failNext("/search", refused, 1);
    EXPECT_EQ(runTask(apple->albumCovers("The Quiet Lanterns", "Harbour Lights", noStop())).size(), 2);
    const QList<TestHttpServer::Request> asked = servers.appleSearch.requests();
    // The refused request and its repeat: the first went out with "DE", the second with "US".
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(1).query.queryItemValue("country"), "US");
    // In the United States store the refusal is told.
    servers.appleSearch.failNext("/search", refused, 1);
    auto american = std::make_unique<app::AppleArt>(servers.services(), *world.limiter, [] { return QStringLiteral("US"); });
    EXPECT_EQ(failureOf(american->albumCovers("The Quiet Lanterns", "Harbour Lights", noStop())), "Apple answered 400.");
    // Only one 429 is set up, so a retry would have met the recorded answer and succeeded. The
    // failure shows that Apple, unlike MusicBrainz, is not asked again when busy.
    servers.appleSearch.failNext("/search", TestHttpServer::Reply::withStatus(429), 1);
    EXPECT_EQ(failureOf(american->albumCovers("The Quiet Lanterns", "Harbour Lights", noStop())),
              "Apple is busy. Try again in a minute.");
}

TEST_F(ArtworkSourcesTest, AppleReadsArtistPhotosFromTheArtistPagesOfItsOwnHostOnly) {
    auto apple = std::make_unique<app::AppleArt>(servers.services(), *world.limiter, [] { return QStringLiteral("US"); });
    const app::ArtworkCandidates found = runTask(apple->artistPhotos("Ines Marlowe", noStop()));
    // The trio's page is routed as well; a request for it would raise the page count below to two.
    ASSERT_EQ(found.size(), 1);
    // The size segment is replaced while the query of the picture's address is kept.
    EXPECT_EQ(found.first().uri,
              QUrl("https://is1.apple-art.example/image/thumb/AMCArtistImages211/v4/aa/bb/portrait.png/3000x3000bb.jpg?a=1&b=2"));
    EXPECT_EQ(found.first().caption, QString("Ines Marlowe"));
    // The link on another host was never fetched, and the page request dropped its query.
    EXPECT_EQ(servers.appleWeb.requests().size(), 1);
    EXPECT_TRUE(servers.appleWeb.requests().first().query.isEmpty());
    // A page without a preview picture, the only one read.
    servers.appleWeb.route("GET", "/us/artist/ines-marlowe/1001", TestHttpServer::Reply::text("<html></html>", "text/html"));
    EXPECT_EQ(failureOf(apple->artistPhotos("Ines Marlowe", noStop())), "The artist's page showed no picture.");
}

TEST_F(ArtworkSourcesTest, YouTubeMusicOffersTheBestRowsCoversAtFullSize) {
    // The User-Agent is handed in by the caller, and this made-up one lets the test recognise it
    // in the request.
    auto youTube = std::make_unique<app::YouTubeMusicArt>(servers.services(), QStringLiteral("Kestrand/1.2.3 ( x )"));
    const app::ArtworkCandidates found = runTask(youTube->albumCovers("The Quiet Lanterns", "Harbour Lights (Deluxe Edition)"));
    ASSERT_EQ(found.size(), 2);
    // The size is the part after "=" in the address: w300-h300 for the thumbnail, s0 for the full
    // picture.
    EXPECT_EQ(found.at(0), (Candidate{"YouTube Music", QUrl("https://lh3.yt-images.example/harbour=w300-h300"),
                                      QUrl("https://lh3.yt-images.example/harbour=s0"), std::nullopt, std::nullopt,
                                      QString("Harbour Lights · 2004"), std::nullopt}));
    EXPECT_EQ(found.at(1).uri, QUrl("https://lh3.yt-images.example/live/cover=s0"));
    EXPECT_EQ(found.at(1).caption, QString("Harbour Lights (Live) · 2006"));
    const TestHttpServer::Request asked = servers.youTube.requests().first();
    EXPECT_EQ(asked.header("User-Agent"), "Kestrand/1.2.3 ( x )");
    EXPECT_EQ(asked.query.queryItemValue("prettyPrint"), "false");
    // ordered_json keeps the keys in the order they were sent. Plain nlohmann::json would sort
    // them into context, params, query, and the check of the order below could not hold.
    const nlohmann::ordered_json body = nlohmann::ordered_json::parse(asked.body.toStdString());
    EXPECT_EQ(body["query"], "Harbour Lights The Quiet Lanterns");
    EXPECT_EQ(body["context"]["client"]["clientName"], "WEB_REMIX");
    QStringList keys;
    for (auto item = body.begin(); item != body.end(); ++item) keys.append(QString::fromStdString(item.key()));
    EXPECT_EQ(keys, (QStringList{"context", "query", "params"}));
}

TEST_F(ArtworkSourcesTest, YouTubeMusicFailuresAreSourceFailuresOrStatuses) {
    auto youTube = std::make_unique<app::YouTubeMusicArt>(servers.services(), QStringLiteral("Kestrand/dev ( x )"));
    // sourceError says which of the two handlers below has to catch the failure; the other one
    // then fails the case.
    struct Case {
        TestHttpServer::Reply reply;
        QString message;
        bool sourceError;
    };
    // The second and third replies are valid JSON of the wrong shape: an object where the list of
    // tabs belongs, and a list at the top level.
    const QList<Case> cases{
        {TestHttpServer::Reply::withStatus(400), "The search was refused (400): the client version may be too old.", true},
        {TestHttpServer::Reply::json(R"json({"contents": {"tabbedSearchResultsRenderer": {"tabs": {}}}})json"),
         "The search answer could not be read.", true},
        {TestHttpServer::Reply::json("[1, 2]"), "The search answer could not be read.", true},
        {TestHttpServer::Reply::withStatus(503), "YouTube Music answered 503.", false},
    };
    for (const Case& c : cases) {
        servers.youTube.failNext("/youtubei/v1/search", c.reply, 1);
        try {
            runTask(youTube->albumCovers("The Quiet Lanterns", "Harbour Lights"));
            ADD_FAILURE() << "no failure for " << c.message.toStdString();
        } catch (const app::ArtworkSourceError& error) {
            EXPECT_TRUE(c.sourceError) << c.message.toStdString();
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.source(), "YouTube Music");
        } catch (const ks::Error& error) {
            EXPECT_FALSE(c.sourceError) << c.message.toStdString();
            EXPECT_EQ(error.message(), c.message);
        }
    }
    servers.youTube.goDown();
    EXPECT_EQ(failureOf(youTube->albumCovers("The Quiet Lanterns", "Harbour Lights")),
              "Could not reach the artwork services. Check your connection.");
    // The check after this needs the server again, so the test ends here if it cannot come back.
    ASSERT_TRUE(servers.youTube.comeBack());
    // Tabs without rows: no candidates and no failure.
    servers.youTube.failNext("/youtubei/v1/search",
                             TestHttpServer::Reply::json(R"json({"contents": {"tabbedSearchResultsRenderer": {"tabs": []}}})json"), 1);
    EXPECT_TRUE(runTask(youTube->albumCovers("The Quiet Lanterns", "Harbour Lights")).isEmpty());
}

TEST(AppleArtRules, SizesPicturesOnlyByASizedLastSegmentAndFindsTheStoreCountry) {
    // Only a last segment that starts with a size and a lower-case crop code is replaced, and the
    // result always ends in "bb.jpg". So 1200x630cw.png?b=1 becomes 300x300bb.jpg?b=1 with its
    // query kept, and "-60" is dropped. A plain file name, an upper-case "BB" and a file address
    // give nothing.
    const QList<std::pair<QString, std::optional<QString>>> sizes{
        {"https://a.example/x/100x100bb.jpg", "https://a.example/x/300x300bb.jpg"},
        {"https://a.example/x/1200x630cw.png?b=1", "https://a.example/x/300x300bb.jpg?b=1"},
        {"https://a.example/x/100x100bb-60.webp", "https://a.example/x/300x300bb.jpg"},
        {"https://a.example/x/cover.jpg", std::nullopt},
        {"https://a.example/x/100x100BB.jpg", std::nullopt},
        {"file:///x/100x100bb.jpg", std::nullopt},
    };
    for (const auto& [address, sized] : sizes) {
        const std::optional<QUrl> made = app::AppleArt::sized(QUrl(address), 300);
        // Turning the address into an optional string lets one comparison cover both outcomes, a
        // new address and none.
        EXPECT_EQ(made ? std::optional<QString>(made->toString()) : std::nullopt, sized) << address.toStdString();
    }
    // What decides is the folder right after /image/thumb/: AMCArtistImages and Features, followed
    // by a number, mark artist pictures, while Music does not. In the last address the right
    // folder name stands in the wrong place and does not count.
    EXPECT_TRUE(app::AppleArt::artistPhoto(QUrl("https://a.example/image/thumb/AMCArtistImages1/v4/p.jpg/1x1.jpg")));
    EXPECT_TRUE(app::AppleArt::artistPhoto(QUrl("https://a.example/image/thumb/Features116/v4/p.jpg/1x1.jpg")));
    EXPECT_FALSE(app::AppleArt::artistPhoto(QUrl("https://a.example/image/thumb/Music/v4/p.jpg/1x1.jpg")));
    EXPECT_FALSE(app::AppleArt::artistPhoto(QUrl("https://a.example/image/AMCArtistImages1/thumb")));
    // The country is the two-letter part after the underscore, in upper case and without an
    // encoding: en_gb gives GB and pt_BR.UTF-8 gives BR. Where that part is missing, as in "C" and
    // "fr", or is a number, as in es_419, the answer is US.
    const QList<std::pair<QString, QString>> locales{
        {"de_DE", "DE"}, {"en_gb", "GB"}, {"es_419", "US"}, {"C", "US"}, {"fr", "US"}, {"pt_BR.UTF-8", "BR"}};
    for (const auto& [locale, country] : locales) EXPECT_EQ(app::AppleArt::countryOfLocale(locale), country) << locale.toStdString();
}

} // namespace
} // namespace kstest
