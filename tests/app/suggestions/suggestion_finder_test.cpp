// The suggestion finder against stand-ins for MusicBrainz, ListenBrainz and the Cover Art Archive
// on 127.0.0.1, with its limiters and retries on a hasty clock.
#include "app/suggestions/suggestion_errors.h"
#include "app/suggestions/suggestion_finder.h"
#include "app/start/similar_in_library.h"
#include "tests/support/fake_backend.h"

#include "tests/app/ui/library/peeks/suggestions_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

using app::Suggestion;
using app::SuggestionFinder;
using app::SuggestionSeed;
using kstest::SuggestionServer;
using Reply = kstest::TestHttpServer::Reply;
using Request = kstest::TestHttpServer::Request;
using Similar = SuggestionFinder::Similar;

// The set is taken by value because a coroutine keeps its parameters in its own frame. With a
// reference, the task could be left reading a set that its caller has already destroyed.
QCoro::Task<QSet<QString>> ownedNow(QSet<QString> names) { co_return names; }

QStringList namesOf(const QList<Suggestion>& list) {
    QStringList names;
    for (const Suggestion& one : list) names.append(one.name);
    return names;
}

// The name of a MusicBrainz artist search: the phrase of `artist:"<name>"`.
QString searchedName(const Request& request) {
    // The text is decoded first, as the quotes and blanks arrive percent-encoded. Then the eight
    // characters of the opening and the closing quote are cut: artist:"Alder" becomes Alder. A
    // query of another form would be cut in the wrong places, since nothing checks it here.
    QString phrase = request.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
    phrase.remove(0, QStringLiteral("artist:\"").size());
    phrase.chop(1);
    return phrase;
}

TEST(SuggestionSeeds, countFoldedNamesWithoutFeaturingTailsOrPlaceholdersAndWeighThem) {
    struct Case {
        const char* what;
        QStringList names;
        QList<SuggestionSeed> seeds;
    };
    // In the first row three spellings fold into one artist and the placeholder is not counted, so
    // the weight is 1. In the second, Elm and Dogwood occur once each and Elm was seen first, so
    // Dogwood is the fifth and falls out. The weights are shares of the nine plays that remain, 3
    // + 3 + 2 + 1, not of all ten names, and so add up to 1.
    const QList<Case> cases = {
        {"case and featuring tails fold together, named as first written; placeholders count for nothing",
         {"Alder", "alder feat. Moss", "ALDER (ft. Fern)", "Various Artists"},
         {{"Alder", 1.0}}},
        {"the four most frequent, ties in the order first seen, weights their shares",
         {"Ash", "Birch", "Cedar", "Birch", "Ash", "Elm", "Cedar", "Dogwood", "Ash", "Birch"},
         {{"Ash", 3.0 / 9}, {"Birch", 3.0 / 9}, {"Cedar", 2.0 / 9}, {"Elm", 1.0 / 9}}},
        {"the five placeholders and blanks give no seed",
         {"Unknown artist", "unknown", "VA", "Various", "various artists", "  "},
         {}},
        {"only a tail after a blank is cut; a name that starts with a featuring word stays",
         {"Featuring Five", "Reed [featuring Moss]", "Reedfeat. Moss"},
         {{"Featuring Five", 1.0 / 3}, {"Reed", 1.0 / 3}, {"Reedfeat. Moss", 1.0 / 3}}},
    };
    for (const Case& one : cases) EXPECT_EQ(SuggestionFinder::seedsOf(one.names), one.seeds) << one.what;
}

