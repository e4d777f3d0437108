/*
 * Signs in to fake Jellyfin and Emby servers over HTTP through AppState, by password and by Quick
 * Connect, and checks the stage, the message, the saved entry and the stored secret that result.
 * Routes set on the fake server decide each outcome, so a reply has to be arranged before the call
 * that will ask for it. Sign-ins that are not kept must also be ended on the server, which the
 * tests see in its list of requests. These logouts can arrive after the call has returned, so they
 * are waited for.
 */
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/app/sources/sources_fixture.h"

namespace {

using app::AppStage;
using jellyfintest::FakeJellyfinServer;
using kstest::runTask;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;
using sourcestest::ordered_json;

// GoogleTest builds a new fixture for each test, so routes changed in one test do not reach the
// next.
class JellyfinSignInFlow : public sourcestest::SourcesTest {
protected:
    QString address() const { return server.base().toString(); }
    FakeJellyfinServer server{{{QStringLiteral("m1"), QStringLiteral("Music"), 3}}};
};

TEST_F(JellyfinSignInFlow, aSignInFromTheSignInScreenSavesTheServerAndOpensTheLibrary) {
    app::AppState& s = started();
    ASSERT_EQ(s.stage(), AppStage::chooseSource);
    QList<AppStage> stages;
    // Connected before the sign-in starts, so that the first recorded stage is the waiting view
    // and not just the final result.
    QObject::connect(&s, &app::AppState::changed, [&] { stages.append(s.stage()); });
    runTask(s.connectJellyfin(address(), QStringLiteral("ann"), QStringLiteral("pw")));

    EXPECT_EQ(stages.first(), AppStage::connecting);
    EXPECT_EQ(s.stage(), AppStage::ready);
    EXPECT_EQ(s.error(), std::nullopt);
    ASSERT_EQ(s.servers().size(), 1);
    // A reference into the entry, valid only while the server stays listed. The id names the
    // server, "jellyfin:srv1", and the source id adds the user, "jellyfin:srv1:u1".
    const app::SavedServer& saved = s.servers()[0]->saved;
    EXPECT_EQ(saved.id, QStringLiteral("jellyfin:srv1"));
    EXPECT_EQ(saved.kind, QStringLiteral("jellyfin"));
    EXPECT_EQ(saved.tag, QStringLiteral("s"));
    EXPECT_EQ(saved.name, QStringLiteral("Den"));
    EXPECT_EQ(saved.user, QStringLiteral("ann"));
    EXPECT_EQ(saved.userId, QStringLiteral("u1"));
    EXPECT_EQ(saved.sourceId, QStringLiteral("jellyfin:srv1:u1"));
    // The whole record is compared, so it also shows that the password is not stored beside the
    // token.
    EXPECT_EQ(secretOf(QStringLiteral("server.s")), (ordered_json{{"token", "tok-secret-42"}}));
    EXPECT_EQ(memory->values.value(QStringLiteral("jellyfin.deviceId")).size(), 36);
    EXPECT_EQ(storedServers().size(), 1u);
    EXPECT_EQ(s.library(), &combined);
}

TEST_F(JellyfinSignInFlow, eachFailureEndsOnTheSignInScreenWithItsSentence) {
    // An account can sign in here but finds no library, which is a failure that comes after the
    // server has already granted a sign-in.
    FakeJellyfinServer empty({});
    TestHttpServer notJellyfin;
    // A web page in place of the server information: something answers at the address, but it is
    // not the expected kind of server.
    notJellyfin.route("GET", QStringLiteral("/System/Info/Public"), Reply::text("<html>router</html>", "text/html"));
    // `message` is compared as a beginning. One that ends in ": " must be followed by some detail,
    // whose wording is left open.
    struct Case {
        const char* what;
        QString address;
        QString password;
        std::function<void()> arrange;
        QString message;
    };
    const Case cases[] = {
        {"a refused password", address(), QStringLiteral("nope"), [] {}, QStringLiteral("Wrong username or password.")},
        {"not a Jellyfin server", notJellyfin.url(QStringLiteral("/")).toString(), QStringLiteral("pw"), [] {},
         QStringLiteral("That is not a Jellyfin or Emby server.")},
        {"no music library", empty.base().toString(), QStringLiteral("pw"), [] {},
         QStringLiteral("Jellyfin has no music library ann can see.")},
        {"an address without a host", QStringLiteral("http://"), QStringLiteral("pw"), [] {},
         QStringLiteral("That does not look like a server address.")},
        // 0.0.0.0 is no local-network host: typed without a scheme it is asked over https, which
        // this plain server does not speak.
        {"https refused", QStringLiteral("0.0.0.0:%1").arg(server.http.port()), QStringLiteral("pw"), [] {},
         QStringLiteral("Could not connect over https. If the server only takes http, type http:// before its address.")},
        {"another sign-in failure", address(), QStringLiteral("pw"),
         [this] { server.http.failNext(QStringLiteral("/Users/AuthenticateByName"), Reply::withStatus(500)); },
         QStringLiteral("Could not sign in: ")},
    };
    // One state goes through all the cases, so a failure must also leave it able to take the next
    // sign-in. The expected sentences differ, so an error left over from the case before would not
    // pass.
    app::AppState& s = started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs right before the sign-in, because failNext() is meant for the coming request and an
        // earlier case could use it up.
        c.arrange();
        runTask(s.connectJellyfin(c.address, QStringLiteral("ann"), c.password));
        // Stops the test here, since the lines below dereference the error.
        ASSERT_TRUE(s.error());
        EXPECT_TRUE(s.error()->startsWith(c.message)) << s.error()->toStdString();
        if (c.message.endsWith(QLatin1String(": "))) {
            EXPECT_GT(s.error()->size(), c.message.size());
        }
        EXPECT_EQ(s.stage(), AppStage::chooseSource);
        EXPECT_TRUE(s.servers().isEmpty());
        EXPECT_FALSE(s.error()->contains(c.password));
    }
    // The sign-in of the account that sees no music is ended on the server.
    EXPECT_TRUE(kstest::runUntil([&] { return !empty.http.requestsFor(QStringLiteral("/Sessions/Logout")).isEmpty(); }));
    // The refused password and the status 500 never produced a sign-in on this server, so there is
    // nothing to end.
    EXPECT_TRUE(server.http.requestsFor(QStringLiteral("/Sessions/Logout")).isEmpty());
}

