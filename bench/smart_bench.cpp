// Smart-playlist picking on the UI thread, and the turned-off filter of playback, over large
// libraries. "max_gap_ms" is the longest the event loop went without turning during a pick
// (target: at most 2 ms); "busy_ms" the same gap in this thread's processor time, which holds
// up when other processes take the core.
#include "app/smart/smart_rules.h"
#include "app/state/turned_off.h"

#include "bench/bench_watch.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Feeds reproducible synthetic libraries to two kinds of work: smart-playlist picks and the check
// for turned-off items. Both pick benchmarks go through one shared function and differ only in the
// sort. There runWatched drives the pick as a coroutine and reports the gaps, of which the worst
// over the iterations becomes a counter. The turned-off check is a plain loop over the tracks with
// no coroutine, and the last benchmark runs neither, as a baseline. Track ids carry the prefix
// "s~", which the filter benchmark maps to a source.
QList<ks::Track> makeTracks(qsizetype count) {
    std::mt19937 random(42);
    QList<ks::Track> tracks;
    tracks.reserve(count);
    // A fixed instant, equal to the now passed to the picks, so the ages of the plays do not
    // depend on the day of the run.
    const ks::TimePoint now{std::chrono::milliseconds(1'767'225'600'000)};
    for (qsizetype i = 0; i < count; ++i) {
        ks::Track track;
        track.id = QStringLiteral("s~t%1").arg(i);
        track.title = QStringLiteral("Title %1").arg(i);
        track.artistName = QStringLiteral("Artist %1").arg(random() % 5000);
        track.artistId = QStringLiteral("s~a%1").arg(random() % 5000);
        // Integer division puts twelve tracks in an album: tracks 0 to 11 share number 0 and track
        // 12 starts number 1. A library of 100,000 tracks has 8,334 albums.
        track.albumId = QStringLiteral("s~al%1").arg(i / 12);
        track.albumTitle = QStringLiteral("Album %1").arg(i / 12);
        track.library.id = QStringLiteral("s~lib");
        // About one track in four is Jazz and the rest Rock, so the genre rule in benchRules has
        // tracks of both kinds to judge.
        track.genres = {random() % 4 == 0 ? QStringLiteral("Jazz") : QStringLiteral("Rock")};
        track.playCount = qint64(random() % 200);
        track.rating = double(random() % 11);
        track.year = 1950 + qint64(random() % 75);
        track.duration = std::chrono::seconds(120 + random() % 400);
        // About a third of the tracks keep lastPlayed unset, so the rule on it also meets tracks
        // without a value. The others lie 0 to 4,999 hours before now. The second draw happens
        // only when the first is nonzero, yet the fixed seed keeps the whole sequence repeatable.
        if (random() % 3) track.lastPlayed = now - std::chrono::hours(random() % 5000);
        tracks.append(track);
    }
    return tracks;
}

app::SmartRules benchRules(app::SmartSort sort) {
    app::SmartRules rules;
    rules.rules = {{app::SmartField::genre, app::SmartOp::contains, QStringLiteral("rock")},
                   {app::SmartField::rating, app::SmartOp::atLeast, QStringLiteral("2")},
                   {app::SmartField::lastPlayed, app::SmartOp::notInLast, QStringLiteral("30")}};
    rules.sort = sort;
    rules.limit = 500;
    return rules;
}

void pickInSlices(benchmark::State& state, app::SmartSort sort) {
    ksbench::application();
    const QList<ks::Track> tracks = makeTracks(state.range(0));
    const app::SmartRules rules = benchRules(sort);
    // One generator serves all iterations of a run, so its state carries over from one pick to the
    // next instead of starting again at the seed.
    std::mt19937 random(7);
    const ks::TimePoint now{std::chrono::milliseconds(1'767'225'600'000)};
    // Answers null for each track, so the pick gets no album records from here and the figures
    // include no real album lookup.
    const auto noAlbum = [](const ks::Track&) -> const ks::Album* { return nullptr; };
    const auto genres = [](const ks::Track& track) { return track.genres; };
    qint64 maxGapNs = 0, maxBusyNs = 0;
    qsizetype picked = 0;
    for (auto _ : state) {
        QList<ks::Track> result;
        // The coroutine writes to result and reads the other locals by reference. That works
        // because they all outlive the runWatched call, which hands back its figures before result
        // is read.
        const ksbench::Watched watched = ksbench::runWatched([&]() -> QCoro::Task<void> {
            result = co_await rules.pickInSlices(tracks, noAlbum, {}, genres, random, now);
        });
        if (!watched.done) state.SkipWithError("the pick did not finish");
        // Keeps the worst gap of all iterations, not a mean: gaps of 1, 3 and 2 ms report 3.
        maxGapNs = std::max(maxGapNs, watched.maxGapNs);
        maxBusyNs = std::max(maxBusyNs, watched.maxBusyNs);
        picked = result.size();
    }
    state.counters["max_gap_ms"] = double(maxGapNs) / 1e6;
    state.counters["busy_ms"] = double(maxBusyNs) / 1e6;
    state.counters["picked"] = double(picked);
}

void BM_PickInSlicesMostPlayed(benchmark::State& state) {
    pickInSlices(state, app::SmartSort::mostPlayed);
}
BENCHMARK(BM_PickInSlicesMostPlayed)->Arg(100'000)->Arg(200'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PickInSlicesRandom(benchmark::State& state) {
    pickInSlices(state, app::SmartSort::random);
}
BENCHMARK(BM_PickInSlicesRandom)->Arg(100'000)->Arg(200'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The playback filter over a whole library, with 200 artists, 200 albums and 200 tracks off.
void BM_TurnedOffLeavesOut(benchmark::State& state) {
    ksbench::application();
    const QList<ks::Track> tracks = makeTracks(state.range(0));
    app::TurnedOff off(nullptr);
    app::SourceIds ids;
    // Ties the prefix "s" of the track ids to a source named "bench", before the items with those
    // prefixed ids are turned off.
    ids[QStringLiteral("s")] = QStringLiteral("bench");
    off.useBackend(ids, false);
    QList<app::OffItem> items;
    // The steps spread the items over the library while staying inside the ranges of makeTracks:
    // the last ones are artist 1,393 of 5,000, album 2,587 of 8,334 and track 3,383 of 100,000.
    for (int i = 0; i < 200; ++i) {
        items.append(app::OffItem{ks::ItemKind::artist, QStringLiteral("s~a%1").arg(i * 7), QStringLiteral("Artist %1").arg(i * 7)});
        items.append(app::OffItem{ks::ItemKind::album, QStringLiteral("s~al%1").arg(i * 13), QStringLiteral("Album")});
        items.append(app::OffItem{ks::ItemKind::track, QStringLiteral("s~t%1").arg(i * 17), QStringLiteral("Title")});
    }
    off.set(items, true);
    qsizetype leftOut = 0;
    for (auto _ : state) {
        // Starts again for each pass, so the counter tells the tracks left out in one pass, not a
        // sum that grows with the iterations.
        leftOut = 0;
        for (const ks::Track& track : tracks)
            if (off.leavesOut(track, {})) ++leftOut;
        benchmark::DoNotOptimize(leftOut);
    }
    state.counters["left_out"] = double(leftOut);
}
BENCHMARK(BM_TurnedOffLeavesOut)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Does no picking, so its figures give something to hold the gaps of the picks against.
void BM_IdleLoopBaseline(benchmark::State& state) {
    ksbench::application();
    ksbench::measureIdleLoop(state);
}
BENCHMARK(BM_IdleLoopBaseline)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
