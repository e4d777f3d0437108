// The Plex account sign-in with a PIN, picking the account's servers and reopening them, against
// a recorded-answer account service and fake media servers on 127.0.0.1, on the test's clock.

#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/app/sources/sources_fixture.h"
#include "tests/support/test_http_server.h"

namespace {

using app::AppStage;
using kstest::runTask;
using kstest::runUntil;
using kstest::TestHttpServer;
using plextest::FakePlexServer;
using Reply = TestHttpServer::Reply;
using sourcestest::ordered_json;

// The one token the fake account service accepts: an approved PIN hands it out, and the user route
// compares the request header with it.
const QString accountToken = QStringLiteral("acct-token-9");

// The account member plays the account service and den plays a media server. Tests steer the
// answers through approved and listed, which the routes read at each request, so a change in the
// middle of a test shows in the next answer.
class PlexSignInFlow : public sourcestest::SourcesTest {
protected:
    void SetUp() override {
        account.route("POST", QStringLiteral("/api/v2/pins"), Reply::json(R"({"id":7,"code":"ab12"})", 201));
        // A null authToken means the PIN is not approved yet and the app goes on polling. Once
        // approved is set, the same path carries the token.
        account.route("GET", QStringLiteral("/api/v2/pins/7"), [this](const TestHttpServer::Request&) {
            if (!approved) return Reply::json(R"({"id":7,"code":"ab12","authToken":null})");
            return Reply::json(QByteArray::fromStdString(ordered_json{{"id", 7}, {"authToken", accountToken.toStdString()}}.dump()));
        });
        // Of the routes set here this one alone looks at the token. A stale token is refused with
        // 401 here, while the listing would still answer it.
        account.route("GET", QStringLiteral("/api/v2/user"), [](const TestHttpServer::Request& request) {
            if (request.header("X-Plex-Token") != accountToken.toUtf8()) return Reply::withStatus(401);
            return Reply::json(R"({"username":"ada"})");
        });
        // Each listed server gets one local connection and the same access token. An empty list
        // gives an empty array, which is an account without servers and not a failed listing.
        account.route("GET", QStringLiteral("/api/v2/resources"), [this](const TestHttpServer::Request&) {
            ordered_json list = ordered_json::array();
            for (const auto& [id, name, address] : listed)
                list.push_back(ordered_json{{"name", name.toStdString()}, {"clientIdentifier", id.toStdString()},
                                            {"provides", "server"}, {"owned", true}, {"accessToken", "den-token"},
                                            {"connections", ordered_json::array({ordered_json{{"uri", address.toStdString()}, {"local", true}}})}});
            return Reply::json(QByteArray::fromStdString(list.dump()));
        });
        // The machine identifier differs from the client identifier in the listing, so a test can
        // tell which one an id was made from: the entry id ends in "srv-den", the sourceId in
        // "machine-den".
        den.http.route("GET", QStringLiteral("/identity"), Reply::json(R"({"MediaContainer":{"size":0,"machineIdentifier":"machine-den"}})"));
    }

    app::PlexAccountSites sites() const { return {account.url(QStringLiteral("/")), QUrl(QStringLiteral("http://127.0.0.1:9/"))}; }
    QString denAddress() const { return den.address().adjusted(QUrl::RemovePath).toString(); }
    // Requests are counted when they reach the service, including those whose connection it then
    // drops, so poll() can rely on the count to see that a check was made.
    int pinChecks() const { return int(account.requestsFor(QStringLiteral("/api/v2/pins/7")).size()); }
    // One poll: two seconds pass and the check it makes is answered.
    void poll() {
        // The poll waits out its two seconds from the moment the last check was answered.
        ASSERT_TRUE(runUntil([&] { return clock.nextDueMs() == clock.nowMs() + app::PlexAuth::pollIntervalMs || !state->polling(); }));
        // The count has to be read before the clock moves, or it could already include the new
        // check and the wait below would never see it grow. Both waits also end when polling
        // stops, so a check that ends the sign-in does not hang here. What the app does with the
        // answer may come a little later, so tests wait for that themselves.
        const int before = pinChecks();
        clock.advance(app::PlexAuth::pollIntervalMs);
        ASSERT_TRUE(runUntil([&] { return pinChecks() > before || !state->polling(); }));
    }
    // A saved Plex entry needs no address or secret of its own. It is found again through the
    // account's listing, where the part of the id after "plex:" is the client identifier.
    static ordered_json savedPlex(const char* tag, const char* id, const char* name) {
        return ordered_json{{"id", std::string("plex:") + id}, {"kind", "plex"}, {"tag", tag}, {"name", name}};
    }

