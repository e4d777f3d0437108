// ListenBrainz: the user's token, the listens' form, what each answer status means, and the pace
// of the requests, against the stand-in on 127.0.0.1.

#include "tests/app/scrobble/scrobble_world.h"

#include "app/scrobble/scrobble_error.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kstest {
namespace {

using namespace std::chrono_literals;
using app::ListenBrainzClient;
using app::ScrobbleError;
using app::ScrobbleFailure;

using Outcome = std::optional<std::optional<ScrobbleFailure>>;

// The outer optional is empty while the task runs; the inner one is empty when it ended without a
// failure. Both parameters are taken by value, so the coroutine owns the task and shares the
// outcome for as long as it is suspended. Another kind of exception leaves the outcome unset, and
// the waiting caller then runs into its limit.
QCoro::Task<void> noteOutcome(QCoro::Task<void> task, std::shared_ptr<Outcome> outcome) {
    try {
        co_await std::move(task);
        *outcome = std::optional<ScrobbleFailure>();
    } catch (const ScrobbleError& error) {
        *outcome = std::optional<ScrobbleFailure>(error.failure());
    }
}

// Runs a task to its end, moving the clock on while it waits (the gap between two requests is
// kept on the clock); the scrobble failure it threw, if any.
std::optional<ScrobbleFailure> outcomeOf(ScrobbleWorld& world, QCoro::Task<void> task) {
    const auto outcome = std::make_shared<Outcome>();
    QCoro::Task<void> noting = noteOutcome(std::move(task), outcome);
    EXPECT_TRUE(world.advanceUntil([&] { return outcome->has_value(); }, 250, 60'000));
    // A task that never ended gives none as well, just like one that went well; only the
    // expectation above tells the two apart.
    return outcome->value_or(std::nullopt);
}

TEST(ListenBrainzClient, aListenObjectCarriesOnlyWhatThePlayHasAndNeverTheAlbumArtist) {
    const app::Listen full{"A", "T", QStringLiteral("Album"), QStringLiteral("Band"), 1'767'225'600'999, 200'700ms, 3};
    const app::Listen bare{"A", "T", std::nullopt, std::nullopt, 1'767'225'600'000, std::nullopt, std::nullopt};
    // The text is compared as a whole, so the order of the keys counts. The start is cut down to
    // whole seconds, but the length stays in milliseconds: 200700, where Last.fm gets 200. "Band"
    // must not appear anywhere.
    EXPECT_EQ(ListenBrainzClient::listenBrainzPayload(full, false, QStringLiteral("1.4.2")).dump(),
              R"({"listened_at":1767225600,"track_metadata":{"artist_name":"A","track_name":"T","release_name":"Album",)"
              R"("additional_info":{"media_player":"Kestrand","submission_client":"Kestrand","media_player_version":"1.4.2",)"
              R"("submission_client_version":"1.4.2","duration_ms":200700,"tracknumber":3}}})");
    // As an announcement the listen has no listened_at, although the play has a start time. An
    // empty version leaves out both version fields.
    EXPECT_EQ(ListenBrainzClient::listenBrainzPayload(bare, true, QString()).dump(),
              R"({"track_metadata":{"artist_name":"A","track_name":"T",)"
              R"("additional_info":{"media_player":"Kestrand","submission_client":"Kestrand"}}})");
}

TEST(ListenBrainzClient, anAnswersStatusIsTheFailureItStandsForWithTheServicesTextAndWait) {
    struct Case {
        int status;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        ScrobbleFailure failure;
        // None differs from the fallback text: a 403 with an empty body has no text, while a 413
        // with an empty body says "answered 413".
        std::optional<QString> text;
        std::optional<qint64> retryMs;
    };
    const QByteArray error = R"({"code":400,"error":"Bad listen"})";
    // The waits are given in seconds and read into milliseconds. When both headers are there the
    // rate limit's wins, so 12 and 99 give 12'000. Blanks around the number are allowed, but -3
    // and 1.5 give no wait at all. A busy answer keeps its status as the text even when the body
    // carries an error of its own.
    const QList<Case> cases = {
        {400, error, {}, ScrobbleFailure::refused, QStringLiteral("Bad listen"), std::nullopt},
        {400, "<html>", {}, ScrobbleFailure::refused, QStringLiteral("answered 400"), std::nullopt},
        {413, "", {}, ScrobbleFailure::refused, QStringLiteral("answered 413"), std::nullopt},
        {401, R"({"error":"Invalid authorization token."})", {}, ScrobbleFailure::badToken,
         QStringLiteral("Invalid authorization token."), std::nullopt},
        {403, "", {}, ScrobbleFailure::badToken, std::nullopt, std::nullopt},
        {429, error, {{"x-ratelimit-reset-in", "12"}, {"retry-after", "99"}}, ScrobbleFailure::busy,
         QStringLiteral("answered 429"), 12'000},
        {503, "", {{"retry-after", " 7 "}}, ScrobbleFailure::busy, QStringLiteral("answered 503"), 7'000},
        {500, "", {}, ScrobbleFailure::busy, QStringLiteral("answered 500"), std::nullopt},
        {429, "", {{"x-ratelimit-reset-in", "-3"}}, ScrobbleFailure::busy, QStringLiteral("answered 429"), std::nullopt},
        {429, "", {{"x-ratelimit-reset-in", "1.5"}}, ScrobbleFailure::busy, QStringLiteral("answered 429"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        app::ScrobbleAnswer answer{c.status, c.body, {}};
        for (const auto& [name, value] : c.headers) answer.headers.insert(name, value);
        const ScrobbleError failure = ListenBrainzClient::failureOf(answer);
        EXPECT_EQ(failure.failure(), c.failure);
        EXPECT_EQ(failure.text(), c.text);
        EXPECT_EQ(failure.retryAfterMs(), c.retryMs);
    }
}

TEST(ListenBrainzScrobbler, connectingValidatesTheTrimmedTokenAndKeepsItInTheSecretStoreOnly) {
    LogCapture log;
    ScrobbleWorld world;
    runTask(world.listenBrainz->load());
    EXPECT_FALSE(world.listenBrainz->counting());
    // The first request has no earlier one to keep its distance from, so it ends without the clock
    // moving. The second connection below goes through outcomeOf, which moves the clock past the
    // gap.
    runTask(world.listenBrainz->connect(QStringLiteral("  ") + world.listenBrainzSite.token + QStringLiteral("\n")));
    EXPECT_TRUE(world.listenBrainz->counting());
    EXPECT_EQ(world.listenBrainz->user(), world.listenBrainzSite.userName);
    EXPECT_EQ(world.listenBrainz->token(), world.listenBrainzSite.token);
    EXPECT_EQ(world.secretWrites->writes, QStringList{QStringLiteral("set listenbrainz.token")});
    const QList<TestHttpServer::Request> asked = world.listenBrainzSite.server.requests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].header("Authorization"), "Token " + world.listenBrainzSite.token.toUtf8());

    // A token that does not validate stores nothing and leaves the one held.
    EXPECT_EQ(outcomeOf(world, world.listenBrainz->connect(QStringLiteral("someone-elses"))), ScrobbleFailure::badToken);
    EXPECT_EQ(world.listenBrainz->token(), world.listenBrainzSite.token);
    // Still the one write of the first connection, so the stored token was not touched either.
    EXPECT_EQ(world.secretWrites->writes.size(), 1);

    // After a restart the account is there; the token reached neither the preferences nor the log.
    world.remake();
    runTask(world.listenBrainz->load());
    EXPECT_TRUE(world.listenBrainz->counting());
    EXPECT_EQ(world.listenBrainz->user(), world.listenBrainzSite.userName);
    // A play is sent before the files are searched, so the search also covers what a submission
    // with the token might leave behind.
    world.listenBrainz->counted(ScrobbleWorld::play(QStringLiteral("p1")));
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->queue().isEmpty(); }));
    world.saved();
    world.preferences->flush();
    QFile preferencesFile(world.preferencesFile);
    ASSERT_TRUE(preferencesFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(preferencesFile.readAll().contains(world.listenBrainzSite.token.toUtf8()));
    EXPECT_FALSE(log.contains(world.listenBrainzSite.token));

    // Disconnected: token, user and queue gone, here and in the stores.
    runTask(world.listenBrainz->disconnect());
    EXPECT_FALSE(world.listenBrainz->counting());
    // Loading anew reads the stores, so a token or user left there would come back here.
    world.remake();
    runTask(world.listenBrainz->load());
    EXPECT_FALSE(world.listenBrainz->hasToken());
    EXPECT_EQ(world.listenBrainz->user(), std::nullopt);
}

TEST(ListenBrainzScrobbler, aBlankTokenOrTheSuggestionsOwnIsRefusedWithoutARequest) {
    ScrobbleWorld world(QStringLiteral("built-in-token"));
    // The second token has blanks around it, so it is recognised only if it is trimmed before the
    // comparison.
    for (const QString& token : {QStringLiteral("   "), QStringLiteral(" built-in-token ")}) {
        SCOPED_TRACE(token.toStdString());
        EXPECT_EQ(outcomeOf(world, world.listenBrainz->connect(token)), ScrobbleFailure::badToken);
    }
    EXPECT_TRUE(world.listenBrainzSite.server.requests().isEmpty());
    EXPECT_TRUE(world.secretWrites->writes.isEmpty());

    // The suggestions' token held from somewhere else: the first submission makes the service refused.
    runTask(world.secrets->set(app::secret_keys::listenBrainzToken, QStringLiteral("built-in-token")));
    runTask(world.preferences->setString(QStringLiteral("listenbrainz.user"), QStringLiteral("someone")));
    // The token was put straight into the store, past the check in connect(), so the refusal has
    // to come from the sending side. Even then no request goes out, and the token is no longer
    // held.
    world.remake();
    runTask(world.listenBrainz->load());
    world.listenBrainz->counted(ScrobbleWorld::play(QStringLiteral("p1")));
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->refused(); }));
    EXPECT_TRUE(world.listenBrainzSite.server.requests().isEmpty());
    EXPECT_EQ(world.listenBrainz->token(), std::nullopt);
}

TEST(ListenBrainzScrobbler, aValidationThatIsNotAYesIsABadTokenOrTheFailureOfItsStatus) {
    ScrobbleWorld world;
    // A plain {"valid":true} with nothing else is not enough. A 400 means a bad token here, while
    // the same status on a submission means refused; 500 and 413 keep their usual meaning.
    const QList<std::pair<TestHttpServer::Reply, ScrobbleFailure>> cases = {
        {TestHttpServer::Reply::json(R"({"code":200,"valid":false,"message":"Token invalid."})"), ScrobbleFailure::badToken},
        {TestHttpServer::Reply::json(R"({"valid":true})"), ScrobbleFailure::badToken},
        {TestHttpServer::Reply::text("not json"), ScrobbleFailure::badToken},
        {TestHttpServer::Reply::json(R"({"error":"Bad"})", 400), ScrobbleFailure::badToken},
        {TestHttpServer::Reply::withStatus(500), ScrobbleFailure::busy},
        {TestHttpServer::Reply::json(R"({"error":"Too big"})", 413), ScrobbleFailure::refused},
    };
    for (const auto& [reply, failure] : cases) {
        SCOPED_TRACE(reply.status);
        world.listenBrainzSite.server.failNext(QStringLiteral("/1/validate-token"), reply);
        EXPECT_EQ(outcomeOf(world, world.listenBrainz->connect(world.listenBrainzSite.token)), failure);
        // Checked after each answer, so a token kept by one case cannot carry over into the next.
        EXPECT_FALSE(world.listenBrainz->hasToken());
    }
    world.offline();
    // With no answer there is no status to go by, so this failure is neither busy nor a bad token.
    EXPECT_EQ(outcomeOf(world, world.listenBrainz->connect(world.listenBrainzSite.token)), ScrobbleFailure::unreachable);
    EXPECT_FALSE(world.listenBrainz->hasToken());
}

TEST(ListenBrainzScrobbler, requestsStartASecondApartAndPlaysGoAsSingleAnnouncementsAsPlayingNow) {
    ScrobbleWorld world;
    world.connectListenBrainz();
    // All six calls come at once without the clock moving, so the requests pile up and only the
    // client's pacing can spread them out.
    for (int i = 1; i <= 3; ++i) {
        world.listenBrainz->started(ScrobbleWorld::play(QStringLiteral("p%1").arg(i)));
        world.listenBrainz->counted(ScrobbleWorld::play(QStringLiteral("p%1").arg(i)));
    }
    ASSERT_TRUE(world.advanceUntil([&] {
        return world.listenBrainz->queue().isEmpty() && world.listenBrainzSite.ofType(QStringLiteral("playing_now")).size() == 3;
    }, 250));
    const QList<qint64>& arrivals = world.listenBrainzSite.arrivals;
    // Three announcements and at least two submissions: p1 goes alone, and p2 and p3 may share
    // one.
    ASSERT_GE(arrivals.size(), 5);
    // Neighbouring arrivals are compared whatever their kind, so announcements and submissions
    // have to share one pace.
    for (qsizetype i = 1; i < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i] - arrivals[i - 1], ListenBrainzClient::gapMs) << "request " << i;
    EXPECT_EQ(world.listenBrainzSite.titlesOf(QStringLiteral("playing_now")), (QList<QStringList>{{"p1"}, {"p2"}, {"p3"}}));
    QStringList sent;
    // Joined into one list, so the check holds however p2 and p3 were grouped, while a lost,
    // doubled or reordered play still fails it.
    for (const QStringList& batch : world.listenBrainzSite.acceptedTitles()) sent += batch;
    EXPECT_EQ(sent, (QStringList{"p1", "p2", "p3"}));
    EXPECT_EQ(world.listenBrainzSite.titlesOf(QStringLiteral("single")).first(), QStringList{"p1"});
    for (const auto& submission : world.listenBrainzSite.submissions) EXPECT_EQ(submission.token, world.listenBrainzSite.token);
}

} // namespace
} // namespace kstest
