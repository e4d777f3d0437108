// The remote control over its real server on 127.0.0.1, with the token in the real secret store
// (its file of last resort, as on a desktop without a Secret Service), driven by the program's own
// HTTP client and by raw requests that set the Host, Origin and body as a page or a script would.
#include "app/commands/command_runner.h"
#include "app/commands/remote_control.h"
#include "app/commands/remote_server.h"
#include "app/state/app_settings.h"
#include "app/state/secret_store.h"
#include "app/ui/settings/panels/remote_token_button.h"
#include "platform/linux/desktop_secret_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace {

using app::RemoteControl;
using app::RemoteFailed;
using app::RemoteListening;
using app::RemoteOff;
using kstest::runTask;
using kstest::runUntil;

// No session bus, so the secret store keeps its secrets in its file of last resort.
class WithoutSessionBus {
public:
    // The old address is saved in the initializer, before the body replaces it. The new one names
    // a socket path inside the test's own folder where nothing listens, so connecting to a session
    // bus fails.
    explicit WithoutSessionBus(const QString& folder) : old_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + folder + QStringLiteral("/no-bus")));
    }
    ~WithoutSessionBus() { qputenv("DBUS_SESSION_BUS_ADDRESS", old_); }

private:
    QByteArray old_;
};

// The head keeps the status line and the headers, without the blank line that ends them.
struct RawAnswer {
    int status = 0; // 0: the connection closed without an answer
    QByteArray head;
    QByteArray body;
    // Give the name in lower case, since just the line is lowered before they are compared. The
    // value keeps its case, and trimmed() also removes the '\r' that splitting at '\n' leaves:
    // "Cache-Control: no-store\r" yields "no-store".
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith(name + ':')) return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// Sends the bytes on a connection of its own and reads until the server closes it.
RawAnswer sendRaw(quint16 port, const QByteArray& request) {
    // Everything on this socket happens through signals, which arrive while runUntil waits. The
    // request is therefore written once the connection stands, not right after connectToHost.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    // The end of the answer is the server's closing of the connection, not a length that is read.
    // If it stays open, the wait ends after ten seconds and whatever has arrived by then is
    // parsed.
    runUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, std::chrono::seconds(10));
    // Takes what is still buffered, in case the last bytes came together with the close.
    received += socket.readAll();
    RawAnswer answer;
    const qsizetype end = received.indexOf("\r\n\r\n");
    // Without a complete head the status stays 0, even if some bytes did arrive.
    if (end < 0) return answer;
    answer.head = received.left(end);
    // "HTTP/1.1 403 Forbidden" split at blanks has "403" at index 1. value() gives an empty array
    // if that part is missing, which again makes 0.
    answer.status = answer.head.split(' ').value(1).toInt();
    answer.body = received.mid(end + 4);
    return answer;
}

struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QByteArray cacheControl;
};

// One complete remote control with its settings, secrets and an HTTP client. The order of the
// members matters: bus and secrets need the folder's path, and remote holds on to runner, secrets
// and settings. Members are destroyed in reverse, so remote goes before the things it uses, and
// the folder goes last.
struct World {
    QTemporaryDir dir;
    WithoutSessionBus bus{dir.path()};
    app::AppSettings settings;
    app::CommandRunner runner;
    std::unique_ptr<app::SecretStore> secrets = makeSecrets();
    RemoteControl remote{runner, *secrets, settings};
    QNetworkAccessManager client;
    QStringList ran; // what the bound actions did, in order
    // Read through this whenever availability is asked for, so a test can switch the queue on
    // while the server is already listening.
    bool queueAvailable = false;

    World() {
        // Each id comes with its action and a check of whether it can run now. Play or pause has
        // an empty check and counts as available.
        runner.bind({
            {QStringLiteral("playback.playPause"), {[this] { ran.append(QStringLiteral("playPause")); }, {}}},
            {QStringLiteral("view.queue"), {[this] { ran.append(QStringLiteral("queue")); }, [this] { return queueAvailable; }}},
        });
        // Raising the window is written to the same list as the actions, so a test can see which
        // came first.
        runner.setBringForward([this] { ran.append(QStringLiteral("raised")); });
    }

