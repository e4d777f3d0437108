// The staged index rebuild of a large folder library, while a reader keeps checking that the
// index it sees is whole: every link points at a live row and every album has a track.
#include "bench/bench_watch.h"
#include "ks_core/library_db/local_db.h"

#include "ks_core/db/sqlite_transaction.h"
#include "tests/ks_core/library_db/local_db_rows.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

// Peak resident memory of the process since the last reset, in MiB.
double peakResidentMib() {
    return double(ksbench::statusKib("VmHWM:")) / 1024.0;
}

const QString brokenLinks = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM tracks t WHERE t.album_id IS NULL OR t.artist_id IS NULL "
    "  OR NOT EXISTS (SELECT 1 FROM albums b WHERE b.id = t.album_id)"
    "  OR NOT EXISTS (SELECT 1 FROM artists a WHERE a.id = t.artist_id))"
    " + (SELECT COUNT(*) FROM albums b WHERE NOT EXISTS (SELECT 1 FROM tracks t WHERE t.album_id = b.id))"
    " + (SELECT COUNT(*) FROM track_artists ta WHERE NOT EXISTS (SELECT 1 FROM artists a WHERE a.id = ta.artist_id))"
    " + (SELECT COUNT(*) FROM album_artists aa WHERE NOT EXISTS (SELECT 1 FROM artists a WHERE a.id = aa.artist_id))");

// A reader on its own thread and connection, checking the index until told to stop.
class IndexChecker {
public:
    explicit IndexChecker(const QString& path)
        : thread_([this, path] {
              auto reader = ks::LocalDb::openReader(path);
              while (!stop_.load()) {
                  auto check = reader.db().prepare(brokenLinks);
                  check.step();
                  if (check.int64(0) != 0) violations_.fetch_add(1);
                  checks_.fetch_add(1);
              }
          }) {}
    ~IndexChecker() {
        stop_.store(true);
        thread_.join();
    }
    qint64 checks() const { return checks_.load(); }
    qint64 violations() const { return violations_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<qint64> checks_{0};
    std::atomic<qint64> violations_{0};
    std::thread thread_;
};

void BM_StagedRebuild(benchmark::State& state) {
    const int tracks = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.db"));
    auto local = ks::LocalDb::open(path);
    const qint64 library = local.addLibrary(QStringLiteral("Music"), QStringLiteral("/music"));
    {
        ks::SqliteTransaction transaction(local.db());
        for (const kstest::TrackRow& row : kstest::randomLibrary(library, tracks, 11)) kstest::insertTrack(local.db(), row);
        transaction.commit();
    }
    local.rebuildIndexStaged(library);

    IndexChecker checker(path);
    double peakMib = 0;
    int round = 0;
    for (auto _ : state) {
        // One track in a hundred moves to another album between rebuilds, as after a tag edit.
        state.PauseTiming();
        local.db().run(QStringLiteral("UPDATE tracks SET album = album || ' (edit)', genres = ? WHERE id % 100 = ?"),
                       QStringLiteral("Edited"), ++round % 100);
        ksbench::resetPeak();
        state.ResumeTiming();

        local.rebuildIndexStaged(library);

        state.PauseTiming();
        peakMib = std::max(peakMib, peakResidentMib());
        state.ResumeTiming();
    }
    state.counters["tracks"] = tracks;
    state.counters["peak_rss_mib"] = peakMib;
    state.counters["reader_checks"] = double(checker.checks());
    state.counters["reader_saw_half_index"] = double(checker.violations());
    if (checker.violations() > 0) state.SkipWithError("the reader saw a half-built index");
}

} // namespace

BENCHMARK(BM_StagedRebuild)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(3);
