/*
 * Tests Plex sign-in against a local HTTP server, from the stored client identity through PIN
 * polling and token checks to the server list and the choice of a connection. A test sets routes
 * on a TestHttpServer, runs a coroutine to its end with runTask or failureOf, then reads back the
 * requests the server saw. The polling and probe-limit tests advance a FakeClock by hand, while
 * network traffic and reply delays take real time. They therefore wait until a timer or request
 * exists before they move the clock.
 */
#include "app/backends/plex/plex_auth.h"
#include "app/backends/plex/plex_identity.h"
#include "app/backends/plex/plex_resources.h"
#include "platform/url_opener.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>

namespace {

using kstest::runTask;
using kstest::runUntil;
using kstest::TestHttpServer;
using plextest::testIdentity;

// Keeps secrets in a map. The fields are public so that a test can seed a value directly, without
// write() raising the count.
class MemorySecrets : public app::PlexSecrets {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // QMap::value gives a default QString for a missing key, so presence is tested first.
        // Otherwise a missing secret would look like a stored one without text.
        if (!values.contains(key)) co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<void> write(QString key, std::optional<QString> text) override {
        // Removals count as well as stores, so an unchanged count shows that the store was left
        // alone.
        ++writes;
        if (text) values.insert(key, *text);
        else values.remove(key);
        co_return;
    }
    QMap<QString, QString> values;
    int writes = 0;
};

class RecordingOpener : public platform::UrlOpener {
public:
    // Notes the address and reports success without starting a browser, so sign-in can go on to
    // its polling.
    bool open(const QUrl& address) override {
        opened.append(address);
        return true;
    }
    QList<QUrl> opened;
};

QStringList namesOf(const app::plex::Headers& headers) {
    QStringList names;
    for (const auto& header : headers) names.append(QString::fromLatin1(header.first));
    return names;
}

TEST(PlexIdentity, IsMadeOnceAndKeptInTheSecretStore) {
    // One pass starts with no entry, the other with an entry that holds no text. Both must end
    // with a newly made identifier.
    for (const std::optional<QString>& stored : {std::optional<QString>(), std::optional<QString>(QString())}) {
        MemorySecrets secrets;
        if (stored) secrets.values.insert(QStringLiteral("plex.clientId"), *stored);
        const app::PlexIdentity first = runTask(app::PlexIdentity::load(secrets));
        // This is the form of a version 4 UUID in lower case: the third group starts with 4, the
        // fourth with 8, 9, a or b.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                        .match(first.clientIdentifier())
                        .hasMatch())
            << first.clientIdentifier().toStdString();
        EXPECT_EQ(secrets.values.value(QStringLiteral("plex.clientId")), first.clientIdentifier());
        const app::PlexIdentity second = runTask(app::PlexIdentity::load(secrets));
        EXPECT_EQ(second.clientIdentifier(), first.clientIdentifier());
        // One write over two loads: the first stored the identifier and the second just read it.
        // The seeded entry went straight into the map, so it is not counted.
        EXPECT_EQ(secrets.writes, 1);
    }
}

TEST(PlexIdentity, HeadersComeInOrderAndNameThisPlatform) {
    const app::PlexIdentity identity = testIdentity();
    // The comparison is strict about order, and the indexes used below depend on it: with[2] is
    // X-Plex-Product and with[8] is X-Plex-Provides.
    const QStringList nine{"Accept", "X-Plex-Client-Identifier", "X-Plex-Product", "X-Plex-Version", "X-Plex-Platform",
                           "X-Plex-Platform-Version", "X-Plex-Device", "X-Plex-Device-Name", "X-Plex-Provides"};
    const auto without = identity.headers();
    EXPECT_EQ(namesOf(without), nine);
    const auto with = identity.headers(QStringLiteral("tok"));
    // The token comes last, so adding it shifts none of the nine positions.
    EXPECT_EQ(namesOf(with), nine + QStringList{"X-Plex-Token"});
    EXPECT_EQ(with.last().second, "tok");
    EXPECT_EQ(with[0].second, "application/json");
    EXPECT_EQ(with[2].second, "Kestrand");
    EXPECT_EQ(with[3].second, "0.1.0");
    EXPECT_EQ(with[8].second, "player");

    // The real description of this computer, not a fixed name of another system.
    const app::PlexDevice here = app::PlexDevice::thisComputer();
    // thisComputer() describes the machine the test runs on, so this expectation ties the test to
    // a Linux host.
    EXPECT_EQ(here.platform, QStringLiteral("Linux"));
    EXPECT_FALSE(here.platformVersion.isEmpty());
    EXPECT_FALSE(here.deviceName.isEmpty());
}

