// Sorting a large track list on the UI thread in slices (sortTracksInSlices): the total time, the
// longest the event loop waited meanwhile ("max_gap_ms", seen by a 1 ms repeating timer) and the
// most processor time the thread spent between two turns of the loop ("max_busy_ms", which stands
// up when other processes hold the core), against the same sort made at once with std::stable_sort
// ("vs_stable_sort": the sliced mean over the fastest of three whole sorts, and BM_SortTracksAtOnce).
#include "app/state/track_ordering.h"
#include "bench/bench_watch.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <random>

namespace {

using app::TrackColumn;
using app::TrackSort;

// Tracks as a library holds them: titles and names of a few words, numbered albums, composers on
// a third of them, a spread of formats; the list in no particular order.
QList<ks::Track> makeTracks(qsizetype count) {
    static const QStringList words{QStringLiteral("The"),   QStringLiteral("Night"), QStringLiteral("blue"),
                                   QStringLiteral("River"), QStringLiteral("Song"),  QStringLiteral("of"),
                                   QStringLiteral("Light"), QStringLiteral("Home"),  QStringLiteral("Dance"),
                                   QStringLiteral("Rain"),  QStringLiteral("Heart"), QStringLiteral("Stone"),
                                   QStringLiteral("Fire"),  QStringLiteral("Road"),  QStringLiteral("Été"),
                                   QStringLiteral("Winter")};
    static const QStringList codecs{QStringLiteral("flac"), QStringLiteral("mp3"), QStringLiteral("opus"),
                                    QStringLiteral("alac")};
    std::mt19937 random(20260101);
    const auto word = [&] { return words[qsizetype(random() % std::uint32_t(words.size()))]; };
    const auto phrase = [&](int most) {
        QStringList parts;
        for (int n = 1 + int(random() % std::uint32_t(most)); n > 0; --n) parts << word();
        return parts.join(u' ');
    };
    QList<ks::Track> tracks;
    tracks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        ks::Track t;
        t.id = QStringLiteral("f~") + QString::number(i);
        t.title = phrase(4);
        t.sortTitle = t.title;
        t.artistName = phrase(2);
        t.albumTitle = phrase(3) + QLatin1Char(' ') + QString::number(random() % 500);
        t.index = qint64(1 + random() % 14);
        t.discNumber = qint64(1 + random() % 2);
        t.year = qint64(1960 + random() % 60);
        t.codec = codecs[qsizetype(random() % 4)];
        t.bitrate = qint64(128 + random() % 900);
        t.sampleRate = random() % 3 ? 44100 : 96000;
        t.bitDepth = random() % 2 ? 16 : 24;
        t.duration = std::chrono::seconds(60 + random() % 400);
        if (random() % 3 == 0) {
            ks::Credit composer;
            composer.role = ks::CreditRole::composer;
            composer.name = phrase(2);
            t.contributors.append(composer);
        }
        tracks.append(std::move(t));
    }
    return tracks;
}

TrackSort sortOf(const benchmark::State& state) {
    return TrackSort::by(static_cast<TrackColumn>(state.range(1)), true);
}

void BM_SortTracksInSlices(benchmark::State& state) {
    ksbench::application("bench_ordering");
    const QList<ks::Track> tracks = makeTracks(state.range(0));
    const TrackSort sort = sortOf(state);
    // Only the ids of the whole sort are kept: a list of tracks is a kilobyte a track.
    qint64 wholeNs = std::numeric_limits<qint64>::max();
    QStringList wholeIds;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        QList<ks::Track> whole = app::sortTracks(tracks, sort);
        wholeNs = std::min(wholeNs, timer.nsecsElapsed());
        if (run == 0)
            for (const ks::Track& t : std::as_const(whole)) wholeIds.append(t.id);
    }
    qint64 maxGapNs = 0, maxBusyNs = 0, slicedNs = 0;
    for (auto _ : state) {
        QList<ks::Track> sorted;
        const auto call = [&]() -> QCoro::Task<void> { sorted = co_await app::sortTracksInSlices(tracks, sort); };
        const ksbench::Watched watched = ksbench::runWatched(call, std::chrono::seconds(120));
        if (!watched.done) state.SkipWithError("the sliced sort did not finish in time");
        maxGapNs = std::max(maxGapNs, watched.maxGapNs);
        maxBusyNs = std::max(maxBusyNs, watched.maxBusyNs);
        slicedNs += watched.callNs;
        state.PauseTiming();
        const bool same = std::equal(sorted.cbegin(), sorted.cend(), wholeIds.cbegin(), wholeIds.cend(),
                                     [](const ks::Track& a, const QString& id) { return a.id == id; });
        if (!same) state.SkipWithError("the sliced sort and the whole sort disagree");
        sorted = {};
        state.ResumeTiming();
    }
    state.counters["max_gap_ms"] = double(maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(maxBusyNs) / 1e6;
    state.counters["vs_stable_sort"] = double(slicedNs) / double(state.iterations()) / double(wholeNs);
}

void BM_SortTracksAtOnce(benchmark::State& state) {
    const QList<ks::Track> tracks = makeTracks(state.range(0));
    const TrackSort sort = sortOf(state);
    for (auto _ : state) {
        QList<ks::Track> sorted = app::sortTracks(tracks, sort);
        benchmark::DoNotOptimize(sorted.data());
    }
}

// Counts, then the column: title, artist, composer, format.
void sizes(benchmark::internal::Benchmark* b) {
    for (qint64 count : {100'000, 500'000})
        for (TrackColumn column : {TrackColumn::title, TrackColumn::artist, TrackColumn::composer, TrackColumn::format})
            b->Args({count, qint64(column)});
}

BENCHMARK(BM_SortTracksInSlices)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SortTracksAtOnce)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
