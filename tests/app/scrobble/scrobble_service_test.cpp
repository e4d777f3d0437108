// The queue of each scrobble service and its send loop: batches, back-off, refusals and the
// stored copy, against the stand-ins on a fake clock.

#include "tests/app/scrobble/scrobble_world.h"

#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kstest {
namespace {

using namespace std::chrono_literals;
using app::ScrobbleService;

// Both ends are included, so numbered(101, 120) gives twenty titles, p101 to p120, the same names
// the tests give the plays they count.
QStringList numbered(int from, int to) {
    QStringList titles;
    for (int i = from; i <= to; ++i) titles.append(QStringLiteral("p%1").arg(i));
    return titles;
}

// Reads the queue in memory, in its own order; storedTitles below reads the copy on disk, which is
// compared only after world.saved().
QStringList queuedTitles(const ScrobbleService& service) {
    QStringList titles;
    for (const app::Listen& listen : service.queue()) titles.append(listen.title);
    return titles;
}

// The titles of the stored queue of a service, as the preferences file holds it.
QStringList storedTitles(const QString& preferencesFile, const QString& id) {
    // A second Preferences object over the same file, so the answer comes from what was written
    // and not from the object the services share.
    const app::Preferences stored(preferencesFile);
    const std::optional<QString> text = stored.getString(id + QStringLiteral(".pending"));
    // A missing key and a stored empty array both give an empty list here; a test that must tell
    // them apart asks contains() as well.
    if (!text) return {};
    QStringList titles;
    // parse() throws on a text that is not JSON, so this helper is for queues the program has
    // written itself.
    for (const auto& play : nlohmann::json::parse(text->toStdString())) titles.append(QString::fromStdString(play["title"]));
    return titles;
}

// Both services get the same 120 plays while offline, so one run shows how each cuts the same
// backlog: 100 + 20 for ListenBrainz, 50 + 50 + 20 for Last.fm.
TEST(ScrobbleQueue, playsCountedOfflineAreSentOnceTheServicesAnswerInBatchesOldestFirst) {
    ScrobbleWorld world;
    world.connectListenBrainz();
    world.connectLastFm();
    world.offline();
    for (int i = 1; i <= 120; ++i) {
        // Play i starts i seconds after the base time, which gives every play its own timestamp to
        // check later.
        world.listenBrainz->counted(ScrobbleWorld::play(QStringLiteral("p%1").arg(i), 1'767'225'600'000 + i * 1000));
        world.lastFm->counted(ScrobbleWorld::play(QStringLiteral("p%1").arg(i), 1'767'225'600'000 + i * 1000));
        // Waits for the first send of both services to fail, so that the other 119 plays are added
        // while a retry is already pending.
        if (i == 1)
            ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->retryScheduled() && world.lastFm->retryScheduled(); }));
    }
    EXPECT_EQ(world.listenBrainz->queue().size(), 120);
    EXPECT_EQ(world.lastFm->queue().size(), 120);
    world.saved();
    EXPECT_EQ(storedTitles(world.preferencesFile, QStringLiteral("lastfm")), numbered(1, 120)) << "kept across restarts";

    world.online();
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->queue().isEmpty() && world.lastFm->queue().isEmpty(); }));
    EXPECT_EQ(world.listenBrainzSite.titlesOf(QStringLiteral("import")), (QList<QStringList>{numbered(1, 100), numbered(101, 120)}));
    // The first play was tried alone while offline, but that try never reached the site; it
    // arrives inside the first import instead.
    EXPECT_TRUE(world.listenBrainzSite.ofType(QStringLiteral("single")).isEmpty());
    EXPECT_EQ(world.lastFmSite.batchTitles(), (QList<QStringList>{numbered(1, 50), numbered(51, 100), numbered(101, 120)}));
    // Each play with its own start time.
    EXPECT_EQ(world.lastFmSite.batches[0][0].value(QStringLiteral("timestamp")), QStringLiteral("1767225601"));
    // Index 19 of the third batch is play 101 + 19 = 120, so its time is 1767225600 + 120 =
    // 1767225720.
    EXPECT_EQ(world.lastFmSite.batches[2][19].value(QStringLiteral("timestamp")), QStringLiteral("1767225720"));
    // The same play as the twentieth of the second import. ListenBrainz gets the time as a JSON
    // integer, Last.fm as the text of a form parameter.
    EXPECT_EQ(world.listenBrainzSite.ofType(QStringLiteral("import"))[1].payload[19]["listened_at"], 1767225720);
    world.saved();
    EXPECT_TRUE(storedTitles(world.preferencesFile, QStringLiteral("lastfm")).isEmpty());
    // An emptied queue leaves no key behind, which an empty list from storedTitles alone would not
    // show.
    EXPECT_FALSE(world.preferences->contains(QStringLiteral("listenbrainz.pending")));
}

