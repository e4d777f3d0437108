/*
 * Checks that a request which never reached a server is told apart from one that failed otherwise,
 * and that the messages for both are fit to show. The first test sends real requests and turns
 * what ensureAnswered throws into a plain Outcome; the second puts error codes straight to
 * isTransportError.
 */
#include "app/core/transport_failure.h"

#include "app/core/source_errors.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Outcome {
    bool unreachable = false;
    QString message;
};

Outcome outcomeOf(const QNetworkReply& reply, const QString& asking) {
    try {
        app::ensureAnswered(reply, QStringLiteral("the server"), asking);
    } catch (const app::NetworkFailure& failure) {
        return {true, failure.message()};
    } catch (const ks::Error& failure) {
        return {false, failure.message()};
    }
    // Nothing was thrown. The empty message then fails the test's check for a closing full stop,
    // so a failure passed over in silence is noticed.
    return {false, {}};
}

} // namespace

TEST(TransportFailure, aRequestWithoutAnAnswerIsUnreachableOnlyWhenTheServerCouldNotBeReached) {
    struct Case {
        const char* name;
        QUrl address;
        QString asking;
        bool unreachable;
        QString message;
    };
    const quint16 closed = kstest::closedLoopbackPort();
    ASSERT_NE(closed, 0);
    const QUrl server(QStringLiteral("http://127.0.0.1:%1/rest/ping?t=s3cret").arg(closed));
    // An empty message in a case means that its wording is not compared; the checks on its ending
    // and on the query value still apply.
    const std::vector<Case> cases{
        {"nothing on the port", server, QStringLiteral("ping"), true,
         QStringLiteral("ping could not reach the server: the connection was refused.")},
        {"a scheme the client does not speak", QUrl(QStringLiteral("gopher2://127.0.0.1/?t=s3cret")), {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QNetworkAccessManager http;
        // Declared after the manager, so the reply is deleted before it.
        std::unique_ptr<QNetworkReply> reply(http.get(QNetworkRequest(c.address)));
        ASSERT_TRUE(kstest::runUntil([&] { return reply->isFinished(); }));
        const Outcome outcome = outcomeOf(*reply, c.asking);
        EXPECT_EQ(outcome.unreachable, c.unreachable);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(outcome.message, c.message);
        }
        EXPECT_TRUE(outcome.message.endsWith(u'.')) << outcome.message.toStdString();
        // The address holds this value in its query, so a message that quoted the address would
        // show it.
        EXPECT_FALSE(outcome.message.contains(QStringLiteral("s3cret"))) << outcome.message.toStdString();
    }
}

TEST(TransportFailure, failuresToReachAreTransportErrorsAndErrorsOfTheAnswerAreNot) {
    // The ones a test on loopback cannot bring about.
    for (const auto error : {QNetworkReply::HostNotFoundError, QNetworkReply::TemporaryNetworkFailureError,
                             QNetworkReply::NetworkSessionFailedError, QNetworkReply::ProxyConnectionRefusedError,
                             QNetworkReply::ProxyNotFoundError,
                             QNetworkReply::ProxyTimeoutError, QNetworkReply::UnknownNetworkError})
        EXPECT_TRUE(app::isTransportError(error)) << error;
    // Apart from NoError, these codes come from what a server sent back, such as a refused login
    // or a bad redirect, so it was reached.
    for (const auto error : {QNetworkReply::NoError, QNetworkReply::AuthenticationRequiredError,
                             QNetworkReply::ContentNotFoundError, QNetworkReply::InternalServerError,
                             QNetworkReply::ServiceUnavailableError, QNetworkReply::ProtocolFailure,
                             QNetworkReply::TooManyRedirectsError, QNetworkReply::InsecureRedirectError})
        EXPECT_FALSE(app::isTransportError(error)) << error;
}