    // Each call makes a separate store over the same file in dir. A second store therefore finds
    // what the first one saved, as after a restart of the program.
    std::unique_ptr<app::SecretStore> makeSecrets() {
        return std::make_unique<app::SecretStore>(std::make_unique<platform::DesktopSecretStore>(
            QStringLiteral("Kestrand"), dir.filePath(QStringLiteral("secrets.json")), [](const QString&) {}));
    }

    // Switches it on at a port nothing else holds, and waits until it listens.
    quint16 listen() {
        const quint16 port = kstest::closedLoopbackPort();
        // Both settings are stored before start(), so the first binding already uses the chosen
        // port.
        runTask(settings.setRemotePort(port));
        runTask(settings.setRemoteOn(true));
        remote.start();
        // Waits for any status other than off instead of for listening. A failed binding then ends
        // the wait at once, and the next check shows which status it was.
        EXPECT_TRUE(runUntil([&] { return remote.status() != app::RemoteStatus(RemoteOff{}); }));
        EXPECT_EQ(remote.status(), app::RemoteStatus(RemoteListening{port}));
        return port;
    }

    // Reads the token out of the addresses offered for copying, so it is the one callers would be
    // given. The result is empty while there are no addresses, and at least one command has to be
    // bound for a token to be found.
    QString token() const {
        const std::optional<QString> urls = remote.urls();
        if (!urls) return {};
        return QRegularExpression(QStringLiteral("token=([0-9a-f]+)")).match(*urls).captured(1);
    }

    // Sends through the event loop and waits for the reply to finish; a refusal such as 401
    // finishes too. The status is 0 if no HTTP answer came. Body and header are copied out before
    // the reply is handed over for deletion.
    HttpAnswer ask(const QByteArray& method, const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
        QNetworkRequest request(url);
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        QNetworkReply* reply = client.sendCustomRequest(request, method);
        runUntil([reply] { return reply->isFinished(); });
        HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                          reply->rawHeader("cache-control")};
        reply->deleteLater();
        return answer;
    }

    // Waits for either outcome, since a refused connection falls back to the unconnected state.
    // The socket closes on return without having sent anything.
    bool listensAt(quint16 port) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState; });
        return socket.state() == QAbstractSocket::ConnectedState;
    }
};

QUrl at(quint16 port, const QString& pathAndQuery) {
    // The path is put in last, so percent signs in it, such as those of an encoded character, are
    // not taken for further places to fill.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery));
}

TEST(RemoteControl, isOffAndListensNowhereUntilSwitchedOn) {
    World w;
    const quint16 port = kstest::closedLoopbackPort();
    runTask(w.settings.setRemotePort(port));
    // Just the port was set. The switch keeps its default, so start() must leave the port closed
    // and the secret store untouched.
    w.remote.start();
    EXPECT_EQ(w.remote.status(), app::RemoteStatus(RemoteOff{}));
    EXPECT_FALSE(w.listensAt(port));
    EXPECT_EQ(w.remote.urls(), std::nullopt);
    EXPECT_EQ(runTask(w.secrets->read(QStringLiteral("remote.token"))), std::nullopt); // no token made while off
}

TEST(RemoteControl, listensWithATokenKeptInTheSecretStoreAcrossRestarts) {
    World w;
    const quint16 port = w.listen();
    const QString token = w.token();
    // token() stops at the first character outside 0-9 and a-f, so a capital letter in the address
    // would show up here as a token that is too short. The comparison with the store then proves
    // that nothing was cut off.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$")).match(token).hasMatch()) << token.toStdString();
    EXPECT_EQ(runTask(w.secrets->read(QStringLiteral("remote.token"))), token);

    // The addresses to copy: a line per bound command, label, tab, address.
    EXPECT_EQ(*w.remote.urls(),
              QStringLiteral("Play or pause\thttp://127.0.0.1:%1/v1/commands/playback.playPause/run?token=%2\n"
                             "Queue\thttp://127.0.0.1:%1/v1/commands/view.queue/run?token=%2")
                  .arg(port)
                  .arg(token));

    // Another run of the program reads the same token.
    w.remote.dispose();
    // Nothing is bound to this runner. The empty list at the end thus shows that the second
    // control answered, as the first would have listed two commands.
    app::CommandRunner runner;
    std::unique_ptr<app::SecretStore> secrets = w.makeSecrets();
    RemoteControl again(runner, *secrets, w.settings);
    again.start();
    ASSERT_TRUE(runUntil([&] { return again.status() == app::RemoteStatus(RemoteListening{port}); }));
    const HttpAnswer list = w.ask("GET", at(port, QStringLiteral("/v1/commands")), {{"x-kestrand-token", token.toLatin1()}});
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.body, R"({"commands":[]})");
}

