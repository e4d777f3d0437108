/*
 * Runs the LRCLIB client against a local HTTP server and a fake clock that tests advance by hand,
 * and checks which tracks are asked for, how answers are read, and when requests are retried,
 * spaced, paused or given up. The client tests script the server, start a lookup, let the client
 * send its request or wait on a timer, and then advance the clock to the moment under test. The
 * client keeps its gap and pause state between calls, so tests either advance past it or replace
 * the client. An empty failure message stands for success.
 */
#include "app/core/lyrics/lrclib.h"

#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/hostile_answers.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

namespace {

using kstest::FakeClock;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;

const QString api = QStringLiteral("/api/get");

// The defaults make a track that may be asked for: both tags are filled, and 215,000 ms goes out
// as duration=215.
ks::Track song(const QString& album = QStringLiteral("Low Water"), qint64 durationMs = 215'000) {
    return kstest::lyricsTrack(QStringLiteral("s1~42"), QStringLiteral("The Quiet Tides"),
                               QStringLiteral("Harbour Lights"), durationMs, album);
}

// A null `retryAfter` leaves the header out, while an empty but non-null one would still be added.
// The body names code 503 whatever `status` is, so the 429 cases rest on the HTTP status alone.
Reply withRetryAfter(int status, const QByteArray& retryAfter) {
    Reply reply = Reply::json(R"({"code":503,"name":"Busy","message":"try later"})", status);
    if (!retryAfter.isNull()) reply.headers.append({"Retry-After", retryAfter});
    return reply;
}

// Members are destroyed in reverse order, so the client goes first, while the clock it was given
// and the server it talks to still exist.
class LrclibTest : public ::testing::Test {
protected:
    LrclibTest() {
        server.addRecording(QStringLiteral("app/lyrics/lrclib_answers.json"));
        settings.host = server.url(QStringLiteral("/"));
        settings.version = QStringLiteral("1.2.3");
        settings.website = QStringLiteral("https://kestrand.example");
    }

    // Built on first use, so a test can still change `settings` before its first lookup. After
    // `lrclib.reset()` the next call builds a client from the current settings, with no gap or
    // pause carried over from the old one.
    app::Lrclib& client() {
        if (!lrclib) lrclib = std::make_unique<app::Lrclib>(settings, clock);
        return *lrclib;
    }

    // Starts a lookup that is always wanted.
    kstest::Started<app::OnlineLyrics> ask(const ks::Track& track = song()) {
        return kstest::start(client().get(track, [] { return true; }));
    }

    // Counts requests that have arrived, answered or not, so it also works while a reply is held
    // back.
    bool requestsReach(int count) {
        return kstest::runUntil([&] { return server.requestsFor(api).size() >= count; });
    }
    // Waits until the client waits for a timer that falls due `ms` from now (a retry or a gap).
    bool waitsFor(qint64 ms) {
        // Looks at the earliest timer only, so it stays false while anything else falls due
        // sooner.
        return kstest::runUntil([&] { return clock.nextDueMs() == clock.nowMs() + ms; });
    }

