// The updater downloading a 200 MB installer from a real HTTP server on 127.0.0.1 (on a thread
// of its own, making the installer's bytes as the connection takes them, so that it never holds
// them): from the check until the installer is verified, "rss_growth_MB" is how far the process's
// resident high-water mark rose over what was resident before the check (the target is 32 MB),
// "max_stall_ms" the longest the UI thread was held between two ticks of a 1 ms timer, and
// "max_busy_ms" the most processor time it used between two ticks (the target is 16 ms for the
// stall). "idle_gap_ms" is the largest gap of the same ticker over an idle loop: what the
// machine's own load adds.
#include "app/state/app_settings.h"
#include "app/updates/update_target.h"
#include "app/updates/updater.h"
#include "bench/bench_watch.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_signing_key.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

using kstest::TestHttpServer;

constexpr qint64 installerBytes = 200LL << 20;
const QByteArray filler = QByteArray("kestrand-installer-bytes-").repeated(40);

// The SHA-512 of `bytes` bytes of the filler repeated, as the server sends them.
QByteArray digestOfFiller(qint64 bytes) {
    QCryptographicHash hash(QCryptographicHash::Sha512);
    for (qint64 at = 0; at < bytes; at += filler.size())
        hash.addData(QByteArrayView(filler).first(std::min<qint64>(filler.size(), bytes - at)));
    return hash.result();
}

void BM_UpdaterDownload(benchmark::State& state) {
    ksbench::application();
    kstest::TestSigningKey key;
    const QByteArray digest = digestOfFiller(installerBytes);
    const QString file = QStringLiteral("Kestrand Setup 1.10.0.run");
    ksbench::ServerThread<TestHttpServer> served([&](TestHttpServer& server) {
        const nlohmann::ordered_json feed{{"version", "1.10.0"}, {"file", file.toStdString()},
                                          {"sha512", digest.toHex().toStdString()}, {"size", installerBytes}};
        server.route("GET", QStringLiteral("/updates/1"), TestHttpServer::Reply::text("updates"));
        server.route("GET", QStringLiteral("/updates/1/latest.json"), TestHttpServer::Reply::json(QByteArray::fromStdString(feed.dump())));
        TestHttpServer::Reply installer = TestHttpServer::Reply::text({}, "application/octet-stream");
        installer.madeUpBytes = installerBytes;
        installer.filler = filler;
        server.route("GET", QStringLiteral("/updates/1/") + file, installer);
        server.route("GET", QStringLiteral("/updates/1/") + file + QStringLiteral(".sig"),
                     TestHttpServer::Reply::text(key.sign(digest), "application/octet-stream"));
    });
    const QUrl origin = served.server().url(QStringLiteral("/"));
    const double idleGapMs = double(ksbench::idleLoopGapNs()) / 1e6;

    ksbench::WorstRuns worst;
    double fastest = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        app::AppSettings settings;
        app::UpdaterParts parts;
        parts.target.installed = true;
        parts.target.installerCommand = [](const QString&, bool, const QString&) -> std::optional<app::InstallerLaunch> {
            return std::nullopt;
        };
        parts.origins = {origin};
        parts.publicKey = key.publicKey();
        parts.downloadFolder = QDir(folder.path()).filePath(QStringLiteral("update"));
        parts.quit = [] {};
        app::Updater updater(QStringLiteral("1.9.9"), settings, std::move(parts));
        // From the check (which finds the release and starts its download) until it is verified.
        const auto downloaded = [&]() -> QCoro::Task<void> {
            co_await updater.checkNow();
            if (updater.state() == app::UpdateState::available) co_await updater.updateNow();
            while (updater.state() == app::UpdateState::downloading) {
                QEventLoop wait;
                QObject::connect(&updater, &app::Updater::changed, &wait, &QEventLoop::quit);
                QTimer::singleShot(1000, &wait, &QEventLoop::quit);
                wait.exec();
            }
        };
        const ksbench::WatchedTask& run = worst.add(ksbench::runTaskWatched(downloaded(), std::chrono::minutes(5)));
        if (!run.done || updater.state() != app::UpdateState::downloaded) {
            state.SkipWithError(("the installer was not downloaded: " + app::toString(updater.state()) + " " +
                                 updater.error().value_or(QString()))
                                    .toStdString()
                                    .c_str());
            return;
        }
        const double seconds = double(run.callNs) / 1e9;
        fastest = fastest == 0 ? seconds : std::min(fastest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["rss_growth_MB"] = double(worst.peakKib) / 1024.0;
    state.counters["max_stall_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
    state.counters["idle_gap_ms"] = idleGapMs;
    if (fastest > 0) state.counters["MB/s"] = double(installerBytes) / double(1 << 20) / fastest;
}
BENCHMARK(BM_UpdaterDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
