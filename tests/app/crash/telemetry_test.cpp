// Crash reporting against a real ingest server on 127.0.0.1: the start-up wrapper, reports of
// caught failures once per area, and a crash of a child process sent at the next start.
#include "app/crash/crash_marker.h"
#include "app/crash/crash_report_client.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/crash/telemetry.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/settings_run_facts.h"

#include "ks_core/base/error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

using json = nlohmann::ordered_json;
using kstest::TestHttpServer;

const QString envelopePath = QStringLiteral("/api/42/envelope/");

QString telemetryDsnFor(const TestHttpServer& server) {
    return QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/42").arg(server.port());
}

app::TelemetryConfig configFor(const QString& dsn, const QString& markerPath = {}) {
    app::TelemetryConfig config;
    config.dsn = dsn;
    config.markerPath = markerPath;
    config.package = app::PackageInfo{QStringLiteral("1.2.3"), QString()};
    return config;
}

json eventOf(const TestHttpServer::Request& request) {
    const QList<QByteArray> lines = request.body.split('\n');
    EXPECT_EQ(lines.size(), 3);
    EXPECT_EQ(json::parse(lines.value(1).toStdString())["type"], "event");
    return json::parse(lines.value(2).toStdString());
}

// Lets the event loop run a while, for checks that nothing more arrives.
void settle() {
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
}

std::function<QCoro::Task<void>()> nothing() {
    return []() -> QCoro::Task<void> { co_return; };
}

class TelemetryReports : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("POST", envelopePath, TestHttpServer::Reply::json("{}"));
    }
    TestHttpServer server;
};

