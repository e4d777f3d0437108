/*
 * Checks how push messages from a Plex server become change signals: first the two free functions
 * that build the socket address and judge one message, then a whole backend against a local
 * WebSocket server. That last test uses real sockets but a fake clock, so network steps wait by
 * running the event loop, while reconnect delays pass when the test advances the clock. Its steps
 * build on one another, as the counts of sockets, drops and changes carry on from step to step.
 */
#include "app/backends/plex/plex_backend.h"
#include "app/backends/plex/plex_notifications.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QWebSocket>
#include <QWebSocketServer>

namespace {

using kstest::runTask;
using kstest::runUntil;
using plextest::Json;

// https has to turn into wss and http into ws, with host and port kept.
TEST(PlexNotifications, TheSocketAddressFollowsTheServersScheme) {
    EXPECT_EQ(app::plexNotificationsUri(QUrl(QStringLiteral("https://1-2-3-4.abc.plex.direct:32400"))).toString(),
              QStringLiteral("wss://1-2-3-4.abc.plex.direct:32400/:/websockets/notifications?filters=activity"));
    EXPECT_EQ(app::plexNotificationsUri(QUrl(QStringLiteral("http://127.0.0.1:32400"))).toString(),
              QStringLiteral("ws://127.0.0.1:32400/:/websockets/notifications?filters=activity"));
}

TEST(PlexNotifications, OnlyEndedLibraryActivitiesOfMusicSectionsAreChanges) {
    // A null context leaves the Context key out altogether, which is a different message from a
    // Context whose librarySectionID is null; the table has a row for both.
    const auto activity = [](const char* event, const char* type, const Json& context) {
        Json entry{{"event", event}, {"uuid", "u1"}, {"Activity", {{"type", type}, {"title", "Scanning"}}}};
        if (!context.is_null()) entry["Activity"]["Context"] = context;
        return Json{{"NotificationContainer", {{"type", "activity"}, {"size", 1}, {"ActivityNotification", Json::array({entry})}}}};
    };
    struct Case {
        const char* name;
        Json message;
        bool change;
    };
    // The music sections are "1" and "4". A change needs an ended event, a library type and a
    // section that is either in that set or not named at all. The number 4 therefore matches the
    // string "4", while section 2 does not count.
    const QList<Case> cases{
        {"ended scan of a music section", activity("ended", "library.update.section", Json{{"librarySectionID", "1"}}), true},
        {"numeric section id", activity("ended", "library.refresh.items", Json{{"librarySectionID", 4}}), true},
        {"not ended", activity("started", "library.update.section", Json{{"librarySectionID", "1"}}), false},
        {"another section", activity("ended", "library.update.section", Json{{"librarySectionID", "2"}}), false},
        {"no context", activity("ended", "library.update.section", Json()), true},
        {"null section", activity("ended", "library.update.section", Json{{"librarySectionID", nullptr}}), true},
        {"not a library activity", activity("ended", "media.generate.bif", Json{{"librarySectionID", "1"}}), false},
        {"playing", Json{{"NotificationContainer", {{"type", "playing"}, {"PlaySessionStateNotification", Json::array()}}}}, false},
        {"not an object", Json::array({1, 2}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::plexLibraryChanged(c.message, {QStringLiteral("1"), QStringLiteral("4")}), c.change) << c.name;
}

// A notification socket on 127.0.0.1 that the test drives.
class SocketServer {
public:
    // Port 0 lets the system pick a free port, which httpAddress reads back.
    SocketServer() : server(QStringLiteral("fake"), QWebSocketServer::NonSecureMode) {
        if (!server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the socket server could not listen");
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the loop runs until the
            // queue gives null. Request and socket are appended together, so the same index in
            // both lists means the same connection.
            while (QWebSocket* socket = server.nextPendingConnection()) {
                requests.append(socket->request());
                clients.append(socket);
            }
        });
    }
    // The sockets are children of the server. This body runs before the server member is
    // destroyed, so a socket deleted here has already left its parent and is not deleted twice.
    ~SocketServer() {
        for (QWebSocket* client : clients) delete client;
    }
    QUrl httpAddress() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())); }
    // Goes to the newest connection, so at least one client must have connected before.
    void send(const QByteArray& text) { clients.last()->sendTextMessage(QString::fromUtf8(text)); }

    QWebSocketServer server;
    QList<QWebSocket*> clients;
    QList<QNetworkRequest> requests;
};