class PlexAuthTest : public ::testing::Test {
protected:
    app::PlexAccountSites sites() const {
        // The first address takes the API calls; the second is the base of the page shown in the
        // browser. Nothing has to listen on the second, since the tests compare that URL and never
        // fetch it.
        return {server.url(QStringLiteral("/")), QUrl(QStringLiteral("http://127.0.0.1:9/"))};
    }
    TestHttpServer server;
    kstest::FakeClock clock;
    // Must stay below server and clock, because its initialiser uses both. Members are built in
    // declaration order and destroyed in reverse, so auth also goes before the things it refers
    // to.
    app::PlexAuth auth{testIdentity(), sites(), clock};
};

TEST_F(PlexAuthTest, AuthUrlPutsTheParametersInTheFragment) {
    // The pin's code goes into the address, its id 7 does not. Everything after the # is a
    // fragment, which a browser does not send in its HTTP request. The brackets in
    // context[device][product] appear as %5B and %5D.
    EXPECT_EQ(auth.authUrl(app::PlexPin{7, QStringLiteral("ab12")}).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:9/auth#?clientID=0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0&code=ab12"
                             "&context%5Bdevice%5D%5Bproduct%5D=Kestrand"));
}

TEST_F(PlexAuthTest, CreatesPinsWithoutAToken) {
    server.route("POST", QStringLiteral("/api/v2/pins"), TestHttpServer::Reply::json(R"({"id":7,"code":"ab12"})", 201));
    const app::PlexPin pin = runTask(auth.createPin());
    EXPECT_EQ(pin.id, 7);
    EXPECT_EQ(pin.code, QStringLiteral("ab12"));
    const auto sent = server.requestsFor(QStringLiteral("/api/v2/pins"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].query.queryItemValue(QStringLiteral("strong")), QStringLiteral("true"));
    // There is no token yet at this stage, so the request is tied to this client by the identifier
    // header alone.
    EXPECT_TRUE(sent[0].header("X-Plex-Token").isEmpty());
    EXPECT_EQ(sent[0].header("X-Plex-Client-Identifier"), "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");

    // A second route for the same method and path replaces the first, so this call meets the 500.
    server.route("POST", QStringLiteral("/api/v2/pins"), TestHttpServer::Reply::withStatus(500));
    EXPECT_EQ(kstest::failureOf(auth.createPin()), QStringLiteral("PIN create failed (500)"));
}

TEST_F(PlexAuthTest, PinChecksTellWaitingTokensAndExpiry) {
    // A case with a failure text expects checkPin() to throw that message. A case without one
    // expects a result, where nullopt means that the token is still awaited.
    struct Case {
        TestHttpServer::Reply reply;
        std::optional<QString> token;
        QString failure;
    };
    const QList<Case> cases{
        {TestHttpServer::Reply::json(R"({"id":7,"authToken":null})"), std::nullopt, {}},
        {TestHttpServer::Reply::json(R"({"id":7,"authToken":""})"), std::nullopt, {}},
        {TestHttpServer::Reply::json(R"({"id":7})"), std::nullopt, {}},
        {TestHttpServer::Reply::json(R"({"id":7,"authToken":"acct-1"})"), QStringLiteral("acct-1"), {}},
        {TestHttpServer::Reply::withStatus(404), std::nullopt, QStringLiteral("PIN expired")},
        {TestHttpServer::Reply::withStatus(500), std::nullopt, QStringLiteral("PIN check failed (500)")},
    };
    for (const Case& c : cases) {
        server.route("GET", QStringLiteral("/api/v2/pins/7"), c.reply);
        // failureOf() consumes the task and returns its message, so a failing case must not go on
        // to runTask(), which would ask again and throw out of the test.
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(kstest::failureOf(auth.checkPin(app::PlexPin{7, QStringLiteral("ab12")})), c.failure);
            continue;
        }
        EXPECT_EQ(runTask(auth.checkPin(app::PlexPin{7, QStringLiteral("ab12")})), c.token);
    }
}

