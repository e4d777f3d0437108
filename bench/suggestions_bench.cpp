// The suggestions' own work on the UI thread: the seeds of a 20,000-track playlist ("seeds_ms",
// target at most 20 ms), and a search whose answers were all looked up before, from the call to
// its last list ("suggest_ms", target at most 50 ms), four seeds of fifty similar artists each.
#include "app/suggestions/suggestion_finder.h"
#include "bench/bench_watch.h"
#include "tests/app/ui/library/peeks/suggestions_fixture.h"
#include "tests/support/task_runner.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

// Artist names come from fixed arithmetic, so that each run sees the same playlist. The seed
// benchmark hands such a list straight to the finder's static seedsOf. The search benchmark fills
// a test server with answers, runs one untimed search, and then times repeats with the same names
// on the same finder. Both collect their own timer readings in RunFigures and report them after
// the loop.
QStringList playlistArtists(int tracks) {
    QStringList names;
    for (int i = 0; i < tracks; ++i) {
        // 7919 and 600 share no factor, so 600 tracks in a row get 600 different numbers (0, 119,
        // 238, ...) and repeats lie far apart.
        const int artist = (i * 7919) % 600;
        QString name = QStringLiteral("The Ärtist Nümber %1").arg(artist);
        if (i % 5 == 0) name += QStringLiteral(" feat. Guest %1").arg(i % 13);
        // Replaces the whole name, guest included: track 485 is divisible by both 5 and 97 and
        // ends up without its guest.
        if (i % 97 == 0) name = QStringLiteral("Various Artists");
        names.append(name);
    }
    return names;
}

void BM_SeedsOfALargePlaylist(benchmark::State& state) {
    const QStringList names = playlistArtists(int(state.range(0)));
    ksbench::RunFigures figures;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<app::SuggestionSeed> seeds = app::SuggestionFinder::seedsOf(names);
        benchmark::DoNotOptimize(seeds.size());
        figures.mean("seeds_ms", double(timer.nsecsElapsed()) / 1e6);
    }
    figures.report(state);
}
BENCHMARK(BM_SeedsOfALargePlaylist)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(10);

QCoro::Task<QSet<QString>> ownedArtists() {
    QSet<QString> owned;
    for (int i = 0; i < 2000; ++i) owned.insert(QStringLiteral("owned %1").arg(i));
    co_return owned;
}

// Runs one search to its end; false when it failed or did not end in time.
bool searchedToTheEnd(app::SuggestionFinder& finder, const QStringList& names) {
    // The search object is owned here, so its teardown, like the making of the owned set, falls
    // within the caller's timing.
    std::unique_ptr<app::SuggestionSearch> search = finder.suggest(names, ownedArtists());
    bool failed = false;
    QObject::connect(search.get(), &app::SuggestionSearch::failed, [&failed] { failed = true; });
    return kstest::runUntil([&] { return search->ended(); }, std::chrono::seconds(60)) && !failed;
}

void BM_SuggestFromKeptAnswers(benchmark::State& state) {
    ksbench::application();
    kstest::SuggestionServer server;
    QStringList names;
    for (int seed = 0; seed < 4; ++seed) {
        const QString name = QStringLiteral("Seed %1").arg(seed);
        const QString id = QStringLiteral("seed-%1").arg(seed);
        server.seedIds.insert(name, id);
        QList<kstest::SuggestionServer::Artist> similar;
        for (int i = 0; i < 50; ++i) {
            // Neighbouring seeds overlap: seed 0 names artists 0 to 49 and seed 1 names 17 to 66,
            // so they share 33. Seeds 0 and 3 (51 to 100) share none.
            const QString artist = QStringLiteral("a-%1").arg((seed * 17 + i) % 120);
            similar.append({artist, QStringLiteral("Similar %1").arg(artist), double(1000 - i * 7)});
            server.albums.insert(artist, {QStringLiteral("rg-") + artist, QStringLiteral("Album of ") + artist});
        }
        server.similar.insert(id, similar);
        // Seeds differ in weight: Seed 0 appears five times and Seed 3 eight times, 26 names in
        // all.
        for (int track = 0; track < 5 + seed; ++track) names.append(name);
    }
    app::SuggestionFinder& finder = server.finder();
    // Must come before the timed loop, since it is this search that asks for the answers the later
    // ones find kept.
    if (!searchedToTheEnd(finder, names)) {
        state.SkipWithError("the first search did not end");
        return;
    }
    ksbench::RunFigures figures;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool ended = searchedToTheEnd(finder, names);
        figures.mean("suggest_ms", double(timer.nsecsElapsed()) / 1e6);
        if (!ended) state.SkipWithError("a search did not end");
    }
    figures.report(state);
}
BENCHMARK(BM_SuggestFromKeptAnswers)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
