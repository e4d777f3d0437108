/*
 * Drives a WebSocket feed that reconnects by itself against real servers on loopback, while a fake
 * clock rules its timers. Network events need the event loop to run in real time, and time-outs,
 * pings and pauses come due only when the clock is advanced, so the tests alternate between the
 * two. One server behaves, one never answers the handshake and one falls silent after it. Feed
 * counts what the feed under test reports, and the tests compare those counts with the connections
 * a server has seen.
 */
#include "app/core/server_socket_changes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;
using kstest::runUntil;

// Sent both in the address and in a header, so the search through the log covers both ways it
// could get there.
const QByteArray token = "secret-token-77";

// Lets queued network events arrive without waiting for a condition.
void settle() {
    // The condition never holds, so this runs the event loop for the full 60 ms of real time. It
    // comes before checks that something did not happen; the fake clock stands still meanwhile.
    runUntil([] { return false; }, std::chrono::milliseconds(60));
}

// A WebSocket server on 127.0.0.1 that keeps every client, or closes each at once when told.
class SocketServer {
public:
    SocketServer() : server(QStringLiteral("fake"), QWebSocketServer::NonSecureMode) {
        // Port 0 lets the system pick a free one. Failure is thrown because the ASSERT macros
        // cannot be used in a constructor.
        if (!server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the socket server could not listen");
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* socket = server.nextPendingConnection()) {
                // Keeps the opening request, whose headers a test reads later.
                requests.append(socket->request());
                clients.append(socket);
                QObject::connect(socket, &QWebSocket::textMessageReceived,
                                 [this](const QString& text) { received.append(text); });
                if (closeAtOnce) socket->close();
            }
        });
    }
    // QWebSocketServer leaves the sockets it hands out to the caller, so they are deleted here,
    // while the server still exists.
    ~SocketServer() { qDeleteAll(clients); }
    QUrl address() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket?api_key=%2").arg(server.serverPort()).arg(QString::fromLatin1(token)));
    }
    // Goes to the newest client, so at least one must have connected.
    void send(const QString& text) { clients.last()->sendTextMessage(text); }

    QWebSocketServer server;
    // Closed clients stay in the list, so its size is the number of connections ever made and
    // shows whether the feed tried again.
    QList<QWebSocket*> clients;
    QList<QNetworkRequest> requests;
    QStringList received;
    bool closeAtOnce = false;
};

// A plain TCP server that accepts connections and never answers the opening handshake.
class SilentServer {
public:
    SilentServer() {
        if (!server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the silent server could not listen");
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) connections.append(socket);
        });
    }
    QUrl address() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(server.serverPort())); }
    QTcpServer server;
    // These sockets are children of the QTcpServer and go with it, so no destructor is needed.
    QList<QTcpSocket*> connections;
};

// A plain TCP server that answers the opening handshake and from then on reads nothing and
// answers nothing, as a connection whose far end has gone away.
class MuteServer {
public:
    MuteServer() {
        if (!server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the mute server could not listen");
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connections.append(socket);
                // The request may arrive in pieces. Each connection has its own buffer, kept alive
                // by the handler that shares it.
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
                    // The buffer ending in a blank line also serves as the mark that the handshake
                    // is done, since nothing is appended after that.
                    if (request->endsWith("\r\n\r\n")) {
                        socket->readAll(); // frames after the handshake go unanswered
                        return;
                    }
                    request->append(socket->readAll());
                    if (!request->endsWith("\r\n\r\n")) return;
                    QByteArray key;
                    // The name is compared in lower case, but the value is cut from the line as it
                    // came, because base64 depends on case. The name with its colon is 18
                    // characters long, and trimming drops the carriage return.
                    for (const QByteArray& line : request->split('\n'))
                        if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
                    // The client accepts the connection only if this is the base64 SHA-1 of its
                    // key joined to the protocol's fixed text.
                    const QByteArray accept =
                        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                            .toBase64();
                    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
                });
            }
        });
    }
    QUrl address() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(server.serverPort())); }
    QTcpServer server;
    QList<QTcpSocket*> connections;
};