TEST(SuggestionPicks, followTheSeedsPullHalvingTheMainSeedsShareAfterEachPick) {
    using SeedAnswer = SuggestionFinder::SeedAnswer;
    // Builds what the lookups would have found for one seed: its name and weight, its MusicBrainz
    // id and its similar artists. This lets the choice be checked without a server.
    const auto seed = [](const char* name, double weight, const char* id, QList<Similar> similar) {
        return SeedAnswer{{QString::fromLatin1(name), weight}, QString::fromLatin1(id), std::move(similar)};
    };
    QList<Similar> many;
    // Sixty artists with scores from 600 down to 541, more than the eight picks and also more than
    // the fifty that are read for a seed.
    for (int i = 0; i < 60; ++i) many.append({QStringLiteral("m-%1").arg(i), QStringLiteral("Many %1").arg(i), 600 - i});
    struct Case {
        const char* what;
        QList<SeedAnswer> seeds;
        QSet<QString> excluded;
        QStringList picked;
        QStringList seedsOfPicks;
    };
    // In the third row Both is pulled by 0.5 × 80 + 0.5 × 90 = 85 against 50 for X and for Y, so
    // it goes first, under Birch, where its score is higher. That halves Birch's share to 0.25,
    // which puts Y at 25 behind X at 50. In the fourth row the excluded set holds folded names, so
    // "owned" also stops "The Owned", and Kept is picked although its score is 0.
    const QList<Case> cases = {
        {"one seed: its list in descending score",
         {seed("Alder", 1, "a", {{"x", "X", 90}, {"y", "Y", 60}, {"z", "Z", 30}})},
         {},
         {"X", "Y", "Z"},
         {"Alder", "Alder", "Alder"}},
        {"two equal seeds with disjoint lists take turns",
         {seed("Alder", 0.5, "a", {{"x1", "X1", 10}, {"x2", "X2", 9}}),
          seed("Birch", 0.5, "b", {{"y1", "Y1", 10}, {"y2", "Y2", 9}})},
         {},
         {"X1", "Y1", "X2", "Y2"},
         {"Alder", "Birch", "Alder", "Birch"}},
        {"an artist like both seeds goes first, under the seed it is most like",
         {seed("Alder", 0.5, "a", {{"x", "X", 100}, {"both", "Both", 80}}),
          seed("Birch", 0.5, "b", {{"y", "Y", 100}, {"both", "Both", 90}})},
         {},
         {"Both", "X", "Y"},
         {"Birch", "Alder", "Birch"}},
        {"owned names and the seeds themselves are left out; scores under 1 are not blown up",
         {seed("Alder", 0.5, "a", {{"b", "Birch", 0}, {"o", "The Owned", 0}, {"k", "Kept", 0}}),
          seed("Birch", 0.5, "b", {{"a", "Alder", 0}})},
         {"owned"},
         {"Kept"},
         {"Alder"}},
        {"at most eight",
         {seed("Alder", 1, "a", many)},
         {},
         {"Many 0", "Many 1", "Many 2", "Many 3", "Many 4", "Many 5", "Many 6", "Many 7"},
         QStringList(8, QStringLiteral("Alder"))},
    };
    for (const Case& one : cases) {
        const QList<Suggestion> picks = SuggestionFinder::picks(one.seeds, one.excluded);
        EXPECT_EQ(namesOf(picks), one.picked) << one.what;
        QStringList seeds;
        for (const Suggestion& pick : picks) seeds.append(pick.seed);
        // The seeds are checked beside the names because an artist similar to several seeds could
        // be picked in the right place and still be credited to the wrong one.
        EXPECT_EQ(seeds, one.seedsOfPicks) << one.what;
    }
    // Late stands at place 51 with by far the highest score, so it would come first if it were
    // read. The cut goes by place, which relies on the list already being sorted by descending
    // score, as similarOf returns it.
    QList<SeedAnswer> late{seed("Alder", 1, "a", many.mid(0, 50) + QList<Similar>{{"late", "Late", 100000}})};
    EXPECT_FALSE(namesOf(SuggestionFinder::picks(late, {})).contains("Late")) << "only a seed's first fifty count";
}