TEST(RemoteControl, answersEveryRequestOnTheRealServerByItsTokenAddressAndMethod) {
    World w;
    const quint16 port = w.listen();
    const QByteArray token = w.token().toLatin1();
    struct Case {
        const char* what;
        QByteArray method;
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        QByteArray body;
    };
    const QString run = QStringLiteral("/v1/commands/playback.playPause/run");
    // An empty body means that the row checks the status alone. The rows share one server, and
    // they are chosen so that each is either refused or just lists the commands.
    const Case cases[] = {
        {"the list", "GET", "/v1/commands", {{"x-kestrand-token", token}}, 200,
         R"({"commands":[{"id":"playback.playPause","label":"Play or pause","group":"Playback","enabled":true},)"
         R"({"id":"view.queue","label":"Queue","group":"View","enabled":false}]})"},
        {"a web page with the right token", "GET", "/v1/commands", {{"x-kestrand-token", token}, {"origin", "https://page.example"}},
         403, R"({"error":"Requests from web pages are refused."})"},
        {"no token", "GET", "/v1/commands", {}, 401, R"({"error":"A valid token is required."})"},
        {"a wrong token", "GET", "/v1/commands", {{"authorization", "Bearer " + QByteArray(48, 'a')}}, 401,
         R"({"error":"A valid token is required."})"},
        {"a prefix of the token", "GET", "/v1/commands?token=" + QString::fromLatin1(token.left(47)), {}, 401,
         R"({"error":"A valid token is required."})"},
        {"the header wins over Authorization", "GET", "/v1/commands",
         {{"x-kestrand-token", token}, {"authorization", "Bearer wrong"}}, 200, {}},
        {"a wrong header loses although Authorization is right", "GET", "/v1/commands",
         {{"x-kestrand-token", "wrong"}, {"authorization", "Bearer " + token}}, 401, R"({"error":"A valid token is required."})"},
        {"bearer in any case", "GET", "/v1/commands", {{"authorization", "bEaReR   " + token}}, 200, {}},
        {"the query's token", "GET", "/v1/commands?token=" + QString::fromLatin1(token), {}, 200, {}},
        {"POST to the list", "POST", "/v1/commands", {{"x-kestrand-token", token}}, 405, R"({"error":"Method not allowed."})"},
        {"GET of a command", "GET", "/v1/commands/playback.playPause", {{"x-kestrand-token", token}}, 405,
         R"({"error":"Method not allowed."})"},
        {"an unknown path", "GET", "/v1/other", {{"x-kestrand-token", token}}, 404, R"({"error":"Not found."})"},
        {"an id not bound", "POST", "/v1/commands/app.settings/run", {{"x-kestrand-token", token}}, 404,
         R"({"error":"No command \"app.settings\"."})"},
        {"a command that cannot run now", "POST", "/v1/commands/view.queue", {{"x-kestrand-token", token}}, 409,
         R"({"error":"\"Queue\" is not available right now."})"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = w.ask(c.method, at(port, c.path), c.headers);
        EXPECT_EQ(answer.status, c.status) << c.what;
        if (!c.body.isEmpty()) {
            EXPECT_EQ(answer.body, c.body) << c.what;
        }
        // Expected on refusals as well as on the list, so that no answer is kept by a cache.
        EXPECT_EQ(answer.cacheControl, "no-store") << c.what;
    }
    EXPECT_TRUE(w.ran.isEmpty()); // nothing of the above runs a command

    // A page that reached the port through a name of its own sends that name as its Host.
    const RawAnswer foreign = sendRaw(port, "GET /v1/commands HTTP/1.1\r\nhost: rebound.example:" + QByteArray::number(port) +
                                                "\r\nx-kestrand-token: " + token + "\r\n\r\n");
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.body, R"({"error":"Requests from web pages are refused."})");
    EXPECT_EQ(foreign.header("cache-control"), "no-store");
    EXPECT_EQ(foreign.header("content-type"), "application/json; charset=utf-8");
    // The same request with an accepted name passes, which shows that the refusal above did not
    // come from the raw way of sending.
    const RawAnswer named = sendRaw(port, "GET /v1/commands HTTP/1.1\r\nhost: localhost:" + QByteArray::number(port) +
                                              "\r\nx-kestrand-token: " + token + "\r\n\r\n");
    EXPECT_EQ(named.status, 200);
    // There is no method, path or version to read here. Even so the server answers, with 400 and
    // the same cache rule, instead of just closing.
    const RawAnswer unreadable = sendRaw(port, "NONSENSE\r\n\r\n");
    EXPECT_EQ(unreadable.status, 400);
    EXPECT_EQ(unreadable.header("cache-control"), "no-store");
}

