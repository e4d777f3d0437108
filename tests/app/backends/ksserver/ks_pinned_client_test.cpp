/*
 * Checks that a client accepts a TLS server by its public key and not by a certificate authority,
 * for plain requests and for web sockets. The fixture's server can change its certificate between
 * requests, and outcomeOf turns each attempt into a short text, either the status or the error
 * code. The key state sits in a shared KsServerKey, so after an attempt a test can ask it which
 * key was pinned and which was refused. A KsServerKey made without a key pins the first one it
 * meets.
 */
#include "app/backends/ksserver/ks_pinned_client.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_tls_server.h"

#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace {

using app::KsPinnedClient;
using app::KsServerException;
using app::KsServerKey;
using kstest::makeTestCertificate;
using kstest::runTask;
using kstest::TestTlsServer;

app::KsRequest getOf(const QUrl& url) {
    app::KsRequest request;
    request.method = "GET";
    request.url = url;
    request.timeoutMs = 10'000;
    return request;
}

// The code of the KsServerException the request fails with, or "answered <status>".
QString outcomeOf(KsPinnedClient& client, const QUrl& url) {
    try {
        const app::KsAnswer answer = runTask(client.send(getOf(url)));
        return QStringLiteral("answered %1").arg(answer.status);
    } catch (const KsServerException& error) {
        // The failures expected here happen before any HTTP answer, so the exception must not
        // carry a status.
        EXPECT_FALSE(error.status());
        return error.code().value_or(QStringLiteral("no code"));
    }
}

class KsPinnedClientTest : public ::testing::Test {
protected:
    // Both certificates are declared before the server, because members are built in this order
    // and the server starts with the first one.
    kstest::TestCertificate first = makeTestCertificate();
    kstest::TestCertificate second = makeTestCertificate();
    TestTlsServer server{first};

    void SetUp() override {
        server.route("GET", "/v1/capabilities", TestTlsServer::Reply::json(R"({"apiVersions":["v1"]})"));
    }
    QUrl capabilities() const { return server.url(QStringLiteral("/v1/capabilities")); }
};

TEST_F(KsPinnedClientTest, TrustsTheFirstKeyThenRefusesAnother) {
    KsPinnedClient client(std::make_shared<KsServerKey>());
    EXPECT_EQ(outcomeOf(client, capabilities()), "answered 200");
    EXPECT_EQ(client.key()->pinned(), first.key);
    EXPECT_EQ(outcomeOf(client, capabilities()), "answered 200");

    // The same address now shows another key. The client must report the change, remember the new
    // key as refused and leave its pin as it was.
    server.setCertificate(second);
    EXPECT_EQ(outcomeOf(client, capabilities()), "server.key-changed");
    EXPECT_EQ(client.key()->refused(), second.key);
    EXPECT_EQ(client.key()->pinned(), first.key);
    EXPECT_EQ(server.requests().size(), 2); // the refused handshake never got to a request
}

TEST_F(KsPinnedClientTest, AGivenKeyIsTheOnlyOneAccepted) {
    KsPinnedClient refusing(std::make_shared<KsServerKey>(second.key));
    EXPECT_EQ(outcomeOf(refusing, capabilities()), "server.key-changed");
    KsPinnedClient accepting(std::make_shared<KsServerKey>(first.key));
    EXPECT_EQ(outcomeOf(accepting, capabilities()), "answered 200");
    // Tells a key that was given from one learned at the first connection, even though the
    // connection succeeded in both cases.
    EXPECT_FALSE(accepting.key()->pinnedOnFirstUse());
}

TEST_F(KsPinnedClientTest, ConnectionsWithoutAKeyPinIndependently) {
    KsPinnedClient one(std::make_shared<KsServerKey>());
    EXPECT_EQ(outcomeOf(one, capabilities()), "answered 200");
    server.setCertificate(second);
    // Has its own KsServerKey, so it pins the second certificate while the first client goes on
    // refusing it. A pin shared by address would break one of the two.
    KsPinnedClient other(std::make_shared<KsServerKey>());
    EXPECT_EQ(outcomeOf(other, capabilities()), "answered 200");
    EXPECT_EQ(other.key()->pinned(), second.key);
    EXPECT_EQ(outcomeOf(one, capabilities()), "server.key-changed");
}