TEST(SuggestionAnswers, similarArtistsAndBusyWaitsAreReadAsTheServiceWritesThem) {
    const nlohmann::json answer = nlohmann::json::parse(R"([
        {"artist_mbid": "a", "name": "Low", "score": 10.9},
        {"artist_mbid": "b", "name": "High", "score": 300},
        {"artist_mbid": "c", "name": "None"},
        {"artist_mbid": 4, "name": "Bad id"},
        "not an object"])");
    // The entries are sorted by descending score, 10.9 is cut to 10, and a missing score is 0. An
    // id that is not a string and an entry that is not an object are left out without spoiling the
    // rest.
    EXPECT_EQ(SuggestionFinder::similarOf(answer), (QList<Similar>{{"b", "High", 300}, {"a", "Low", 10}, {"c", "None", 0}}));
    // An object where an array is expected gives an empty list instead of an exception.
    EXPECT_TRUE(SuggestionFinder::similarOf(nlohmann::json::object()).isEmpty());

    struct Case {
        app::HttpHeaders headers;
        int attempt;
        qint64 waitMs;
    };
    // Without a header the first wait is 2 seconds and the second 4. A number of seconds from the
    // service replaces that, so 3 gives 3000 even on the second attempt, but 30 is held to 10000.
    // Header names match in either case. In the last row Retry-After holds a date, and the wait is
    // the usual 2000, not the 1000 that the other header would give.
    const QList<Case> cases = {
        {{}, 1, 2000},
        {{}, 2, 4000},
        {{{"Retry-After", "30"}}, 1, 10000},
        {{{"retry-after", "3"}}, 2, 3000},
        {{{"X-RateLimit-Reset-In", "5"}}, 1, 5000},
        {{{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}, {"x-ratelimit-reset-in", "1"}}, 1, 2000},
    };
    for (const Case& one : cases) {
        app::HttpAnswer busy;
        busy.status = 429;
        busy.headers = one.headers;
        EXPECT_EQ(SuggestionFinder::busyWaitMs(busy, one.attempt), one.waitMs);
    }
}

class SuggestionFinderTest : public ::testing::Test {
protected:
    // The data forms a chain: a seed's name leads to its id, the id to similar artists, and their
    // ids to albums. Willow (s-2) and Owned One (o-1) are left without an album on purpose, and
    // Owned One is there for tests that exclude it.
    SuggestionFinderTest() {
        server_.seedIds = {{"Alder", "a-1"}, {"Birch", "b-2"}};
        server_.similar.insert("a-1", {{"s-1", "Spruce", 500}, {"s-2", "Willow", 400}, {"o-1", "Owned One", 300}});
        server_.similar.insert("b-2", {{"s-3", "Hazel", 100}});
        server_.albums.insert("s-1", {"rg-1", "Needles"});
        server_.albums.insert("s-3", {"rg-3", "Catkins"});
    }

    struct Told {
        QList<QList<Suggestion>> lists;
        // Unset when the search ended without a failure. An empty list in lists is therefore a
        // real answer and not a sign of trouble.
        std::optional<QString> failure;
    };

    // Every list the search tells until it ends.
    Told searched(SuggestionFinder& finder, QStringList names, QSet<QString> owned = {}) {
        Told told;
        // The search is declared after told and so destroyed before it, which keeps the handlers
        // below from writing into a dead object. They are connected after suggest has returned, so
        // a search has to tell its lists later from the event loop, even when it has nothing to
        // look up.
        std::unique_ptr<app::SuggestionSearch> search = finder.suggest(std::move(names), ownedNow(std::move(owned)));
        QObject::connect(search.get(), &app::SuggestionSearch::listed,
                         [&told](const QList<Suggestion>& list) { told.lists.append(list); });
        QObject::connect(search.get(), &app::SuggestionSearch::failed,
                         [&told](const QString& message) { told.failure = message; });
        // EXPECT is used because the ASSERT macros cannot stand in a function that returns a
        // value. The limit turns a search that never ends into a failed check instead of a hang.
        EXPECT_TRUE(kstest::runUntil([&] { return search->ended(); }, std::chrono::seconds(20)));
        return told;
    }

