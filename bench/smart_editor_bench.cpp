// The smart-playlist editor's figures: a pick of a 2,000-track library done at once (the target is
// under 16 ms), and the preview's first count of a 100,000-track library from the editor's start,
// picked in slices (the target is 300 ms). "max_gap_ms" is the longest the event loop went
// without turning meanwhile.
#include "bench/bench_watch.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"

#include "app/core/combined/combined_backend.h"
#include "app/smart/smart_playlists.h"
#include "app/ui/smart_editor/smart_editor_model.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <random>

namespace {

// Times smart-playlist picking as the editor uses it, once as a direct call and once through the
// editor's model. Both benchmarks take their tracks from the same seeded generator, their rules
// from editorRules and their backend from a FolderLibrary. The direct pick returns its list to the
// caller without an event loop. The preview needs one: the model is created inside a watched
// coroutine, gets the tracks through a library callback, and is polled until its state reads
// "ready".
QList<ks::Track> folderTracks(qsizetype count) {
    std::mt19937 random(42);
    QList<ks::Track> tracks;
    tracks.reserve(count);
    // A fixed instant, so the last plays fall at the same points in each run.
    const ks::TimePoint now{std::chrono::milliseconds(1'767'225'600'000)};
    for (qsizetype i = 0; i < count; ++i) {
        ks::Track track;
        track.id = QStringLiteral("f~t%1").arg(i);
        track.title = QStringLiteral("Title %1").arg(i);
        track.artistName = QStringLiteral("Artist %1").arg(random() % 5000);
        track.albumId = QStringLiteral("f~al%1").arg(i / 12);
        track.library.id = QStringLiteral("f~lib");
        track.genres = {random() % 4 == 0 ? QStringLiteral("Jazz") : QStringLiteral("Rock")};
        track.playCount = qint64(random() % 200);
        track.rating = double(random() % 11);
        track.year = 1950 + qint64(random() % 75);
        track.duration = std::chrono::seconds(120 + random() % 400);
        if (random() % 3) track.lastPlayed = now - std::chrono::hours(random() % 5000);
        tracks.append(track);
    }
    return tracks;
}

// The genres made above are "Rock" and "Jazz" with capitals, while this rule is written in lower
// case; the "picked" counter shows whether the rules still find tracks.
app::SmartRules editorRules() {
    app::SmartRules rules;
    rules.rules = {{app::SmartField::genre, app::SmartOp::equals, QStringLiteral("rock")},
                   {app::SmartField::rating, app::SmartOp::atLeast, QStringLiteral("2")}};
    rules.sort = app::SmartSort::mostPlayed;
    rules.limit = 500;
    return rules;
}

// combined is given the address of source, so source is declared first and is destroyed after it.
struct FolderLibrary {
    kstest::FakeBackend source{QStringLiteral("folders"), QStringLiteral("Your folders")};
    app::CombinedBackend combined;
    app::SmartPlaylists smart{nullptr};
    FolderLibrary() { combined.setSources(&source, {}); }
};

void BM_SmartPlaylistsPick(benchmark::State& state) {
    ksbench::application();
    FolderLibrary library;
    const QList<ks::Track> tracks = folderTracks(state.range(0));
    const app::SmartRules rules = editorRules();
    qsizetype picked = 0;
    for (auto _ : state) {
        // The tracks are handed in ready made, so the time covers the pick and not a reading of
        // the library.
        const QList<ks::Track> result = library.smart.pick(library.combined, rules, {}, std::nullopt, tracks);
        picked = result.size();
        benchmark::DoNotOptimize(picked);
    }
    state.counters["picked"] = double(picked);
}
BENCHMARK(BM_SmartPlaylistsPick)->Arg(2'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the editor's start until the preview shows its first count.
void BM_SmartPreviewFirstCount(benchmark::State& state) {
    ksbench::application();
    FolderLibrary library;
    const QList<ks::Track> tracks = folderTracks(state.range(0));
    app::SmartEditorModel::Services services;
    services.backend = &library.combined;
    services.smart = &library.smart;
    // Holds tracks by reference, so the list must outlive services and the editors made from it;
    // here it is declared before both. Assigning it to read.tracks shares the QList's data, so the
    // 100,000 tracks are not copied one by one in the measured time.
    services.library = [&tracks]() -> QCoro::Task<app::SmartLibrary> {
        app::SmartLibrary read;
        read.tracks = tracks;
        co_return read;
    };
    qint64 maxGapNs = 0;
    for (auto _ : state) {
        // Declared outside the coroutine, so the editor outlives the watched run and is destroyed
        // at the end of the iteration, which is still inside the measured time.
        std::unique_ptr<app::SmartEditorModel> editor;
        const ksbench::Watched watched = ksbench::runWatched([&]() -> QCoro::Task<void> {
            // A new editor for each iteration makes each one wait for a first count; a kept editor
            // would already be "ready".
            editor = std::make_unique<app::SmartEditorModel>(services, std::nullopt, editorRules());
            // Awaiting the sleep gives the thread back to the event loop between looks. A loop
            // without it would hold the UI thread, and the slices of the preview could not run.
            while (editor->previewState() != QStringLiteral("ready")) {
                QCoro::Task<void> waiting = ks::Clock::system().sleep(1);
                co_await std::move(waiting);
            }
        });
        // A preview that never becomes "ready" leaves the coroutine waiting, and shows up here as
        // a run that is not done.
        if (!watched.done) state.SkipWithError("the preview did not count");
        maxGapNs = std::max(maxGapNs, watched.maxGapNs);
    }
    state.counters["max_gap_ms"] = double(maxGapNs) / 1e6;
}
BENCHMARK(BM_SmartPreviewFirstCount)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
