// Reading a whole Jellyfin music library of 100,000 tracks from a fake server on 127.0.0.1 (its
// own thread, so that making its answers costs the UI thread nothing): the time to completion,
// the requests made, the peak memory the read added per track ("peak_bytes_per_track", from the
// process's resident high-water mark, reset before each read), and the longest the UI thread's
// event loop waited meanwhile ("max_gap_ms", seen by a 1 ms repeating timer) and the most processor
// time it spent in one such wait ("max_busy_ms"). The same figures for the composers list of a
// server that names 40,000 composers, and for the albums of a server that answers the first page
// of albums with 200,000 of them at once (asked for 1,000).
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "bench/bench_watch.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/test_http_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

using kstest::TestHttpServer;
using jellyfintest::Json;

constexpr qint64 libraryTracks = 100'000;
constexpr qint64 libraryComposers = 40'000;

QCoreApplication& application() {
    return ksbench::application("bench_jellyfin_read");
}

// The fake server, on a thread of its own; each page is made once and then served as is.
class FakeLibrary {
public:
    FakeLibrary() : served_([this](TestHttpServer& server) { setUp(server); }) {}
    QUrl address() const { return address_; }
    qint64 requests() const { return served_.server().requests().size(); }
    static constexpr qint64 hugePageAlbums = 200'000;

private:
    void setUp(TestHttpServer& server) {
        address_ = server.url(QStringLiteral("/"));
        server.route("GET", QStringLiteral("/Users/u1"), TestHttpServer::Reply::json(R"({"Name":"ann","ServerId":"srv1"})"));
        server.route("GET", QStringLiteral("/System/Info/Public"), TestHttpServer::Reply::json(R"({"Id":"srv1","ServerName":"Den"})"));
        server.route("GET", QStringLiteral("/UserViews"),
                     TestHttpServer::Reply::json(R"({"Items":[{"Id":"m1","Name":"Music","CollectionType":"music"}]})"));
        server.route("GET", QStringLiteral("/Items"), [this](const TestHttpServer::Request& request) {
            if (request.query.queryItemValue(QStringLiteral("IncludeItemTypes")) == QStringLiteral("MusicAlbum"))
                return TestHttpServer::Reply::json(hugeAlbumPage());
            const qint64 start = request.query.queryItemValue(QStringLiteral("StartIndex")).toLongLong();
            const qint64 size = std::min(request.query.queryItemValue(QStringLiteral("Limit")).toLongLong(), libraryTracks - start);
            QByteArray& body = pages_[{start, size}];
            if (body.isEmpty()) {
                Json items = Json::array();
                for (qint64 i = start; i < start + size; ++i) items.push_back(jellyfintest::generatedTrack(QStringLiteral("m1"), i));
                body = QByteArray::fromStdString(Json{{"Items", items}, {"TotalRecordCount", libraryTracks}, {"StartIndex", start}}.dump());
            }
            return TestHttpServer::Reply::json(body);
        });
        // The composers, in no order of their names.
        server.route("GET", QStringLiteral("/Persons"), [this](const TestHttpServer::Request& request) {
            const qint64 start = request.query.queryItemValue(QStringLiteral("StartIndex")).toLongLong();
            const qint64 size = std::min(request.query.queryItemValue(QStringLiteral("Limit")).toLongLong(), libraryComposers - start);
            QByteArray& body = composerPages_[{start, size}];
            if (body.isEmpty()) {
                Json items = Json::array();
                for (qint64 i = start; i < start + size; ++i) {
                    const QString name = QStringLiteral("Composer %1").arg((i * 7919) % libraryComposers);
                    items.push_back(Json{{"Id", QStringLiteral("p%1").arg(i).toStdString()},
                                         {"Name", (i % 3 ? name : name.toUpper()).toStdString()}});
                }
                body = QByteArray::fromStdString(Json{{"Items", items}, {"TotalRecordCount", libraryComposers}, {"StartIndex", start}}.dump());
            }
            return TestHttpServer::Reply::json(body);
        });
    }

    // Every album at once, whatever was asked.
    const QByteArray& hugeAlbumPage() {
        if (albumPage_.isEmpty()) {
            Json items = Json::array();
            for (qint64 i = 0; i < hugePageAlbums; ++i) {
                const std::string n = std::to_string(i);
                const Json artist{{"Name", "Artist " + std::to_string(i / 5)}, {"Id", "ar" + std::to_string(i / 5)}};
                items.push_back(Json{{"Name", "Album " + n},
                                     {"Id", "al" + n},
                                     {"Type", "MusicAlbum"},
                                     {"SortName", "album " + n},
                                     {"ProductionYear", 1960 + i % 60},
                                     {"ChildCount", 10},
                                     {"Genres", Json::array({i % 2 ? "Rock" : "Jazz"})},
                                     {"DateCreated", "2024-01-02T03:04:05.1234567Z"},
                                     {"AlbumArtist", artist["Name"]},
                                     {"AlbumArtists", Json::array({artist})},
                                     {"ImageTags", Json{{"Primary", "pt" + n}}}});
            }
            albumPage_ = QByteArray::fromStdString(Json{{"Items", items}, {"TotalRecordCount", hugePageAlbums}, {"StartIndex", 0}}.dump());
        }
        return albumPage_;
    }