    // A finder whose retry waits are noted.
    std::unique_ptr<SuggestionFinder> finderNotingWaits() {
        // The wait is noted as it was asked for, before it is slept on the test clock, so the
        // checks see 2000 and 4000 however fast that clock runs. The lambda holds the fixture's
        // pointer, so the finder must not outlive the fixture.
        SuggestionFinder::Delay noted = [this](qint64 ms) {
            waits_.append(ms);
            return server_.clock.sleep(ms);
        };
        return std::make_unique<SuggestionFinder>(server_.artworkFinder(), server_.hosts, server_.builtInToken,
                                                  server_.clock, noted);
    }

    // Counts the requests for similar artists alone. The MusicBrainz searches and album lookups
    // that go with them would blur the number.
    QList<Request> similarRequests() const { return server_.http.requestsFor("/lb/similar-artists/json"); }

    SuggestionServer server_;
    QList<qint64> waits_;
};

TEST_F(SuggestionFinderTest, theArtistsComeFirstAndThenTheListAgainAsEachAlbumIsFound) {
    // Alder is named three times in four and Birch once, so their weights are 3/4 and 1/4. The
    // owned name is given folded, which is how Owned One is kept out.
    const Told told = searched(server_.finder(), {"Alder", "Alder", "Alder", "Birch"}, {"owned one"});
    ASSERT_FALSE(told.failure);
    // One list with the artists alone, then one for each album found: Needles and Catkins.
    // Willow's fruitless lookup adds no list.
    ASSERT_EQ(told.lists.size(), 3);
    EXPECT_EQ(namesOf(told.lists.at(0)), (QStringList{"Spruce", "Willow", "Hazel"}));
    for (const Suggestion& first : told.lists.at(0)) EXPECT_FALSE(first.albumTitle);
    EXPECT_EQ(told.lists.at(1).at(0).albumTitle, "Needles");
    // The second list already has Spruce's album but not yet Hazel's, so a list is a snapshot of
    // what is known so far and not the final state.
    EXPECT_FALSE(told.lists.at(1).at(2).albumTitle);
    const Suggestion& last = told.lists.at(2).at(2);
    EXPECT_EQ(last.seed, "Birch");
    EXPECT_EQ(last.albumTitle, "Catkins");
    EXPECT_EQ(last.releaseGroupId, "rg-3");
    EXPECT_EQ(last.coverUrl, server_.http.url("/caa/release/r-rg-3/42-500.jpg").toString());
    EXPECT_FALSE(told.lists.at(2).at(1).albumTitle) << "Willow has no album anywhere";

    // A second search is answered from what the first looked up.
    const qsizetype asked = server_.http.requests().size();
    // The names come in another order but with the same counts, and Alder is still seen first, so
    // the seeds and weights are equal. The unchanged number of requests shows that ids, similar
    // artists, albums and covers were kept, as well as the fact that Willow has none.
    const Told again = searched(server_.finder(), {"Alder", "Birch", "Alder", "Alder"}, {"owned one"});
    EXPECT_EQ(again.lists.last(), told.lists.last());
    EXPECT_EQ(server_.http.requests().size(), asked);
}