// Runs the poll on the fake clock until it ends: advances 2 s whenever it sleeps again after a check.
template <typename T>
T pollToEnd(QCoro::Task<T> task, kstest::FakeClock& clock, TestHttpServer& server, int& checks) {
    // Unset while the task runs, then holds either its value or its exception. It is shared so
    // that the coroutine can still write to it if this function is left early.
    auto outcome = std::make_shared<std::optional<std::variant<T, std::exception_ptr>>>();
    // The lambda captures nothing on purpose. The closure is destroyed at the end of this
    // statement while its coroutine is still suspended, so captures would dangle; parameters are
    // moved into the coroutine's own frame.
    [](QCoro::Task<T> task, auto outcome) -> QCoro::Task<void> {
        try {
            outcome->emplace(co_await task);
        } catch (...) {
            outcome->emplace(std::current_exception());
        }
    }(std::move(task), outcome);
    const QString path = QStringLiteral("/api/v2/pins/7");
    checks = 0;
    while (!*outcome) {
        // One active timer means that the poll is asleep. Advancing before that would spend 2 s
        // that the next sleep never sees, and the elapsed times the tests compare would come out
        // too long.
        if (clock.activeTimerCount() != 1) {
            runUntil([&] { return bool(*outcome) || clock.activeTimerCount() == 1; });
            continue;
        }
        clock.advance(app::PlexAuth::pollIntervalMs);
        // An advance normally leads to a new request. The one that reaches the time limit ends the
        // task instead, so either event stops the wait, and the 500 ms bound keeps it from hanging
        // if neither comes.
        runUntil([&] { return bool(*outcome) || server.requestsFor(path).size() > checks; }, std::chrono::milliseconds(500));
        // The total number of requests the server holds for this path, not the number since the
        // last pass. A test that polls twice has to clear the requests in between.
        checks = int(server.requestsFor(path).size());
    }
    // The first star reaches the optional, the second the variant inside it. Rethrowing here lets
    // the caller catch the poll's failure by its real type.
    if (auto* failure = std::get_if<std::exception_ptr>(&**outcome)) std::rethrow_exception(*failure);
    return std::get<T>(**outcome);
}

TEST_F(PlexAuthTest, SignInOpensTheBrowserAndPollsUntilTheToken) {
    server.route("POST", QStringLiteral("/api/v2/pins"), TestHttpServer::Reply::json(R"({"id":7,"code":"ab12"})"));
    int asked = 0;
    // Chooses the answer by the number of checks so far: two without a token, one that cannot be
    // parsed, then the token.
    server.route("GET", QStringLiteral("/api/v2/pins/7"), [&asked](const TestHttpServer::Request&) {
        switch (++asked) {
        case 1: return TestHttpServer::Reply::json(R"({"authToken":null})");
        case 2: return TestHttpServer::Reply::json(R"({"authToken":""})");
        case 3: return TestHttpServer::Reply::json("not json"); // a failed check is passed over
        default: return TestHttpServer::Reply::json(R"({"authToken":"acct-1"})");
        }
    });
    RecordingOpener browser;
    int checks = 0;
    const qint64 started = clock.monotonicMs();
    // signIn() first creates the PIN over the network. No timer is active during that request, so
    // pollToEnd() waits for the first sleep before it advances the clock.
    EXPECT_EQ(pollToEnd(auth.signIn(browser), clock, server, checks), QStringLiteral("acct-1"));
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(clock.monotonicMs() - started, 8000); // the first check 2 s after the start, then every 2 s
    ASSERT_EQ(browser.opened.size(), 1);
    // The address must be built from the PIN the server returned, id 7 with code ab12, and opened
    // once for the whole sign-in.
    EXPECT_EQ(browser.opened[0], auth.authUrl(app::PlexPin{7, QStringLiteral("ab12")}));
}