    TestHttpServer account;
    FakePlexServer den{{{QStringLiteral("1"), QStringLiteral("Music"), 2}}};
    bool approved = false;
    // (client identifier, name, address) of the servers the account lists.
    QList<std::tuple<QString, QString, QString>> listed;
};

TEST_F(PlexSignInFlow, anAccountWithOneServerOpensTheLibraryWithoutThePicker) {
    listed = {{QStringLiteral("srv-den"), QStringLiteral("Den"), denAddress()}};
    // A server of an account signed in before, which the new account does not list.
    saveServers({savedPlex("s", "srv-old", "Old"), ordered_json{{"id", "jellyfin:x"}, {"kind", "jellyfin"}, {"tag", "s2"}, {"name", "Box"}}});
    app::AppState& s = started(true, sites());
    ASSERT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_EQ(s.servers()[0]->error(), QStringLiteral("Not signed in to Plex. Sign in again to reach it."));
    // Each stage is recorded as it changes, because the final stage alone would not show whether
    // the picker had been open for a moment on the way.
    QList<AppStage> stages;
    QObject::connect(&s, &app::AppState::changed, [&] { stages.append(s.stage()); });

    runTask(s.startSignIn());
    EXPECT_EQ(s.stage(), AppStage::awaitingPin);
    ASSERT_TRUE(s.pin());
    EXPECT_EQ(s.pin()->code, QStringLiteral("ab12"));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], s.signInUrl());
    EXPECT_TRUE(s.polling());

    poll();
    // A check that gets no answer does not end the sign-in.
    account.failNext(QStringLiteral("/api/v2/pins/7"), Reply::dropped());
    // The dropped connection still counts as a check, so poll() returns, and polling has to go on
    // afterwards.
    poll();
    EXPECT_TRUE(s.polling());
    EXPECT_EQ(s.stage(), AppStage::awaitingPin);
    approved = true;
    poll();
    // The approved check only hands over the token. Listing the servers, reaching the single one
    // and opening it follow from there, so the stage is waited for.
    ASSERT_TRUE(runUntil([&] { return s.stage() == AppStage::ready; }));

    EXPECT_FALSE(stages.contains(AppStage::pickServer));
    EXPECT_FALSE(s.polling());
    EXPECT_EQ(s.pin(), std::nullopt);
    EXPECT_EQ(memory->values.value(QStringLiteral("plex.token")), accountToken);
    // The account name may arrive after the library is ready, so it is waited for before the
    // stored copy is checked.
    ASSERT_TRUE(runUntil([&] { return s.plexAccount() == QStringLiteral("ada"); }));
    EXPECT_EQ(memory->values.value(QStringLiteral("plex.account")), QStringLiteral("ada"));
    // The old account's server went; the other kind stays; the new server has no secret of its own.
    ASSERT_EQ(s.servers().size(), 2);
    // With "srv-old" removed, the Jellyfin entry moves up to index 0 and the new Plex entry is
    // appended at index 1.
    EXPECT_EQ(s.servers()[0]->saved.kind, QStringLiteral("jellyfin"));
    const app::SavedServer& plex = s.servers()[1]->saved;
    EXPECT_EQ(plex.id, QStringLiteral("plex:srv-den"));
    EXPECT_EQ(plex.sourceId, QStringLiteral("plex:machine-den"));
    EXPECT_NE(s.servers()[1]->backend(), nullptr);
    EXPECT_FALSE(memory->values.contains(plex.secretKey()));

    // Signing out of the account takes every Plex source with it.
    runTask(s.signOut());
    EXPECT_FALSE(memory->values.contains(QStringLiteral("plex.token")));
    EXPECT_FALSE(memory->values.contains(QStringLiteral("plex.account")));
    ASSERT_EQ(s.servers().size(), 1);
    EXPECT_EQ(s.servers()[0]->saved.kind, QStringLiteral("jellyfin"));
    EXPECT_TRUE(s.plexServers().isEmpty());
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
}