TEST_F(SuggestionFinderTest, withoutAListenedAlbumTheStudioAlbumWithMostVotesStandsInWithTheGroupsCover) {
    // With no listened album to be had, the finder turns to the artist's release groups on
    // MusicBrainz.
    server_.listenedAlbums = false;
    server_.seedIds = {{"Alder", "a-1"}};
    server_.similar.insert("a-1", {{"s-1", "Spruce", 500}});
    // Live and Single have the most votes but fall out by their types: a secondary type rules out
    // the first, the primary type the second. Early wins among the others because its date comes
    // before 2010 and because a group without a date loses to one that has it. A group without a
    // secondary-types field counts as a studio album.
    server_.http.route("GET", "/mb/ws/2/release-group", Reply::json(R"({"release-groups": [
        {"id": "live", "title": "Live", "primary-type": "Album", "secondary-types": ["Live"], "rating": {"votes-count": 50}},
        {"id": "single", "title": "Single", "primary-type": "Single", "secondary-types": [], "rating": {"votes-count": 40}},
        {"id": "late", "title": "Late", "primary-type": "Album", "first-release-date": "2010", "rating": {"votes-count": "7"}},
        {"id": "undated", "title": "Undated", "primary-type": "Album", "rating": {"votes-count": 7}},
        {"id": "early", "title": "Early", "primary-type": "Album", "first-release-date": "2001-05", "rating": {"votes-count": 7}}
    ]})"));
    const Told told = searched(server_.finder(), {"Alder"});
    ASSERT_EQ(told.lists.size(), 2);
    const Suggestion& spruce = told.lists.last().first();
    EXPECT_EQ(spruce.albumTitle, "Early");
    // A release group was chosen and no single release, so the cover address names the group.
    EXPECT_EQ(spruce.coverUrl, server_.http.url("/caa/release-group/early/front-500").toString());
    const auto browse = server_.http.requestsFor("/mb/ws/2/release-group");
    ASSERT_EQ(browse.size(), 1);
    // The votes are part of the answer only when ratings are asked for, and without them the
    // choice above has nothing to go by.
    EXPECT_EQ(browse.first().query.queryItemValue("inc"), "ratings");
    EXPECT_EQ(browse.first().query.queryItemValue("limit"), "100");
}

TEST_F(SuggestionFinderTest, theStreamFailsWithTheLastFailureOnlyWhenNoSeedAnswered) {
    // MusicBrainz stays busy for Birch: its own message, not a connection failure.
    server_.http.route("GET", "/mb/ws/2/artist", [this](const Request& request) {
        const QString name = searchedName(request);
        // Birch is refused each time, so the retries run out. The other names are answered from
        // seedIds as it stands at that moment, and an unknown name gets an empty array, which is
        // an answer and not a failure.
        if (name == "Birch") return Reply::withStatus(503);
        nlohmann::json artists = nlohmann::json::array();
        if (server_.seedIds.contains(name))
            artists.push_back({{"id", server_.seedIds.value(name).toStdString()}, {"name", name.toStdString()}, {"score", 100}});
        return Reply::json(SuggestionServer::dump({{"artists", artists}}));
    });
    Told told = searched(server_.finder(), {"Birch"});
    EXPECT_EQ(told.failure, "MusicBrainz is busy. Try again in a minute.");
    EXPECT_TRUE(told.lists.isEmpty());

    // Birch still fails here, but Alder's artists are enough for the search to succeed. No owned
    // names are passed this time, so Owned One is in the list.
    told = searched(server_.finder(), {"Alder", "Birch"});
    EXPECT_FALSE(told.failure) << "one seed answered";
    EXPECT_EQ(namesOf(told.lists.first()), (QStringList{"Spruce", "Willow", "Owned One"}));

    // A seed that MusicBrainz does not know is dropped without a failure.
    told = searched(server_.finder(), {"Nobody Known"});
    EXPECT_FALSE(told.failure);
    // The empty list is still told, so a listener can tell a finished search without results from
    // one that is still running.
    ASSERT_EQ(told.lists.size(), 1);
    EXPECT_TRUE(told.lists.first().isEmpty());

    server_.http.route("GET", "/lb/similar-artists/json", Reply::withStatus(429));
    // Cedar is a new seed, so nothing kept from the searches above can answer for it and its
    // lookup has to reach the busy route. The handler above reads the same map, so MusicBrainz
    // knows Cedar from here on.
    server_.seedIds.insert("Cedar", "c-3");
    told = searched(server_.finder(), {"Cedar", "Cedar", "Birch"});
    ASSERT_TRUE(told.failure);
    // Cedar fails at ListenBrainz and Birch at MusicBrainz. Which of them fails last depends on
    // timing, so either message is right. The search for Cedar alone then settles which message
    // belongs to ListenBrainz.
    EXPECT_TRUE(*told.failure == "ListenBrainz is busy. Try again in a minute." ||
                *told.failure == "MusicBrainz is busy. Try again in a minute.");
    told = searched(server_.finder(), {"Cedar"});
    EXPECT_EQ(told.failure, "ListenBrainz is busy. Try again in a minute.");
}

