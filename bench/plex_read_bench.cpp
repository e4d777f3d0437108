// Reading a whole Plex music section of 100,000 tracks from a fake media server on 127.0.0.1 (its
// own thread, so that making its answers costs the UI thread nothing): the time to completion,
// the requests made, the longest the UI thread's event loop waited meanwhile ("max_gap_ms",
// seen by a 1 ms repeating timer), and the most processor time it spent in one such wait
// ("max_busy_ms").
#include "app/backends/plex/plex_backend.h"
#include "bench/bench_watch.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/test_http_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

using kstest::TestHttpServer;
using plextest::Json;

constexpr qint64 sectionTracks = 100'000;

QCoreApplication& application() {
    return ksbench::application("bench_plex_read");
}

// The fake server, on a thread of its own; each page is made once and then served as is.
class FakeSection {
public:
    FakeSection() : served_([this](TestHttpServer& server) { setUp(server); }) {}
    QUrl address() const { return address_; }
    qint64 requests() const { return served_.server().requests().size(); }

private:
    void setUp(TestHttpServer& server) {
        address_ = server.url(QStringLiteral("/"));
        server.route("GET", QStringLiteral("/identity"), TestHttpServer::Reply::json(R"({"MediaContainer":{"machineIdentifier":"m"}})"));
        server.route("GET", QStringLiteral("/library/sections"),
                     TestHttpServer::Reply::json(R"({"MediaContainer":{"Directory":[{"key":"1","title":"Music","type":"artist"}]}})"));
        server.route("GET", QStringLiteral("/library/sections/1/all"), [this](const TestHttpServer::Request& request) {
            const qint64 start = request.header("X-Plex-Container-Start").toLongLong();
            const qint64 size = std::min(request.header("X-Plex-Container-Size").toLongLong(), sectionTracks - start);
            QByteArray& body = pages_[{start, size}];
            if (body.isEmpty()) {
                Json items = Json::array();
                for (qint64 i = start; i < start + size; ++i) items.push_back(plextest::generatedTrack(QStringLiteral("1"), i));
                body = QByteArray::fromStdString(
                    Json{{"MediaContainer", {{"size", size}, {"totalSize", sectionTracks}, {"Metadata", items}}}}.dump());
            }
            return TestHttpServer::Reply::json(body);
        });
    }

    std::map<std::pair<qint64, qint64>, QByteArray> pages_;
    QUrl address_;
    ksbench::ServerThread<TestHttpServer> served_; // last: its routes use the members above
};

FakeSection& server() {
    application();
    static FakeSection served;
    return served;
}

std::unique_ptr<app::PlexBackend> loadedBackend() {
    auto backend = std::make_unique<app::PlexBackend>(server().address(), plextest::testIdentity(), true, false,
                                                      QStringLiteral("Bench"), plextest::testToken);
    ksbench::runTaskWatched(backend->load());
    return backend;
}

QCoro::Task<void> readAtOnce(app::PlexBackend& backend, QList<ks::Track>& into) {
    into = co_await backend.tracks(std::nullopt);
}

void warmPages() {
    // The first read makes the fake's pages; measured reads then cost the fake only their sending.
    static bool warm = false;
    if (warm) return;
    auto backend = loadedBackend();
    QList<ks::Track> tracks;
    ksbench::runTaskWatched(readAtOnce(*backend, tracks));
    warm = true;
}

void report(benchmark::State& state, const ksbench::WorstRuns& worst, qsizetype count) {
    state.counters["tracks"] = double(count);
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
}

void BM_PlexTracks(benchmark::State& state) {
    warmPages();
    auto backend = loadedBackend();
    ksbench::WorstRuns worst;
    qsizetype count = 0;
    const qint64 requestsBefore = server().requests();
    for (auto _ : state) {
        QList<ks::Track> tracks;
        worst.add(ksbench::runTaskWatched(readAtOnce(*backend, tracks)));
        count = tracks.size();
        state.PauseTiming();
        tracks = {};
        state.ResumeTiming();
    }
    report(state, worst, count);
    state.counters["requests"] = double(server().requests() - requestsBefore) / double(state.iterations());
}
BENCHMARK(BM_PlexTracks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlexReadTracks(benchmark::State& state) {
    warmPages();
    auto backend = loadedBackend();
    ksbench::WorstRuns worst;
    qsizetype count = 0;
    for (auto _ : state) {
        count = 0;
        const app::PlexBackend::TrackPages onPage = [&count](QList<ks::Track> page) -> QCoro::Task<void> {
            count += page.size();
            co_return;
        };
        worst.add(ksbench::runTaskWatched(backend->readTracks(std::nullopt, onPage)));
    }
    report(state, worst, count);
}
BENCHMARK(BM_PlexReadTracks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same ticker over an idle event loop for 2 s, to read the figures above against.
void BM_IdleLoopBaseline(benchmark::State& state) {
    application();
    ksbench::measureIdleLoop(state);
}
BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