    std::map<std::pair<qint64, qint64>, QByteArray> pages_;
    QByteArray albumPage_;
    std::map<std::pair<qint64, qint64>, QByteArray> composerPages_;
    QUrl address_;
    ksbench::ServerThread<TestHttpServer> served_; // last: its routes use the members above
};

FakeLibrary& server() {
    application();
    static FakeLibrary served;
    return served;
}

std::unique_ptr<app::JellyfinBackend> loadedBackend() {
    auto backend = std::make_unique<app::JellyfinBackend>(QStringLiteral("1.0"), QStringLiteral("dev"), app::JellyfinFlavor::jellyfin,
                                                          server().address(), QStringLiteral("tok"), QStringLiteral("u1"));
    ksbench::runTaskWatched(backend->load());
    return backend;
}

QCoro::Task<void> readAtOnce(app::JellyfinBackend& backend, QList<ks::Track>& into) {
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

void report(benchmark::State& state, const ksbench::WorstRuns& worst, qsizetype count, qint64 requests) {
    state.counters["tracks"] = double(count);
    state.counters["requests"] = double(requests) / double(state.iterations());
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
    state.counters["peak_bytes_per_track"] = count ? double(worst.peakKib) * 1024.0 / double(count) : 0.0;
}

void BM_JellyfinTracks(benchmark::State& state) {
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
    report(state, worst, count, server().requests() - requestsBefore);
}
BENCHMARK(BM_JellyfinTracks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_JellyfinReadTracks(benchmark::State& state) {
    warmPages();
    auto backend = loadedBackend();
    ksbench::WorstRuns worst;
    qsizetype count = 0;
    const qint64 requestsBefore = server().requests();
    for (auto _ : state) {
        count = 0;
        const ks::TrackBatch onBatch = [&count](QList<ks::Track> page) -> QCoro::Task<void> {
            count += page.size();
            co_return;
        };
        worst.add(ksbench::runTaskWatched(backend->readTracks(std::nullopt, onBatch)));
    }
    report(state, worst, count, server().requests() - requestsBefore);
}
BENCHMARK(BM_JellyfinReadTracks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The composers list of a server that names 40,000 composers, read at once: its pages are made
// once by the first round.
void BM_JellyfinComposers(benchmark::State& state) {
    auto backend = loadedBackend();
    const auto read = [&backend](QList<ks::Artist>& into) -> QCoro::Task<void> { into = co_await backend->composers(std::nullopt); };
    QList<ks::Artist> composers;
    ksbench::runTaskWatched(read(composers));
    ksbench::WorstRuns worst;
    qsizetype count = 0;
    for (auto _ : state) {
        worst.add(ksbench::runTaskWatched(read(composers)));
        count = composers.size();
        state.PauseTiming();
        composers = {};
        state.ResumeTiming();
    }
    state.counters["composers"] = double(count);
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
}
BENCHMARK(BM_JellyfinComposers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The albums of a server whose first page holds 200,000 albums: parsed and mapped apart, so that
// the UI thread's event loop goes on turning. Its page is made once by the first round.
void BM_JellyfinHugeAlbumPage(benchmark::State& state) {
    auto backend = loadedBackend();
    QList<ks::Album> held; // as its caller would hold it, and dropped outside the watched run
    const auto read = [&backend, &held]() -> QCoro::Task<void> { held = co_await backend->albums(std::nullopt); };
    ksbench::runTaskWatched(read());
    held = {};
    ksbench::WorstRuns worst;
    qsizetype count = 0;
    for (auto _ : state) {
        worst.add(ksbench::runTaskWatched(read()));
        count = held.size();
        state.PauseTiming();
        held = {};
        state.ResumeTiming();
    }
    if (count != FakeLibrary::hugePageAlbums) state.SkipWithError("the read did not find every album");
    state.counters["albums"] = double(count);
    state.counters["peak_mib"] = double(worst.peakKib) / 1024.0;
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
}
BENCHMARK(BM_JellyfinHugeAlbumPage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same ticker over an idle event loop for 2 s, to read the figures above against.
void BM_IdleLoopBaseline(benchmark::State& state) {
    application();
    ksbench::measureIdleLoop(state);
}
BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