TEST_F(SuggestionFinderTest, aServiceThatCannotBeReachedIsAConnectionFailure) {
    // Nothing is expected to listen on port 1 of this machine, so the connection is refused and no
    // HTTP status ever arrives. That case has its own message, apart from the busy ones.
    server_.artwork.musicBrainz = QUrl("http://127.0.0.1:1");
    const Told told = searched(server_.finder(), {"Alder"});
    EXPECT_EQ(told.failure, "Could not reach MusicBrainz or ListenBrainz. Check your connection.");
}

TEST_F(SuggestionFinderTest, placeholderPlaylistsTellOneEmptyListAndAskNobody) {
    // Both names are placeholders, so there are no seeds. The search still tells a list before it
    // ends, and a single request would already be one too many.
    const Told told = searched(server_.finder(), {"Unknown artist", "Various Artists"});
    ASSERT_EQ(told.lists.size(), 1);
    EXPECT_TRUE(told.lists.first().isEmpty());
    EXPECT_TRUE(server_.http.requests().isEmpty());
}

TEST_F(SuggestionFinderTest, busyAnswersAreTriedAgainAfterTwoAndFourSecondsAndTheThirdFails) {
    auto finder = finderNotingWaits();
    // Two refusals and then the normal answer, so the third try succeeds and the caller sees
    // nothing of the first two.
    server_.http.failNext("/lb/similar-artists/json", Reply::withStatus(429), 2);
    EXPECT_EQ(kstest::runTask(finder->similarArtistNames("Alder")), (QStringList{"Spruce", "Willow", "Owned One"}));
    EXPECT_EQ(waits_, (QList<qint64>{2000, 4000}));

    waits_.clear();
    Reply slowDown = Reply::withStatus(503);
    slowDown.headers = {{"X-RateLimit-Reset-In", "30"}};
    // Three refusals use up the tries. The service asks for 30 seconds, each wait is held to 10,
    // and there are two waits because the third refusal ends the request without another one.
    server_.http.failNext("/lb/similar-artists/json", slowDown, 3);
    // Birch is used because Alder's similar artists are kept from the call above and would be
    // returned without touching the failing route.
    const Told told = searched(*finder, {"Birch"});
    EXPECT_EQ(told.failure, "ListenBrainz is busy. Try again in a minute.");
    EXPECT_EQ(waits_, (QList<qint64>{10000, 10000}));
}

TEST_F(SuggestionFinderTest, aRefusedPersonTokenIsDroppedAndTheRequestRepeatedWithoutIt) {
    auto finder = finderNotingWaits();
    // The blanks around the token are cut. Otherwise they would end up in the Authorization header
    // checked below.
    finder->setPersonToken("  mine  ");
    EXPECT_EQ(finder->tokenInUse(), "mine");
    // One refusal only: the repeated request, now without a token, gets the normal answer, and the
    // caller still receives the three names.
    server_.http.failNext("/lb/similar-artists/json", Reply::withStatus(401));
    EXPECT_EQ(kstest::runTask(finder->similarArtistNames("Alder")).size(), 3);
    const QList<Request> asked = similarRequests();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).header("Authorization"), "Token mine");
    EXPECT_TRUE(asked.at(1).header("Authorization").isEmpty());
    EXPECT_FALSE(finder->tokenInUse());
    EXPECT_TRUE(waits_.isEmpty()) << "a refusal is not a busy answer";

    // Without a token a refusal is the service's answer.
    server_.http.route("GET", "/lb/similar-artists/json", Reply::withStatus(403));
    // No token is left to drop, so the refusal is passed on with its status instead of being
    // repeated. Birch is asked for because Alder's answer is already kept.
    EXPECT_EQ(searched(*finder, {"Birch"}).failure, "ListenBrainz answered 403.");
    // The same token again changes nothing; another one is sent.
    finder->setPersonToken("mine");
    // The finder remembers which token was refused. Setting the same one again, for instance when
    // settings are applied anew, does not bring the refused request back.
    EXPECT_FALSE(finder->tokenInUse());
    finder->setPersonToken("other");
    EXPECT_EQ(finder->tokenInUse(), "other");
    // A blank token counts as none, so the finder falls back to the built-in one, and that is
    // empty here.
    finder->setPersonToken(" ");
    EXPECT_FALSE(finder->tokenInUse()) << "no built-in token ships";
}