TEST_F(PlexSignInFlow, thePinIsPolledEveryTwoSecondsForFiveMinutesThenTheSignInTimesOut) {
    app::AppState& s = started(true, sites());
    runTask(s.startSignIn());
    // 150 checks two seconds apart make 300 seconds, which is the five minutes. Each round has to
    // add exactly one check, so a doubled or skipped poll fails at its own number.
    for (int check = 1; check <= 150; ++check) {
        ASSERT_TRUE(s.polling()) << check;
        poll();
        ASSERT_EQ(pinChecks(), check);
    }
    // The clock is not moved again here: the 150th check, at 300 seconds, is itself the one that
    // ends the sign-in.
    ASSERT_TRUE(runUntil([&] { return !s.polling(); }));
    EXPECT_EQ(s.error(), QStringLiteral("Sign-in timed out"));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_EQ(s.pin(), std::nullopt);
    EXPECT_EQ(clock.nextDueMs(), std::nullopt); // no poll is left waiting
}

TEST_F(PlexSignInFlow, aRefusedOrExpiredPinEndsTheSignInAndACancelWins) {
    app::AppState& s = started(true, sites());
    // Unlike a check without an answer, a check answered with one of these statuses ends the
    // sign-in at once. 404 has its own sentence, while 500 appears as a number in the message. The
    // second round also shows that a new sign-in can start after a failed one.
    for (const auto& [reply, message] : {std::pair{Reply::withStatus(404), QStringLiteral("PIN expired")},
                                         std::pair{Reply::withStatus(500), QStringLiteral("PIN check failed (500)")}}) {
        runTask(s.startSignIn());
        account.failNext(QStringLiteral("/api/v2/pins/7"), reply);
        poll();
        ASSERT_TRUE(runUntil([&] { return !s.polling(); }));
        EXPECT_EQ(s.error(), message);
        EXPECT_EQ(s.stage(), AppStage::chooseSource);
    }

    // Cancelled while the PIN is being made: the PIN that comes later changes nothing.
    Reply slow = Reply::json(R"({"id":7,"code":"ab12"})", 201);
    // The delay keeps the PIN request open long enough for the cancel below to come first.
    slow.delayMs = 200;
    account.route("POST", QStringLiteral("/api/v2/pins"), slow);
    browser.opened.clear();
    bool over = false;
    // The state and the flag are passed as parameters and not captured. The lambda object is a
    // temporary that is gone after this statement, and captures would go with it while the
    // coroutine is still suspended; parameters live in the coroutine's own frame.
    [](app::AppState& s, bool& over) -> QCoro::Task<void> {
        co_await s.startSignIn();
        over = true;
    }(s, over);
    // The stage changes before the PIN has arrived, so there is already a sign-in to cancel.
    EXPECT_EQ(s.stage(), AppStage::awaitingPin);
    s.cancelSignIn();
    // Waiting for the coroutine's end lets the late PIN come in, so the checks below would notice
    // if it opened the browser or began polling. It also keeps the flag alive for as long as the
    // coroutine refers to it.
    ASSERT_TRUE(runUntil([&] { return over; }));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_EQ(s.pin(), std::nullopt);
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_FALSE(s.polling());
}

TEST_F(PlexSignInFlow, thePickerAddsTheChosenServersAndStopsAtTheFirstThatFails) {
    TestHttpServer gone;
    // The address is read before goAway(), so the listing names a place that did exist and no
    // longer answers.
    const QString goneAddress = gone.url(QStringLiteral("/")).adjusted(QUrl::RemovePath).toString();
    gone.goAway();
    // The unreachable server is listed first. If adding went on after a failure, Den would be
    // added and the check for an empty list would fail.
    listed = {{QStringLiteral("srv-attic"), QStringLiteral("Attic"), goneAddress}, {QStringLiteral("srv-den"), QStringLiteral("Den"), denAddress()}};
    // With a stored token, continueWithPlex() goes straight to the listing without a PIN. Two
    // servers are listed, so the picker opens instead of one being chosen.
    memory->values.insert(QStringLiteral("plex.token"), accountToken);
    app::AppState& s = started(true, sites());
    runTask(s.continueWithPlex());
    ASSERT_EQ(s.stage(), AppStage::pickServer);
    ASSERT_EQ(s.plexServers().size(), 2);

    runTask(s.addPlexServers(s.plexServers()));
    EXPECT_EQ(s.addError(), QStringLiteral("Can't reach Attic"));
    EXPECT_EQ(s.stage(), AppStage::pickServer);
    EXPECT_TRUE(s.servers().isEmpty());

    // Index 1 is Den, the one that can be reached. Success clears the error of the attempt before
    // and leaves the picker.
    runTask(s.addPlexServers({s.plexServers()[1]}));
    EXPECT_EQ(s.addError(), std::nullopt);
    EXPECT_EQ(s.stage(), AppStage::ready);
    ASSERT_EQ(s.servers().size(), 1);
    EXPECT_TRUE(s.hasPlexServer(s.plexServers()[1]));
    EXPECT_FALSE(s.hasPlexServer(s.plexServers()[0]));

    // A failed listing on refresh reports in the panel and keeps the list.
    account.failNext(QStringLiteral("/api/v2/resources"), Reply::withStatus(503));
    runTask(s.refreshPlexServers());
    EXPECT_EQ(s.addError(), QStringLiteral("Could not list servers: resources failed (503)"));
    EXPECT_EQ(s.plexServers().size(), 2);
}