TEST_F(JellyfinSignInFlow, aSecondCopyIsRefusedInlineAndAnOfflineTwinIsTakenOver) {
    // On the test's clock, so that no retry of the offline server below comes in between.
    app::AppState& s = started(true);
    runTask(s.connectJellyfin(address(), QStringLiteral("ann"), QStringLiteral("pw")));
    ASSERT_EQ(s.stage(), AppStage::ready);
    // The spaces around the new name are trimmed before it becomes the label.
    runTask(s.renameServer(s.servers()[0], QStringLiteral("  Living room ")));
    EXPECT_EQ(s.servers()[0]->saved.label, QStringLiteral("Living room"));

    // While the library shows, an add reports in the sources panel and leaves the stage alone.
    runTask(s.connectJellyfin(address(), QStringLiteral("ann"), QStringLiteral("pw")));
    // The sentence uses the user's label, not the server's own name "Den". It goes to addError()
    // because the library is showing; failures with nothing to show go to error().
    EXPECT_EQ(s.addError(), QStringLiteral("Living room is already in your collection."));
    EXPECT_EQ(s.adding(), std::nullopt);
    EXPECT_EQ(s.stage(), AppStage::ready);
    EXPECT_EQ(s.servers().size(), 1);
    s.clearAddError();
    EXPECT_EQ(s.addError(), std::nullopt);

    // Renaming to its own name clears the label.
    runTask(s.renameServer(s.servers()[0], QStringLiteral("Den")));
    // The label is gone rather than set to "Den", so the entry has no name of its own beside the
    // server's.
    EXPECT_EQ(s.servers()[0]->saved.label, std::nullopt);

    // The same server gone offline is no obstacle: the sign-in goes into its entry, which keeps
    // its tag, place and the user's choices.
    app::ServerSource* first = s.servers()[0];
    runTask(s.renameServer(first, QStringLiteral("Attic")));
    // Set directly on the entry to stand for a choice of the user that the new sign-in must not
    // lose.
    first->saved.librariesOff.insert(QStringLiteral("m2"));
    // The server has to be down before the report, as unreachable() keeps a backend whose address
    // still answers. It has to be back before the sign-in that follows.
    server.http.goAway();
    runTask(s.unreachable(first->backend()));
    ASSERT_EQ(first->backend(), nullptr);
    ASSERT_TRUE(server.http.comeBack());
    ASSERT_EQ(s.stage(), AppStage::chooseSource); // nothing is left to show
    runTask(s.connectJellyfin(address(), QStringLiteral("ann"), QStringLiteral("pw")));
    EXPECT_EQ(s.error(), std::nullopt);
    EXPECT_EQ(s.stage(), AppStage::ready);
    ASSERT_EQ(s.servers().size(), 1);
    // The pointers are compared, so this is the old entry with a new backend and not a new entry
    // with the same values.
    EXPECT_EQ(s.servers()[0], first);
    EXPECT_NE(first->backend(), nullptr);
    EXPECT_EQ(first->saved.tag, QStringLiteral("s"));
    EXPECT_EQ(first->saved.label, QStringLiteral("Attic"));
    EXPECT_TRUE(first->saved.librariesOff.contains(QStringLiteral("m2")));
}