TEST(RemoteControl, runsAnAvailableCommandAfterAnsweringAndRaisesTheWindowFirstWhenItAsks) {
    World w;
    const quint16 port = w.listen();
    const QByteArray token = w.token().toLatin1();

    const HttpAnswer playing = w.ask("GET", at(port, QStringLiteral("/v1/commands/playback.playPause/run?token=") + token));
    EXPECT_EQ(playing.status, 202);
    EXPECT_EQ(playing.body, R"({"ok":true,"id":"playback.playPause"})");
    // The answer is sent before the action runs, so the list may still be empty when the 202
    // arrives.
    ASSERT_TRUE(runUntil([&] { return w.ran.size() == 1; }));
    EXPECT_EQ(w.ran, QStringList{"playPause"}); // the play command does not bring the window forward

    // The queue brings the window forward before it runs, once it can run at all.
    w.queueAvailable = true;
    // POST straight to the command's address, without "run" at its end, and with the token as a
    // bearer value: the other way to start a command.
    const HttpAnswer queue = w.ask("POST", at(port, QStringLiteral("/v1/commands/view.queue")), {{"authorization", "Bearer " + token}});
    EXPECT_EQ(queue.status, 202);
    // Two entries are added to the first, "raised" and "queue", hence three.
    ASSERT_TRUE(runUntil([&] { return w.ran.size() == 3; }));
    EXPECT_EQ(w.ran, (QStringList{"playPause", "raised", "queue"}));
}

TEST(RemoteControl, readsABodyToItsEndButCutsOneLargerThan64KiB) {
    World w;
    const quint16 port = w.listen();
    const QByteArray token = w.token().toLatin1();
    // Left without the blank line that ends a head, so that each request below can add its own way
    // of stating the body's length.
    const QByteArray head = "POST /v1/commands/playback.playPause/run HTTP/1.1\r\nhost: 127.0.0.1:" + QByteArray::number(port) +
                            "\r\nx-kestrand-token: " + token + "\r\n";

    // The body's content plays no part; it has to be read to its end before the command is
    // accepted.
    const RawAnswer small = sendRaw(port, head + "content-length: 5\r\n\r\nhello");
    EXPECT_EQ(small.status, 202);
    // The chunk's size is written in hexadecimal, and a chunk of size 0 ends the body.
    const RawAnswer chunked = sendRaw(port, head + "transfer-encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.status, 202);
    ASSERT_TRUE(runUntil([&] { return w.ran.size() == 2; }));

    // 1 << 20 is 1048576 bytes, sixteen times the limit of 65536. The chunked request below states
    // the same size as hexadecimal 100000.
    const QByteArray mebibyte(1 << 20, 'x');
    const RawAnswer large = sendRaw(port, head + "content-length: " + QByteArray::number(mebibyte.size()) + "\r\n\r\n" + mebibyte);
    EXPECT_EQ(large.status, 0); // closed without an answer
    // A chunked body does not give its whole length in the head, so the limit must hold for this
    // form too.
    const RawAnswer largeChunks =
        sendRaw(port, head + "transfer-encoding: chunked\r\n\r\n100000\r\n" + mebibyte + "\r\n0\r\n\r\n");
    EXPECT_EQ(largeChunks.status, 0);
    // Whatever a late event would run has had its turn.
    const HttpAnswer after = w.ask("GET", at(port, QStringLiteral("/v1/commands?token=") + token));
    EXPECT_EQ(after.status, 200);
    // Still the two small requests: those that were cut ran nothing, although their head, token
    // and command were all valid.
    EXPECT_EQ(w.ran.size(), 2);
}

// Connections that send nothing, opened at once from this test: the 65th is closed as it comes,
// and one that closes makes room again.
TEST(RemoteControl, holdsAtMost64ConnectionsAtOnce) {
    World w;
    const quint16 port = w.listen();
    // The sockets are held by pointer because a QTcpSocket can be neither copied nor moved. It
    // also keeps the pointer that connectOne returns valid when the vector grows.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    const auto connectOne = [&held, port] {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, port);
        return held.back().get();
    };
    for (int i = 0; i < 64; ++i) connectOne();
    // Connected on this side means that the system has completed the connection, which can be
    // before the server has taken it from its queue. That is why a pause follows.
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(held.begin(), held.end(), [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
    }));
    // Every one of them is taken before the next comes.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    QTcpSocket* extra = connectOne();
    ASSERT_TRUE(runUntil([&] { return extra->state() == QAbstractSocket::UnconnectedState; }, std::chrono::seconds(5)))
        << "a 65th connection was kept open";
    const QByteArray token = w.token().toLatin1();
    const QByteArray list = "GET /v1/commands?token=" + token + " HTTP/1.1\r\nhost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
    // While all places are taken, even a complete request with the right token gets no answer: the
    // limit applies to the connection, whatever is sent on it.
    EXPECT_EQ(sendRaw(port, list).status, 0);
    // Closing the extra ones must not touch those already held. The 65th socket sits at index 64,
    // so this loop leaves it out.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(held[std::size_t(i)]->state(), QAbstractSocket::ConnectedState) << i;
    // abort() drops the connection at once. The pause lets the server notice it, so that its count
    // falls from 64 to 63 before the same request is tried again and answered.
    held.front()->abort();
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(sendRaw(port, list).status, 200);
}