TEST_F(SuggestionFinderTest, noRequestCarriesATokenUnlessTheUserGaveOneAndTheyStartASecondApart) {
    // The ListenBrainz limiter on the real clock: its requests reach the server a second apart.
    SuggestionFinder finder(server_.artworkFinder(), server_.hosts, server_.builtInToken, ks::Clock::system());
    QElapsedTimer elapsed;
    elapsed.start();
    QList<qint64> reachedAt;
    // A 404 here means that no listened album is known for Spruce. The request counts all the
    // same, as it goes through the same limiter as the lookups of similar artists.
    server_.http.route("GET", "/lbapi/1/popularity/top-release-groups-for-artist/s-1", [&](const Request&) {
        reachedAt.append(elapsed.elapsed());
        return Reply::withStatus(404);
    });
    server_.http.route("GET", "/lb/similar-artists/json", [&](const Request& request) {
        reachedAt.append(elapsed.elapsed());
        EXPECT_EQ(request.query.queryItemValue("algorithm"), SuggestionFinder::algorithm);
        // Birch gets an empty list, so Spruce is the one suggested artist and there is a single
        // album lookup to count.
        const bool alder = request.query.queryItemValue("artist_mbids") == "a-1";
        return Reply::json(alder ? R"([{"artist_mbid": "s-1", "name": "Spruce", "score": 9}])" : "[]");
    });
    const Told told = searched(finder, {"Alder", "Birch"});
    ASSERT_FALSE(told.failure);
    // Two lookups of similar artists and one of Spruce's albums. The number has to be exact, or
    // the gaps checked below could belong to other requests.
    ASSERT_EQ(reachedAt.size(), 3);
    // Arrivals lag their starts by a connection's set-up, a few milliseconds more for the first.
    for (int i = 1; i < reachedAt.size(); ++i) EXPECT_GE(reachedAt.at(i) - reachedAt.at(i - 1), 950);
    // This goes over the requests to the other services too, so a token sent to the wrong one
    // would also show.
    for (const Request& request : server_.http.requests())
        EXPECT_TRUE(request.header("Authorization").isEmpty()) << request.path.toStdString();
    EXPECT_TRUE(server_.http.requests().first().header("User-Agent").startsWith("Kestrand/test"));
}

TEST_F(SuggestionFinderTest, anUnreadableAnswerAndAnUnexpectedStatusSaySo) {
    // The byte FF cannot occur in UTF-8, so the parser rejects the answer although its brackets
    // and quotes are in order. The status is a good one, which leaves the body as the sole reason
    // for the message.
    server_.http.route("GET", "/lb/similar-artists/json", Reply::json("[{\"name\": \"\xff\"}]"));
    EXPECT_EQ(searched(server_.finder(), {"Alder"}).failure, "ListenBrainz sent something unreadable.");
    // Unlike 429 and 503, a 500 does not count as busy, so the message gives the number instead of
    // advice to try again in a minute.
    server_.http.route("GET", "/lb/similar-artists/json", Reply::withStatus(500));
    EXPECT_EQ(searched(server_.finder(), {"Birch"}).failure, "ListenBrainz answered 500.");
}

