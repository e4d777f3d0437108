// The kept-tags store with 100,000 kept values (80,000 tracks with one each, 10,000 albums with
// two) over a source of 200,000 tracks: opening the store (reading every row into memory), laying
// the kept values over all tracks, and one sliced update of 10,000 tracks. Where the work runs in
// the event loop, the largest gap a 1 ms timer on the UI thread sees is reported ("max_gap_ms").
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_rewrite.h"
#include "app/core/kept/tag_store.h"
#include "bench/bench_watch.h"
#include "ks_core/db/sqlite_database.h"
#include "ks_core/db/sqlite_transaction.h"
#include "tests/support/fake_backend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

constexpr int trackCount = 200'000;
constexpr int tracksPerAlbum = 10;
constexpr int keptTracks = 80'000;
constexpr int keptAlbums = 10'000;
constexpr int updatedIds = 10'000;
const QString sourceId = QStringLiteral("server-1");

QCoreApplication& application() {
    return ksbench::application("bench_kept_tags");
}

class ReadySource final : public kstest::FakeBackend {
public:
    using FakeBackend::FakeBackend;
    QCoro::Task<QList<ks::Track>> tracks(ks::LibraryFilter) override { co_return std::as_const(allTracks); }
};

QString trackId(int i) { return QStringLiteral("track-%1").arg(i); }
QString albumId(int i) { return QStringLiteral("album-%1").arg(i); }

struct Setup {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("tags.db"));
    ReadySource source{sourceId, QStringLiteral("Server")};
    std::unique_ptr<app::TagStore> store;
    app::CombinedBackend combined;
    QStringList updateIds;

    Setup() {
        const ks::Library library{QStringLiteral("lib-1"), QStringLiteral("Music")};
        source.libraryList = {library};
        source.allTracks.reserve(trackCount);
        for (int i = 0; i < trackCount; ++i) {
            ks::Track track;
            track.id = trackId(i);
            track.title = QStringLiteral("Song number %1").arg(i);
            track.sortTitle = track.title;
            track.artistName = QStringLiteral("Artist %1").arg(i / 300);
            track.artistId = QStringLiteral("artist-%1").arg(i / 300);
            track.artists = {{track.artistName, track.artistId}};
            track.albumArtist = track.artistName;
            track.albumArtists = track.artists;
            track.albumId = albumId(i / tracksPerAlbum);
            track.albumTitle = QStringLiteral("Album %1").arg(i / tracksPerAlbum);
            track.library = library;
            track.mediaKey = QStringLiteral("/music/%1.flac").arg(i);
            track.file = track.mediaKey;
            track.genres = {QStringLiteral("Rock")};
            track.index = i % tracksPerAlbum + 1;
            source.allTracks.append(track);
        }
        {
            ks::SqliteDb::Options options;
            options.wal = true;
            ks::SqliteDb db = ks::SqliteDb::open(path, options);
            db.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS item_tags (source_id TEXT NOT NULL, kind TEXT NOT NULL, item_id TEXT NOT NULL, "
                "field TEXT NOT NULL, value TEXT, file TEXT, match_key TEXT, set_at INTEGER NOT NULL, "
                "PRIMARY KEY (source_id, kind, item_id, field))"));
            ks::SqliteTransaction transaction(db);
            ks::SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO item_tags VALUES (?, ?, ?, ?, ?, ?, ?, 1)"));
            const auto row = [&](const QString& kind, const QString& id, const QString& field, const QString& json,
                                 const std::optional<QString>& file, const std::optional<QString>& key) {
                insert.reset();
                insert.bindAll(sourceId, kind, id, field, json, file, key);
                insert.step();
            };
            for (int i = 0; i < keptTracks; ++i) {
                const int track = int(qint64(i) * trackCount / keptTracks);
                row(QStringLiteral("track"), trackId(track), QStringLiteral("moods"), QStringLiteral(R"(["Calm","Warm"])"),
                    QStringLiteral("/music/%1.flac").arg(track), QStringLiteral("song number %1").arg(track));
            }
            for (int i = 0; i < keptAlbums; ++i) {
                const QString id = albumId(i * 2);
                row(QStringLiteral("album"), id, QStringLiteral("genres"), QStringLiteral(R"(["Jazz"])"), std::nullopt, std::nullopt);
                row(QStringLiteral("album"), id, QStringLiteral("originalYear"), QStringLiteral("1971"), std::nullopt, std::nullopt);
            }
            transaction.commit();
        }
        store = app::TagStore::open(path);
        combined.setKeptTags(store.get());
        combined.setItemRewrite(std::make_unique<app::KeptRewrite>(store.get()));
        combined.setSources(nullptr, {{QStringLiteral("s"), &source}});
        for (int i = 0; i < updatedIds; ++i) updateIds.append(trackId(i * 7));
    }
};

