// Sorting a large list on the UI thread in slices: how long the event loop waits at most while it
// runs (the "max_gap_ms" counter, seen by a 1 ms repeating timer), and the total time against a
// plain std::stable_sort of the same records (the "vs_plain" counter, and BM_PlainStableSort).
#include "bench/bench_watch.h"
#include "ks_core/slices.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <random>

namespace {

struct Record {
    QString title;
    QString artist;
    qint64 durationMs = 0;
};

QList<Record> makeRecords(qsizetype count) {
    static const QStringList words{QStringLiteral("The"),   QStringLiteral("Night"), QStringLiteral("Blue"),
                                   QStringLiteral("River"), QStringLiteral("Song"),  QStringLiteral("Of"),
                                   QStringLiteral("Light"), QStringLiteral("Home"),  QStringLiteral("Dance"),
                                   QStringLiteral("Rain"),  QStringLiteral("Heart"), QStringLiteral("Stone"),
                                   QStringLiteral("Fire"),  QStringLiteral("Road"),  QStringLiteral("Gold"),
                                   QStringLiteral("Winter")};
    std::mt19937 random(20260101);
    std::uniform_int_distribution<qsizetype> word(0, words.size() - 1);
    std::uniform_int_distribution<int> length(1, 4);
    QList<Record> records;
    records.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        QStringList title;
        for (int n = length(random); n > 0; --n) title << words[word(random)];
        records.append({title.join(u' '), words[word(random)], qint64(random() % 600'000)});
    }
    return records;
}

QCoreApplication& application() {
    return ksbench::application("bench_slices");
}

// Runs one sliced sort in the event loop and returns the largest gap, in nanoseconds, between two
// firings of a 1 ms repeating timer (the start and the end count as firings).
qint64 sortWatchingGaps(const QList<Record>& records, QList<Record>& sorted) {
    application();
    const auto sort = [&]() -> QCoro::Task<void> {
        const auto titleOf = [](const Record& record) { return record.title; };
        sorted = co_await ks::sortedInSlices(records, titleOf);
    };
    return ksbench::runWatched(sort, std::chrono::seconds(60)).maxGapNs;
}

// The same work done at once: a sorted copy, as the sliced sort also leaves its input as it was.
QList<Record> plainlySorted(const QList<Record>& records) {
    QList<Record> sorted = records;
    sorted.detach();
    std::stable_sort(sorted.begin(), sorted.end(), [](const Record& a, const Record& b) { return a.title < b.title; });
    return sorted;
}

bool sameRecords(const QList<Record>& a, const QList<Record>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Record& x, const Record& y) {
        return x.title == y.title && x.artist == y.artist && x.durationMs == y.durationMs;
    });
}

// "vs_plain" is the sliced sort's mean time over the fastest of three plain sorts of the same
// records, run just before in the same process: the baseline at its best, after its memory has
// been handed out once.
void BM_SortedInSlices(benchmark::State& state) {
    const QList<Record> records = makeRecords(state.range(0));
    QList<Record> plain;
    qint64 plainNs = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        plain = {};
        QElapsedTimer timer;
        timer.start();
        plain = plainlySorted(records);
        plainNs = std::min(plainNs, timer.nsecsElapsed());
    }
    qint64 maxGapNs = 0, slicedNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QList<Record> sorted;
        maxGapNs = std::max(maxGapNs, sortWatchingGaps(records, sorted));
        slicedNs += timer.nsecsElapsed();
        benchmark::DoNotOptimize(sorted.data());
        state.PauseTiming();
        if (!sameRecords(sorted, plain)) state.SkipWithError("the sliced sort and the plain sort disagree");
        sorted = {};
        state.ResumeTiming();
    }
    state.counters["max_gap_ms"] = double(maxGapNs) / 1e6;
    state.counters["vs_plain"] = double(slicedNs) / double(state.iterations()) / double(plainNs);
}
BENCHMARK(BM_SortedInSlices)->Arg(100'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainStableSort(benchmark::State& state) {
    const QList<Record> records = makeRecords(state.range(0));
    for (auto _ : state) {
        QList<Record> sorted = plainlySorted(records);
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_PlainStableSort)->Arg(100'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
