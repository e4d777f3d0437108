// The local folders source over real files: from open to the first page of albums in combined order
// over a scanned library of 100,000 tracks (time, and the memory it keeps beyond SQLite's own
// cache), and, in a watched library of 2,000 folders, from copying an album in until its tracks
// can be read (the 3 s settle of file events plus the partial scan); and the UI thread's longest
// stall while the combined composers list of a 40,000-track library is read.
#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_following.h"
#include "app/core/kept/tag_store.h"
#include "bench/bench_watch.h"
#include "ks_core/db/sqlite_transaction.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/scanned_library.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

QCoreApplication& application() {
    return ksbench::application("bench_local_source");
}

double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : -1;
}

// Writes a scanned folder library of `tracks` rows, read by the current tag reader.
qint64 writeLibrary(const QString& dbPath, const QString& folder, int tracks, int folders) {
    return kstest::writeScannedLibrary(dbPath, folder, tracks, folders, 7);
}

void BM_OpenToFirstAlbums(benchmark::State& state) {
    application();
    const int tracks = int(state.range(0));
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("support/library.db"));
    QDir().mkpath(dir.filePath(QStringLiteral("support")));
    writeLibrary(dbPath, dir.filePath(QStringLiteral("Music")), tracks, 2000);

    double keptPerTrack = 0;
    double sqliteMib = 0;
    qsizetype albums = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        QElapsedTimer timer;
        timer.start();
        auto source = kstest::runTask(app::LocalBackend::open(dir.filePath(QStringLiteral("support/art")), dbPath), 60s);
        app::CombinedBackend combined;
        combined.setSources(source.get(), {});
        const QList<ks::Album> page = kstest::runTask(combined.albums(std::nullopt), 60s);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        albums = page.size();
        const double sqliteBytes = double(sqlite3_memory_used());
        keptPerTrack = (residentBytes() - before - sqliteBytes) / tracks;
        sqliteMib = sqliteBytes / (1024.0 * 1024.0);
        source->dispose();
    }
    state.counters["tracks"] = tracks;
    state.counters["albums"] = double(albums);
    state.counters["kept_bytes_per_track"] = keptPerTrack;
    state.counters["sqlite_mib"] = sqliteMib;
}

void BM_CopiedAlbumReadable(benchmark::State& state) {
    application();
    const int folders = int(state.range(0));
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("Music"));
    for (int i = 0; i < folders; ++i) QDir().mkpath(music + QStringLiteral("/F%1").arg(i));
    const QString dbPath = dir.filePath(QStringLiteral("support/library.db"));
    QDir().mkpath(dir.filePath(QStringLiteral("support")));
    writeLibrary(dbPath, music, folders * 5, folders);

    // One album of ten files, made once and copied in at every round.
    const QString staging = dir.filePath(QStringLiteral("staging"));
    std::vector<std::pair<QString, kstest::FixtureSound>> files;
    for (int n = 1; n <= 10; ++n) {
        files.emplace_back(QStringLiteral("%1.flac").arg(n),
                           kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {QStringLiteral("Song %1").arg(n)}},
                                                                      {"album", {"Copied"}},
                                                                      {"artist", {"Band"}}}));
    }
    const QStringList album = kstest::AudioFixtures::makeAll(staging, files);

    auto source = kstest::runTask(app::LocalBackend::open(dir.filePath(QStringLiteral("support/art")), dbPath), 60s);
    kstest::runTask(source->resume(), 60s);
    const QString id = source->libraries().first().id;
    if (!kstest::runUntil([&] { return source->isWatched(id); }, 60s)) state.SkipWithError("the folder is not watched");

    int round = 0;
    for (auto _ : state) {
        const qint64 before = kstest::runTask(source->trackTotal());
        const qint64 revision = source->revision();
        const QString target = music + QStringLiteral("/Copy%1").arg(++round);
        QElapsedTimer timer;
        timer.start();
        QDir().mkpath(target);
        for (const QString& file : album) QFile::copy(file, target + QLatin1Char('/') + QFileInfo(file).fileName());
        const bool scanned =
            kstest::runUntil([&] { return source->revision() > revision && !source->isDraining(); }, 60s);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!scanned || kstest::runTask(source->trackTotal()) != before + 10) state.SkipWithError("the album was not read");
    }
    state.counters["folders"] = folders;
    source->dispose();
}

// The composers list of the combined library over a scanned local library of `tracks` rows: the
// wall time of `composers`, and the longest the UI thread's event loop waited meanwhile
// ("max_gap_ms") and the most processor time it spent in one such wait ("max_busy_ms").
void BM_LocalComposers(benchmark::State& state) {
    application();
    const int tracks = int(state.range(0));
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("support/library.db"));
    QDir().mkpath(dir.filePath(QStringLiteral("support")));
    writeLibrary(dbPath, dir.filePath(QStringLiteral("Music")), tracks, 2000);
    auto source = kstest::runTask(app::LocalBackend::open(dir.filePath(QStringLiteral("support/art")), dbPath), 60s);
    const std::unique_ptr<app::TagStore> store = app::TagStore::inMemory();
    app::CombinedBackend combined;
    app::KeptFollowing following{combined, store.get()};
    combined.setKeptTags(store.get());
    app::CombinedArtistLists::install(combined, store.get(), &following, nullptr);
    combined.setSources(source.get(), {});
    ksbench::WorstRuns worst;
    qsizetype composers = 0;
    for (auto _ : state) {
        QList<ks::Artist> listed;
        const auto read = [&]() -> QCoro::Task<void> { listed = co_await combined.composers(std::nullopt); };
        const ksbench::WatchedTask watched = ksbench::runTaskWatched(read());
        worst.add(watched);
        state.SetIterationTime(double(watched.callNs) / 1e9);
        composers = listed.size();
    }
    state.counters["composers"] = double(composers);
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
    source->dispose();
}

} // namespace

BENCHMARK(BM_OpenToFirstAlbums)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LocalComposers)->Arg(40'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopiedAlbumReadable)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