TEST(RemoteServer, closesAConnectionThatDoesNotSendItsWholeRequestInTime) {
    const quint16 port = kstest::closedLoopbackPort();
    // Binds the server directly, without settings or secret store, because its limits can be
    // passed in here. With a wait of 400 ms the test stays short, and the five seconds allowed
    // below leave ample room.
    const std::unique_ptr<app::RemoteServer> server = app::RemoteServer::bind(
        port, [] { return QList<app::RemoteCommand>{}; }, [](const QString&) {}, [] { return QStringLiteral("t"); },
        {.mostOpen = 64, .requestWaitMs = 400});
    // Two ways to stall: sending nothing at all, and sending a head whose closing blank line does
    // not come.
    for (const QByteArray& sent : {QByteArray(), QByteArray("GET /v1/commands HTTP/1.1\r\nhost: 127.0.0.1\r\n")}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write(sent);
        // Makes sure that the connection was counted. Otherwise the 0 expected at the end could be
        // the count from before it was taken.
        ASSERT_TRUE(runUntil([&] { return server->openConnections() == 1; }));
        EXPECT_TRUE(runUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, std::chrono::seconds(5)))
            << sent.size();
        // The count has to be back at 0 before the next turn, whose wait for 1 must mean its own
        // socket.
        EXPECT_TRUE(runUntil([&] { return server->openConnections() == 0; }));
    }
}

TEST(RemoteControl, aNewTokenWorksAtOnceWithoutRebindingAndTheOldOneStops) {
    World w;
    const quint16 port = w.listen();
    const QString old = w.token();
    // Counting starts once the control is listening, so the signal of the first binding is left
    // out. Exactly one change is expected from the renewal; going off and listening again would
    // give more.
    int changes = 0;
    QObject::connect(&w.remote, &RemoteControl::changed, [&changes] { ++changes; });

    runTask(w.remote.renewToken());
    const QString fresh = w.token();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh.size(), 48);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(w.remote.status(), app::RemoteStatus(RemoteListening{port}));
    EXPECT_EQ(runTask(w.secrets->read(QStringLiteral("remote.token"))), fresh);
    // Both requests go to the port bound at the start, so the running server must take up the new
    // token by itself.
    EXPECT_EQ(w.ask("GET", at(port, QStringLiteral("/v1/commands?token=") + old)).status, 401);
    EXPECT_EQ(w.ask("GET", at(port, QStringLiteral("/v1/commands?token=") + fresh)).status, 200);
}