TEST_F(PlexAuthTest, PollingEndsOnExpiryOrAfterFiveMinutes) {
    server.route("GET", QStringLiteral("/api/v2/pins/7"), TestHttpServer::Reply::json(R"({"authToken":null})"));
    int checks = 0;
    const qint64 started = clock.monotonicMs();
    try {
        pollToEnd(auth.waitForToken(app::PlexPin{7, QStringLiteral("ab12")}), clock, server, checks);
        // Without this line a poll that returned normally would skip the catch block and its check
        // of the message.
        ADD_FAILURE() << "the poll ended without a failure";
    } catch (const app::PlexAuthException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Sign-in timed out"));
    }
    EXPECT_EQ(clock.monotonicMs() - started, 300'000);
    // 300,000 ms hold 150 sleeps of 2,000 ms, but the last one ends at the limit, where the poll
    // gives up without asking again. That leaves 149 checks.
    EXPECT_EQ(checks, 149);

    // The helper counts every request held for the path. With the 149 earlier ones left in place,
    // the count below would be 150 instead of 1.
    server.clearRequests();
    server.route("GET", QStringLiteral("/api/v2/pins/7"), TestHttpServer::Reply::withStatus(404));
    try {
        pollToEnd(auth.waitForToken(app::PlexPin{7, QStringLiteral("ab12")}), clock, server, checks);
        ADD_FAILURE() << "the poll ended without a failure";
    } catch (const app::PlexAuthException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("PIN expired"));
    }
    // A 404 ends the poll at its first check, unlike the unreadable answer in the sign-in test,
    // which is passed over.
    EXPECT_EQ(checks, 1);
}