TEST_F(PlexSignInFlow, savedServersAreReopenedThroughTheAccountAtStart) {
    listed = {{QStringLiteral("srv-den"), QStringLiteral("Den"), denAddress()}};
    // One start of the app: the token in the store, a change made just before the start, and what
    // the saved server, the token and the stage must look like afterwards.
    struct Case {
        const char* what;
        QString token;
        std::function<void()> arrange;
        std::optional<QString> error; // of the saved server; none: it connects
        bool tokenKept;
        AppStage stage;
    };
    const Case cases[] = {
        {"a good token", accountToken, [] {}, std::nullopt, true, AppStage::ready},
        {"a token the service calls invalid", QStringLiteral("stale"), [] {},
         QStringLiteral("Your Plex sign-in expired. Sign in again."), false, AppStage::chooseSource},
        {"no listing of the account's servers", accountToken,
         [this] { account.failNext(QStringLiteral("/api/v2/resources"), Reply::withStatus(503)); },
         QStringLiteral("Can't reach 127.0.0.1 to find Den"), true, AppStage::chooseSource},
        {"a server the account no longer lists", accountToken, [this] { listed.clear(); },
         QStringLiteral("Den is not on this Plex account any more"), true, AppStage::chooseSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.reset();
        listed = {{QStringLiteral("srv-den"), QStringLiteral("Den"), denAddress()}};
        saveServers({savedPlex("s", "srv-den", "Den")});
        // Assigning the whole map also removes whatever the case before left in the store, such as
        // a token that was kept.
        memory->values = {{QStringLiteral("plex.token"), c.token}, {QStringLiteral("plex.account"), QStringLiteral("ada")}};
        // This has to run after listed is set, or the case that clears it would be undone, and
        // before started(), which makes the requests the case wants to influence.
        c.arrange();
        app::AppState& s = started(true, sites());
        EXPECT_EQ(s.servers()[0]->error(), c.error);
        // A backend exists exactly when the case expects no error.
        EXPECT_EQ(s.servers()[0]->backend() != nullptr, !c.error);
        EXPECT_EQ(memory->values.contains(QStringLiteral("plex.token")), c.tokenKept);
        // The token is dropped only in the case where the service refuses it. A failed listing or
        // a missing server says nothing against the token, so signing in again is not needed
        // there.
        EXPECT_EQ(s.hasPlexToken(), c.tokenKept);
        EXPECT_EQ(s.stage(), c.stage);
    }

    // A listed server that does not answer at start leaves the picker open for the account.
    state.reset();
    TestHttpServer gone;
    const QString goneAddress = gone.url(QStringLiteral("/")).adjusted(QUrl::RemovePath).toString();
    gone.goAway();
    // Here the account does list the server, but its address is dead. The error therefore names
    // Den itself, and the stage is the picker instead of the choice of a source.
    listed = {{QStringLiteral("srv-den"), QStringLiteral("Den"), goneAddress}};
    saveServers({savedPlex("s", "srv-den", "Den")});
    memory->values = {{QStringLiteral("plex.token"), accountToken}};
    app::AppState& s = started(true, sites());
    EXPECT_EQ(s.servers()[0]->error(), QStringLiteral("Can't reach Den"));
    EXPECT_EQ(s.stage(), AppStage::pickServer);
}

} // namespace
