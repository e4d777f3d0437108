#include "app/core/answer_body.h"

#include "app/core/unreadable_answer.h"
#include "tests/support/server_thread.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using kstest::TestHttpServer;

constexpr qint64 bodyLimit = qint64(1) << 20;

// Asks the server for "/answer" and takes its body through an AnswerBody of `bodyLimit` bytes.
struct TakenAnswer {
    QByteArray body;
    QString failure;
};

TakenAnswer takeAnswer(TestHttpServer& server) {
    QNetworkAccessManager http;
    std::unique_ptr<QNetworkReply> reply(http.get(QNetworkRequest(server.url(QStringLiteral("/answer")))));
    app::AnswerBody arriving(*reply, bodyLimit);
    EXPECT_TRUE(kstest::runUntil([&] { return reply->isFinished(); }, std::chrono::seconds(60)));
    TakenAnswer asked;
    try {
        asked.body = arriving.take();
    } catch (const app::UnreadableAnswer& failure) {
        asked.failure = failure.message();
    }
    return asked;
}

} // namespace

TEST(AnswerBody, takesAnAnswerUpToTheLimitWholeAndAbortsOneThatGoesPastIt) {
    struct Case {
        const char* name;
        qint64 madeUpBytes; // after a head of 16
        bool declaresLength;
        bool fails;
    };
    const qint64 huge = qint64(3) << 29; // 1.5 GiB, never held by the server
    const std::vector<Case> cases{
        {"just below the bodyLimit", bodyLimit - 16, true, false},
        {"just below the bodyLimit, no length declared", bodyLimit - 16, false, false},
        {"one byte past the bodyLimit", bodyLimit - 15, true, true},
        {"far past it, its length declared", huge, true, true},
        {"far past it, its length unknown until the connection closes", huge, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestHttpServer server;
        TestHttpServer::Reply reply = TestHttpServer::Reply::json(QByteArray(R"({"pad":")") + QByteArray(8, ' '));
        ASSERT_EQ(reply.body.size(), 16);
        reply.madeUpBytes = test.madeUpBytes;
        reply.declaresLength = test.declaresLength;
        server.route("GET", QStringLiteral("/answer"), reply);

        const TakenAnswer asked = takeAnswer(server);
        ASSERT_TRUE(kstest::runUntil([&] {
            const auto sendings = server.madeUpSendings();
            return !sendings.isEmpty() && (sendings.front().ended || sendings.front().whole);
        }, std::chrono::seconds(60)));
        const TestHttpServer::MadeUpSending sent = server.madeUpSendings().front();
        if (!test.fails) {
            EXPECT_TRUE(asked.failure.isEmpty()) << asked.failure.toStdString();
            EXPECT_EQ(asked.body.size(), 16 + test.madeUpBytes);
            EXPECT_TRUE(sent.whole);
            continue;
        }
        EXPECT_EQ(asked.failure, QStringLiteral("The answer could not be read: it is larger than 1 MB."));
        EXPECT_TRUE(asked.body.isEmpty());
        if (test.madeUpBytes == huge) {
            // The client went away long before the body's end: what it held stayed near the bodyLimit.
            EXPECT_FALSE(sent.whole);
            EXPECT_LT(sent.written, 64 * bodyLimit);
        }
    }
}

// However the request went, the reply holds about a megabyte while the thread that takes its
// answer is busy: the server, on a thread of its own, gets no further than what the connection
// holds on its way. A request with a body (an empty one too, as the server sources once sent their
// GETs) is where the HTTP client would otherwise hold all that arrives.
TEST(AnswerBody, holdsTheAnswerBackWhileItsThreadIsBusyHoweverTheRequestWasSent) {
    struct Case {
        const char* name;
        QByteArray method;
        std::optional<QByteArray> body; // none: a plain GET
    };
    const std::vector<Case> cases{
        {"a plain GET", "GET", std::nullopt},
        {"a GET with an empty body", "GET", QByteArray()},
        {"a POST with a body", "POST", QByteArray(R"({"a":1})")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        kstest::ServerThread<TestHttpServer> served([](TestHttpServer& server) {
            TestHttpServer::Reply reply = TestHttpServer::Reply::json(R"({"pad":")");
            reply.madeUpBytes = qint64(3) << 29;
            reply.declaresLength = false;
            server.route("*", QStringLiteral("/answer"), reply);
        });
        QNetworkAccessManager http;
        const QNetworkRequest request(served.server().url(QStringLiteral("/answer")));
        std::unique_ptr<QNetworkReply> reply(test.body ? http.sendCustomRequest(request, test.method, *test.body)
                                                       : http.get(request));
        // Far above what comes while the thread is busy: nothing here stops the reply.
        app::AnswerBody arriving(*reply, app::AnswerLimit::readBytes);
        bool headed = false;
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&headed] { headed = true; });
        ASSERT_TRUE(kstest::runUntil([&] { return headed; }, std::chrono::seconds(30)));
        // The thread is held, as a long piece of work on it would hold it; this is not a wait.
        QThread::msleep(400);
        const auto sendings = served.server().madeUpSendings();
        ASSERT_EQ(sendings.size(), 1);
        EXPECT_LT(sendings.front().written, 16 * bodyLimit);
        EXPECT_FALSE(sendings.front().whole);
    }
}