TEST_F(PlexAuthTest, ValidatesTokens) {
    struct Case {
        TestHttpServer::Reply reply;
        std::optional<QString> account;
        // Three states: true for an accepted token, false for a refused one, and nullopt when the
        // answer does not settle it, as with the 500. A server error must not be taken for a bad
        // token.
        std::optional<bool> valid;
    };
    // The username is preferred, and the title steps in when it is missing or null. The HTML page
    // names no account but still came with a success status, so the token counts as valid.
    const QList<Case> cases{
        {TestHttpServer::Reply::json(R"({"username":"anna","title":"Anna A"})"), QStringLiteral("anna"), true},
        {TestHttpServer::Reply::json(R"({"title":"Anna A"})"), QStringLiteral("Anna A"), true},
        {TestHttpServer::Reply::json(R"({"username":null,"title":"Anna A"})"), QStringLiteral("Anna A"), true},
        {TestHttpServer::Reply::text("<html>ok</html>", "text/html"), std::nullopt, true},
        {TestHttpServer::Reply::withStatus(401), std::nullopt, false},
        {TestHttpServer::Reply::withStatus(500), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        server.route("GET", QStringLiteral("/api/v2/user"), c.reply);
        const app::PlexTokenCheck check = runTask(auth.validateToken(QStringLiteral("acct-1")));
        EXPECT_EQ(check.account, c.account);
        EXPECT_EQ(check.valid, c.valid);
    }
    EXPECT_EQ(server.requestsFor(QStringLiteral("/api/v2/user")).last().header("X-Plex-Token"), "acct-1");
}

class PlexResourcesTest : public ::testing::Test {
protected:
    TestHttpServer account;
    kstest::FakeClock clock;
    // Built from account and clock, so it has to be declared after them. The second address stays
    // empty because none of these tests builds a sign-in page URL.
    app::PlexResources resources{testIdentity(), {account.url(QStringLiteral("/")), QUrl()}, clock};
};

TEST_F(PlexResourcesTest, ListsTheResourcesThatAreServers) {
    account.addRecording(QStringLiteral("app/backends/plex/resources.json"));
    const QList<app::PlexServer> servers = runTask(resources.servers(QStringLiteral("acct-1")));
    const auto sent = account.requestsFor(QStringLiteral("/api/v2/resources"));
    ASSERT_EQ(sent.size(), 1);
    // Compared as one string, so the order of the parameters is checked along with their values.
    EXPECT_EQ(sent[0].query.toString(), QStringLiteral("includeHttps=1&includeRelay=1&includeIPv6=0"));
    EXPECT_EQ(sent[0].header("X-Plex-Token"), "acct-1");

    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0].name, QStringLiteral("Den"));
    EXPECT_EQ(servers[0].clientIdentifier, QStringLiteral("srv-den"));
    EXPECT_EQ(servers[0].accessToken, QStringLiteral("den-token"));
    EXPECT_TRUE(servers[0].owned);
    ASSERT_EQ(servers[0].connections.size(), 3);
    EXPECT_EQ(servers[0].connections[0].uri, QUrl(QStringLiteral("http://127.0.0.1:32400")));
    EXPECT_TRUE(servers[0].connections[0].local);
    EXPECT_FALSE(servers[0].connections[1].local);
    EXPECT_TRUE(servers[0].connections[2].relay);
    EXPECT_EQ(servers[1].name, QStringLiteral("Unnamed server"));
    // This is the very token passed to servers(), whereas the first server came with a token of
    // its own.
    EXPECT_EQ(servers[1].accessToken, QStringLiteral("acct-1"));
    EXPECT_FALSE(servers[1].owned);
    EXPECT_TRUE(servers[1].connections.isEmpty());

    account.route("GET", QStringLiteral("/api/v2/resources"), TestHttpServer::Reply::withStatus(503));
    EXPECT_EQ(kstest::failureOf(resources.servers(QStringLiteral("acct-1"))), QStringLiteral("resources failed (503)"));
    account.route("GET", QStringLiteral("/api/v2/resources"),
                  TestHttpServer::Reply::json(R"([{"provides":"server","name":"x"}])"));
    // A server entry that lacks its other fields fails the whole listing instead of being dropped
    // from it. The wording is left open; there just has to be a message.
    EXPECT_FALSE(kstest::failureOf(resources.servers(QStringLiteral("acct-1"))).isEmpty());
}

TEST(PlexConnectionRules, TheTokenNeverTravelsInTheClearOffTheLocalNetwork) {
    // Pairs of address and expected answer. Over https any of these hosts may get the token; over
    // plain http just the private and loopback addresses may. A plex.direct name does not help
    // without https.
    const QList<std::pair<QString, bool>> cases{
        {QStringLiteral("http://192.168.1.20:32400"), true},
        {QStringLiteral("http://127.0.0.1:32400"), true},
        {QStringLiteral("https://203.0.113.5:32400"), true},
        {QStringLiteral("https://1-2-3-4.abc.plex.direct:32400"), true},
        {QStringLiteral("http://203.0.113.5:32400"), false},
        {QStringLiteral("http://203-0-113-5.abc.plex.direct:32400"), false},
        {QStringLiteral("http://relay.example.com:80"), false},
    };
    for (const auto& [address, allowed] : cases)
        EXPECT_EQ(app::PlexResources::mayCarryToken(QUrl(address)), allowed) << address.toStdString();
}

// A media server that answers its identity probe as told.
struct ProbedServer {
    explicit ProbedServer(TestHttpServer::Reply reply) { http.route("GET", QStringLiteral("/identity"), reply); }
    // The flags alone make a server local, remote or relay here, whatever its real address. The
    // path is removed so that the URI has the bare form of scheme, host and port that the listing
    // gives.
    app::PlexConnection connection(bool local, bool relay = false) const {
        return {http.url(QStringLiteral("/")).adjusted(QUrl::RemovePath), local, relay};
    }
    int probes() const { return int(http.requestsFor(QStringLiteral("/identity")).size()); }
    TestHttpServer http;
};