Setup& setup() {
    application();
    static Setup shared;
    return shared;
}

struct Measured {
    qint64 callNs = 0;
    qint64 maxGapNs = 0;
    qint64 maxBusyNs = 0;
    qint64 callCpuNs = 0;
};

// Runs the call in the event loop under a 1 ms repeating timer.
template <typename Call>
Measured measure(Call call) {
    // The answer outlives the measurement: freeing it is the caller's business, not the call's.
    std::optional<typename std::invoke_result_t<Call&>::value_type> answer;
    const auto keep = [&]() -> QCoro::Task<void> { answer.emplace(co_await call()); };
    const ksbench::Watched watched = ksbench::runWatched(keep, std::chrono::seconds(60));
    return {watched.callNs, watched.maxGapNs, watched.maxBusyNs, watched.callCpuNs};
}

template <typename Call>
void runInLoop(benchmark::State& state, Call call) {
    Measured worst;
    ksbench::RunFigures figures;
    for (auto _ : state) {
        const Measured m = measure(call);
        state.SetIterationTime(double(m.callNs) / 1e9);
        worst.maxGapNs = std::max(worst.maxGapNs, m.maxGapNs);
        worst.maxBusyNs = std::max(worst.maxBusyNs, m.maxBusyNs);
        figures.mean("ui_cpu_ms", double(m.callCpuNs) / 1e6);
    }
    figures.report(state);
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
}

// Opening reads every row into memory in one go, before the event loop runs.
void BM_KeptOpen(benchmark::State& state) {
    Setup& s = setup();
    qsizetype kept = 0;
    for (auto _ : state) {
        auto store = app::TagStore::open(s.path);
        kept = store->keptCount();
        benchmark::DoNotOptimize(store);
    }
    state.counters["kept_items"] = double(kept);
}

// The rewrite of every track with its own and its album's kept values, as one loop.
void BM_KeptOverlay(benchmark::State& state) {
    Setup& s = setup();
    ksbench::RunFigures figures;
    for (auto _ : state) {
        const qint64 cpuBefore = ksbench::threadCpuNs();
        qsizetype withKept = 0;
        for (const ks::Track& track : std::as_const(s.source.allTracks)) {
            const ks::Track shown = s.combined.trackOf(track, QStringLiteral("s"));
            withKept += shown.moods.size();
        }
        benchmark::DoNotOptimize(withKept);
        figures.mean("ui_cpu_ms", double(ksbench::threadCpuNs() - cpuBefore) / 1e6);
    }
    figures.report(state);
    state.counters["tracks"] = double(trackCount);
}

// The merged track list of the combined library with the kept values laid over, in time slices.
void BM_KeptOverlayInTracksList(benchmark::State& state) {
    Setup& s = setup();
    runInLoop(state, [&s] { return s.combined.tracks(std::nullopt); });
}

// One edit of 10,000 tracks: 40 transactions of 250 with the event loop running between them.
void BM_KeptSlicedUpdate(benchmark::State& state) {
    Setup& s = setup();
    int round = 0;
    runInLoop(state, [&s, &round] {
        ks::MetadataValues keep;
        keep[ks::MetadataField::comment] = ks::MetadataValue(QStringLiteral("Edit %1").arg(++round));
        return s.store->updateInSlices(sourceId, ks::ItemKind::track, s.updateIds, {}, keep);
    });
}

// The same ticker over an idle event loop for 2 s, to read the gaps above against.
void BM_IdleLoopBaseline(benchmark::State& state) {
    application();
    ksbench::measureIdleLoop(state);
}

} // namespace

BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_KeptOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptOverlayInTracksList)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_KeptSlicedUpdate)->Unit(benchmark::kMillisecond)->UseManualTime();
