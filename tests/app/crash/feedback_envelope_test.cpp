// The feedback envelope and its sending to a real ingest server on 127.0.0.1.
#include "app/crash/crash_envelope.h"
#include "app/crash/crash_service_address.h"
#include "app/crash/telemetry.h"

#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

namespace {

using kstest::TestHttpServer;

const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");

QString dsnFor(const TestHttpServer& server) {
    return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(key).arg(server.port());
}

nlohmann::ordered_json line(const QByteArray& envelope, int index) {
    return nlohmann::ordered_json::parse(envelope.split('\n').at(index).toStdString());
}

app::TelemetryConfig configFor(const QString& dsn, ks::Clock& clock) {
    app::TelemetryConfig config;
    config.dsn = dsn;
    config.clock = &clock;
    config.os = {QStringLiteral("linux"), QStringLiteral("Debian GNU/Linux 12")};
    config.package = app::PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("45")};
    return config;
}

TEST(FeedbackEnvelope, goldenBytes) {
    app::FeedbackMeta meta;
    meta.eventId = QStringLiteral("fedcba9876543210fedcba9876543210");
    meta.dsn = QStringLiteral("https://%1@ingest.example/42").arg(key);
    meta.release = QStringLiteral("kestrand@1.2.3+45");
    meta.time = QDateTime::fromMSecsSinceEpoch(1'767'225'600'123, Qt::UTC);
    meta.os = {QStringLiteral("windows"), QStringLiteral("10.0.22631")};
    meta.tags = {{QStringLiteral("source"), QStringLiteral("plex+subsonic")}};
    const QByteArray envelope = app::feedbackEnvelope(QStringLiteral("  ana@example.org "),
                                                      QStringLiteral("  Stops at https://nas.example:4533/rest?u=ana  "), meta);
    EXPECT_EQ(envelope,
              QByteArray("{\"event_id\":\"fedcba9876543210fedcba9876543210\",\"sent_at\":\"2026-01-01T00:00:00.123Z\","
                         "\"dsn\":\"https://0123456789abcdef0123456789abcdef@ingest.example/42\"}\n"
                         "{\"type\":\"feedback\"}\n"
                         "{\"event_id\":\"fedcba9876543210fedcba9876543210\",\"type\":\"feedback\","
                         "\"timestamp\":1767225600.123,\"platform\":\"other\",\"level\":\"info\","
                         "\"release\":\"kestrand@1.2.3+45\",\"environment\":\"production\","
                         "\"tags\":{\"source\":\"plex+subsonic\"},"
                         "\"contexts\":{\"feedback\":{\"message\":\"Stops at [host]/rest?u=[redacted]\","
                         "\"contact_email\":\"ana@example.org\",\"source\":\"in-app\"},"
                         "\"os\":{\"name\":\"windows\",\"version\":\"10.0.22631\"}}}"));
}

TEST(FeedbackEnvelope, leavesOutTagsAndContactWhenThereAreNone) {
    app::FeedbackMeta meta;
    meta.eventId = QStringLiteral("fedcba9876543210fedcba9876543210");
    meta.time = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    const nlohmann::ordered_json event = line(app::feedbackEnvelope(QStringLiteral("   "), QStringLiteral("Hi"), meta), 2);
    EXPECT_FALSE(event.contains("tags"));
    EXPECT_FALSE(event["contexts"]["feedback"].contains("contact_email"));
    EXPECT_FALSE(line(app::feedbackEnvelope(std::nullopt, QStringLiteral("Hi"), meta), 2)["contexts"]["feedback"].contains(
        "contact_email"));
}

TEST(FeedbackEnvelope, messageIsCutWithoutSplittingASurrogatePair) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5"); // two UTF-16 code units
    // The 4,000th unit is the first half of the pair: 3,999 units are kept.
    EXPECT_EQ(app::feedbackText(QString(3999, QLatin1Char('a')) + emoji), QString(3999, QLatin1Char('a')));
    // Four thousand units and more: cut to 4,000.
    EXPECT_EQ(app::feedbackText(QString(4000, QLatin1Char('a')) + QStringLiteral("bc")), QString(4000, QLatin1Char('a')));
    // The pair ends at the 4,000th unit: it stays whole.
    EXPECT_EQ(app::feedbackText(QString(3998, QLatin1Char('a')) + emoji + QStringLiteral("x")),
              QString(3998, QLatin1Char('a')) + emoji);
    // A message of exactly 4,000 units is kept; trimming comes first.
    EXPECT_EQ(app::feedbackText(QStringLiteral("  ") + QString(4000, QLatin1Char('z')) + QStringLiteral(" ")).size(), 4000);
}