const QByteArray ended = R"({"NotificationContainer":{"type":"activity","ActivityNotification":[
    {"event":"ended","Activity":{"type":"library.update.section","Context":{"librarySectionID":"1"}}}]}})";

TEST(PlexNotifications, PushedChangesFollowTheSocketAndReconnectAfterDrops) {
    SocketServer sockets;
    kstest::FakeClock clock;
    // Not loaded: no music section is known, so only changes that name no section count.
    app::PlexBackend backend(sockets.httpAddress(), plextest::testIdentity(), true, false, QStringLiteral("Den"),
                             plextest::testToken, {QString(), &clock});
    int downs = 0;
    backend.onNoConnection = [&downs] { ++downs; };
    int changes = 0;
    // Connecting a listener is all the test does before it expects a socket. The handle is kept
    // because disconnecting it is the last step.
    auto connection = QObject::connect(&backend, &ks::MusicBackend::pushedChanges, [&changes] { ++changes; });
    ASSERT_TRUE(runUntil([&] { return sockets.clients.size() == 1; }));
    // A reference into the list, to be read before the next connection is appended, as that may
    // move the elements.
    const QNetworkRequest& opened = sockets.requests.first();
    EXPECT_EQ(opened.url().path(), QStringLiteral("/:/websockets/notifications"));
    EXPECT_EQ(opened.url().query(), QStringLiteral("filters=activity"));
    EXPECT_EQ(opened.rawHeader("X-Plex-Token"), plextest::testToken.toUtf8());
    // The token travels in a header and must not show up in the address.
    EXPECT_TRUE(opened.url().query().indexOf(QStringLiteral("Token")) < 0);

    // No music section is known before load: only a change without a section counts.
    sockets.send(ended);
    sockets.send(R"({"NotificationContainer":{"type":"activity","ActivityNotification":[{"event":"ended","Activity":{"type":"library.scan"}}]}})");
    sockets.send("not json");
    ASSERT_TRUE(runUntil([&] { return changes == 1; }));

    // A dropped socket is reported and opened again after 2 s, then 4 s.
    sockets.clients.last()->close();
    ASSERT_TRUE(runUntil([&] { return downs == 1; }));
    clock.advance(1999);
    // The condition is never true, so this just runs the event loop for 100 ms and gives a
    // reconnect that comes too early the time to show up. The clock stands at 1999 ms, 1 ms short
    // of the delay.
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(sockets.clients.size(), 1);
    clock.advance(1);
    ASSERT_TRUE(runUntil([&] { return sockets.clients.size() == 2; }));
    sockets.clients.last()->close();
    ASSERT_TRUE(runUntil([&] { return downs == 2; }));
    // The second delay is twice the first: 2000 ms are not enough this time, and the third socket
    // comes after 2000 ms more.
    clock.advance(2000);
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(sockets.clients.size(), 2);
    clock.advance(2000);
    ASSERT_TRUE(runUntil([&] { return sockets.clients.size() == 3; }));

    // Cancelling the listener closes the socket and stops reconnecting.
    QObject::disconnect(connection);
    // This is the server's end of the connection, so its state shows that the backend really
    // closed the socket.
    ASSERT_TRUE(runUntil([&] { return sockets.clients.last()->state() == QAbstractSocket::UnconnectedState; }));
    // Far beyond both delays seen above, so a reconnect timer left running would open a fourth
    // socket.
    clock.advance(600'000);
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(sockets.clients.size(), 3);
}

} // namespace