// The delay is real time on the server's side. The fake clock does not move with it, so a slow
// answer does not use up the probe limit.
TestHttpServer::Reply answering(int delayMs = 0) {
    TestHttpServer::Reply reply = TestHttpServer::Reply::json(R"({"MediaContainer":{"machineIdentifier":"m"}})");
    reply.delayMs = delayMs;
    return reply;
}

app::PlexServer serverWith(QList<app::PlexConnection> connections) {
    return app::PlexServer{QStringLiteral("Den"), QStringLiteral("srv"), QStringLiteral("den-token"), true, connections};
}

TEST_F(PlexResourcesTest, PicksLocalBeforeRemoteBeforeRelay) {
    {
        // The remote answers first, but a local address that answers later still wins.
        ProbedServer remote(answering());
        ProbedServer local(answering(300));
        // The remote comes first in the list and answers first, so neither list order nor speed
        // can explain a local win.
        const auto chosen = runTask(resources.pickConnection(serverWith({remote.connection(false), local.connection(true)})));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->uri, local.connection(true).uri);
        // The probe carries the server's own access token, as serverWith() sets it.
        EXPECT_EQ(local.http.requests().first().header("X-Plex-Token"), "den-token");
    }
    {
        // Of two local addresses, the first to answer.
        ProbedServer slow(answering(300));
        ProbedServer fast(answering());
        const auto chosen = runTask(resources.pickConnection(serverWith({slow.connection(true), fast.connection(true)})));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->uri, fast.connection(true).uri);
    }
    {
        // Only the relay answers; a 401 counts as no answer.
        ProbedServer local(TestHttpServer::Reply::withStatus(401));
        ProbedServer remote(TestHttpServer::Reply::withStatus(500));
        ProbedServer relay(answering());
        const auto chosen = runTask(resources.pickConnection(
            serverWith({relay.connection(false, true), local.connection(true), remote.connection(false)})));
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(chosen->relay);
        // A refused address is probed once and not tried again before the choice falls to the
        // relay.
        EXPECT_EQ(local.probes(), 1);
    }
    {
        ProbedServer refusing(TestHttpServer::Reply::withStatus(401));
        EXPECT_FALSE(runTask(resources.pickConnection(serverWith({refusing.connection(true)}))));
    }
    // With no addresses at all the result is empty, just as when the only address refuses; neither
    // case throws.
    EXPECT_FALSE(runTask(resources.pickConnection(serverWith({}))));
}

TEST_F(PlexResourcesTest, ARemoteAddressIsTakenOnceTheLocalProbeTimesOut) {
    ProbedServer local(answering(30'000)); // answers long after the 5 s limit
    ProbedServer remote(answering());
    // The outer optional tells whether pickConnection() has finished, the inner one whether it
    // found a connection.
    std::optional<std::optional<app::PlexConnection>> chosen;
    [](app::PlexResources& resources, app::PlexServer server, auto& chosen) -> QCoro::Task<void> {
        chosen.emplace(co_await resources.pickConnection(server));
    }(resources, serverWith({local.connection(true), remote.connection(false)}), chosen);
    // Both probes must be under way before the clock moves. This also shows that the remote is
    // probed alongside the local address, not after it.
    ASSERT_TRUE(runUntil([&] { return local.probes() == 1 && remote.probes() == 1; }));
    // The condition is never true, so this simply runs the event loop for 200 ms.
    runUntil([] { return false; }, std::chrono::milliseconds(200)); // the remote answer arrives
    EXPECT_FALSE(chosen) << "the remote address was taken while the local one could still answer";
    // Moves the clock by exactly the limit, which ends the local probe without waiting for its
    // real 30 s delay.
    clock.advance(app::PlexResources::probeLimitMs);
    ASSERT_TRUE(runUntil([&] { return chosen.has_value(); }));
    ASSERT_TRUE(*chosen);
    EXPECT_EQ((*chosen)->uri, remote.connection(false).uri);
}

} // namespace