// Runs the same story against each service in a fresh world, because the two report a bad play in
// different ways: a 400 status here, error 6 in the body there.
TEST(ScrobbleQueue, aBatchTurnedDownAsAWholeIsSentOnePlayAtATimeAndOnlyTheBadPlayIsDropped) {
    for (const bool listenBrainz : {true, false}) {
        SCOPED_TRACE(listenBrainz ? "ListenBrainz" : "Last.fm");
        LogCapture log;
        ScrobbleWorld world;
        if (listenBrainz) world.connectListenBrainz();
        else world.connectLastFm();
        // The cast gives both arms of the conditional the base type, so the rest of the loop body
        // can drive either service through one reference.
        ScrobbleService& service = listenBrainz ? static_cast<ScrobbleService&>(*world.listenBrainz) : *world.lastFm;
        QStringList titles = numbered(1, 6);
        // Index 3 is the fourth play: "bad" takes the place of p4, which is why p4 is missing from
        // the expected lists.
        titles[3] = QStringLiteral("bad");
        world.listenBrainzSite.refusedTitle = world.lastFmSite.refusedTitle = QStringLiteral("bad");
        // Waiting while the service is down, then all at once.
        world.offline();
        for (const QString& title : titles) service.counted(ScrobbleWorld::play(title));
        ASSERT_TRUE(world.advanceUntil([&] { return service.retryScheduled(); }));
        world.online();
        ASSERT_TRUE(world.advanceUntil([&] { return service.queue().isEmpty(); }));
        // Five lists of one title each: the batch of six was turned down whole, so nothing counts
        // as accepted until the plays go singly.
        const QList<QStringList> oneByOne = {{"p1"}, {"p2"}, {"p3"}, {"p5"}, {"p6"}};
        if (listenBrainz) {
            EXPECT_EQ(world.listenBrainzSite.acceptedTitles(), oneByOne);
            EXPECT_EQ(world.listenBrainzSite.answered.count(400), 2) << "the batch, then the bad play alone";
            EXPECT_TRUE(log.contains(QStringLiteral("listenbrainz refused a play, dropped: The listen has an unknown artist.")));
        } else {
            EXPECT_EQ(world.lastFmSite.batchTitles(), oneByOne);
            EXPECT_TRUE(log.contains(QStringLiteral("lastfm refused a play, dropped: 6 Invalid parameters - track not accepted")));
        }
        // Turning down a play says nothing about the credentials, so the service must not end up
        // in the refused state that stops sending.
        EXPECT_FALSE(service.refused());
    }
}

