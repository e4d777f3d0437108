/*
 * Checks the ways a backend follows changes on its server: an event socket that pushes them, a
 * change mark to compare at intervals, and the calls that read and write state. The socket depends
 * on who listens to pushedChanges: on a loaded backend with the events feature a listener opens
 * it, a dropped one is opened again, and it closes when the last listener leaves. Socket events
 * come at their own time, so tests wait for them with runUntil, while calls that end by themselves
 * go through runTask.
 */
#include "app/backends/ksserver/ks_server_backend.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <memory>

namespace {

using app::KsServerBackend;
using kstest::FakeKsServer;
using kstest::runTask;
using kstest::runUntil;
using kstest::TestTlsServer;
using Json = nlohmann::ordered_json;

class KsServerChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.setFeatures({"accounts", "events"});
        server.makeLibrary(1);
        server.serveLibrary();
        // The event socket takes only the current token.
        server.tls().routeSocket(QStringLiteral("/v1/events"), [this](const TestTlsServer::Request& request) -> std::optional<TestTlsServer::Reply> {
            // An empty optional lets the socket open; a reply refuses it. The token is read at
            // each request, so after a renewal the old one gets a 401.
            if (request.header("authorization") == "Bearer " + server.token.toUtf8()) return std::nullopt;
            return TestTlsServer::Reply::json(R"({"code":"auth.token"})", 401);
        });
    }

    std::unique_ptr<KsServerBackend> made() {
        return std::make_unique<KsServerBackend>(server.key(), QStringLiteral("den"), server.address(), true, server.token, &relay);
    }
    std::unique_ptr<KsServerBackend> loaded() {
        auto backend = made();
        runTask(backend->load());
        return backend;
    }
    // Counts the requests for a socket, not the sockets that are open now.
    qsizetype socketRequests() const { return server.requestsFor("/v1/events").size(); }

    FakeKsServer server;
    app::KsLoopback relay{0};
};