TEST_F(TelemetryReports, withCrashReportsOffNothingIsReportedButFeedbackIsSent) {
    app::Telemetry telemetry(configFor(telemetryDsnFor(server)));
    bool ran = false;
    kstest::runTask(telemetry.run(false, [&]() -> QCoro::Task<void> {
        ran = true;
        telemetry.reportOnce(QStringLiteral("tag-store"), QStringLiteral("The tag store could not be read."));
        co_return;
    }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(telemetry.reporting());
    telemetry.reportOnce(QStringLiteral("source-moves"), QStringLiteral("Moves failed."));
    settle();
    EXPECT_TRUE(server.requests().isEmpty());

    EXPECT_EQ(kstest::runTask(telemetry.sendFeedback(QStringLiteral("Still works"), std::nullopt)), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(TelemetryReports, theSettingDecides) {
    app::AppSettings settings;
    ASSERT_TRUE(settings.crashReports());
    app::Telemetry on(configFor(telemetryDsnFor(server)));
    kstest::runTask(on.run(settings, nothing()));
    EXPECT_TRUE(on.reporting());

    kstest::runTask(settings.setCrashReports(false));
    app::Telemetry off(configFor(telemetryDsnFor(server)));
    kstest::runTask(off.run(settings, nothing()));
    EXPECT_FALSE(off.reporting());
}

TEST_F(TelemetryReports, theSettingsSwitchTurnedOffStopsReportsAtOnceAndOnWaitsForTheNextStart) {
    app::AppSettings settings;
    app::Telemetry telemetry(configFor(telemetryDsnFor(server)));
    kstest::runTask(telemetry.run(settings, nothing()));
    ASSERT_TRUE(telemetry.reporting());
    app::SettingsRunFacts::setReader([&telemetry](const app::SettingsContext&) {
        app::SettingsRunFacts facts;
        facts.stopCrashReports = [&telemetry] { telemetry.stopReporting(); };
        return facts;
    });
    const QList<app::SettingPageDef> pages = app::settingsPages(app::SettingsContext{&settings, nullptr});
    app::SettingsRunFacts::setReader({});
    const auto& reports =
        dynamic_cast<const app::SwitchRow&>(*app::findSettingRow(pages, QStringLiteral("telemetry.crashReports"))->row);

    kstest::runTask(reports.set(settings, false));
    EXPECT_FALSE(settings.crashReports());
    EXPECT_FALSE(telemetry.reporting());
    telemetry.reportOnce(QStringLiteral("tag-store"), QStringLiteral("The tag store could not be read."));
    settle();
    EXPECT_TRUE(server.requests().isEmpty());

    // Back on, this run still sends nothing; the next start reports again.
    kstest::runTask(reports.set(settings, true));
    EXPECT_FALSE(telemetry.reporting());
    app::Telemetry next(configFor(telemetryDsnFor(server)));
    kstest::runTask(next.run(settings, nothing()));
    EXPECT_TRUE(next.reporting());
}

TEST_F(TelemetryReports, eachAreaIsReportedOnceScrubbedAndTagged) {
    app::Telemetry telemetry(configFor(telemetryDsnFor(server)));
    kstest::runTask(telemetry.run(true, nothing()));
    telemetry.setSource(QStringLiteral("plex+subsonic"));
    telemetry.reportOnce(QStringLiteral("tag-store"),
                         std::make_exception_ptr(ks::Error(QStringLiteral("Could not read /home/ana/.local/tags.db"))),
                         {QStringLiteral("TagStore::open"), QStringLiteral("main")});
    ASSERT_TRUE(kstest::runUntil([&] { return server.requests().size() == 1; }));
    telemetry.reportOnce(QStringLiteral("tag-store"), QStringLiteral("A second failure of the tag store."));
    telemetry.reportOnce(QStringLiteral("source-moves"), QStringLiteral("Could not reach https://nas.example?token=abc."));
    ASSERT_TRUE(kstest::runUntil([&] { return server.requests().size() == 2; }));
    settle();
    ASSERT_EQ(server.requests().size(), 2);

    const auto request = server.requests()[0];
    EXPECT_EQ(request.header("Content-Type"), "application/x-sentry-envelope");
    const json first = eventOf(request);
    EXPECT_EQ(first["release"], "kestrand@1.2.3");
    EXPECT_EQ(first["environment"], "production");
    EXPECT_EQ(first["level"], "error");
    EXPECT_EQ(first["tags"]["feature"], "tag-store");
    EXPECT_EQ(first["tags"]["source"], "plex+subsonic");
    EXPECT_EQ(first["exception"]["values"][0]["type"], "ks::Error");
    EXPECT_EQ(first["exception"]["values"][0]["value"], "Could not read [path]");
    // Frames are listed outermost first.
    EXPECT_EQ(first["exception"]["values"][0]["stacktrace"]["frames"][0]["function"], "main");

    const json second = eventOf(server.requests()[1]);
    EXPECT_EQ(second["tags"]["feature"], "source-moves");
    // The address rule takes everything up to a "/", the query with it.
    EXPECT_EQ(second["exception"]["values"][0]["value"], "Could not reach [host]");
}

TEST_F(TelemetryReports, aFailureThatEndsTheStartUpIsReportedAndPassedOn) {
    app::Telemetry telemetry(configFor(telemetryDsnFor(server)));
    const QString failure = kstest::failureOf(telemetry.run(true, []() -> QCoro::Task<void> {
        throw ks::Error(QStringLiteral("Could not open X-Plex-Token=abc in C:\\Users\\ana"));
        co_return;
    }));
    EXPECT_EQ(failure, QStringLiteral("Could not open X-Plex-Token=abc in C:\\Users\\ana"));
    ASSERT_EQ(server.requests().size(), 1);
    const json event = eventOf(server.requests()[0]);
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["exception"]["values"][0]["value"], "Could not open X-Plex-Token=[redacted] in [path]");
}

TEST_F(TelemetryReports, aBuildWithoutAnAddressSendsNothing) {
    app::Telemetry telemetry(configFor(QString()));
    kstest::runTask(telemetry.run(true, nothing()));
    telemetry.reportOnce(QStringLiteral("tag-store"), QStringLiteral("Failure."));
    EXPECT_FALSE(telemetry.canSendFeedback());
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(TelemetryQuit, closingEndsSendsUnderWayAtOnce) {
    TestHttpServer server;
    auto stalled = TestHttpServer::Reply::json("{}");
    stalled.delayMs = 120'000;
    server.route("POST", envelopePath, stalled);
    app::CrashReportClient client({telemetryDsnFor(server), QStringLiteral("kestrand@1"), QStringLiteral("production"), {}, {}},
                                  ks::Clock::system());
    std::optional<bool> taken;
    auto capture = [&]() -> QCoro::Task<void> {
        app::CrashEvent event;
        taken = co_await client.capture(event);
    };
    auto running = capture();
    ASSERT_TRUE(kstest::runUntil([&] { return !server.requests().isEmpty(); }));
    EXPECT_EQ(client.postsUnderWay(), 1);
    client.close();
    ASSERT_TRUE(taken.has_value());
    EXPECT_FALSE(*taken);
    EXPECT_EQ(client.postsUnderWay(), 0);
}

TEST(CrashReportClient, hooksMayDropEventsAndBreadcrumbs) {
    TestHttpServer server;
    server.route("POST", envelopePath, TestHttpServer::Reply::json("{}"));
    app::CrashClientOptions options{telemetryDsnFor(server), QStringLiteral("kestrand@1"), QStringLiteral("production"), {}, {}};
    options.beforeSend = [](app::CrashEvent event) -> std::optional<app::CrashEvent> {
        if (event.message == QStringLiteral("drop")) return std::nullopt;
        return event;
    };
    options.beforeBreadcrumb = [](app::CrashBreadcrumb crumb) -> std::optional<app::CrashBreadcrumb> {
        if (crumb.message == QStringLiteral("drop")) return std::nullopt;
        return crumb;
    };
    app::CrashReportClient client(options, ks::Clock::system());
    for (int i = 0; i < app::CrashReportClient::keptBreadcrumbs + 5; ++i)
        client.addBreadcrumb({0, QStringLiteral("ui"), QStringLiteral("step %1").arg(i), QStringLiteral("info"), json::object()});
    client.addBreadcrumb({0, QStringLiteral("ui"), QStringLiteral("drop"), QStringLiteral("info"), json::object()});

    app::CrashEvent dropped;
    dropped.message = QStringLiteral("drop");
    EXPECT_FALSE(kstest::runTask(client.capture(dropped)));
    app::CrashEvent kept;
    kept.message = QStringLiteral("keep");
    EXPECT_TRUE(kstest::runTask(client.capture(kept)));
    ASSERT_EQ(server.requests().size(), 1);
    const json event = eventOf(server.requests()[0]);
    const json& crumbs = event["breadcrumbs"]["values"];
    ASSERT_EQ(crumbs.size(), std::size_t(app::CrashReportClient::keptBreadcrumbs));
    EXPECT_EQ(crumbs.front()["message"], "step 5");
    EXPECT_EQ(crumbs.back()["message"], "step 104");
}

[[noreturn]] void throwRuntimeError(const std::string& message) { throw std::runtime_error(message); }
// Nothing may leave a noexcept function: the exception ends the process uncaught.
void failWithoutCatching(const std::string& message) noexcept { throwRuntimeError(message); }

// The child: plants secrets where a crash could pick them up, then dies of an uncaught exception.
TEST(CrashChild, plantsSecretsAndAborts) {
    const QString dir = qEnvironmentVariable("KS_CRASH_CHILD_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    app::Preferences preferences(dir + QStringLiteral("/preferences.json"));
    kstest::runTask(preferences.setString(QStringLiteral("scrobble.lastfm.session"), QStringLiteral("PLANTED-SETTING-7f3a")));
    kstest::runTask(preferences.setBool(QStringLiteral("telemetry.crashReports"), true));
    app::AppSettings settings;
    settings.load(preferences);
    QFile secrets(dir + QStringLiteral("/secrets.json"));
    ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
    secrets.write(R"({"plex.token": "PLANTED-SECRET-91b2"})");
    secrets.close();

    app::Telemetry telemetry(configFor(QString(), app::CrashMarker::fileIn(dir)));
    kstest::runTask(telemetry.run(settings, [&]() -> QCoro::Task<void> {
        telemetry.setSource(QStringLiteral("plex"));
        telemetry.addBreadcrumb({0, QStringLiteral("http"),
                                 QStringLiteral("GET https://plex.example:32400/library?X-Plex-Token=PLANTED-TOKEN-1"),
                                 QStringLiteral("info"),
                                 json{{"url", "http://192.168.1.5:32400/?X-Plex-Token=PLANTED-TOKEN-2"}, {"status", 200}}});
        telemetry.addBreadcrumb({0, QStringLiteral("http"), QStringLiteral("Authorization: Bearer PLANTED-TOKEN-3"),
                                 QStringLiteral("info"), json::object()});
        const std::string text = "Request to https://nas.example/rest?u=ana&p=PLANTED-PASSWORD-4 failed in " +
                                 QDir::homePath().toStdString() + "/Music";
        failWithoutCatching(text);
        co_return;
    }));
    FAIL() << "the child should not have lived on";
}

TEST(CrashMarkerAtNextStart, aCrashIsSentOnceScrubbedWithNoPlantedSecret) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KS_CRASH_CHILD_DIR"), dir.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CrashChild.plantsSecretsAndAborts")});
    ASSERT_TRUE(child.waitForFinished(60'000)) << child.readAll().toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    const QString marker = app::CrashMarker::fileIn(dir.path());
    ASSERT_TRUE(QFile::exists(marker)) << child.readAll().toStdString();
    QFile left(marker);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    const QByteArray onDisk = left.readAll();
    left.close();
    EXPECT_FALSE(onDisk.contains("PLANTED")) << "the marker keeps no secret on disk";

    TestHttpServer server;
    server.route("POST", envelopePath, TestHttpServer::Reply::json("{}"));
    {
        app::Telemetry telemetry(configFor(telemetryDsnFor(server), marker));
        kstest::runTask(telemetry.run(true, nothing()));
        ASSERT_TRUE(kstest::runUntil([&] { return server.requests().size() == 1; }));
    }
    EXPECT_FALSE(QFile::exists(marker));
    const QByteArray body = server.requests()[0].body;
    const json event = eventOf(server.requests()[0]);
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["exception"]["values"][0]["type"], "std::runtime_error");
    EXPECT_EQ(event["exception"]["values"][0]["value"], "Request to [host]/rest?u=[redacted]&p=[redacted] failed in [path]");
    EXPECT_FALSE(event["exception"]["values"][0]["stacktrace"]["frames"].empty());
    EXPECT_EQ(event["release"], "kestrand@1.2.3");
    EXPECT_EQ(event["tags"]["source"], "plex");
    const json& crumbs = event["breadcrumbs"]["values"];
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0]["message"], "GET [host]/library?X-Plex-Token=[redacted]");
    EXPECT_EQ(crumbs[0]["data"]["url"], "[host]/?X-Plex-Token=[redacted]");
    EXPECT_EQ(crumbs[1]["message"], "Authorization: [redacted]");
    EXPECT_FALSE(body.contains("PLANTED")) << body.toStdString();
    if (QDir::homePath() != QStringLiteral("/")) {
        EXPECT_FALSE(body.contains(QDir::homePath().toUtf8()));
    }

    // The next start finds no marker: the crash went once.
    app::Telemetry again(configFor(telemetryDsnFor(server), marker));
    kstest::runTask(again.run(true, nothing()));
    settle();
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(CrashMarkerAtNextStart, withCrashReportsOffAnOldMarkerIsDroppedUnsent) {
    QTemporaryDir dir;
    const QString marker = app::CrashMarker::fileIn(dir.path());
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kestrand crash 1\nsignal 6\ntime 1767225600000\nframes\n");
    file.close();
    TestHttpServer server;
    server.route("POST", envelopePath, TestHttpServer::Reply::json("{}"));
    app::Telemetry telemetry(configFor(telemetryDsnFor(server), marker));
    kstest::runTask(telemetry.run(false, nothing()));
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(CrashMarkerAtNextStart, readsASignalMarkerAndDropsAnUnreadableOne) {
    QTemporaryDir dir;
    const QString marker = app::CrashMarker::fileIn(dir.path());
    auto write = [&](const QByteArray& bytes) {
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("kestrand crash 1\nsignal 11\ntime 1767225600250\nframes\n/opt/k/kestrand(+0x1) [0x2]\n");
    const std::optional<app::CrashEvent> crash = app::CrashMarker::take(marker);
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->level, QStringLiteral("fatal"));
    EXPECT_DOUBLE_EQ(crash->timestamp, 1767225600.25);
    EXPECT_EQ(crash->exceptions.at(0).type, QStringLiteral("SIGSEGV"));
    EXPECT_EQ(crash->exceptions.at(0).value, QStringLiteral("The program was stopped by SIGSEGV."));
    EXPECT_EQ(crash->exceptions.at(0).frames, QStringList{QStringLiteral("/opt/k/kestrand(+0x1) [0x2]")});
    EXPECT_FALSE(QFile::exists(marker));

    write("something else\n");
    EXPECT_FALSE(app::CrashMarker::take(marker));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(app::CrashMarker::take(marker));
}

} // namespace