// Measures each wait as the distance from the fake clock's present to its next due timer, then
// moves the clock by exactly that much to start the next attempt.
TEST(ScrobbleQueue, aServiceOutOfReachIsTriedAgainAfterADoublingWaitAndABusyOneAfterTheWaitItAsks) {
    ScrobbleWorld world;
    world.connectLastFm();
    world.offline();
    world.lastFm->counted(ScrobbleWorld::play(QStringLiteral("p1")));
    QList<qint64> waits;
    for (int attempt = 0; attempt < 9; ++attempt) {
        ASSERT_TRUE(runUntil([&] { return world.lastFm->retryScheduled(); }));
        // nextDueMs() is dereferenced, so a timer has to be pending; the wait for retryScheduled()
        // just before sees to that.
        const qint64 wait = *world.clock.nextDueMs() - world.clock.nowMs();
        waits.append(wait / 1000);
        world.clock.advance(wait);
    }
    // The wait doubles from 30 s up to 960 s; the next doubling would be 1920 s and is held at
    // 1800 s, where it stays.
    EXPECT_EQ(waits, (QList<qint64>{30, 60, 120, 240, 480, 960, 1800, 1800, 1800}));

    // Reached again: the play goes and the back-off starts over.
    ASSERT_TRUE(runUntil([&] { return world.lastFm->retryScheduled(); }));
    // The last advance of the loop started a tenth attempt, which has failed by now. Going online
    // earlier could have let that one through and left no retry to test.
    world.online();
    world.clock.advance(1'800'000);
    ASSERT_TRUE(runUntil([&] { return world.lastFm->queue().isEmpty(); }));
    EXPECT_EQ(world.lastFm->backOffMs(), 0);

    // ListenBrainz asks to wait 12 s: that wait, and the back-off stays where it was.
    world.connectListenBrainz();
    TestHttpServer::Reply busy = TestHttpServer::Reply::json(R"({"code":429,"error":"Slow down"})", 429);
    busy.headers = {{"X-RateLimit-Reset-In", "12"}};
    // The first submission gets a 503 without a wait of its own, the second the 429 that asks for
    // 12 s, and the third a 200, as the list has run out.
    world.listenBrainzSite.replies = {TestHttpServer::Reply::withStatus(503), busy};
    world.listenBrainz->counted(ScrobbleWorld::play(QStringLiteral("p2")));
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->retryScheduled(); }));
    EXPECT_EQ(*world.clock.nextDueMs() - world.clock.nowMs(), 30'000) << "no wait of its own: the back-off";
    world.clock.advance(30'000);
    // Two answers must be in before the wait is read, or the retry that followed the 503 could be
    // taken for the one after the 429.
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainzSite.answered.size() == 2 && world.listenBrainz->retryScheduled(); }));
    EXPECT_EQ(*world.clock.nextDueMs() - world.clock.nowMs(), 12'000);
    // Still the 30 s set by the 503: a second doubling would have made it 60 s.
    EXPECT_EQ(world.listenBrainz->backOffMs(), 30'000);
    world.clock.advance(12'000);
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->queue().isEmpty(); }));
    EXPECT_EQ(world.listenBrainzSite.acceptedTitles(), QList<QStringList>{{"p2"}});
}

TEST(ScrobbleQueue, aTokenNoLongerAcceptedStopsSendingWhilePlaysQueueUntilTheUserConnectsAgain) {
    ScrobbleWorld world;
    world.connectListenBrainz();
    // The program still holds the old token, so its next submission is answered 401.
    world.listenBrainzSite.token = QStringLiteral("lb-token-2"); // the user made a new one on the site
    world.listenBrainz->counted(ScrobbleWorld::play(QStringLiteral("p1")));
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->refused(); }));
    EXPECT_EQ(world.listenBrainz->token(), std::nullopt) << "the suggestions lose it too";
    for (int i = 2; i <= 4; ++i) world.listenBrainz->counted(ScrobbleWorld::play(QStringLiteral("p%1").arg(i)));
    world.listenBrainz->started(ScrobbleWorld::play(QStringLiteral("p5")));
    // An hour is twice the longest back-off of 1800 s, so a retry left pending would have come due
    // by now.
    world.clock.advance(3'600'000);
    // The condition never holds, so this lets the event loop run for 200 ms of real time, in which
    // an unwanted request could arrive.
    runUntil([] { return false; }, 200ms);
    EXPECT_EQ(queuedTitles(*world.listenBrainz), numbered(1, 4));
    EXPECT_EQ(world.listenBrainzSite.submissions.size(), 1) << "nothing sent or announced while refused";

    runTask(world.listenBrainz->connect(QStringLiteral("  lb-token-2 ")));
    EXPECT_FALSE(world.listenBrainz->refused());
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->queue().isEmpty(); }));
    // The play that met the refusal was kept and goes out first, in one batch with the three
    // counted since.
    EXPECT_EQ(world.listenBrainzSite.acceptedTitles(), QList<QStringList>{numbered(1, 4)});
}

