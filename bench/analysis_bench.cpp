// The visualizer's analysis of a FLAC of 5 minutes and of 4 hours (a 120 BPM click track over pink noise): the
// private decode by libmpv, the feature frames and then the tempo estimate on a worker, all on one
// core, as a multiple of real time ("x_real_time"), with the peak resident memory of the process while it
// runs ("peak_mb") and the longest stall of the event loop ("ui_stall_ms"). "tempo_ms" is the
// estimate with the making of its input, "cpu_s" the processor time of every thread of the
// process over the run.
#include "app/visualizer/analysis/tempo_grid.h"
#include "app/visualizer/analysis/track_analysis.h"
#include "aulo_mevik/aulo_mevik.h"
#include "bench/bench_watch.h"
#include "ks_core/base/worker_thread.h"
#include "tests/support/audio_fixtures.h"

#include <benchmark/benchmark.h>

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <stdexcept>

namespace {

constexpr int pieceMs = 300'000;

// The fixture of the length, made on first use: five minutes made by the fixtures, and a longer
// one as that piece over and over (600 beats to a piece, so the beat goes on across the joins).
const QString& fixture(int lengthMs) {
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    QString& file = files[lengthMs];
    if (!file.isEmpty()) return file;
    if (lengthMs == pieceMs) {
        kstest::FixtureSound audio;
        audio.durationMs = pieceMs;
        audio.signal = kstest::clickTrackSignal(120, -6) + QStringLiteral("[c];") + kstest::pinkNoiseSignal(-30, 2) +
                       QStringLiteral("[n];[c][n]amix=inputs=2:normalize=0");
        file = kstest::AudioFixtures::make(dir.path(), QStringLiteral("piece.flac"), audio);
        return file;
    }
    const QString list = dir.filePath(QStringLiteral("pieces.txt"));
    QFile pieces(list);
    if (!pieces.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the list of pieces");
    for (int at = 0; at < lengthMs; at += pieceMs) pieces.write("file '" + QFile::encodeName(fixture(pieceMs)) + "'\n");
    pieces.close();
    const QString joined = dir.filePath(QStringLiteral("%1.flac").arg(lengthMs));
    kstest::runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                               QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
                                               QStringLiteral("0"), QStringLiteral("-i"), list, QStringLiteral("-c:a"),
                                               QStringLiteral("flac"), QStringLiteral("-y"), joined},
                    30 * 60'000);
    file = joined;
    return file;
}

void BM_AnalyseAndTempo(benchmark::State& state) {
    ksbench::application("bench_analysis");
    aulo::AuloMevik::ensureInitialized();
    const int lengthMs = int(state.range(0));
    const QString& file = fixture(lengthMs);
    // The decoder's and the analysis's threads start on this one and stay on its core.
    const ksbench::OneCore oneCore;
    if (!oneCore.pinned()) state.SkipWithError("could not keep the analysis on one core");
    ksbench::RunFigures figures;
    for (auto _ : state) {
        ksbench::resetPeak();
        const qint64 before = ksbench::statusKib("VmRSS:");
        const qint64 cpuBefore = ksbench::processCpuNs();
        std::optional<app::TempoGrid> grid;
        qint64 tempoNs = 0;
        const ksbench::Watched watched = ksbench::runWatched([&]() -> QCoro::Task<void> {
            const std::unique_ptr<app::TrackAnalysis> analysis = app::TrackAnalysis::start(file);
            // Well beyond the slowest run of the longest fixture that still meets the speed asked.
            if (!co_await analysis->done(lengthMs)) co_return;
            QElapsedTimer tempo;
            tempo.start();
            // As the visualizer's feed asks for it: the input is made on the worker too. Named, not
            // a temporary inside the co_await: GCC 12 destroys such a temporary twice.
            std::function<std::optional<app::TempoGrid>()> estimate =
                [features = std::shared_ptr<const app::TrackFeatures>(analysis->features())] {
                    return app::estimateTempo(app::TempoInput::of(*features));
                };
            grid = co_await ks::runOnNewThread(std::move(estimate));
            tempoNs = tempo.nsecsElapsed();
        }, std::chrono::milliseconds(lengthMs));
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
        figures.mean("cpu_s", double(ksbench::processCpuNs() - cpuBefore) / 1e9);
        figures.mean("bpm", grid->bpm);
    }
    figures.report(state);
}

} // namespace

// 5 minutes and 4 hours: the cost per second of sound must not grow with the length.
BENCHMARK(BM_AnalyseAndTempo)->Arg(300'000)->Arg(14'400'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
