// The visualizer's analysis cache written once an analysis ends: the features of a 5-minute track
// (30,000 frames) into a folder that holds its limit of 150 files already, so that the write also
// lists the folder, sorts it by age and removes the oldest. "ui_ms" and "ui_cpu_ms" are the UI
// thread's wall and processor time for the call; "written_ms" is the whole write and pruning,
// which runs on the cache's own thread.
#include "app/playback/player_service.h"
#include "app/visualizer/analysis/visualizer_feed.h"
#include "bench/bench_watch.h"
#include "bench/ready_player.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

app::TrackFeatures fiveMinutes() {
    constexpr std::size_t frames = 30'000;
    app::FeatureChunk chunk;
    chunk.low.assign(frames, 120);
    chunk.full.assign(frames, 140);
    chunk.beats.assign(frames, 0);
    chunk.bands.assign(frames * app::TrackFeatures::bandCount, 100);
    chunk.end = true;
    app::TrackFeatures features;
    features.append(chunk);
    return features;
}

void BM_FeedCacheWrite(benchmark::State& state) {
    ksbench::application("bench_visualizer_cache");
    QTemporaryDir folder;
    const app::TrackFeatures features = fiveMinutes();
    for (int i = 0; i < app::VisualizerFeed::cacheLimit; ++i) {
        QFile file(QDir(folder.path()).filePath(QStringLiteral("old%1.ksa").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(features.encode()) < 0) {
            state.SkipWithError("the cache folder could not be filled");
            return;
        }
    }
    auto service = std::make_unique<app::PlayerService>(std::make_unique<ksbench::ReadyPlayer>());
    {
        app::VisualizerFeed feed(*service);
        feed.folder = [&folder] { return folder.path(); };
        ksbench::RunFigures figures;
        int round = 0;
        for (auto _ : state) {
            ks::Track track;
            track.id = QStringLiteral("f~track-%1").arg(++round);
            track.duration = std::chrono::minutes(5);
            QElapsedTimer timer;
            timer.start();
            const qint64 cpuBefore = ksbench::threadCpuNs();
            QFuture<void> written = feed.cache(track, features);
            const qint64 uiNs = timer.nsecsElapsed();
            const qint64 uiCpuNs = ksbench::threadCpuNs() - cpuBefore;
            written.waitForFinished();
            state.SetIterationTime(double(uiNs) / 1e9);
            figures.mean("ui_ms", double(uiNs) / 1e6);
            figures.mean("ui_cpu_ms", double(uiCpuNs) / 1e6);
            figures.mean("written_ms", double(timer.nsecsElapsed()) / 1e6);
        }
        figures.report(state);
        state.counters["files"] = double(QDir(folder.path()).entryList({QStringLiteral("*.ksa")}, QDir::Files).size());
    }
    kstest::runTask(service->dispose());
}

} // namespace

BENCHMARK(BM_FeedCacheWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