// The answer to a batch is held back until the credentials it was sent with are gone. Only then
// does the service learn that they were refused, and it must not apply that to the new state.
TEST(ScrobbleQueue, aRefusalAnsweredForCredentialsReplacedMeanwhileIsIgnored) {
    for (const bool disconnects : {false, true}) {
        SCOPED_TRACE(disconnects ? "disconnected while sending" : "connected again while sending");
        ScrobbleWorld world;
        world.connectLastFm();
        // The batch's answer is late, and turns the session down.
        TestHttpServer::Reply late = TestHttpServer::Reply::json(R"({"error":9,"message":"Invalid session key"})", 403);
        late.delayMs = 500;
        world.lastFmSite.server.failNext(QStringLiteral("/2.0/"), late);
        world.lastFm->counted(ScrobbleWorld::play(QStringLiteral("p1")));
        // Waits until the batch has arrived at the server, so that what follows happens while its
        // answer is still on the way.
        ASSERT_TRUE(runUntil([&] { return world.lastFmSite.server.requests().size() >= 3; }));
        if (disconnects) {
            runTask(world.lastFm->disconnect());
            // The queue is emptied at once, without waiting for the send under way.
            EXPECT_TRUE(world.lastFm->queue().isEmpty());
        } else {
            world.connectLastFm();
        }
        // The late answer has to be handled before the checks mean anything. Its delay runs in
        // real time, so the fake clock cannot shorten it.
        ASSERT_TRUE(runUntil([&] { return !world.lastFm->sendingNow(); }, 5s));
        EXPECT_FALSE(world.lastFm->refused());
        if (disconnects) {
            EXPECT_TRUE(world.lastFm->queue().isEmpty());
            EXPECT_TRUE(world.lastFmSite.batches.isEmpty());
            world.saved();
            EXPECT_FALSE(world.preferences->contains(QStringLiteral("lastfm.pending")));
        } else {
            EXPECT_EQ(world.lastFmSite.batchTitles(), QList<QStringList>{{"p1"}}) << "sent with the new session";
        }
    }
}

// One play more than the limit is counted while offline, so the only way out of the queue is being
// pushed out by a newer play.
TEST(ScrobbleQueue, theQueueHoldsTheLatestFiveThousandPlays) {
    ScrobbleWorld world;
    world.connectListenBrainz();
    world.offline();
    for (int i = 1; i <= 5001; ++i) world.listenBrainz->counted(ScrobbleWorld::play(QStringLiteral("p%1").arg(i)));
    ASSERT_EQ(world.listenBrainz->queue().size(), 5000);
    // The oldest play, p1, made room for p5001; the order of the others is unchanged.
    EXPECT_EQ(world.listenBrainz->queue().first().title, QStringLiteral("p2"));
    EXPECT_EQ(world.listenBrainz->queue().last().title, QStringLiteral("p5001"));
    world.saved();
    const QStringList stored = storedTitles(world.preferencesFile, QStringLiteral("listenbrainz"));
    ASSERT_EQ(stored.size(), 5000);
    EXPECT_EQ(stored.first(), QStringLiteral("p2"));
}