TEST_F(SuggestionFinderTest, similarNamesAreEmptyForPlaceholdersUnknownArtistsAndFailures) {
    SuggestionFinder& finder = server_.finder();
    // The featuring tail is cut before the search, so this asks for Alder. The server knows no
    // artist under the longer name.
    EXPECT_EQ(kstest::runTask(finder.similarArtistNames("Alder feat. Moss")), (QStringList{"Spruce", "Willow", "Owned One"}));
    EXPECT_TRUE(kstest::runTask(finder.similarArtistNames("Various Artists")).isEmpty());
    EXPECT_TRUE(kstest::runTask(finder.similarArtistNames("Nobody Known")).isEmpty());
    EXPECT_EQ(similarRequests().size(), 1) << "asked once, for Alder";
    // The two searches are for Alder and for Nobody Known. The second finds no id, so no request
    // for similar artists follows it.
    EXPECT_EQ(server_.http.requestsFor("/mb/ws/2/artist").size(), 2) << "the placeholder asks nobody";
    server_.http.route("GET", "/lb/similar-artists/json", Reply::withStatus(500));
    // A search would report this failure with a message, but here the caller just gets no names
    // and cannot tell the failure from an artist without similar ones.
    EXPECT_TRUE(kstest::runTask(finder.similarArtistNames("Birch")).isEmpty());
    server_.http.route("GET", "/lb/similar-artists/json", Reply::json(R"([{"artist_mbid": "h", "name": "Hazel", "score": 1}])"));
    // Birch is asked about again and gets the new answer. Had the empty result been kept, one
    // outage would leave the artist without similar names for as long as the finder lives.
    EXPECT_EQ(kstest::runTask(finder.similarArtistNames("Birch")), QStringList{"Hazel"}) << "a failure is not kept";
}

TEST_F(SuggestionFinderTest, aRadioMixGetsTheSimilarArtistsOfTheLibraryOnlyWhileOnline) {
    kstest::FakeBackend library;
    const ks::Library shelf{QStringLiteral("L1"), QStringLiteral("Shelf")};
    const auto artist = [&](const char* id, const char* name) {
        ks::Artist made;
        made.id = QString::fromLatin1(id);
        made.name = QString::fromUtf8(name);
        made.library = shelf;
        return made;
    };
    // Folded names match; the first of two artists of one name wins; an artist the service does
    // not name is left out.
    library.allArtists = {artist("ar-w", "WILLOW"), artist("ar-o", "Owned One"), artist("ar-o2", "owned one"),
                          artist("ar-x", "Stranger")};
    // Returns ids instead of names, because the two artists called Owned One can be told apart
    // only by their ids. A filter of nullopt stands for no limit on the libraries.
    const auto similar = [&](bool online, ks::LibraryFilter libraries) {
        const QList<ks::Artist> found = kstest::runTask(app::similarInLibrary(
            online, QPointer<SuggestionFinder>(&server_.finder()), QPointer<ks::MusicBackend>(&library), 1,
            QStringLiteral("Alder"), std::move(libraries)));
        QStringList ids;
        for (const ks::Artist& one : found) ids.append(one.id);
        return ids;
    };

    // The finder and the library are both at hand, so the offline flag alone is the reason for the
    // empty result.
    EXPECT_TRUE(similar(false, std::nullopt).isEmpty());
    EXPECT_TRUE(similarRequests().isEmpty()) << "nothing is asked while radio.online is off";

    EXPECT_EQ(similar(true, std::nullopt), (QStringList{QStringLiteral("ar-w"), QStringLiteral("ar-o")}));
    EXPECT_EQ(similarRequests().size(), 1);
    // The artists all belong to library L1, which is not in the given set. The filter works on the
    // library's side of the match, so the same similar names now lead to no artist.
    EXPECT_TRUE(similar(true, QSet<QString>{QStringLiteral("elsewhere")}).isEmpty())
        << "only the artists of the radio's libraries";
}

} // namespace