TEST(CrashServiceAddress, endpointOfAddresses) {
    struct Case {
        QString dsn;
        std::optional<QString> endpoint;
    };
    const Case cases[] = {
        {QStringLiteral("https://%1@ingest.example/42").arg(key),
         QStringLiteral("https://ingest.example/api/42/envelope/?sentry_key=%1&sentry_version=7").arg(key)},
        {QStringLiteral("http://abc:private@127.0.0.1:9000//7"),
         QStringLiteral("http://127.0.0.1:9000/api/7/envelope/?sentry_key=abc&sentry_version=7")},
        {QStringLiteral("https://ingest.example/42"), std::nullopt},   // no key
        {QStringLiteral("https://%1@ingest.example/").arg(key), std::nullopt}, // no project
        {QStringLiteral("https://%1@ingest.example").arg(key), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("not an address"), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> endpoint = app::CrashServiceAddress::endpointOf(c.dsn);
        if (!c.endpoint) {
            EXPECT_FALSE(endpoint) << c.dsn.toStdString();
        } else {
            ASSERT_TRUE(endpoint) << c.dsn.toStdString();
            EXPECT_EQ(endpoint->toString(QUrl::FullyEncoded), *c.endpoint);
        }
    }
}

TEST(FeedbackSending, postsTheEnvelopeWithItsHeadersAndTellsTheOutcome) {
    TestHttpServer server;
    server.route("POST", QStringLiteral("/api/42/envelope/"), TestHttpServer::Reply::json("{}"));
    app::Telemetry telemetry(configFor(dsnFor(server), ks::Clock::system()));
    ASSERT_TRUE(telemetry.canSendFeedback());

    EXPECT_EQ(kstest::runTask(telemetry.sendFeedback(QStringLiteral("It works"), std::nullopt)), std::nullopt);
    telemetry.setSource(QStringLiteral("local"));
    EXPECT_EQ(kstest::runTask(telemetry.sendFeedback(QStringLiteral("Again"), QStringLiteral(" me@example.org"))), std::nullopt);

    const auto requests = server.requestsFor(QStringLiteral("/api/42/envelope/"));
    ASSERT_EQ(requests.size(), 2);
    const auto& first = requests[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.header("Content-Type"), "application/x-sentry-envelope");
    EXPECT_EQ(first.query.queryItemValue(QStringLiteral("sentry_key")), key);
    EXPECT_EQ(first.query.queryItemValue(QStringLiteral("sentry_version")), QStringLiteral("7"));
    ASSERT_EQ(first.body.count('\n'), 2);
    const auto header = line(first.body, 0);
    const auto event = line(first.body, 2);
    EXPECT_EQ(header["dsn"], dsnFor(server).toStdString());
    EXPECT_EQ(header["event_id"], event["event_id"]);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(QString::fromStdString(event["event_id"].get<std::string>())).hasMatch());
    EXPECT_EQ(event["release"], "kestrand@1.2.3+45");
    EXPECT_EQ(event["contexts"]["os"]["name"], "linux");
    EXPECT_FALSE(event.contains("tags")); // no source yet
    EXPECT_FALSE(event["contexts"]["feedback"].contains("contact_email"));

    const auto second = line(requests[1].body, 2);
    EXPECT_EQ(second["tags"]["source"], "local");
    EXPECT_EQ(second["contexts"]["feedback"]["contact_email"], "me@example.org");
    EXPECT_NE(second["event_id"], event["event_id"]);

    server.route("POST", QStringLiteral("/api/42/envelope/"), TestHttpServer::Reply::withStatus(429));
    EXPECT_EQ(kstest::runTask(telemetry.sendFeedback(QStringLiteral("Refused"), std::nullopt)), app::FeedbackError::server);
}

TEST(FeedbackSending, blankMessagesAndAddressesWithoutAnEndpointSendNothing) {
    TestHttpServer server;
    server.route("*", QStringLiteral("/api/42/envelope/"), TestHttpServer::Reply::json("{}"));
    app::Telemetry telemetry(configFor(dsnFor(server), ks::Clock::system()));
    EXPECT_EQ(kstest::runTask(telemetry.sendFeedback(QStringLiteral(" \n\t "), QStringLiteral("a@b.c"))),
              app::FeedbackError::empty);

    for (const QString& dsn : {QString(), QStringLiteral("http://127.0.0.1:%1/42").arg(server.port()),
                               QStringLiteral("http://%1@127.0.0.1:%2").arg(key).arg(server.port())}) {
        app::Telemetry without(configFor(dsn, ks::Clock::system()));
        EXPECT_FALSE(without.canSendFeedback());
        EXPECT_EQ(kstest::runTask(without.sendFeedback(QStringLiteral("Hello"), std::nullopt)), app::FeedbackError::server);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(FeedbackSending, noServerEndsAsNetwork) {
    const QString dsn = QStringLiteral("http://%1@127.0.0.1:%2/42").arg(key).arg(kstest::closedLoopbackPort());
    app::Telemetry telemetry(configFor(dsn, ks::Clock::system()));
    EXPECT_EQ(kstest::runTask(telemetry.sendFeedback(QStringLiteral("Hello"), std::nullopt), std::chrono::seconds(30)),
              app::FeedbackError::network);
}

TEST(FeedbackSending, aServerThatStallsEndsAsNetworkAfterTwentySeconds) {
    TestHttpServer server;
    auto reply = TestHttpServer::Reply::json("{}");
    reply.delayMs = 120'000;
    server.route("POST", QStringLiteral("/api/42/envelope/"), reply);
    kstest::FakeClock clock;
    app::Telemetry telemetry(configFor(dsnFor(server), clock));

    std::optional<std::optional<app::FeedbackError>> outcome;
    auto send = [&]() -> QCoro::Task<void> { outcome = co_await telemetry.sendFeedback(QStringLiteral("Hello"), std::nullopt); };
    auto running = send();
    ASSERT_TRUE(kstest::runUntil([&] { return !server.requests().isEmpty(); }));
    clock.advance(app::EnvelopeSender::timeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome);
    clock.advance(1);
    ASSERT_TRUE(kstest::runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, app::FeedbackError::network);
    EXPECT_EQ(app::EnvelopeSender::timeoutMs, 20'000);
}

TEST(FeedbackErrorText, namesAndTextForms) {
    EXPECT_EQ(app::textOf(app::FeedbackError::empty), QStringLiteral("FeedbackError.empty"));
    EXPECT_EQ(app::textOf(app::FeedbackError::server), QStringLiteral("FeedbackError.server"));
    EXPECT_EQ(app::textOf(app::FeedbackError::network), QStringLiteral("FeedbackError.network"));
}

} // namespace
