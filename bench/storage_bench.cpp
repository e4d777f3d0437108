// The storage primitives every store stands on: atomic file writes and bound SQLite inserts.
#include "ks_core/base/atomic_file.h"
#include "ks_core/db/sqlite_database.h"
#include "ks_core/db/sqlite_transaction.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

// Both benchmarks work in a temporary directory of their own and turn their argument into a
// throughput figure: bytes per second for files of 1 KiB and 1 MiB, rows per second for batches of
// 10,000.
static void BM_AtomicWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("store.json"));
    const QByteArray bytes(int(state.range(0)), 'x');
    for (auto _ : state) ks::writeFileAtomically(target, bytes);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AtomicWrite)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

static void BM_BoundInsertsInOneTransaction(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = ks::SqliteDb::open(dir.filePath(QStringLiteral("bench.db")), {.wal = true, .busyTimeoutMs = 5000});
    db.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, title TEXT, duration INTEGER)"));
    for (auto _ : state) {
        // Opening the transaction, preparing and committing are all timed, so an iteration is the
        // cost of a complete batch. The table keeps earlier batches and grows as the run goes on.
        ks::SqliteTransaction transaction(db);
        auto insert = db.prepare(QStringLiteral("INSERT INTO t(title, duration) VALUES (?, ?)"));
        for (qint64 i = 0; i < state.range(0); ++i) {
            insert.bindAll(QStringLiteral("Track %1").arg(i), i * 1000);
            insert.step();
            // SQLite takes new bindings on a stepped statement only after a reset.
            insert.reset();
        }
        transaction.commit();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoundInsertsInOneTransaction)->Arg(10'000)->Unit(benchmark::kMillisecond);
