/*
 * Exercises the test HTTP server through a real QNetworkAccessManager over loopback, so routing,
 * recordings, byte ranges, delays and failures are judged by what a client receives. `get` builds
 * a request and hands it to the coroutine `fetch`, `runTask` drives that to its end, and the cases
 * compare the `Answer` that comes back. Each test makes its own server and its own network
 * manager, so routes, recorded requests and kept-alive connections do not carry over from one test
 * to the next.
 */
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <nlohmann/json.hpp>

using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;

namespace {

struct Answer {
    // Stays 0 when no status line came: the reply's attribute is then an invalid QVariant, whose
    // toInt() gives 0.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentRange;
};

// Request, method and body are taken by value because the coroutine's frame must own them while it
// is suspended. The network manager is held by reference and has to outlive the task.
QCoro::Task<Answer> fetch(QNetworkAccessManager& network, QNetworkRequest request, QByteArray method = "GET",
                          QByteArray body = {}) {
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
    co_await reply.get();
    co_return Answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(),
                     reply->readAll(), reply->rawHeader("Content-Range")};
}

Answer get(QNetworkAccessManager& network, const QUrl& url, const QByteArray& range = {}) {
    QNetworkRequest request(url);
    // An empty range sends no header at all, so the plain 200 case can share a table with the
    // partial ones.
    if (!range.isEmpty()) request.setRawHeader("Range", range);
    return kstest::runTask(fetch(network, request));
}

} // namespace

TEST(TestHttpServer, answersRoutesOnLoopbackAndRecordsRequests) {
    TestHttpServer server;
    QNetworkAccessManager network;
    server.route("GET", QStringLiteral("/System/Info"), Reply::json(R"({"Version":"10.9"})"));
    server.route("POST", QStringLiteral("/Users/AuthenticateByName"), [](const TestHttpServer::Request& request) {
        return Reply::json(request.body.contains("\"Pw\"") ? R"({"AccessToken":"t"})" : "{}", 200);
    });

    EXPECT_EQ(server.url().host(), QStringLiteral("127.0.0.1"));
    // The query is no part of the route: this request still finds "/System/Info".
    const auto info = get(network, server.url(QStringLiteral("/System/Info?fields=a,b")));
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.body, R"({"Version":"10.9"})");

    QNetworkRequest post(server.url(QStringLiteral("/Users/AuthenticateByName")));
    post.setRawHeader("X-Token", "secret");
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const auto login = kstest::runTask(fetch(network, post, "POST", R"({"Username":"a","Pw":"b"})"));
    EXPECT_EQ(login.body, R"({"AccessToken":"t"})");

    EXPECT_EQ(get(network, server.url(QStringLiteral("/nothing"))).status, 404);

    const auto requests = server.requests();
    // The request that found no route counts too; it is the third.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].query.queryItemValue(QStringLiteral("fields")), QStringLiteral("a,b"));
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].header("x-token"), "secret");
    EXPECT_EQ(requests[1].body, R"({"Username":"a","Pw":"b"})");
    EXPECT_EQ(server.requestsFor(QStringLiteral("/nothing")).size(), 1);
}

TEST(TestHttpServer, answersPathsBelowAPrefixByTheLongestThatFits) {
    TestHttpServer server;
    QNetworkAccessManager network;
    // "/Items/a/Images/Backdrop/0" fits both prefixes and the longer one answers, while the exact
    // route beats both. "/Itemsx" fits neither, since the prefix ends in a slash.
    server.routeUnder("GET", QStringLiteral("/Items/"), [](const TestHttpServer::Request& r) { return Reply::text("items " + r.path.toUtf8()); });
    server.routeUnder("*", QStringLiteral("/Items/a/Images/"), [](const TestHttpServer::Request&) { return Reply::text("images"); });
    server.route("GET", QStringLiteral("/Items/a/Images/Primary"), Reply::text("own"));
    EXPECT_EQ(get(network, server.url(QStringLiteral("/Items/b"))).body, "items /Items/b");
    EXPECT_EQ(get(network, server.url(QStringLiteral("/Items/a/Images/Backdrop/0"))).body, "images");
    EXPECT_EQ(get(network, server.url(QStringLiteral("/Items/a/Images/Primary"))).body, "own");
    EXPECT_EQ(get(network, server.url(QStringLiteral("/Itemsx"))).status, 404);
}

TEST(TestHttpServer, servesRecordedAnswers) {
    TestHttpServer server;
    QNetworkAccessManager network;
    server.addRecording(QStringLiteral("support/recording_example.json"));
    const auto answer = get(network, server.url(QStringLiteral("/rest/ping.view")));
    EXPECT_EQ(answer.status, 200);
    const auto json = nlohmann::json::parse(answer.body.toStdString());
    EXPECT_EQ(json["subsonic-response"]["status"], "ok");
    EXPECT_EQ(get(network, server.url(QStringLiteral("/missing-item"))).status, 404);
}

TEST(TestHttpServer, answersByteRanges) {
    TestHttpServer server;
    QNetworkAccessManager network;
    server.route("GET", QStringLiteral("/file.flac"), Reply::text("0123456789", "audio/flac"));

    struct Case {
        QByteArray range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    };
    // Both ends of a range are inclusive, so 2-4 is three bytes. A suffix of 3 out of 10 starts at
    // 10 - 3 = 7, an end of 100 is cut to the last offset 9, and a start of 10 is already past the
    // end, which gives 416 with the size alone.
    const Case cases[] = {
        {"", 200, "0123456789", ""},
        {"bytes=2-4", 206, "234", "bytes 2-4/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=5-100", 206, "56789", "bytes 5-9/10"},
        {"bytes=10-12", 416, "", "bytes */10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        const auto answer = get(network, server.url(QStringLiteral("/file.flac")), c.range);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.contentRange, c.contentRange);
    }
}

TEST(TestHttpServer, delaysAndFailsOnCue) {
    TestHttpServer server;
    QNetworkAccessManager network;
    Reply slow = Reply::json("{}");
    slow.delayMs = 150;
    server.route("GET", QStringLiteral("/slow"), slow);
    server.route("GET", QStringLiteral("/items"), Reply::json("[1]"));

    QNetworkRequest request(server.url(QStringLiteral("/slow")));
    // The limit of 50 ms lies below the route's 150 ms delay, so the task must time out; the same
    // request without that limit then gets its answer.
    EXPECT_THROW(kstest::runTask(fetch(network, request), std::chrono::milliseconds(50)), kstest::TaskTimedOut);
    EXPECT_EQ(kstest::runTask(fetch(network, request)).status, 200);

    server.failNext(QStringLiteral("/items"), Reply::withStatus(503), 2);
    EXPECT_EQ(get(network, server.url(QStringLiteral("/items"))).status, 503);
    EXPECT_EQ(get(network, server.url(QStringLiteral("/items"))).status, 503);
    // Both failures are used up by now, so the third request reaches the route again.
    EXPECT_EQ(get(network, server.url(QStringLiteral("/items"))).body, "[1]");

    // The client resends a request once when a kept-alive connection closes before any answer.
    server.failNext(QStringLiteral("/items"), Reply::dropped(), 2);
    // One fetch uses up both drops, the first sending and the resend; with a single drop the
    // resend would get "[1]" and no error would show.
    const auto dropped = get(network, server.url(QStringLiteral("/items")));
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    EXPECT_EQ(dropped.status, 0);
}