    FakeClock clock;
    TestHttpServer server;
    app::LrclibSettings settings;
    std::unique_ptr<app::Lrclib> lrclib;
};

// The lower bound applies to the milliseconds: 29,900 ms rounds to 30 s and is still refused. At
// the upper end 3,600,400 ms rounds down to 3600 s and is accepted, while 3,600,500 ms rounds up
// to 3601 s and is not.
TEST(LrclibRules, asksOnlyForTracksWithArtistTitleAndAPlausibleLength) {
    struct Case {
        const char* artist;
        const char* title;
        qint64 durationMs;
        qint64 seconds;
        bool asked;
    };
    const Case cases[] = {
        {"A", "T", 29'900, 30, false},      {"A", "T", 30'000, 30, true},
        {"A", "T", 3'600'400, 3600, true},  {"A", "T", 3'600'500, 3601, false},
        {"   ", "T", 200'000, 200, false},  {"A", "\t", 200'000, 200, false},
        {"A", "T", 90'499, 90, true},       {"A", "T", 90'500, 91, true},
    };
    for (const auto& c : cases) {
        const auto track = kstest::lyricsTrack(QStringLiteral("s1~1"), QString::fromUtf8(c.artist),
                                               QString::fromUtf8(c.title), c.durationMs);
        EXPECT_EQ(app::Lrclib::secondsOf(track), c.seconds) << c.durationMs;
        EXPECT_EQ(app::Lrclib::canAsk(track), c.asked) << c.artist << "/" << c.title << "/" << c.durationMs;
    }
}

// Runs of white space become one space, the ends are trimmed and case is dropped, so differently
// typed tags share one key. The length goes in as whole seconds: 215,400 ms gives 215.
TEST(LrclibRules, keyFoldsWhiteSpaceAndCaseAndLeavesABlankAlbumEmpty) {
    auto track = kstest::lyricsTrack(QStringLiteral("s1~1"), QStringLiteral("  The  Quiet\tTides "),
                                     QStringLiteral("HARBOUR\n Lights"), 215'400, QStringLiteral(" Low  Water "));
    EXPECT_EQ(app::Lrclib::keyOf(track), (app::LrclibKey{QStringLiteral("the quiet tides"),
                                                         QStringLiteral("harbour lights"),
                                                         QStringLiteral("low water"), 215}));
    track.albumTitle = QStringLiteral("   ");
    EXPECT_EQ(app::Lrclib::keyOf(track).album, QString());
}

TEST_F(LrclibTest, asksWithTheTrackTagsInOrderAndReadsTheAnswer) {
    auto track = song();
    // The outer spaces must be gone from the query, and `&` and `/` must arrive as %26 and %2F; a
    // bare `&` would end the track_name value early.
    track.title = QStringLiteral(" Harbour Lights & Co/2 ");
    auto call = ask(track);
    ASSERT_TRUE(call.finish());
    const auto answer = call.value();
    EXPECT_EQ(answer.syncedLyrics.value_or(QString()).left(13), QStringLiteral("[00:10.00] Fi"));
    EXPECT_TRUE(answer.plainLyrics.has_value());
    EXPECT_FALSE(answer.instrumental);
    ASSERT_EQ(answer.lyrics()->lines.size(), 3);
    EXPECT_EQ(answer.lyrics()->source, ks::LyricsSource::online);

    const auto request = server.requestsFor(api).value(0);
    // Comparing one fully encoded string also fixes the order of the four parameters.
    EXPECT_EQ(request.query.toString(QUrl::FullyEncoded),
              QStringLiteral("artist_name=The%20Quiet%20Tides&track_name=Harbour%20Lights%20%26%20Co%2F2"
                             "&album_name=Low%20Water&duration=215"));
    EXPECT_EQ(request.header("User-Agent"), QByteArray("Kestrand/1.2.3 (https://kestrand.example)"));

    auto noAlbum = ask(song(QStringLiteral("  ")));
    // The second request may go out only 300 ms after the first, so without this step the call
    // would not finish.
    clock.advance(300);
    ASSERT_TRUE(noAlbum.finish());
    EXPECT_FALSE(server.requestsFor(api).value(1).query.hasQueryItem(QStringLiteral("album_name")));
}

// Cases without a reply use the recorded answers under their path. An unknown track is an ordinary
// empty answer, while a 404 that names another error, such as RouteNotFound, is a failure.
TEST_F(LrclibTest, readsNotFoundInstrumentalBlankAndUnreadableAnswers) {
    struct Case {
        const char* path;
        std::optional<Reply> reply;
        const char* failure;
        bool instrumental;
    };
    const Case cases[] = {
        {"/not-found/", std::nullopt, "", false},
        {"/instrumental/", std::nullopt, "", true},
        {"/blank/", std::nullopt, "", false},
        {"/array/", Reply::json("[]"), "LRCLIB sent something unreadable.", false},
        {"/garbage/", Reply::text("\xff\xfe not json"), "LRCLIB sent something unreadable.", false},
        // Past the limits of every answer: 1.5 GiB with no length declared, or nested 100,000 deep.
        {"/huge/", kstest::hugeAnswer(false), "LRCLIB sent something unreadable.", false},
        {"/deep/", Reply::json(kstest::deeplyNested(100'000)), "LRCLIB sent something unreadable.", false},
        {"/other-404/", Reply::json(R"({"code":404,"name":"RouteNotFound"})", 404), "LRCLIB answered 404.", false},
        {"/teapot/", Reply::withStatus(418), "LRCLIB answered 418.", false},
    };
    for (const auto& c : cases) {
        // Each case has its own base path: "/teapot/" makes the client ask for /teapot/api/get.
        const QString base = QString::fromLatin1(c.path);
        if (c.reply) server.route("GET", base + QStringLiteral("api/get"), *c.reply);
        settings.host = server.url(base);
        // A new client takes up the new host. It also starts without a gap to wait out, which
        // matters because the clock is not advanced in this loop.
        lrclib.reset();
        auto call = ask();
        ASSERT_TRUE(call.finish()) << c.path;
        EXPECT_EQ(call.failure(), QString::fromLatin1(c.failure)) << c.path;
        // `value()` throws for a failed call, so only the successful cases go on.
        if (!call.failure().isEmpty()) continue;
        const auto answer = call.value();
        EXPECT_EQ(answer.instrumental, c.instrumental) << c.path;
        // An instrumental track carries no text but is not empty: it still yields lyrics, where a
        // blank or unknown one yields none.
        EXPECT_FALSE(answer.syncedLyrics || answer.plainLyrics) << c.path;
        EXPECT_EQ(answer.isEmpty(), !c.instrumental) << c.path;
        EXPECT_EQ(answer.lyrics().has_value(), c.instrumental) << c.path;
    }
}

TEST_F(LrclibTest, aTrackThatMayNotBeAskedGivesTheEmptyAnswerWithoutARequest) {
    auto track = song();
    track.artistName = QStringLiteral("   ");
    auto call = ask(track);
    // Checked without running the event loop first: the refusal is decided before the call has to
    // wait for anything.
    ASSERT_TRUE(call.done());
    EXPECT_TRUE(call.value().isEmpty());
    EXPECT_TRUE(server.requestsFor(api).isEmpty());
}

TEST_F(LrclibTest, anOverloadWithAShortWaitIsRetriedTwiceThenPauses) {
    // Three failures use up the first attempt and both retries, so the call ends with the pause
    // error instead of a fourth request.
    server.failNext(api, withRetryAfter(503, "0"), 3);
    auto call = ask();
    ASSERT_TRUE(waitsFor(1000)) << "the wait of 0 s is taken as 1 s";
    EXPECT_EQ(server.requestsFor(api).size(), 1);
    clock.advance(1000);
    ASSERT_TRUE(waitsFor(1000));
    EXPECT_EQ(server.requestsFor(api).size(), 2);
    clock.advance(1000);
    ASSERT_TRUE(call.finish());
    EXPECT_EQ(call.failure(), QStringLiteral("LRCLIB is busy."));
    EXPECT_THROW(call.value(), app::LrclibPaused);

    // The pause after the third 503 lasts 1 s.
    auto paused = ask();
    ASSERT_TRUE(paused.finish());
    EXPECT_EQ(paused.failure(), QStringLiteral("LRCLIB is busy."));
    // The paused call failed without reaching the server.
    EXPECT_EQ(server.requestsFor(api).size(), 3);
    // This brings the clock exactly to the end of the pause, which already counts as over.
    clock.advance(1000);
    auto later = ask(); // more than 300 ms after the paused call
    ASSERT_TRUE(later.finish());
    EXPECT_EQ(later.failure(), QString());
    EXPECT_EQ(server.requestsFor(api).size(), 4);
}

TEST_F(LrclibTest, busyAnswersPauseEveryCallForTheirWait) {
    const QString imfDate = QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'");
    const QString obsoleteDate = QStringLiteral("dddd, dd-MMM-yy HH:mm:ss 'GMT'");
    struct Case {
        const char* name;
        int status;
        QByteArray retryAfter;   // as given, unless a date is asked for
        std::optional<qint64> dateIn; // seconds from now, written in `dateForm`
        QString dateForm;
        qint64 pauseSeconds;
    };
    // Waits out of range are clamped: the 20 digits to 600 s, the past date to 1 s. With a missing
    // or unreadable wait a 429 pauses for 60 s, while a 503 without one is taken as 1 s.
    const Case cases[] = {
        {"503 asking for 120 s", 503, "120", std::nullopt, {}, 120},
        {"429 without a wait", 429, QByteArray(), std::nullopt, {}, 60},
        {"503 without a wait, retried twice", 503, QByteArray(), std::nullopt, {}, 1},
        {"429 with 20 digits", 429, "99999999999999999999", std::nullopt, {}, 600},
        {"429 with a date in the past", 429, {}, -3600, imfDate, 1},
        {"429 with a date 30 s ahead", 429, {}, 30, imfDate, 30},
        {"429 with an obsolete date form", 429, {}, 45, obsoleteDate, 45},
        {"429 with an unreadable wait", 429, "soon", std::nullopt, {}, 60},
    };
    for (const auto& c : cases) {
        clock.advance(1000); // past the gap after the case before
        QByteArray retryAfter = c.retryAfter;
        if (c.dateIn) {
            // The date is reckoned from the fake clock, because the client's pause runs on that
            // clock and not on the machine's time.
            const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC);
            // The C locale keeps day and month names in English, as HTTP dates require.
            retryAfter = QLocale::c().toString(now.addSecs(*c.dateIn), c.dateForm).toLatin1();
        }
        lrclib.reset();
        // The server outlives the client of each case, so its request log is emptied to let the
        // counts below start at zero.
        server.clearRequests();
        // `retries` counts all requests of the call, the first included. A 503 with a short wait
        // is sent three times; a 503 asking for 120 s is sent once, and so is a 429, even one with
        // a 1 s pause.
        const int retries = (c.status == 503 && c.pauseSeconds <= 5) ? 3 : 1;
        server.failNext(api, withRetryAfter(c.status, retryAfter), retries);
        auto call = ask();
        for (int sent = 1; sent < retries; ++sent) {
            ASSERT_TRUE(waitsFor(1000)) << c.name;
            clock.advance(1000);
        }
        ASSERT_TRUE(call.finish()) << c.name;
        EXPECT_EQ(call.failure(), QStringLiteral("LRCLIB is busy.")) << c.name;
        EXPECT_EQ(server.requestsFor(api).size(), retries) << c.name;

        // A call just before the end of the pause fails at once; the next, 300 ms later, is sent.
        clock.advance(c.pauseSeconds * 1000 - 300);
        // For a pause of 120 s the clock stands at 119.7 s here, and the 300 ms below bring it
        // exactly to the end.
        auto during = ask();
        ASSERT_TRUE(during.finish()) << c.name;
        EXPECT_EQ(during.failure(), QStringLiteral("LRCLIB is busy.")) << c.name;
        EXPECT_EQ(server.requestsFor(api).size(), retries) << c.name << ": nothing is sent during the pause";

        clock.advance(300);
        auto after = ask();
        ASSERT_TRUE(after.finish()) << c.name;
        EXPECT_EQ(after.failure(), QString()) << c.name;
        EXPECT_EQ(server.requestsFor(api).size(), retries + 1) << c.name;
    }
}

// Timeline: the 500s come at 0 s and 10 s, and the second starts a pause until 40 s, so the call
// at 39.7 s is refused. The 502s come at 311 s and 612 s, 301 s apart, and neither starts a pause.
TEST_F(LrclibTest, aSecondServerFailureWithin300SecondsPausesFor30Seconds) {
    server.failNext(api, Reply::withStatus(500), 2);
    auto first = ask();
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.failure(), QStringLiteral("LRCLIB answered 500."));
    clock.advance(10'000);
    auto second = ask();
    ASSERT_TRUE(second.finish());
    // The failure that completes the pair is itself reported as busy, not with its status.
    EXPECT_EQ(second.failure(), QStringLiteral("LRCLIB is busy."));
    clock.advance(29'700);
    auto paused = ask();
    ASSERT_TRUE(paused.finish());
    EXPECT_EQ(paused.failure(), QStringLiteral("LRCLIB is busy."));
    EXPECT_EQ(server.requestsFor(api).size(), 2);

    // More than 300 s between two failures: each is reported as it is.
    clock.advance(300 + 271'000); // 301 s after the last failure
    server.failNext(api, Reply::withStatus(502), 2);
    auto apart = ask();
    ASSERT_TRUE(apart.finish());
    EXPECT_EQ(apart.failure(), QStringLiteral("LRCLIB answered 502."));
    clock.advance(301'000);
    auto later = ask();
    ASSERT_TRUE(later.finish());
    EXPECT_EQ(later.failure(), QStringLiteral("LRCLIB answered 502."));

    // A good answer resets the count.
    clock.advance(1000);
    auto good = ask();
    ASSERT_TRUE(good.finish());
    // Set only once the good call has finished, or that call would take the failure. This 500
    // comes 1.3 s after the last 502 and would start a pause if the good answer in between had not
    // reset the count.
    server.failNext(api, Reply::withStatus(500), 1);
    auto afterGood = ask();
    clock.advance(300);
    ASSERT_TRUE(afterGood.finish());
    EXPECT_EQ(afterGood.failure(), QStringLiteral("LRCLIB answered 500."));
}

TEST_F(LrclibTest, requestsStartAtLeast300MillisecondsApartAndOneAtATime) {
    auto first = ask();
    auto second = ask();
    auto third = ask();
    ASSERT_TRUE(first.finish());
    // The condition is never met, so this only runs the event loop for 50 ms of real time. A
    // request sent too early gets its chance to arrive before the count is checked.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(second.done());
    EXPECT_EQ(server.requestsFor(api).size(), 1);
    clock.advance(299);
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(server.requestsFor(api).size(), 1);
    clock.advance(1);
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(server.requestsFor(api).size(), 2);
    // The third call queued behind the second, so the three requests go out at 0, 300 and 600 ms.
    clock.advance(300);
    ASSERT_TRUE(third.finish());
    EXPECT_EQ(server.requestsFor(api).size(), 3);
}

TEST_F(LrclibTest, aCallNoLongerWantedWhileItWaitsIsCancelledUnsent) {
    bool wanted = true;
    auto first = ask();
    // The lambda reads the local flag by reference, so the flag must outlive the call. The client
    // has to ask it after the gap, not just when the call begins.
    auto second = kstest::start(client().get(song(), [&] { return wanted; }));
    ASSERT_TRUE(first.finish());
    wanted = false;
    clock.advance(300);
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.failure(), QStringLiteral("The lookup was no longer wanted."));
    EXPECT_THROW(second.value(), app::LrclibCancelled);
    EXPECT_EQ(server.requestsFor(api).size(), 1);
}

TEST_F(LrclibTest, aRetryNoLongerWantedIsCancelled) {
    bool wanted = true;
    // Only one failure is scripted, so a retry would have succeeded; the cancelled result and the
    // count of one show that it was not sent.
    server.failNext(api, withRetryAfter(503, "2"), 1);
    auto call = kstest::start(client().get(song(), [&] { return wanted; }));
    ASSERT_TRUE(waitsFor(2000));
    wanted = false;
    clock.advance(2000);
    ASSERT_TRUE(call.finish());
    EXPECT_EQ(call.failure(), QStringLiteral("The lookup was no longer wanted."));
    EXPECT_EQ(server.requestsFor(api).size(), 1);
}

TEST_F(LrclibTest, aStalledOrClosedRequestCouldNotReachTheService) {
    Reply stall = Reply::json("{}");
    // Far longer than the 15 s the client allows, so the time-out decides the outcome.
    stall.delayMs = 60'000;
    server.failNext(api, stall, 1);
    auto call = ask();
    // Once the request has arrived, the timer seen next is the time-out of a request under way.
    ASSERT_TRUE(requestsReach(1));
    ASSERT_TRUE(waitsFor(15'000));
    clock.advance(14'999);
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_FALSE(call.done());
    clock.advance(1);
    ASSERT_TRUE(call.finish());
    EXPECT_EQ(call.failure(), QStringLiteral("Could not reach LRCLIB."));

    settings.host = QUrl(QStringLiteral("http://127.0.0.1:1/"));
    lrclib.reset();
    auto refused = ask(); // nothing listens there
    ASSERT_TRUE(refused.finish());
    EXPECT_EQ(refused.failure(), QStringLiteral("Could not reach LRCLIB."));

    // A closed client still accepts lookups, but they end with the ordinary connection failure
    // instead of hanging.
    client().close();
    clock.advance(1000);
    auto closed = ask();
    ASSERT_TRUE(closed.finish());
    EXPECT_EQ(closed.failure(), QStringLiteral("Could not reach LRCLIB."));
}

} // namespace
