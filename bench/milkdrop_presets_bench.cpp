// The Milkdrop presets library: the first start's unpacking of the shipped collection (projectM's
// presets, packed by the build) with the longest the UI thread went without turning, a later
// start whose markers match until its list is ready, and an import of 1,200 files.
#include "bench/bench_watch.h"

#include "app/state/app_settings.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

namespace {

using app::MilkdropPresets;
using namespace ksbench;

// Keeps the default loaders and replaces only the target folder, so a benchmark unpacks the real
// shipped collection into a directory of its own. The settings go in by address, so the callers
// declare them before the library and they are destroyed after it.
std::unique_ptr<MilkdropPresets> library(app::AppSettings& settings, const QString& folder) {
    MilkdropPresets::Loaders loaders = MilkdropPresets::defaultLoaders();
    loaders.folder = [folder]() -> QCoro::Task<std::optional<QString>> { co_return folder; };
    return std::make_unique<MilkdropPresets>(&settings, std::move(loaders));
}

// Nanoseconds become milliseconds, so 16,000,000 reads as 16. The counters are assigned, not
// summed: with several iterations the last one's figures remain. A call that ran into its time
// limit shows only as done = 0; the run is not marked as failed.
void report(benchmark::State& state, const Watched& watched, const char* stallName) {
    state.counters["totalMs"] = double(watched.callNs) / 1e6;
    state.counters[stallName] = double(watched.maxBusyNs) / 1e6;
    state.counters["done"] = watched.done ? 1 : 0;
}

// Target: the longest UI-thread stall at most 16 ms.
void BM_UnpackShippedCollection(benchmark::State& state) {
    application();
    app::AppSettings settings;
    for (auto _ : state) {
        // A new directory for each iteration, so that each load meets an empty folder and has to
        // unpack again.
        QTemporaryDir dir;
        auto presets = library(settings, dir.filePath(QStringLiteral("MilkDrop presets")));
        const Watched watched = runWatched([&] { return presets->load(); }, std::chrono::minutes(5));
        report(state, watched, "uiStallMs");
        state.counters["presets"] = double(presets->all().size());
    }
}
// Wall-clock time, because the thread's processor time would leave out what the event loop spends
// waiting.
BENCHMARK(BM_UnpackShippedCollection)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Target: at most 300 ms from the start of the scan to the ready list.
void BM_StartWithMatchingMarkers(benchmark::State& state) {
    application();
    app::AppSettings settings;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("MilkDrop presets"));
    runWatched([&] { return library(settings, folder)->load(); }, std::chrono::minutes(5));
    for (auto _ : state) {
        // A new object over the same folder: nothing held in memory by the previous iteration
        // shortens this load.
        auto presets = library(settings, folder);
        const Watched watched = runWatched([&] { return presets->load(); });
        report(state, watched, "uiStallMs");
        state.counters["presets"] = double(presets->all().size());
    }
}
BENCHMARK(BM_StartWithMatchingMarkers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Target: no UI-thread stall over 16 ms.
void BM_ImportTwelveHundredFiles(benchmark::State& state) {
    application();
    app::AppSettings settings;
    QTemporaryDir from;
    for (int i = 0; i < 1200; ++i) {
        // Twelve folders of 100 files: i = 250 gives Import/set2/p250.milk holding zoom=1.0250.
        // The appended number makes every file's bytes different.
        const QString path = from.filePath(QStringLiteral("Import/set%1/p%2.milk").arg(i / 100).arg(i));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("[preset00]\nzoom=1.0") + QByteArray::number(i) + '\n');
    }
    for (auto _ : state) {
        QTemporaryDir dir;
        // With no shipped archive and no own presets, the load below has nothing to unpack from
        // these loaders, and the new folder holds nothing from an earlier import.
        MilkdropPresets::Loaders loaders;
        const QString folder = dir.filePath(QStringLiteral("MilkDrop presets"));
        loaders.folder = [folder]() -> QCoro::Task<std::optional<QString>> { co_return folder; };
        loaders.shippedArchive = []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
        loaders.ownPresets = []() -> QCoro::Task<QList<std::pair<QString, QByteArray>>> {
            co_return QList<std::pair<QString, QByteArray>>();
        };
        MilkdropPresets presets(&settings, std::move(loaders));
        // Outside the watched call, so totalMs and uiStallMs cover the import alone, while the
        // benchmark's own time per iteration includes this load too.
        runWatched([&] { return presets.load(); });
        app::MilkdropImport result;
        const auto importing = [&]() -> QCoro::Task<void> {
            QStringList paths{from.filePath(QStringLiteral("Import"))};
            // Assigned only once the import has ended; after a time-out "saved" comes from the
            // default-constructed result.
            result = co_await presets.import(std::move(paths));
        };
        const Watched watched = runWatched(importing, std::chrono::minutes(5));
        report(state, watched, "uiStallMs");
        state.counters["saved"] = result.saved;
    }
}
BENCHMARK(BM_ImportTwelveHundredFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_IdleLoopBaseline(benchmark::State& state) {
    measureIdleLoop(state);
}
BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
