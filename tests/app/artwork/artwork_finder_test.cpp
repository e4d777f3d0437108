/*
 * Runs whole artwork searches against local HTTP servers and checks when pictures appear, which
 * sources count as failed and what gets reported. Every test builds its own ArtworkFinderWorld on
 * the fixture's servers, starts a search and then moves two kinds of time: network answers arrive
 * while the event loop runs, but the finder's own waits end only when world.clock is advanced. A
 * route set inside a test takes the place of the recorded one, so it has to be in place before the
 * search starts.
 */
#include "tests/app/artwork/artwork_services_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace kstest {
namespace {

class ArtworkFinderTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so changed routes, servers taken down
    // and request counts do not carry over.
    ArtworkFinderTest() { servers.routeRecordings(); }

    // Adds up the requests that reached the eight servers listed; spotifyImages is not among them.
    // Tests compare the sum before and after a step to show that the step asked nobody.
    int requestsEverywhere() const {
        int count = 0;
        for (const TestHttpServer* server : {&servers.musicBrainz, &servers.coverArt, &servers.wikidata, &servers.commons,
                                             &servers.appleSearch, &servers.appleWeb, &servers.youTube, &servers.spotify})
            count += int(server->requests().size());
        return count;
    }

    // A test's world is a local variable, so it is gone before these servers are, and its finder
    // never outlives the addresses it was given.
    ArtworkServers servers;
};

TEST_F(ArtworkFinderTest, MusicBrainzAnsweringFirstIsShownOnlyOnceTheFirstTierHasFinished) {
    ArtworkFinderWorld world(servers);
    // Apple answers only once the other two have: MusicBrainz, of a later tier, waits for it.
    TestHttpServer::Reply held = TestHttpServer::Reply::json(servers.recorded("itunes_albums.json"));
    // The gate is shared, so opening it through this variable releases the reply the server is
    // holding. That puts the order of the answers in the test's hands instead of leaving it to
    // timing.
    held.heldBy = std::make_shared<ReplyGate>();
    servers.appleSearch.route("GET", "/search", held);
    std::unique_ptr<app::ArtworkSearch> search = world.finder->search(QStringLiteral("Harbour Lights"), "The Quiet Lanterns");
    EXPECT_EQ(search->searching(), (QStringList{"Apple Music", "YouTube Music", "MusicBrainz"}));
    // Once only Apple is left, MusicBrainz has already answered. That its covers are missing from
    // the next check is therefore the tier rule at work and not a slow reply.
    ASSERT_TRUE(runUntil([&search] { return search->searching() == QStringList{"Apple Music"}; }));
    EXPECT_EQ(providersOf(search->found()), (QStringList{"YouTube Music", "YouTube Music"}));
    EXPECT_FALSE(search->done());
    held.heldBy->open();
    ASSERT_TRUE(waitDone(*search));
    // Covers found through MusicBrainz carry the provider name "Cover Art Archive". Apple comes
    // first in searching(), yet its covers follow those of YouTube Music, because what is already
    // shown keeps its place.
    EXPECT_EQ(providersOf(search->found()), (QStringList{"YouTube Music", "YouTube Music", "Apple Music", "Apple Music",
                                                         "Cover Art Archive", "Cover Art Archive"}));
    EXPECT_FALSE(search->error());
    EXPECT_TRUE(world.reported.isEmpty());
}

