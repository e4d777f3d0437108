/*
 * Runs the loopback relay against a fake TLS server and checks what a local player gets back and
 * what the server gets to see. The fixture opens an entry called "den" before each of its tests;
 * requests then go through a raw socket to that entry's path, and the server's record of requests
 * shows what was passed on. Refusals are checked from both sides, by the status the relay gives
 * and by the absence of a request at the server. The remaining tests cover path normalising,
 * replacing and closing entries by ticket, and the port the relay listens on.
 */
#include "app/backends/ksserver/ks_loopback.h"
#include "app/backends/ksserver/ks_loopback_worker.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_certificates.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace {

using app::KsLoopback;
using kstest::FakeKsServer;
using kstest::runTask;

struct RawAnswer {
    // Stays 0 when no complete header arrived, which no expected status matches.
    int status = 0;
    // A header sent twice keeps its last value, since insert replaces the earlier one.
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

// One request written byte for byte, so that paths and hosts reach the relay as given; the answer
// is read until the relay closes the connection.
RawAnswer rawRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                     const QList<QPair<QByteArray, QByteArray>>& headers = {},
                     std::optional<QByteArray> host = std::nullopt) {
    QTcpSocket socket;
    QByteArray all;
    // Waiting in an event loop, not in a blocking read, lets objects that live on this thread go
    // on handling their events.
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { all += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    // A refused connection reports an error without ever being connected, so waiting for
    // disconnected alone would run into the time limit.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        QByteArray head = method + ' ' + target + " HTTP/1.1\r\n";
        // No host given means the right one for this port. An empty byte array is a different
        // case: it sends a host line with nothing after it, which one of the refusal cases needs.
        head += "host: " + host.value_or("127.0.0.1:" + QByteArray::number(port)) + "\r\n";
        for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
        socket.write(head + "\r\n");
    });
    // Ends the wait after 20 seconds if the relay never closes the connection; whatever has
    // arrived by then is parsed.
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    // Picks up bytes that are still buffered when the loop ends.
    all += socket.readAll();
    RawAnswer answer;
    const qsizetype end = all.indexOf("\r\n\r\n");
    if (end < 0) return answer;
    // Splitting at the line feed leaves a carriage return at the end of each line, which trimmed()
    // removes from the header values. For "HTTP/1.1 206 Partial Content" the second word gives
    // 206; value() yields an empty text, and so 0, if there is no second word.
    const QList<QByteArray> lines = all.left(end).split('\n');
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) answer.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Skips the four bytes of the blank line. The body is taken as sent, with no transfer encoding
    // undone.
    answer.body = all.mid(end + 4);
    return answer;
}

QByteArray someBytes(int size) {
    QByteArray bytes(size, '\0');
    // The same size always gives the same bytes. Without i / 7 the pattern would repeat after 256
    // bytes; with it, byte 0 is 0 and byte 256 is 36, so a range cut at the wrong offset is
    // noticed.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes;
}

class KsLoopbackTest : public ::testing::Test {
protected:
    // The port is read from the entry because the relay is made with port 0 and has none that is
    // known beforehand.
    void SetUp() override {
        server.serveFile(QStringLiteral("t1"), bytes);
        entry = runTask(relay.open(QStringLiteral("den"), server.address(), server.key()));
        port = static_cast<quint16>(entry.address.port());
    }

    // The entry's path ends in a slash, so the rest must not begin with one: "v1/x" gives
    // "/ks/den/v1/x". path() returns decoded text, which suits "den" but not a name that needs
    // encoding.
    QByteArray target(const QByteArray& rest) const {
        return entry.address.path().toLatin1() + rest;
    }
    QByteArray fileTarget() const { return target("v1/tracks/t1/file?token=" + server.token.toLatin1()); }