// The feed under test with its clock and counters. Its callbacks hold this, so a Feed has to stay
// where it was built.
struct Feed {
    // Any onDown in the given options is replaced by the counter.
    Feed(QUrl address, app::ServerSocketChanges::Options options = {}) {
        options.onDown = [this] { ++downs; };
        feed = std::make_unique<app::ServerSocketChanges>(
            [this](const std::optional<Json>& message) {
                // Every message is kept, also one that arrives as nothing, and the returned value
                // decides whether the feed signals a change. The object check comes first because
                // value() throws on other JSON.
                seen.append(message);
                return message && message->is_object() && message->value("MessageType", "") == "LibraryChanged";
            },
            std::move(address), app::ServerSocketChanges::Headers{{"X-Token", token}}, std::move(options), clock);
        QObject::connect(feed.get(), &app::ServerSocketChanges::changed, [this] { ++changes; });
    }
    // The pause now pending, measured from the present.
    qint64 pendingPause() const { return clock.nextDueMs().value_or(-1) - clock.nowMs(); }
    // The feed's socket once its handshake is through.
    QWebSocket* openSocket() const {
        for (QWebSocket* socket : feed->findChildren<QWebSocket*>())
            if (socket->state() == QAbstractSocket::ConnectedState) return socket;
        return nullptr;
    }
    // From now on, the pongs that reach the open socket are counted, after the feed has had them.
    void countPongs() {
        // Qt calls slots in the order they were connected, which puts this counter after the
        // feed's own handler. It belongs to this one socket, so a new connection needs a new call.
        QWebSocket* socket = openSocket();
        ASSERT_NE(socket, nullptr);
        QObject::connect(socket, &QWebSocket::pong, [this] { ++pongs; });
    }

    // Declared before the feed, which is built with it and must be destroyed first.
    kstest::FakeClock clock;
    std::unique_ptr<app::ServerSocketChanges> feed;
    QList<std::optional<Json>> seen;
    int changes = 0;
    int downs = 0;
    int pongs = 0;
};