// Being switched off stops three things apart: taking plays (p2), announcing them (p3) and sending
// the play already queued (p1).
TEST(ScrobbleQueue, switchedOffAServiceKeepsItsQueueAndTakesNoPlaysAndSwitchedOnItSendsAtOnce) {
    ScrobbleWorld world;
    world.connectLastFm();
    world.offline();
    world.lastFm->counted(ScrobbleWorld::play(QStringLiteral("p1")));
    ASSERT_TRUE(runUntil([&] { return world.lastFm->retryScheduled(); }));
    world.lastFm->setSending(false);
    EXPECT_FALSE(world.lastFm->counting());
    world.lastFm->counted(ScrobbleWorld::play(QStringLiteral("p2")));
    world.lastFm->started(ScrobbleWorld::play(QStringLiteral("p3")));
    world.online();
    // Passes the 30 s of the first back-off, when the retry of p1 would have been due.
    world.clock.advance(30'000);
    runUntil([] { return false; }, 200ms);
    EXPECT_EQ(queuedTitles(*world.lastFm), QStringList{QStringLiteral("p1")});
    EXPECT_TRUE(world.lastFmSite.batches.isEmpty());

    world.lastFm->setSending(true);
    // The clock is not moved after switching on, so the play must go without waiting for a timer.
    ASSERT_TRUE(runUntil([&] { return world.lastFm->queue().isEmpty(); }));
    EXPECT_EQ(world.lastFmSite.batchTitles(), QList<QStringList>{{"p1"}});
    EXPECT_TRUE(world.lastFmSite.announced.isEmpty());
}

TEST(ScrobbleQueue, aStoredQueueIsReadBackLosingOnlyWhatCannotBeReadWhichIsKeptApart) {
    LogCapture log;
    ScrobbleWorld world;
    world.connectListenBrainz();
    world.connectLastFm();
    // Stored by an earlier run: one object that does not fit, and a text that is not JSON at all.
    runTask(world.preferences->setString(
        QStringLiteral("listenbrainz.pending"),
        QStringLiteral(R"([{"artist":"A","title":"p1","at":1767225600000},{"artist":"A","title":"p2","at":"noon"},)"
                       R"({"artist":"A","title":"p3","at":1767225700000,"ms":200000}])")));
    // The text breaks off inside its second object. The first one looks whole, but the text does
    // not parse, so q1 is not taken from it.
    const QString broken = QStringLiteral(R"([{"artist":"A","title":"q1","at":1767225600000},{"artist":"A",)");
    runTask(world.preferences->setString(QStringLiteral("lastfm.pending"), broken));
    // Offline before the queues are loaded, so that the plays read back are still there to be
    // checked.
    world.offline();
    world.remake();
    runTask(world.listenBrainz->load());
    runTask(world.lastFm->load());
    // Only p2 is lost, as its "at" is a text; the plays before and after it keep their order.
    EXPECT_EQ(queuedTitles(*world.listenBrainz), (QStringList{QStringLiteral("p1"), QStringLiteral("p3")}));
    EXPECT_TRUE(world.lastFm->queue().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("lastfm queue unreadable: the text is not JSON")));
    // Losing one object is not the same as an unreadable queue, so it must not be logged as one.
    EXPECT_FALSE(log.contains(QStringLiteral("listenbrainz queue unreadable")));
    EXPECT_EQ(world.preferences->getString(QStringLiteral("lastfm.pending.bad")), broken);

    // The next save replaces the unreadable text; its copy stays.
    world.lastFm->counted(ScrobbleWorld::play(QStringLiteral("q2")));
    world.saved();
    EXPECT_EQ(storedTitles(world.preferencesFile, QStringLiteral("lastfm")), QStringList{QStringLiteral("q2")});
    EXPECT_EQ(app::Preferences(world.preferencesFile).getString(QStringLiteral("lastfm.pending.bad")), broken);

    // Back online only once the send made offline has failed, so that it cannot reach the site too.
    ASSERT_TRUE(runUntil([&] { return world.listenBrainz->retryScheduled(); }));
    world.online();
    world.clock.advance(30'000);
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->queue().isEmpty(); }));
    // Both plays that survived go in a single import, in their stored order.
    EXPECT_EQ(world.listenBrainzSite.acceptedTitles(), (QList<QStringList>{{"p1", "p3"}}));
    // Index 1 is p3, the play stored with "ms": its length survives being stored and read back.
    EXPECT_EQ(world.listenBrainzSite.ofType(QStringLiteral("import"))[0].payload[1]["track_metadata"]["additional_info"]["duration_ms"],
              200000);
}

} // namespace
} // namespace kstest