    // Declared before the relay, so that it is destroyed after it and the relay never outlives its
    // server.
    FakeKsServer server;
    const QByteArray bytes = someBytes(300'000);
    // Its own relay on a port that is free, so the tests do not depend on 36501.
    KsLoopback relay{0};
    app::KsRelayEntry entry;
    quint16 port = 0;
};

TEST_F(KsLoopbackTest, TheEntryAddressIsOnLoopbackUnderTheEncodedName) {
    EXPECT_EQ(entry.address.scheme(), QStringLiteral("http"));
    EXPECT_EQ(entry.address.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(entry.address.port(), relay.port().value());
    EXPECT_EQ(entry.address.path(), QStringLiteral("/ks/den/"));
    EXPECT_EQ(entry.ticket, 1);
    const auto second = runTask(relay.open(QStringLiteral("a b/c"), server.address(), server.key()));
    // Section 3 onwards leaves out the scheme, the empty part and the host with its port. The
    // slash inside the name must appear as %2F, or the name would spread over two path segments.
    EXPECT_EQ(second.address.toString(QUrl::FullyEncoded).section(u'/', 3), QStringLiteral("ks/a%20b%2Fc/"));
    EXPECT_EQ(second.ticket, 2);
}

TEST_F(KsLoopbackTest, AWholeGetIsStreamedWithTheServersHeadersAndTheTokenPassedOn) {
    const RawAnswer answer = rawRequest(port, "GET", fileTarget(), {{"accept", "audio/*"}, {"user-agent", "player"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, bytes);
    EXPECT_EQ(answer.headers.value("content-length"), QByteArray::number(bytes.size()));
    EXPECT_EQ(answer.headers.value("content-type"), "audio/flac");
    EXPECT_EQ(answer.headers.value("etag"), "\"f1\"");
    const auto requests = server.requestsFor("/v1/tracks/t1/file");
    // ASSERT, because requests[0] below needs an element.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query, QStringLiteral("token=") + server.token);
    EXPECT_EQ(requests[0].header("accept"), "audio/*");
    // The player's accept header is passed on, but its user-agent is not.
    EXPECT_NE(requests[0].header("user-agent"), "player");
    // The token travels in the query alone; the relay does not turn it into a header.
    EXPECT_TRUE(requests[0].header("authorization").isEmpty());
}

TEST_F(KsLoopbackTest, ARangeGivesThePartialAnswerUnchangedAndHeadGivesNoBody) {
    const RawAnswer part = rawRequest(port, "GET", fileTarget(), {{"range", "bytes=1000-1999"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.headers.value("content-range"), "bytes 1000-1999/300000");
    EXPECT_EQ(part.headers.value("content-length"), "1000");
    EXPECT_EQ(part.body, bytes.mid(1000, 1000));
    EXPECT_EQ(server.requestsFor("/v1/tracks/t1/file").last().header("range"), "bytes=1000-1999");

    // An open range runs to the end of the file: 300000 less 299990 leaves the last 10 bytes.
    const RawAnswer tail = rawRequest(port, "GET", fileTarget(), {{"range", "bytes=299990-"}});
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body, bytes.right(10));

    const RawAnswer head = rawRequest(port, "HEAD", fileTarget());
    EXPECT_EQ(head.status, 200);
    // A HEAD answer still states the full size although no body follows.
    EXPECT_EQ(head.headers.value("content-length"), "300000");
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(server.requestsFor("/v1/tracks/t1/file").last().method, "HEAD");
}

TEST_F(KsLoopbackTest, RequestsOfTheWrongShapeMethodHostOrPathAreRefused) {
    struct Case {
        const char* what;
        QByteArray method;
        QByteArray target;
        // Empty lets rawRequest send the right host, so that only the target or the method is at
        // fault.
        std::optional<QByteArray> host;
        int status;
    };
    // A valid token keeps the server's own 401 out of play: if such a request did get through, the
    // file would be served and the case would fail.
    const QByteArray token = "?token=" + server.token.toLatin1();
    const std::vector<Case> cases = {
        {"a known name without a slash after it", "GET", "/ks/den", {}, 404},
        {"an unknown name", "GET", "/ks/other/v1/tracks/t1/file" + token, {}, 404},
        {"a path outside the relay", "GET", "/v1/tracks/t1/file" + token, {}, 404},
        {"a POST", "POST", target("v1/tracks/t1/file") + token, {}, 405},
        {"a DELETE", "DELETE", target("v1/tracks/t1/file") + token, {}, 405},
        {"a climb out of the entry", "GET", target("../../v1/tracks/t1/file") + token, {}, 400},
        {"an encoded climb", "GET", target("%2e%2e/%2E%2E/x") + token, {}, 400},
        {"a climb hidden behind an encoded slash", "GET", target("v1/..%2f..%2fx") + token, {}, 400},
        {"a foreign host", "GET", fileTarget(), QByteArray("attacker.example:") + QByteArray::number(port), 403},
        {"localhost under another port", "GET", fileTarget(), QByteArray("127.0.0.1:1"), 403},
        {"an empty host", "GET", fileTarget(), QByteArray(), 403},
    };
    for (const Case& each : cases) {
        const RawAnswer answer = rawRequest(port, each.method, each.target, {}, each.host);
        EXPECT_EQ(answer.status, each.status) << each.what;
        EXPECT_TRUE(answer.body.isEmpty()) << each.what;
    }
    // The refusals must come from the relay itself, before anything is sent on.
    EXPECT_TRUE(server.requestsFor("/v1/tracks/t1/file").isEmpty());
    // "/x" is where the encoded climb would end: /ks/den/ followed by two steps up and x.
    EXPECT_TRUE(server.requestsFor("/x").isEmpty());
}

TEST_F(KsLoopbackTest, DotSegmentsThatStayInsideTheEntryAreResolved) {
    // "albums/.." cancels out and "." is dropped, which leaves v1/tracks/t1/file, the file that is
    // served.
    const RawAnswer answer = rawRequest(port, "GET", target("v1/albums/../tracks/./t1/file") + "?token=" +
                                                         server.token.toLatin1());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.size(), bytes.size());
}

TEST(KsRelayPaths, RestsAreNormalisedOrRefused) {
    using app::ksrelay::normalisedRest;
    EXPECT_EQ(normalisedRest(QStringLiteral("v1/tracks/t1/file")), QStringLiteral("v1/tracks/t1/file"));
    EXPECT_EQ(normalisedRest(QStringLiteral("v1/a/../b")), QStringLiteral("v1/b"));
    EXPECT_EQ(normalisedRest(QStringLiteral("v1/a/%2E%2E/b")), QStringLiteral("v1/b"));
    // An encoded slash stays encoded and part of its segment; decoding it would name a different
    // path on the server.
    EXPECT_EQ(normalisedRest(QStringLiteral("v1/a%2Fb/file")), QStringLiteral("v1/a%2Fb/file"));
    EXPECT_EQ(normalisedRest(QStringLiteral("..")), std::nullopt);
    // One step down and two up ends above the start, so there is no result, even though x follows.
    EXPECT_EQ(normalisedRest(QStringLiteral("v1/../../x")), std::nullopt);
    // %5c is an encoded backslash. Decoded, the segment reads as two climbs joined by it, and it
    // is refused as well.
    EXPECT_EQ(normalisedRest(QStringLiteral("v1/%2e%2e%5c..")), std::nullopt);
}

TEST_F(KsLoopbackTest, ServerErrorsAndRedirectsComeBackUnchanged) {
    // The relay must hand the redirect to the player and not follow it, so the 302 and its
    // location arrive as the server wrote them.
    server.tls().route("GET", QStringLiteral("/v1/tracks/t2/file"), [](const auto&) {
        kstest::TestTlsServer::Reply reply;
        reply.status = 302;
        reply.headers = {{"Location", "https://elsewhere.example/file"}};
        return reply;
    });
    const RawAnswer moved = rawRequest(port, "GET", target("v1/tracks/t2/file"));
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(moved.headers.value("location"), "https://elsewhere.example/file");
    const RawAnswer refused = rawRequest(port, "GET", target("v1/tracks/t1/file?token=wrong"));
    EXPECT_EQ(refused.status, 401);
    EXPECT_TRUE(refused.body.contains("auth.token"));
}

TEST_F(KsLoopbackTest, AServerWhoseKeyChangedGives502) {
    // The entry was opened with the earlier key, so the next connection meets a certificate that
    // no longer matches it. The 502 is the relay's own, as the empty request record below shows.
    server.tls().setCertificate(kstest::makeTestCertificate());
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("HEAD")}) {
        const RawAnswer answer = rawRequest(port, method, fileTarget());
        EXPECT_EQ(answer.status, 502) << method.constData();
        EXPECT_TRUE(answer.body.isEmpty());
    }
    EXPECT_TRUE(server.requestsFor("/v1/tracks/t1/file").isEmpty());
}

TEST_F(KsLoopbackTest, AnUnreachableServerGives502) {
    // Listening and closing again yields a port on which nobody answers. The number has to be read
    // before close(), since a closed server reports 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    QUrl gone = server.address();
    gone.setPort(closed.serverPort());
    closed.close();
    const auto other = runTask(relay.open(QStringLiteral("gone"), gone, server.key()));
    EXPECT_EQ(rawRequest(port, "GET", other.address.path().toLatin1() + "v1/tracks/t1/file").status, 502);
}

TEST_F(KsLoopbackTest, ALateCloseOfAReplacedEntryLeavesTheNewerOne) {
    FakeKsServer second;
    // The same token lets one and the same target work at both servers, so only the body tells
    // which of them answered.
    second.token = server.token;
    second.serveFile(QStringLiteral("t1"), QByteArray("second"));
    const auto newer = runTask(relay.open(QStringLiteral("den"), second.address(), second.key()));
    EXPECT_EQ(newer.address, entry.address);
    EXPECT_EQ(rawRequest(port, "GET", fileTarget()).body, "second");
    // The old ticket no longer matches the entry, so this close must leave it alone. The future
    // goes in as a parameter, which the coroutine copies into its own frame; a capture would be
    // lost with the temporary lambda.
    runTask([](QFuture<void> closing) -> QCoro::Task<void> { co_await closing; }(relay.close(QStringLiteral("den"), entry.ticket)));
    EXPECT_EQ(rawRequest(port, "GET", fileTarget()).body, "second");
    // With the current ticket the entry does go, and its path becomes an unknown name, hence 404.
    runTask([](QFuture<void> closing) -> QCoro::Task<void> { co_await closing; }(relay.close(QStringLiteral("den"), newer.ticket)));
    EXPECT_EQ(rawRequest(port, "GET", fileTarget()).status, 404);
}

TEST(KsLoopbackPort, ATakenPortFallsBackToAnotherAndTheAddressesCarryIt) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    FakeKsServer server;
    server.serveFile(QStringLiteral("t1"), QByteArray("abc"));
    // The other server goes on listening to the end of the test, so this port cannot be had and
    // the relay must choose another.
    KsLoopback relay{taken.serverPort()};
    const auto entry = runTask(relay.open(QStringLiteral("den"), server.address(), server.key()));
    ASSERT_TRUE(relay.port());
    EXPECT_NE(*relay.port(), taken.serverPort());
    EXPECT_EQ(entry.address.port(), *relay.port());
    const RawAnswer answer = rawRequest(*relay.port(), "GET",
                                        entry.address.path().toLatin1() + "v1/tracks/t1/file?token=" +
                                            server.token.toLatin1());
    EXPECT_EQ(answer.body, "abc");
}

TEST(KsLoopbackPort, TheRelayListensOnIpv4LoopbackOnly) {
    FakeKsServer server;
    KsLoopback relay{0};
    // Opening an entry is what makes the relay listen, so port() may be read after it.
    runTask(relay.open(QStringLiteral("den"), server.address(), server.key()));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHostIPv6, *relay.port());
    EXPECT_FALSE(probe.waitForConnected(2'000));
}

} // namespace
