// Last.fm: signed requests, the connection through the allow page, the error codes, and what the
// service keeps of the user's account, against the stand-in on 127.0.0.1.

#include "tests/app/scrobble/scrobble_world.h"

#include "app/scrobble/scrobble_error.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace kstest {
namespace {

using namespace std::chrono_literals;
using app::LastFmClient;
using app::ScrobbleError;
using app::ScrobbleFailure;

// What a task threw, as a scrobble failure; none when it did not throw one.
template <typename T>
std::optional<ScrobbleFailure> scrobbleFailureOf(QCoro::Task<T> task) {
    // Only a ScrobbleError is turned into a value. Another exception passes through to the test,
    // so it cannot be mistaken for a task that ended well.
    try {
        runTask(std::move(task));
    } catch (const ScrobbleError& error) {
        return error.failure();
    }
    return std::nullopt;
}

TEST(LastFmSignature, isTheDigestOfTheSortedPairsAndTheSecretLeavingOutFormatAndCallback) {
    // Each list is out of alphabetical order, so a digest over the pairs as given would not match.
    // The second one adds indexed names, letters outside ASCII and the characters & and = inside a
    // value.
    const QList<LastFmClient::Parameters> cases = {
        {{"method", "auth.getToken"}, {"api_key", "k"}},
        {{"sk", "s"}, {"method", "track.scrobble"}, {"artist[0]", "Sigur Rós"}, {"track[0]", "Hoppípolla & more=1"},
         {"artist[10]", "B"}, {"api_key", "k"}},
        {{"token", "t"}, {"api_key", "k"}, {"method", "auth.getSession"}},
    };
    for (const LastFmClient::Parameters& parameters : cases) {
        const QString expected = LastFmStandIn::signatureOf(parameters, QStringLiteral("secret"));
        EXPECT_EQ(LastFmClient::sign(parameters, QStringLiteral("secret")), expected);
        LastFmClient::Parameters withExtras = parameters;
        // One extra goes at the end and one at the front, so leaving them out cannot depend on
        // where they stand.
        withExtras.append({QStringLiteral("format"), QStringLiteral("json")});
        withExtras.prepend({QStringLiteral("callback"), QStringLiteral("f")});
        EXPECT_EQ(LastFmClient::sign(withExtras, QStringLiteral("secret")), expected);
        // A digest that ignored the secret would pass the checks above but not this one.
        EXPECT_NE(LastFmClient::sign(parameters, QStringLiteral("other")), expected);
    }
}

TEST(LastFmClient, anAnswersErrorCodeIsTheFailureItStandsFor) {
    const QList<std::pair<int, ScrobbleFailure>> cases = {
        {4, ScrobbleFailure::badToken},   {9, ScrobbleFailure::badToken},  {10, ScrobbleFailure::badKey},
        {13, ScrobbleFailure::badKey},    {26, ScrobbleFailure::badKey},   {8, ScrobbleFailure::busy},
        {11, ScrobbleFailure::busy},      {16, ScrobbleFailure::busy},     {29, ScrobbleFailure::busy},
        {6, ScrobbleFailure::refused},    {3, ScrobbleFailure::refused},   {27, ScrobbleFailure::refused},
    };
    for (const auto& [code, failure] : cases) {
        SCOPED_TRACE(code);
        try {
            // check() reports by throwing, so the line after it is reached only when an error code
            // was let through.
            LastFmClient::check({{"error", code}, {"message", "Failed "}});
            ADD_FAILURE() << "no failure";
        } catch (const ScrobbleError& error) {
            EXPECT_EQ(error.failure(), failure);
            // The text is the code followed by the trimmed message: code 4 with "Failed " gives "4
            // Failed".
            EXPECT_EQ(error.text(), QStringLiteral("%1 Failed").arg(code));
        }
    }
    // An error that is not an integer, or none: the answer stands.
    EXPECT_NO_THROW(LastFmClient::check({{"error", "6"}}));
    EXPECT_NO_THROW(LastFmClient::check({{"scrobbles", nlohmann::ordered_json::object()}}));
    try {
        // With no message the text is the code alone, without a trailing blank.
        LastFmClient::check({{"error", 29}});
        ADD_FAILURE() << "no failure";
    } catch (const ScrobbleError& error) {
        EXPECT_EQ(error.toString(), QStringLiteral("ScrobbleError(busy: 29)")) << "an absent message counts as empty";
    }
}

TEST(LastFmClient, aPlaysParametersCarryOnlyWhatItHasAndTheBatchIndexWithItsStartTime) {
    // The start ends in 999 ms and the length is 200.7 s, so rounding would show: the expected
    // values are 1767225600 and 200, both cut down to whole seconds. The lists are compared in
    // order, so the order of the parameters counts too.
    const app::Listen full{"A", "T", QStringLiteral("Album"), QStringLiteral("Band"), 1'767'225'600'999, 200'700ms, 3};
    const app::Listen bare{"A", "T", std::nullopt, std::nullopt, 1'767'225'600'000, std::nullopt, std::nullopt};
    using P = LastFmClient::Parameters;
    EXPECT_EQ(LastFmClient::trackParameters(full, 12),
              (P{{"artist[12]", "A"}, {"track[12]", "T"}, {"timestamp[12]", "1767225600"}, {"album[12]", "Album"},
                 {"albumArtist[12]", "Band"}, {"trackNumber[12]", "3"}, {"duration[12]", "200"}}));
    // Without a batch index the names have no brackets, and the start time is left out although
    // the play has one.
    EXPECT_EQ(LastFmClient::trackParameters(bare), (P{{"artist", "A"}, {"track", "T"}}));
}

TEST(LastFmScrobbler, connectingOpensTheAllowPageAndPollsUntilTheSessionWhichIsStoredAndSendsTheWaitingPlays) {
    // The capture begins before the world is built and lasts through the restart, so the search
    // for secrets at the end covers the whole connection.
    LogCapture log;
    ScrobbleWorld world;
    // Plays left waiting by an earlier run.
    runTask(world.preferences->setString(QStringLiteral("lastfm.pending"),
                                         QStringLiteral(R"([{"artist":"A","title":"w1","at":1767225600000}])")));
    world.remake();
    runTask(world.lastFm->load());
    // A play is waiting, but without a session the service does not count yet.
    EXPECT_FALSE(world.lastFm->counting());

    // Blanks for a key: refused at once, without asking the service.
    EXPECT_EQ(scrobbleFailureOf(world.lastFm->connect(QStringLiteral("  "), world.lastFmSite.secret)), ScrobbleFailure::badKey);
    EXPECT_EQ(scrobbleFailureOf(world.lastFm->connect(world.lastFmSite.apiKey, QStringLiteral("\t"))), ScrobbleFailure::badKey);
    EXPECT_TRUE(world.lastFmSite.server.requests().isEmpty());

    // Asks 1 to 40 are turned down and the 41st brings the session. At one ask every 3 s that is
    // about 120 s, well inside the ten minutes a connection may wait.
    world.lastFmSite.pollsBeforeAllowed = 40; // two minutes of polls
    // The key goes in with a leading blank, and the page's address must carry it without one.
    const QUrl page = runTask(world.lastFm->connect(QStringLiteral(" ") + world.lastFmSite.apiKey, world.lastFmSite.secret));
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    EXPECT_EQ(page.host(), QStringLiteral("last.fm.example"));
    EXPECT_EQ(page.path(), QStringLiteral("/api/auth/"));
    EXPECT_EQ(QUrlQuery(page).queryItemValue(QStringLiteral("api_key")), world.lastFmSite.apiKey);
    EXPECT_EQ(QUrlQuery(page).queryItemValue(QStringLiteral("token")), world.lastFmSite.token);
    ASSERT_TRUE(world.lastFm->pending());
    EXPECT_EQ(world.lastFm->allowPage(), page);
    EXPECT_TRUE(world.lastFm->openAllowPage());
    EXPECT_EQ(world.browser.opened, QList<QUrl>{page});

    // The network drops for a while: each poll fails, and the polls go on.
    world.lastFmSite.server.failNext(QStringLiteral("/2.0/"), TestHttpServer::Reply::dropped(), 5);
    for (int tick = 1; tick <= 5; ++tick) {
        // Taken afresh on each turn, because the client may repeat a dropped ask by itself. The
        // loop therefore waits for the number of requests to grow and does not expect an exact
        // total.
        const qsizetype before = world.lastFmSite.server.requests().size();
        ASSERT_TRUE(world.advanceUntil([&] { return world.lastFmSite.server.requests().size() > before; },
                                       app::LastFmScrobbler::pollMs, 60'000))
            << tick;
    }
    EXPECT_TRUE(world.lastFm->pending());
    // A dropped connection is not a final answer: the connection stays pending and no failure is
    // shown to the user.
    EXPECT_EQ(world.lastFm->connectFailure(), std::nullopt);
    const qint64 asking = world.clock.nowMs();
    // The client may have tried a dropped ask again by itself, which then reached the service.
    const int askedBefore = world.lastFmSite.sessionAsks;
    ASSERT_TRUE(world.advanceUntil([&] { return world.lastFm->counting(); }, app::LastFmScrobbler::pollMs, 600'000));
    EXPECT_EQ(world.lastFmSite.sessionAsks, 41);
    // Asks that got through during the drops were made before the time was noted, so they are
    // taken off. With none of them the wait is at least 41 * 3 = 123 s; with one it is 120 s.
    EXPECT_GE(world.clock.nowMs() - asking, (41 - askedBefore) * app::LastFmScrobbler::pollMs) << "no more than one ask every 3 s";
    EXPECT_FALSE(world.lastFm->pending());
    EXPECT_EQ(world.lastFm->connectFailure(), std::nullopt);
    EXPECT_EQ(world.lastFm->user(), world.lastFmSite.userName);
    // The exact list also shows that the two refused attempts with blanks wrote nothing, and that
    // the key is stored before the secret and the secret before the session.
    EXPECT_EQ(world.secretWrites->writes,
              (QStringList{QStringLiteral("set lastfm.apiKey"), QStringLiteral("set lastfm.secret"), QStringLiteral("set lastfm.session")}));
    // No play is counted in this test, so the queue can empty only if the new session itself sets
    // off the sending of what was waiting.
    ASSERT_TRUE(world.advanceUntil([&] { return world.lastFm->queue().isEmpty(); }));
    EXPECT_EQ(world.lastFmSite.batchTitles(), QList<QStringList>{{"w1"}});

    // A restart finds the account where it was.
    world.remake();
    runTask(world.lastFm->load());
    EXPECT_TRUE(world.lastFm->counting());
    EXPECT_EQ(world.lastFm->user(), world.lastFmSite.userName);
    ASSERT_TRUE(world.lastFm->key());
    EXPECT_EQ(world.lastFm->key()->apiKey, world.lastFmSite.apiKey);

    // Nothing of the account reached the log, the preferences or the errors.
    world.saved();
    // The file is read from disk below, so what the preferences still hold in memory has to be
    // written first; otherwise the search could miss it.
    world.preferences->flush();
    QFile preferencesFile(world.preferencesFile);
    ASSERT_TRUE(preferencesFile.open(QIODevice::ReadOnly));
    const QByteArray stored = preferencesFile.readAll();
    for (const QString& secret : {world.lastFmSite.apiKey, world.lastFmSite.secret, world.lastFmSite.sessionKey, world.lastFmSite.token}) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(stored.contains(secret.toUtf8())) << secret.toStdString();
    }
}

TEST(LastFmScrobbler, aConnectionNotAllowedWithinTenMinutesEndsExpiredAndAFinalAnswerEndsItAtOnce) {
    ScrobbleWorld world;
    world.lastFmSite.neverAllowed = true;
    // The start is noted before connecting, so the time measured below covers the whole window.
    const qint64 began = world.clock.nowMs();
    runTask(world.lastFm->connect(world.lastFmSite.apiKey, world.lastFmSite.secret));
    ASSERT_TRUE(world.advanceUntil([&] { return !world.lastFm->pending(); }, app::LastFmScrobbler::pollMs, 700'000));
    EXPECT_EQ(world.lastFm->connectFailure(), ScrobbleFailure::expired);
    EXPECT_GT(world.clock.nowMs() - began, app::LastFmScrobbler::allowWindowMs);
    // The end is noticed at a poll, not at the exact moment the window closes, so up to two polls
    // are allowed on top: more than 600 s and at most 606 s.
    EXPECT_LE(world.clock.nowMs() - began, app::LastFmScrobbler::allowWindowMs + 2 * app::LastFmScrobbler::pollMs);
    EXPECT_FALSE(world.lastFm->counting());
    const int asks = world.lastFmSite.sessionAsks;
    // A minute holds time for twenty more polls. The clock alone sends nothing, so the event loop
    // then runs for 200 ms of real time, in which a stray ask would reach the service.
    world.clock.advance(60'000);
    runUntil([] { return false; }, 200ms);
    EXPECT_EQ(world.lastFmSite.sessionAsks, asks) << "the polls stopped";
    // The key and secret were accepted by connect(), yet they are not stored, since no session
    // came.
    EXPECT_TRUE(world.secretWrites->writes.isEmpty());

    // The token expired on the site (15), or the key is turned down (10): the end, whatever the window.
    const QList<std::pair<int, ScrobbleFailure>> finals = {{15, ScrobbleFailure::expired}, {26, ScrobbleFailure::badKey}};
    for (const auto& [code, failure] : finals) {
        SCOPED_TRACE(code);
        runTask(world.lastFm->connect(world.lastFmSite.apiKey, world.lastFmSite.secret));
        EXPECT_EQ(world.lastFm->connectFailure(), std::nullopt) << "a new connection clears the last failure";
        // The busy answer is queued ahead of the final one, so the connection has to live through
        // it and ask again. If busy ended it, the failure below would be busy and not the expected
        // one.
        world.lastFmSite.failNext(QStringLiteral("auth.getSession"), 11); // busy: asked again
        world.lastFmSite.failNext(QStringLiteral("auth.getSession"), code);
        ASSERT_TRUE(world.advanceUntil([&] { return !world.lastFm->pending(); }, app::LastFmScrobbler::pollMs, 60'000));
        EXPECT_EQ(world.lastFm->connectFailure(), failure);
    }
}

TEST(LastFmScrobbler, aSessionAnsweredAfterTheConnectionWasCancelledIsIgnored) {
    ScrobbleWorld world;
    // The first ask would be allowed, so only the cancelling can keep the session from being
    // taken.
    world.lastFmSite.pollsBeforeAllowed = 0;
    runTask(world.lastFm->connect(world.lastFmSite.apiKey, world.lastFmSite.secret));
    // The session's answer is on its way, slowly, when the user cancels.
    TestHttpServer::Reply late = TestHttpServer::Reply::json(
        QByteArray::fromStdString(nlohmann::json{{"session", {{"name", "someone"}, {"key", "late-key"}}}}.dump()));
    late.delayMs = 400;
    world.lastFmSite.server.failNext(QStringLiteral("/2.0/"), late);
    const qsizetype before = world.lastFmSite.server.requests().size();
    world.clock.advance(app::LastFmScrobbler::pollMs);
    // The cancelling must fall between the ask and its answer. Waiting for the request to arrive
    // makes sure the ask is out, and the answer's 400 ms delay leaves time to cancel before it
    // comes.
    ASSERT_TRUE(runUntil([&] { return world.lastFmSite.server.requests().size() > before; }));
    world.lastFm->cancelConnect();
    EXPECT_FALSE(world.lastFm->pending());
    // Longer than the 400 ms delay, so the late answer has had time to arrive. Checked sooner, the
    // lines below would hold without showing anything.
    runUntil([] { return false; }, 700ms);
    EXPECT_FALSE(world.lastFm->counting());
    EXPECT_EQ(world.lastFm->sessionKey(), std::nullopt);
    // Cancelling is the user's choice and leaves no failure behind.
    EXPECT_EQ(world.lastFm->connectFailure(), std::nullopt);
    EXPECT_TRUE(world.secretWrites->writes.isEmpty());
}

TEST(LastFmScrobbler, aShortTrackIsNeitherAnnouncedNorQueuedHereButGoesToListenBrainz) {
    ScrobbleWorld world;
    world.connectListenBrainz();
    world.connectLastFm();
    // The two plays differ in what is known of their length: 30 s is too short for Last.fm, while
    // an unknown length does not count as short.
    const app::Listen shortPlay = ScrobbleWorld::play(QStringLiteral("short"), 1'767'225'600'000, 30s);
    const app::Listen unknownLength = ScrobbleWorld::play(QStringLiteral("unknown"), 1'767'225'700'000, std::nullopt);
    // Both services get the same calls in the same order, so any difference in what arrives comes
    // from the service and not from the caller.
    for (const app::Listen& listen : {shortPlay, unknownLength}) {
        world.lastFm->started(listen);
        world.listenBrainz->started(listen);
        world.lastFm->counted(listen);
        world.listenBrainz->counted(listen);
    }
    // Empty queues alone are not enough to stop on, since announcements are not queued: the wait
    // also asks for two at ListenBrainz and one at Last.fm.
    ASSERT_TRUE(world.advanceUntil([&] {
        return world.listenBrainz->queue().isEmpty() && world.lastFm->queue().isEmpty() &&
               world.listenBrainzSite.ofType(QStringLiteral("playing_now")).size() == 2 && world.lastFmSite.announced.size() == 1;
    }));
    EXPECT_EQ(world.lastFmSite.batchTitles(), QList<QStringList>{{"unknown"}});
    ASSERT_EQ(world.lastFmSite.announced.size(), 1);
    EXPECT_EQ(world.lastFmSite.announced[0].value(QStringLiteral("track")), QStringLiteral("unknown"));
    EXPECT_EQ(world.listenBrainzSite.acceptedTitles(), (QList<QStringList>{{"short"}, {"unknown"}}));
}

TEST(LastFmScrobbler, anAnswerThatIsNotJsonIsBusyAndASessionTurnedDownStopsSending) {
    ScrobbleWorld world;
    world.connectLastFm();
    world.lastFmSite.server.failNext(QStringLiteral("/2.0/"), TestHttpServer::Reply::text("<html>down</html>", "text/html"));
    LogCapture log;
    world.lastFm->counted(ScrobbleWorld::play(QStringLiteral("p1")));
    ASSERT_TRUE(world.advanceUntil([&] { return world.lastFm->retryScheduled(); }));
    // The first retry is due after exactly the shortest wait. An unreadable answer is taken as a
    // passing fault, so the play stays queued and the service is not marked refused.
    EXPECT_EQ(*world.clock.nextDueMs() - world.clock.nowMs(), app::ScrobbleService::shortestRetryMs);
    EXPECT_FALSE(world.lastFm->refused());

    // Queued before the clock reaches the retry, so that the retry is what meets it. Code 9 stands
    // for a bad token, which stops the sending where busy would only put it off.
    world.lastFmSite.failNext(QStringLiteral("track.scrobble"), 9);
    world.clock.advance(app::ScrobbleService::shortestRetryMs);
    ASSERT_TRUE(world.advanceUntil([&] { return world.lastFm->refused(); }));
    EXPECT_TRUE(world.lastFm->counting()) << "plays still queue while refused";
    EXPECT_EQ(world.lastFm->queue().size(), 1);
    // A now-playing announcement that the service turns down marks the service refused too.
    world.connectLastFm();
    // Connecting again lifts the refusal, and p1, kept in the queue all the while, is sent without
    // being counted anew.
    ASSERT_TRUE(world.advanceUntil([&] { return world.lastFm->queue().isEmpty(); }));
    world.lastFmSite.failNext(QStringLiteral("track.updateNowPlaying"), 9);
    world.lastFm->started(ScrobbleWorld::play(QStringLiteral("p2")));
    ASSERT_TRUE(world.advanceUntil([&] { return world.lastFm->refused(); }));
    world.lastFm->started(ScrobbleWorld::play(QStringLiteral("p3")));
    // Time for an announcement of p3 to arrive if one were made. The list must stay empty: p2 was
    // turned down, and p3 came after the refusal.
    runUntil([] { return false; }, 200ms);
    EXPECT_TRUE(world.lastFmSite.announced.isEmpty());
}

TEST(LastFmScrobbler, disconnectingForgetsTheSessionTheUserAndTheQueueButKeepsTheKeyAndSecret) {
    ScrobbleWorld world;
    world.connectLastFm();
    // Without a network p1 cannot be sent, so it is still queued when the account is disconnected.
    world.offline();
    world.lastFm->counted(ScrobbleWorld::play(QStringLiteral("p1")));
    world.saved();
    // The play must be in the stored preferences first; otherwise its absence after disconnecting
    // would prove nothing.
    ASSERT_TRUE(world.preferences->contains(QStringLiteral("lastfm.pending")));
    runTask(world.lastFm->disconnect());
    EXPECT_FALSE(world.lastFm->counting());
    EXPECT_EQ(world.lastFm->user(), std::nullopt);
    EXPECT_TRUE(world.lastFm->queue().isEmpty());
    ASSERT_TRUE(world.lastFm->key());
    // From here on the stores are asked, not the service's memory: the session has to be gone from
    // the secret store itself, and the key and secret still in it.
    world.remake();
    EXPECT_FALSE(world.preferences->contains(QStringLiteral("lastfm.pending")));
    EXPECT_FALSE(world.preferences->contains(QStringLiteral("lastfm.user")));
    EXPECT_EQ(runTask(world.secrets->read(app::secret_keys::lastFmSession)), std::nullopt);
    EXPECT_EQ(runTask(world.secrets->read(app::secret_keys::lastFmApiKey)), world.lastFmSite.apiKey);
    EXPECT_EQ(runTask(world.secrets->read(app::secret_keys::lastFmSecret)), world.lastFmSite.secret);
}

} // namespace
} // namespace kstest