TEST(ServerSocketChanges, ClassifiesMessagesKeepsAliveAndClosesOnCancel) {
    SocketServer sockets;
    kstest::LogCapture log;
    Feed f(sockets.address(), {QStringLiteral(R"({"MessageType":"KeepAlive"})")});
    settle();
    EXPECT_TRUE(sockets.clients.isEmpty()) << "nothing is opened before anyone listens";

    f.feed->listen();
    ASSERT_TRUE(runUntil([&] { return sockets.clients.size() == 1; }));
    EXPECT_EQ(sockets.requests.first().rawHeader("X-Token"), token);

    // Five messages follow, of which the first and the last are changes. They arrive in order, so
    // seen[2] is the broken text and seen[3] the binary message.
    sockets.send(QStringLiteral(R"({"MessageType":"LibraryChanged","Data":{}})"));
    sockets.send(QStringLiteral(R"({"MessageType":"UserDataChanged"})"));
    sockets.send(QStringLiteral("not json {"));
    sockets.clients.last()->sendBinaryMessage("\x01\x02");
    sockets.send(QStringLiteral(R"({"MessageType":"LibraryChanged"})"));
    ASSERT_TRUE(runUntil([&] { return f.seen.size() == 5; }));
    EXPECT_EQ(f.changes, 2) << "one event per changing message";
    EXPECT_FALSE(f.seen[2].has_value()) << "text that is not JSON reaches the test as nothing";
    EXPECT_FALSE(f.seen[3].has_value()) << "a binary message reaches the test as nothing";

    // One millisecond short of the 20 s interval nothing may be sent; the next millisecond brings
    // the first keep-alive, and 20 s later comes the second.
    f.clock.advance(19'999);
    settle();
    EXPECT_TRUE(sockets.received.isEmpty());
    f.clock.advance(1);
    ASSERT_TRUE(runUntil([&] { return sockets.received.size() == 1; }));
    EXPECT_EQ(sockets.received.first(), QStringLiteral(R"({"MessageType":"KeepAlive"})"));
    f.clock.advance(20'000);
    ASSERT_TRUE(runUntil([&] { return sockets.received.size() == 2; }));

    f.feed->cancel();
    ASSERT_TRUE(runUntil([&] { return sockets.clients.last()->state() == QAbstractSocket::UnconnectedState; }));
    // Ten minutes is longer than the longest pause of five, so a feed that still meant to
    // reconnect would have done so.
    f.clock.advance(600'000);
    settle();
    EXPECT_EQ(sockets.clients.size(), 1);
    EXPECT_EQ(f.downs, 0) << "a cancelled feed is not down";
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(QString::fromLatin1(token))) << line.toStdString();
}

TEST(ServerSocketChanges, PausesDoubleUpToFiveMinutesAndRestartAfterALastingConnection) {
    SocketServer sockets;
    sockets.closeAtOnce = true;
    Feed f(sockets.address());
    f.feed->listen();
    // Doubling from 2 s reaches 256 s; the next step would be 512 s and is cut to 300 s, where it
    // stays. Connections closed at once do not reset the pause.
    const QList<qint64> pauses{2'000, 4'000, 8'000, 16'000, 32'000, 64'000, 128'000, 256'000, 300'000, 300'000};
    for (int i = 0; i < pauses.size(); ++i) {
        ASSERT_TRUE(runUntil([&] { return f.downs == i + 1; })) << "attempt " << i;
        EXPECT_EQ(f.pendingPause(), pauses[i]) << "after attempt " << i;
        f.clock.advance(pauses[i] - 1);
        settle();
        EXPECT_EQ(sockets.clients.size(), i + 1) << "no attempt before the pause is over";
        // Set before the clock moves, because the server reads it as the client connects. It turns
        // false in the last round, so the eleventh connection stays open.
        sockets.closeAtOnce = i + 1 < pauses.size();
        f.clock.advance(1);
        ASSERT_TRUE(runUntil([&] { return sockets.clients.size() == i + 2; }));
    }
    // The server has the last connection before the feed has read the handshake's answer: a
    // message that arrives shows the feed open, so that the clock's jump cannot run out its
    // connect time-out.
    const qsizetype seenBefore = f.seen.size();
    sockets.send(QStringLiteral(R"({"MessageType":"KeepAlive"})"));
    ASSERT_TRUE(runUntil([&] { return f.seen.size() == seenBefore + 1; }));
    // This connection holds for two minutes, answering every ping, and then drops: the next
    // pause is 2 s again.
    f.countPongs();
    // Four steps of 30 s make the two minutes. Each real pong has to arrive before the clock moves
    // on, or the next ping would find the last one unanswered and end the connection.
    for (int ping = 1; ping <= 4; ++ping) {
        f.clock.advance(30'000);
        ASSERT_TRUE(runUntil([&] { return f.pongs == ping; })) << "ping " << ping;
    }
    EXPECT_EQ(f.downs, pauses.size());
    sockets.clients.last()->close();
    ASSERT_TRUE(runUntil([&] { return f.downs == pauses.size() + 1; }));
    EXPECT_EQ(f.pendingPause(), 2'000);
}

TEST(ServerSocketChanges, AConnectThatHangsIsAbandonedAfterTwentySeconds) {
    SilentServer silent;
    Feed f(silent.address());
    f.feed->listen();
    ASSERT_TRUE(runUntil([&] { return silent.connections.size() == 1; }));
    f.clock.advance(19'999);
    settle();
    EXPECT_EQ(f.downs, 0);
    f.clock.advance(1);
    // Needs no wait: the time-out fires within advance() itself.
    EXPECT_EQ(f.downs, 1);
    ASSERT_TRUE(runUntil([&] { return silent.connections.first()->state() == QAbstractSocket::UnconnectedState; }))
        << "the late connection is closed at once";
    EXPECT_EQ(f.pendingPause(), 2'000);
    f.clock.advance(2'000);
    ASSERT_TRUE(runUntil([&] { return silent.connections.size() == 2; }));
}

TEST(ServerSocketChanges, AConnectionWhosePingGoesUnansweredIsDownAtTheNextPing) {
    // A server that answers its pings keeps the connection however long it is quiet.
    SocketServer sockets;
    Feed live(sockets.address());
    live.feed->listen();
    // Waits for the feed's own side of the handshake, since the server may have the connection
    // earlier.
    ASSERT_TRUE(runUntil([&] { return live.openSocket() != nullptr; }));
    live.countPongs();
    for (int ping = 1; ping <= 3; ++ping) {
        live.clock.advance(30'000);
        ASSERT_TRUE(runUntil([&] { return live.pongs == ping; })) << "ping " << ping;
    }
    live.clock.advance(30'000);
    settle();
    EXPECT_EQ(live.downs, 0);
    EXPECT_EQ(sockets.clients.size(), 1);

    // One whose far end went quiet stays open to the feed until its ping had no answer.
    MuteServer mute;
    Feed f(mute.address());
    f.feed->listen();
    ASSERT_TRUE(runUntil([&] { return f.openSocket() != nullptr; }));
    // The first ping goes out at 30 s. At 59,999 ms the feed still waits for its answer, and at
    // 60,000 ms, when the next ping is due, it gives up.
    f.clock.advance(30'000);
    settle();
    f.clock.advance(29'999);
    settle();
    EXPECT_EQ(f.downs, 0) << "a ping has until the next one for its answer";
    f.clock.advance(1);
    EXPECT_EQ(f.downs, 1);
    EXPECT_EQ(f.pendingPause(), 2'000);
    ASSERT_TRUE(runUntil([&] { return mute.connections.first()->state() == QAbstractSocket::UnconnectedState; }))
        << "the dead connection is closed";
    f.clock.advance(2'000);
    ASSERT_TRUE(runUntil([&] { return mute.connections.size() == 2; })) << "and the feed opens a new one";
}

TEST(ServerSocketChanges, AReconnectIsAChangeOnlyWhenAskedFor) {
    for (const bool reopenIsChange : {false, true}) {
        SocketServer sockets;
        app::ServerSocketChanges::Options options;
        options.reopenIsChange = reopenIsChange;
        Feed f(sockets.address(), options);
        f.feed->listen();
        ASSERT_TRUE(runUntil([&] { return sockets.clients.size() == 1; }));
        settle();
        EXPECT_EQ(f.changes, 0) << "the first open is no change";
        sockets.clients.last()->close();
        ASSERT_TRUE(runUntil([&] { return f.downs == 1; }));
        f.clock.advance(2'000);
        ASSERT_TRUE(runUntil([&] { return sockets.clients.size() == 2; }));
        if (reopenIsChange) {
            ASSERT_TRUE(runUntil([&] { return f.changes == 1; }));
        }
        // Runs on after the expected change, so that a second one for the same reconnect would be
        // noticed.
        settle();
        EXPECT_EQ(f.changes, reopenIsChange ? 1 : 0) << "reopenIsChange " << reopenIsChange;
    }
}

TEST(ServerSocketChanges, CancellingWhilePausingEndsTheFeed) {
    SocketServer sockets;
    sockets.closeAtOnce = true;
    Feed f(sockets.address());
    f.feed->listen();
    ASSERT_TRUE(runUntil([&] { return f.downs == 1; }));
    f.feed->cancel();
    // The pending pause must be dropped at once, not merely ignored when it comes due.
    EXPECT_EQ(f.clock.activeTimerCount(), 0);
    f.clock.advance(600'000);
    settle();
    EXPECT_EQ(sockets.clients.size(), 1);
    EXPECT_EQ(f.downs, 1);
}

} // namespace