TEST_F(KsPinnedClientTest, VersionOneCertificatesAndOtherCurvesAreTrustedByTheirKey) {
    for (const auto& certificate :
         {makeTestCertificate(kstest::TestKeyKind::p256, 1), makeTestCertificate(kstest::TestKeyKind::p384, 3)}) {
        server.setCertificate(certificate);
        KsPinnedClient client(std::make_shared<KsServerKey>(certificate.key));
        EXPECT_EQ(outcomeOf(client, capabilities()), "answered 200");
    }
}

TEST_F(KsPinnedClientTest, PlainHttpOnTheHttpsPortIsNoTls) {
    kstest::TestHttpServer plain;
    plain.route("GET", "/v1/capabilities", kstest::TestHttpServer::Reply::json(R"({"apiVersions":["v1"]})"));
    QUrl url = plain.url(QStringLiteral("/v1/capabilities"));
    // Only the scheme changes; the port is still that of the plain server, so the handshake gets
    // no TLS answer.
    url.setScheme(QStringLiteral("https"));
    KsPinnedClient client(std::make_shared<KsServerKey>());
    EXPECT_EQ(outcomeOf(client, url), "server.no-tls");
    // A failed handshake must leave nothing pinned, or the real server would be refused later.
    EXPECT_FALSE(client.key()->pinned());
}

TEST_F(KsPinnedClientTest, AnswersOfAnyStatusComeBackWhole) {
    server.route("GET", "/v1/missing",
                 [](const TestTlsServer::Request&) {
                     TestTlsServer::Reply reply = TestTlsServer::Reply::json(R"({"code":"user.missing"})", 404);
                     reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("5")));
                     return reply;
                 });
    KsPinnedClient client(std::make_shared<KsServerKey>(first.key));
    const app::KsAnswer answer = runTask(client.send(getOf(server.url(QStringLiteral("/v1/missing")))));
    // An error status is an ordinary answer here and does not throw; judging it is left to the
    // caller.
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, R"({"code":"user.missing"})");
    // The server wrote "Retry-After", so the lookup has to ignore case.
    EXPECT_EQ(answer.header("retry-after"), "5");
}

TEST_F(KsPinnedClientTest, AClosedClientSendsNothingMore) {
    KsPinnedClient client(std::make_shared<KsServerKey>(first.key));
    client.close();
    // The failure comes from the client itself: the server has no request on record afterwards.
    EXPECT_THROW(runTask(client.send(getOf(capabilities()))), ks::Error);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Whether a pinned web socket to a secure socket server showing `shown` gets connected.
bool socketConnects(const kstest::TestCertificate& shown, std::shared_ptr<KsServerKey> key) {
    QWebSocketServer server(QStringLiteral("ks events"), QWebSocketServer::SecureMode);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(shown.certificate());
    configuration.setPrivateKey(shown.privateKey());
    // The server asks for no client certificate; the check under test is the one made by the
    // socket.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(configuration);
    if (!server.listen(QHostAddress::LocalHost, 0)) return false;
    QWebSocket socket;
    // Has to come before open(), which starts the handshake that the pin decides. The key is
    // shared, so a caller that kept its own pointer can read the refused key later.
    KsPinnedClient::pin(socket, std::move(key));
    bool connected = false;
    bool ended = false;
    QObject::connect(&socket, &QWebSocket::connected, &socket, [&] { connected = true; });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [&] { ended = true; });
    // A refused handshake may never reach connected, so an error has to end the wait too.
    // qOverload picks the signal, as error is also the name of a getter.
    QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &socket, [&] { ended = true; });
    socket.open(QUrl(QStringLiteral("wss://127.0.0.1:%1/v1/events").arg(server.serverPort())));
    kstest::runUntil([&] { return connected || ended; });
    // The state is checked as well, because a socket may connect and be dropped again before the
    // wait ends.
    const bool result = connected && socket.state() == QAbstractSocket::ConnectedState;
    // Closes at once while the flags still exist; they are declared after the socket and are
    // destroyed before it, yet its handlers write to them.
    socket.abort();
    return result;
}

TEST(KsPinnedSocket, TheEventSocketAcceptsOnlyThePinnedKey) {
    const auto shown = makeTestCertificate();
    const auto other = makeTestCertificate();
    EXPECT_TRUE(socketConnects(shown, std::make_shared<KsServerKey>(shown.key)));
    const auto refusing = std::make_shared<KsServerKey>(other.key);
    EXPECT_FALSE(socketConnects(shown, refusing));
    // Shows that the connection failed because of the key, and not for some other reason such as a
    // server that did not start.
    EXPECT_EQ(refusing->refused(), shown.key);
}

} // namespace