TEST(RemoteControl, aTakenPortFailsUntilAnotherIsChosen) {
    World w;
    QTcpServer other;
    // With no port given, the system picks a free one. This server holds it for the whole test, so
    // the control cannot bind it.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    runTask(w.settings.setRemotePort(other.serverPort()));
    runTask(w.settings.setRemoteOn(true));
    w.remote.start();
    ASSERT_TRUE(runUntil([&] { return w.remote.status() != app::RemoteStatus(RemoteOff{}); }));
    EXPECT_EQ(w.remote.status(), app::RemoteStatus(RemoteFailed{other.serverPort()}));
    EXPECT_EQ(w.remote.urls(), std::nullopt);

    const quint16 free = kstest::closedLoopbackPort();
    // Storing another port is enough to try again. start() is not called a second time, and the
    // switch stays on.
    runTask(w.settings.setRemotePort(free));
    ASSERT_TRUE(runUntil([&] { return w.remote.status() == app::RemoteStatus(RemoteListening{free}); }));
    EXPECT_TRUE(w.listensAt(free));
}

TEST(RemoteControl, quickChangesEndInTheStateOfTheLast) {
    World w;
    const quint16 first = kstest::closedLoopbackPort();
    const quint16 second = kstest::closedLoopbackPort();
    runTask(w.settings.setRemotePort(first));
    runTask(w.settings.setRemoteOn(true));
    QList<app::RemoteStatus> seen;
    // Connected before start(), so that the first status is recorded as well.
    QObject::connect(&w.remote, &RemoteControl::changed, [&] { seen.append(w.remote.status()); });
    // On, then at once (while the first binding may still wait for the secret store): off, on at
    // another port, off. Each change is applied in its turn.
    w.remote.start();
    runTask(w.settings.setRemoteOn(false));
    runTask(w.settings.setRemotePort(second));
    runTask(w.settings.setRemoteOn(true));
    runTask(w.settings.setRemoteOn(false));
    // start() and four settings follow, yet four statuses are expected: the port is changed while
    // the control is off, which alters no status. The whole sequence is compared, so a skipped or
    // swapped step fails even if the end is right.
    ASSERT_TRUE(runUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen, (QList<app::RemoteStatus>{RemoteListening{first}, RemoteOff{}, RemoteListening{second}, RemoteOff{}}));
    // Tries the ports themselves as well, so that a status of off cannot hide a socket left open.
    EXPECT_FALSE(w.listensAt(first));
    EXPECT_FALSE(w.listensAt(second));
}

TEST(RemoteControl, neverWritesTheTokenOrItsAddressesToTheLog) {
    // Declared before the World, so that it captures from the building of the World on and
    // outlives it.
    kstest::LogCapture log;
    World w;
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    const quint16 port = w.listen();
    const QString token = w.token();
    w.ask("GET", at(port, QStringLiteral("/v1/commands/playback.playPause/run?token=") + token));
    // A refused request, with the first 20 characters of the token, in case refusals are logged
    // differently from requests that run.
    w.ask("GET", at(port, QStringLiteral("/v1/commands?token=") + token.left(20)));
    runTask(w.settings.setRemotePort(other.serverPort())); // a failure that is logged
    ASSERT_TRUE(runUntil([&] { return w.remote.status() == app::RemoteStatus(RemoteFailed{other.serverPort()}); }));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
        // Finds a shortened token too, and also the wrong token sent above, which is this same
        // beginning.
        EXPECT_FALSE(line.contains(token.left(20))) << line.toStdString();
    }
    // An empty log would pass the loop above without checking anything.
    EXPECT_FALSE(log.lines().isEmpty()); // the failure was told
}

TEST(RemoteControl, theSettingsTokenButtonWorksOnlyWhileItListensAndItsPressRenewsTheToken) {
    World world;
    app::RemoteTokenButtonModel button;
    EXPECT_FALSE(button.enabled());
    button.setRemote(&world.remote);
    EXPECT_FALSE(button.enabled()); // off
    button.renew();                 // does nothing while off

    world.listen();
    EXPECT_TRUE(button.enabled());
    const QString old = world.token();
    // With an empty old token, the mere appearance of the first one would count as a renewal
    // below.
    ASSERT_FALSE(old.isEmpty());
    button.renew();
    // renew() returns nothing to wait on here, so the new token is recognised by its turning up in
    // the addresses.
    ASSERT_TRUE(runUntil([&] { return world.token() != old; }));

    runTask(world.settings.setRemoteOn(false));
    ASSERT_TRUE(runUntil([&] { return world.remote.status() == app::RemoteStatus(RemoteOff{}); }));
    EXPECT_FALSE(button.enabled());
}

} // namespace
