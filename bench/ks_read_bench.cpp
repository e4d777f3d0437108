// Reading a whole KS Server library of 100,000 tracks (10,000 albums of 10) from the fake KS Server
// over HTTPS on 127.0.0.1, on a thread of its own so that making its answers costs the UI thread
// nothing: the whole read in pages of 500, and the same read collected into one list. Figures: the
// time to completion, the requests made, the memory the read needs at its peak beyond what the
// process held before ("peak_mib"), the longest the UI thread's event loop waited meanwhile
// ("max_gap_ms", seen by a 1 ms repeating timer) and the most processor time it spent in one of
// those waits ("max_busy_ms").
#include "app/backends/ksserver/ks_server_backend.h"
#include "bench/bench_watch.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

constexpr int trackCount = 100'000;

QCoreApplication& application() { return ksbench::application("bench_ks_read"); }

struct FakeLibrary {
    FakeLibrary()
        : served_([](kstest::FakeKsServer& server) {
              server.setFeatures({"accounts"});
              server.makeLibrary(trackCount);
              server.serveLibrary();
          }) {
        address = served_.server().address();
        key = served_.server().key();
        token = served_.server().token;
    }

    qint64 requests() {
        qint64 count = 0;
        served_.onThread([&] { count = served_.server().tls().requests().size(); });
        return count;
    }

    QUrl address;
    QString key;
    QString token;

private:
    ksbench::ServerThread<kstest::FakeKsServer> served_;
};

FakeLibrary& server() {
    application();
    static FakeLibrary served;
    return served;
}

ksbench::WatchedTask runWatched(QCoro::Task<void> task) {
    ksbench::WatchedTask watched = ksbench::runTaskWatched(std::move(task), std::chrono::seconds(300));
    if (!watched.done) throw std::runtime_error("the read did not end within 300 s");
    return watched;
}

QCoro::Task<void> readInPages(app::KsServerBackend& backend, qsizetype& count) {
    count = 0;
    const ks::TrackBatch onPage = [&count](QList<ks::Track> page) -> QCoro::Task<void> {
        count += page.size();
        co_return;
    };
    co_await backend.readTracks(std::nullopt, onPage);
}

QCoro::Task<void> readAtOnce(app::KsServerBackend& backend, qsizetype& count) {
    const QList<ks::Track> all = co_await backend.tracks(std::nullopt);
    count = all.size();
}

template <typename Read>
void measure(benchmark::State& state, Read read) {
    FakeLibrary& fake = server();
    app::KsLoopback relay{0};
    app::KsServerBackend backend(fake.key, QStringLiteral("bench"), fake.address, true, fake.token, &relay);
    runWatched(backend.load());
    ksbench::WorstRuns worst;
    qsizetype count = 0;
    const qint64 requestsBefore = fake.requests();
    for (auto _ : state) worst.add(runWatched(read(backend, count)));
    if (count != trackCount) state.SkipWithError("the read did not find every track");
    state.counters["tracks"] = double(count);
    state.counters["requests"] = double(fake.requests() - requestsBefore) / double(state.iterations());
    state.counters["peak_mib"] = double(worst.peakKib) / 1024.0;
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
    backend.close();
}

void BM_KsReadInPages(benchmark::State& state) { measure(state, readInPages); }
BENCHMARK(BM_KsReadInPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_KsTracksAtOnce(benchmark::State& state) { measure(state, readAtOnce); }
BENCHMARK(BM_KsTracksAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