// Goes through the checks in the order they are met: the kind of server, whether Quick Connect is
// on, getting a code, and trading the code for a sign-in. Each step is first made to fail and then
// repaired by a new route, so the next call gets one step further.
TEST_F(JellyfinSignInFlow, quickConnectStartsOnlyWhereItCanAndItsRefusalHasItsOwnSentence) {
    FakeJellyfinServer emby({{QStringLiteral("m1"), QStringLiteral("Music"), 0}}, true);
    app::AppState& s = started();

    EXPECT_EQ(runTask(s.startJellyfinQuickConnect(emby.base().toString())).message,
              QStringLiteral("Emby has no Quick Connect. Sign in with your username and password."));
    server.http.route("GET", QStringLiteral("/QuickConnect/Enabled"), Reply::text("false"));
    EXPECT_EQ(runTask(s.startJellyfinQuickConnect(address())).message,
              QStringLiteral("Quick Connect is off on this server. An administrator turns it on in Jellyfin's dashboard; "
                             "or sign in with your password."));
    server.http.route("GET", QStringLiteral("/QuickConnect/Enabled"), Reply::text("true"));
    server.http.route("POST", QStringLiteral("/QuickConnect/Initiate"), Reply::withStatus(500));
    // A failed start has a message and no pending sign-in; a good one has a pending sign-in that
    // holds the code to show.
    const app::QuickConnectStart failed = runTask(s.startJellyfinQuickConnect(address()));
    EXPECT_EQ(failed.pending, nullptr);
    ASSERT_TRUE(failed.message);
    EXPECT_TRUE(failed.message->startsWith(QStringLiteral("Could not start Quick Connect: "))) << failed.message->toStdString();

    server.http.route("POST", QStringLiteral("/QuickConnect/Initiate"), Reply::json(R"({"Code":"123456","Secret":"s3cr3t"})"));
    // The code is handed out but the trade is refused, so the start succeeds and the failure comes
    // from finishing.
    server.http.route("POST", QStringLiteral("/Users/AuthenticateWithQuickConnect"), Reply::withStatus(401));
    // From here on the name `started` means this value and hides the fixture's method of that
    // name.
    app::QuickConnectStart started = runTask(s.startJellyfinQuickConnect(address()));
    ASSERT_NE(started.pending, nullptr);
    EXPECT_EQ(started.pending->code(), QStringLiteral("123456"));
    runTask(s.finishJellyfinQuickConnect(started.pending));
    EXPECT_EQ(s.error(), QStringLiteral("Jellyfin did not take the Quick Connect code. Start again."));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);

    server.http.route("POST", QStringLiteral("/Users/AuthenticateWithQuickConnect"), Reply::json(FakeJellyfinServer::signInAnswer()));
    // A new start is made after the refusal, as the sentence above tells the user to do, instead
    // of finishing the old one again.
    started = runTask(s.startJellyfinQuickConnect(address()));
    runTask(s.finishJellyfinQuickConnect(started.pending));
    EXPECT_EQ(s.stage(), AppStage::ready);
    ASSERT_EQ(s.servers().size(), 1);
    EXPECT_EQ(s.servers()[0]->saved.user, QStringLiteral("ann"));
    // The same record as after a sign-in by password, so the rest of the app need not know which
    // way was used.
    EXPECT_EQ(secretOf(QStringLiteral("server.s")), (ordered_json{{"token", "tok-secret-42"}}));
}