TEST_F(ArtworkFinderTest, AfterEightSecondsEveryAnswerIsShownAsItComes) {
    ArtworkFinderWorld world(servers);
    TestHttpServer::Reply stuck = TestHttpServer::Reply::json(servers.recorded("itunes_albums.json"));
    // The eight seconds under test pass on the fake clock, so Apple is still unanswered when they
    // are over.
    stuck.delayMs = 12'000;
    servers.appleSearch.route("GET", "/search", stuck);
    std::unique_ptr<app::ArtworkSearch> search = world.finder->search(QStringLiteral("Harbour Lights"), "The Quiet Lanterns");
    // MusicBrainz must have answered before the clock moves, or there would be nothing held back
    // for the deadline to release.
    ASSERT_TRUE(runUntil([&search] { return search->searching() == QStringList{"Apple Music"}; }));
    // 7,999 ms and then 1 ms make exactly 8,000, which pins the limit from both sides. The held
    // covers appear within advance() itself, without a turn of the event loop.
    world.clock.advance(7'999);
    EXPECT_EQ(providersOf(search->found()), (QStringList{"YouTube Music", "YouTube Music"}));
    world.clock.advance(1);
    EXPECT_EQ(providersOf(search->found()),
              (QStringList{"YouTube Music", "YouTube Music", "Cover Art Archive", "Cover Art Archive"}));
    // Stopping keeps what is shown and ends the search at once.
    search->stop();
    EXPECT_TRUE(search->done());
    EXPECT_TRUE(search->stopped());
    EXPECT_TRUE(search->searching().isEmpty());
    EXPECT_EQ(search->found().size(), 4);
}

TEST_F(ArtworkFinderTest, ARepeatedSearchIsAnsweredFromWhatTheSourcesSaidWithoutTheNetwork) {
    ArtworkFinderWorld world(servers);
    // YouTube Music finds nothing for this album: an empty answer is kept too.
    servers.youTube.route("POST", "/youtubei/v1/search",
                          TestHttpServer::Reply::json(R"json({"contents": {"tabbedSearchResultsRenderer": {"tabs": []}}})json"));
    std::unique_ptr<app::ArtworkSearch> first = world.finder->search(QStringLiteral("Harbour Lights"), "The Quiet Lanterns");
    ASSERT_TRUE(waitDone(*first));
    const app::ArtworkCandidates found = first->found();
    // Two covers from Apple and two from the Cover Art Archive; YouTube Music adds none.
    ASSERT_EQ(found.size(), 4);
    const int asked = requestsEverywhere();
    // Spelled otherwise, folded alike.
    std::unique_ptr<app::ArtworkSearch> again = world.finder->search(QStringLiteral("harbour lights"), "Quiet Lanterns, The");
    // The search is done on return, before the event loop has run. Had the empty YouTube Music
    // answer not been kept, that source would have to be asked again and the search would still be
    // open here.
    EXPECT_TRUE(again->done());
    EXPECT_EQ(again->found(), found);
    EXPECT_EQ(requestsEverywhere(), asked);
}

TEST_F(ArtworkFinderTest, AStoppedSearchKeepsNothingOfTheAnswersThatCameLate) {
    ArtworkFinderWorld world(servers);
    TestHttpServer::Reply slow = TestHttpServer::Reply::json(servers.recorded("itunes_albums.json"));
    slow.delayMs = 300;
    servers.appleSearch.route("GET", "/search", slow);
    std::unique_ptr<app::ArtworkSearch> search = world.finder->search(QStringLiteral("Harbour Lights"), "The Quiet Lanterns");
    // Stopping only after Apple has received the request puts the stop between question and
    // answer, which is the case under test.
    ASSERT_TRUE(runUntil([this] { return servers.appleSearch.requests().size() == 1; }));
    int changes = 0;
    // Connected after the search began, so the count covers only what happens from here on: the
    // stop itself and whatever might follow it.
    QObject::connect(search.get(), &app::ArtworkSearch::changed, [&changes] { ++changes; });
    // A quicker source may have answered already (on a loaded machine): what it gave stays, and
    // an answer held behind the slow tier is released by the stop, which finishes that tier.
    const app::ArtworkCandidates before = search->found();
    const auto failedBefore = search->failed();
    search->stop();
    EXPECT_EQ(changes, 1);
    const app::ArtworkCandidates stopped = search->found();
    ASSERT_GE(stopped.size(), before.size());
    EXPECT_EQ(stopped.mid(0, before.size()), before);
    // The late answer neither shows nor stays.
    runUntil([] { return false; }, std::chrono::milliseconds(800));
    // The event loop has just run for 800 ms, well past the 300 ms delay, so the late answer had
    // time to arrive.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(search->found(), stopped);
    EXPECT_EQ(search->failed(), failedBefore);
    std::unique_ptr<app::ArtworkSearch> again = world.finder->search(QStringLiteral("Harbour Lights"), "The Quiet Lanterns");
    world.clock.advance(1'100); // the MusicBrainz gap after the stopped search's request
    ASSERT_TRUE(waitDone(*again));
    // One request from the stopped search and one from this one: Apple's late answer was not kept
    // for reuse.
    EXPECT_EQ(servers.appleSearch.requests().size(), 2);
    EXPECT_TRUE(world.reported.isEmpty());
}

TEST_F(ArtworkFinderTest, WhenNoServiceCanBeReachedTheConnectionIsToldAndNothingReported) {
    ArtworkFinderWorld world(servers);
    // These are the three sources an album search starts with. The Cover Art Archive needs release
    // groups from MusicBrainz first, so it can stay up without being asked.
    for (TestHttpServer* server : {&servers.musicBrainz, &servers.appleSearch, &servers.youTube}) server->goDown();
    std::unique_ptr<app::ArtworkSearch> search = world.finder->search(QStringLiteral("Harbour Lights"), "The Quiet Lanterns");
    ASSERT_TRUE(waitDone(*search));
    ASSERT_TRUE(search->error());
    EXPECT_EQ(search->error()->message(), "Could not reach the artwork services. Check your connection.");
    EXPECT_TRUE(search->error()->connectionFailure());
    EXPECT_EQ(search->failed(), (QStringList{"Apple Music", "YouTube Music", "MusicBrainz"}));
    EXPECT_TRUE(world.reported.isEmpty());
}

TEST_F(ArtworkFinderTest, TheUsersMessageIsTheLastSearchErrorAndSourceFailuresAreReported) {
    ArtworkFinderWorld world(servers);
    // The three sources fail in different ways: a refusal that is worded for the user, a status
    // that counts as a source failure, and valid JSON whose list holds a string where an object
    // belongs.
    servers.appleSearch.route("GET", "/search", TestHttpServer::Reply::withStatus(403));
    servers.youTube.route("POST", "/youtubei/v1/search", TestHttpServer::Reply::withStatus(400));
    servers.musicBrainz.route("GET", "/ws/2/release-group", TestHttpServer::Reply::json(R"json({"release-groups": ["odd"]})json"));
    std::unique_ptr<app::ArtworkSearch> search = world.finder->search(QStringLiteral("Harbour Lights"), "The Quiet Lanterns");
    ASSERT_TRUE(waitDone(*search));
    ASSERT_TRUE(search->error());
    EXPECT_EQ(search->error()->message(), "Apple is busy. Try again in a minute.");
    // Apple's failure has a message for the user and is not reported; the other two reach the
    // error hook.
    ASSERT_EQ(world.reported.size(), 2);
    EXPECT_EQ(world.reported.at(0).source, "YouTube Music");
    EXPECT_EQ(world.reported.at(1).source, "MusicBrainz");
    EXPECT_TRUE(world.reported.at(1).message.startsWith("Its answer could not be read: ")) << world.reported.at(1).message.toStdString();
    // Failures are not kept: the next search asks again.
    std::unique_ptr<app::ArtworkSearch> again = world.finder->search(QStringLiteral("Harbour Lights"), "The Quiet Lanterns");
    world.clock.advance(1'100);
    ASSERT_TRUE(waitDone(*again));
    EXPECT_EQ(servers.appleSearch.requests().size(), 2);
}

TEST_F(ArtworkFinderTest, TwoSpotifyFailuresInARowPauseItForFiveMinutes) {
    // In the default world Spotify takes no part in a search. Naming a program brings it in, and
    // since fetch is replaced below, the answers do not depend on that program.
    ArtworkFinderWorld world(servers, QStringLiteral("/bin/true"));
    app::SpotifyArt& spotify = world.finder->spotify();
    FakeClock& clock = world.clock;
    // Every fetch waits one second on the fake clock and then yields nothing, so each
    // clock.advance(1'000) below ends the running search as failed without the event loop.
    spotify.fetch = [&clock](QUrl, app::SpotifyArt::Accept, std::shared_ptr<app::ArtworkStop>)
        -> QCoro::Task<std::optional<nlohmann::json>> {
        co_await clock.sleep(1'000);
        co_return std::nullopt;
    };
    // The search's own failure after a stop does not count.
    std::unique_ptr<app::ArtworkSearch> stopped = world.finder->searchBackgrounds("Ines Marlowe");
    ASSERT_EQ(stopped->parts().size(), 1);
    stopped->stop();
    clock.advance(1'000);
    std::unique_ptr<app::ArtworkSearch> first = world.finder->searchBackgrounds("Ines Marlowe");
    clock.advance(1'000);
    EXPECT_EQ(first->failed(), QStringList{"Spotify"});
    // One counted failure does not pause Spotify yet. If the stopped search had counted, this
    // would be the second failure and the check would not hold.
    EXPECT_TRUE(world.finder->searchesSpotify());
    std::unique_ptr<app::ArtworkSearch> second = world.finder->searchBackgrounds("Ines Marlowe");
    clock.advance(1'000);
    EXPECT_EQ(second->error()->message(), "The artwork services could not be searched.");
    EXPECT_FALSE(world.finder->searchesSpotify());
    // Paused: a background search has no parts at all.
    std::unique_ptr<app::ArtworkSearch> paused = world.finder->searchBackgrounds("Ines Marlowe");
    EXPECT_TRUE(paused->done());
    EXPECT_TRUE(paused->found().isEmpty());
    EXPECT_FALSE(paused->error());
    EXPECT_TRUE(paused->failed().isEmpty());
    // Moves the clock by exactly the length of the pause, after which Spotify is available again
    // without a successful search in between.
    clock.advance(app::ArtworkFinder::spotifyPauseMs);
    EXPECT_TRUE(world.finder->searchesSpotify());
    // The finder asks for this setting through a callback, so the change takes effect at once.
    world.spotifyOn = false;
    EXPECT_FALSE(world.finder->searchesSpotify());
    // Only the first and second searches are reported; the stopped and the paused one add nothing.
    ASSERT_EQ(world.reported.size(), 2);
    EXPECT_EQ(world.reported.first().message, "The artist search sent nothing in time.");
}

TEST_F(ArtworkFinderTest, ClosedFindersAskNobody) {
    ArtworkFinderWorld world(servers);
    world.finder->close();
    std::unique_ptr<app::ArtworkSearch> search = world.finder->search(std::nullopt, "Ines Marlowe");
    ASSERT_TRUE(waitDone(*search));
    // A closed finder gives the same message as a lost connection, although no request was sent.
    EXPECT_EQ(search->error()->message(), "Could not reach the artwork services. Check your connection.");
    EXPECT_EQ(requestsEverywhere(), 0);
    EXPECT_TRUE(world.reported.isEmpty());
}

} // namespace
} // namespace kstest