TEST_F(KsServerChangesTest, TheFeedSignalsLibraryChangesAndEveryReopening) {
    auto backend = loaded();
    // The event address leads straight to the server's own port over wss, not through the relay.
    EXPECT_EQ(backend->eventsUri().toString(), QStringLiteral("wss://127.0.0.1:%1/v1/events").arg(server.tls().port()));
    int signalled = 0;
    int downs = 0;
    backend->setOnNoConnection([&downs] { ++downs; });
    // Connecting is what makes the backend open its socket. The handle is kept because
    // disconnecting it later is what closes the socket again.
    const auto listener = QObject::connect(backend.get(), &ks::MusicBackend::pushedChanges, [&signalled] { ++signalled; });
    ASSERT_TRUE(runUntil([this] { return server.tls().openSockets() == 1; }));
    EXPECT_EQ(server.requestsFor("/v1/events").last().header("authorization"), "Bearer " + server.token.toUtf8());
    EXPECT_EQ(signalled, 0); // the first opening is no change

    server.tls().sendText(R"({"kind":"library.changed"})");
    ASSERT_TRUE(runUntil([&signalled] { return signalled == 1; }));
    // Other kinds and texts that are not JSON are no change; the socket keeps its order.
    server.tls().sendText(R"({"kind":"state.changed","family":"turned-off"})");
    server.tls().sendText("not json");
    server.tls().sendText(R"(["library.changed"])");
    // A reset counts as a change. It also marks the end of the three messages before it: had one
    // of them signalled too, the count would run past the 3 expected at the end.
    server.tls().sendText(R"({"kind":"reset"})");
    ASSERT_TRUE(runUntil([&signalled] { return signalled == 2; }));

    // A renewed token is the one the next opening carries.
    server.renewTo = QStringLiteral("tok-2");
    runTask(backend->refreshLibraries());
    // Changes may have been missed while the socket was down, so opening it again signals once,
    // from 2 to 3, although no message came.
    server.tls().dropSockets();
    ASSERT_TRUE(runUntil([&signalled] { return signalled == 3; }, std::chrono::seconds(20)));
    EXPECT_EQ(server.tls().openSockets(), 1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(server.requestsFor("/v1/events").last().header("authorization"), QByteArray("Bearer tok-2"));

    // The last listener gone, the socket closes.
    QObject::disconnect(listener);
    ASSERT_TRUE(runUntil([this] { return server.tls().openSockets() == 0; }));
    EXPECT_EQ(signalled, 3);
}

TEST_F(KsServerChangesTest, NoSocketWithoutEventsOrBeforeTheAccountIsKnown) {
    auto fresh = made(); // not loaded: no account
    int signalled = 0;
    QObject::connect(fresh.get(), &ks::MusicBackend::pushedChanges, [&signalled] { ++signalled; });
    server.setFeatures({"accounts"});
    // Here the account is known but the events feature is missing; the backend above was never
    // loaded. Each lacks one condition for a socket.
    auto withoutEvents = loaded();
    QObject::connect(withoutEvents.get(), &ks::MusicBackend::pushedChanges, [&signalled] { ++signalled; });
    // A request after both: had a socket been asked for, its request would have come first.
    runTask(withoutEvents->changeMark());
    EXPECT_EQ(socketRequests(), 0);
    EXPECT_EQ(signalled, 0);
}

TEST_F(KsServerChangesTest, TheChangeMarkNamesEachLibraryWithItsCountAndNeverFails) {
    auto backend = loaded();
    server.libraries = Json::array({Json{{"id", "a"}, {"trackCount", 10}}, Json{{"id", "b"}, {"trackCount", 0}}, Json{{"id", "c"}}});
    // A count of 0 and a missing count must stay apart, so b gives "b:0" and c gives "c:null". The
    // libraries were replaced after the load, so the mark comes from a new read.
    EXPECT_EQ(runTask(backend->changeMark()), QStringLiteral("a:10,b:0,c:null"));
    EXPECT_EQ(backend->changeCheckInterval(), std::chrono::seconds(600));
    server.tls().route("GET", QStringLiteral("/v1/libraries"), TestTlsServer::Reply::json(R"({"code":"x"})", 500));
    // A failed check gives no mark instead of an exception. The same holds below for valid JSON
    // whose items are not a list.
    EXPECT_EQ(runTask(backend->changeMark()), std::nullopt);
    server.tls().route("GET", QStringLiteral("/v1/libraries"), TestTlsServer::Reply::json(R"({"items":"none"})"));
    EXPECT_EQ(runTask(backend->changeMark()), std::nullopt);
}

TEST_F(KsServerChangesTest, StateCallsPassTheOperationsAndItemsThrough) {
    server.tls().route("GET", QStringLiteral("/v1/state/turned-off"),
                       TestTlsServer::Reply::json(R"({"items":[{"key":"a~track~1","rev":4}],"rev":4.7})"));
    server.tls().route("POST", QStringLiteral("/v1/state/batch"), TestTlsServer::Reply::json(R"({"rev":9})"));
    auto backend = loaded();
    const app::KsStatePage page = runTask(backend->stateSince(0));
    // A start of 0 is still sent, not left out as a default.
    EXPECT_EQ(QUrlQuery(server.requestsFor("/v1/state/turned-off").last().query).queryItemValue(QStringLiteral("since")),
              QStringLiteral("0"));
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0]["key"], "a~track~1");
    EXPECT_FALSE(page.more);
    // The answer's 4.7 is cut down to the whole number 4. It has no "more" entry either, which
    // reads as false.
    EXPECT_EQ(page.rev, 4);

    const std::vector<Json> operations{Json{{"id", "o1"}, {"op", "delete"}}};
    EXPECT_EQ(runTask(backend->stateBatch(operations)), 9);
    EXPECT_EQ(Json::parse(server.requestsFor("/v1/state/batch").last().body.toStdString()),
              (Json{{"operations", operations}}));

    // The revision as text, an item that is no object, and missing items: each makes the whole
    // read fail, so no partly read page reaches the caller.
    for (const char* wrong : {R"({"items":[],"rev":"4"})", R"({"items":[3],"rev":4})", R"({"rev":4})"}) {
        server.tls().route("GET", QStringLiteral("/v1/state/turned-off"), TestTlsServer::Reply::json(wrong));
        EXPECT_THROW(runTask(backend->stateSince(4)), ks::Error) << wrong;
    }
}

} // namespace