TEST_F(JellyfinSignInFlow, removingAServerEndsItsSignInAndForgetsItsSecret) {
    app::AppState& s = started();
    runTask(s.connectJellyfin(address(), QStringLiteral("ann"), QStringLiteral("pw")));
    ASSERT_EQ(s.servers().size(), 1);
    // Read before the removal, so that the check below shows one step for one removal, whatever
    // the count was after the sign-in.
    const qint64 generation = s.serverGeneration();
    runTask(s.removeServer(s.servers()[0]));
    EXPECT_TRUE(s.servers().isEmpty());
    EXPECT_EQ(s.serverGeneration(), generation + 1);
    EXPECT_FALSE(memory->values.contains(QStringLiteral("server.s")));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_EQ(storedServers().size(), 0u);
    // The size is compared with 1, so a sign-in ended twice would not pass if both requests had
    // come before the check.
    EXPECT_TRUE(kstest::runUntil([&] { return server.http.requestsFor(QStringLiteral("/Sessions/Logout")).size() == 1; }));
}

TEST_F(JellyfinSignInFlow, anAddWhoseEntryIsTakenOutMeanwhileEndsOnTheSignInScreenWithAMessage) {
    // The saved address is not that of the fake server, and the start ends with nothing to show.
    // The entry is there to be replaced by a new sign-in and carries the id that server gives,
    // "jellyfin:srv1".
    saveServers({ordered_json{{"id", "jellyfin:srv1"}, {"kind", "jellyfin"}, {"tag", "s"}, {"name", "Den"},
                              {"url", "http://127.0.0.1:1"}, {"user", "ann"}, {"userId", "u1"}}});
    memory->values.insert(QStringLiteral("server.s"), QStringLiteral(R"({"token":"old-token"})"));
    app::AppState& s = started(true);
    ASSERT_EQ(s.stage(), AppStage::chooseSource);
    ASSERT_EQ(s.servers().size(), 1);

    // The delay of 300 ms keeps the sign-in open long enough for the entry to be removed in the
    // meantime.
    Reply slow = Reply::json(FakeJellyfinServer::signInAnswer());
    slow.delayMs = 300;
    server.http.route("POST", QStringLiteral("/Users/AuthenticateByName"), slow);
    bool over = false;
    // Started without being awaited, so that the test can act while it runs. The address is taken
    // by value because the temporary passed in ends with this statement, while the coroutine goes
    // on.
    [](app::AppState& s, QString address, app::ServerSource* replacing, bool& over) -> QCoro::Task<void> {
        co_await s.connectJellyfin(address, QStringLiteral("ann"), QStringLiteral("pw"), replacing);
        over = true;
    }(s, address(), s.servers()[0], over);
    // No turn of the event loop has run since the call, so the stage must change before the first
    // suspension.
    EXPECT_EQ(s.stage(), AppStage::connecting);
    // The removal must come after the request has reached the server. Any earlier and it could hit
    // the add before the sign-in was sent, leaving no sign-in to end below.
    ASSERT_TRUE(kstest::runUntil([&] { return !server.http.requestsFor(QStringLiteral("/Users/AuthenticateByName")).isEmpty(); }));
    runTask(s.removeServer(s.servers()[0]));
    ASSERT_TRUE(kstest::runUntil([&] { return over; }));

    // Not a waiting view for ever: the sign-in screen with a sentence.
    EXPECT_EQ(s.error(), QStringLiteral("The server was taken out while it was being added."));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_TRUE(s.servers().isEmpty());
    // The stored list is checked too, so the late answer has not written the removed entry back.
    EXPECT_TRUE(storedServers().empty());
    // The sign-in that is not kept is ended on the server.
    EXPECT_TRUE(kstest::runUntil([&] { return !server.http.requestsFor(QStringLiteral("/Sessions/Logout")).isEmpty(); }));
}

} // namespace
