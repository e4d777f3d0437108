// The visualizer's analysis of a 5-minute FLAC (a 120 BPM click track over pink noise): the
// private decode by libmpv, the feature frames and then the tempo estimate on a worker, all on one
// core, as a multiple of real time ("x_real_time"), with the peak resident memory of the process while it
// runs ("peak_mb") and the longest stall of the event loop ("ui_stall_ms"). "tempo_ms" is the
// estimate alone.
#include "app/visualizer/tempo_grid.h"
#include "app/visualizer/track_analysis.h"
#include "aulo_mevik/aulo_mevik.h"
#include "bench/bench_watch.h"
#include "ks_core/base/worker_thread.h"
#include "tests/support/audio_fixtures.h"

#include <benchmark/benchmark.h>

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

constexpr int lengthMs = 300'000;

const QString& fixture() {
    static QTemporaryDir dir;
    static const QString file = [] {
        kstest::FixtureSound audio;
        audio.durationMs = lengthMs;
        audio.signal = kstest::clickTrackSignal(120, -6) + QStringLiteral("[c];") + kstest::pinkNoiseSignal(-30, 2) +
                       QStringLiteral("[n];[c][n]amix=inputs=2:normalize=0");
        return kstest::AudioFixtures::make(dir.path(), QStringLiteral("five.flac"), audio);
    }();
    return file;
}

void BM_AnalyseAndTempo(benchmark::State& state) {
    ksbench::application("bench_analysis");
    aulo::AuloMevik::ensureInitialized();
    const QString& file = fixture();
    // The decoder's and the analysis's threads start on this one and stay on its core.
    const ksbench::OneCore oneCore;
    if (!oneCore.pinned()) state.SkipWithError("could not keep the analysis on one core");
    ksbench::RunFigures figures;
    for (auto _ : state) {
        ksbench::resetPeak();
        const qint64 before = ksbench::statusKib("VmRSS:");
        std::optional<app::TempoGrid> grid;
        qint64 tempoNs = 0;
        const ksbench::Watched watched = ksbench::runWatched([&]() -> QCoro::Task<void> {
            const std::unique_ptr<app::TrackAnalysis> analysis = app::TrackAnalysis::start(file);
            if (!co_await analysis->done(120'000)) co_return;
            auto input = std::make_shared<app::TempoInput>(app::TempoInput::of(*analysis->features()));
            QElapsedTimer tempo;
            tempo.start();
            grid = co_await ks::runOnNewThread<std::optional<app::TempoGrid>>([input] { return app::estimateTempo(*input); });
            tempoNs = tempo.nsecsElapsed();
        });
        const double seconds = watched.callNs / 1e9;
        state.SetIterationTime(seconds);
        if (!watched.done || !grid) {
            state.SkipWithError("the analysis or the tempo gave nothing");
            return;
        }
        figures.mean("x_real_time", (lengthMs / 1000.0) / seconds);
        figures.worst("peak_mb", ksbench::statusKib("VmHWM:") / 1024.0);
        figures.worst("peak_over_start_mb", (ksbench::statusKib("VmHWM:") - before) / 1024.0);
        figures.worst("ui_stall_ms", watched.maxGapNs / 1e6);
        figures.mean("tempo_ms", tempoNs / 1e6);
        figures.mean("bpm", grid->bpm);
    }
    figures.report(state);
}

} // namespace

BENCHMARK(BM_AnalyseAndTempo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
