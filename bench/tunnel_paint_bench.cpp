// The tunnel picture at 1280 x 720, at the fastest speed setting in a rainbow passage near a
// junction, 3,000 frames at 60 a second. Run under X (scripts/with-window-manager) for a real GL
// window (llvmpipe under Xvfb).
// - BM_TunnelPaintBuild: the UI thread's share of a frame, the scene's advance and the paint into
//   the scene-graph canvas, at detail 1: "p50_ms", "p95_ms" (target: p95 ≤ 6 ms), "vertices" and
//   "draw_calls" per frame, "batch_growths_after_warmup" (target: 0) and "rss_growth_kib" after
//   the first 300 frames.
// - BM_TunnelPaintFrame: the same flight in a real window, the view's own detail feedback at work:
//   "frame_p95_ms" of build + raster once the detail has settled (target: ≤ 16 ms), where it settles
//   ("detail"), the build and raster shares, and the process's CPU time a frame ("cpu_p50_ms",
//   "cpu_p95_ms": all threads, llvmpipe's too). Raster runs from the render pass to the frame's
//   end, where llvmpipe does its work.
// - BM_TunnelEmptyFrame: the same window with nothing drawn, the floor the frame figures stand on.
#include "app/visualizer/tunnel_painter/tunnel_painter.h"
#include "app/visualizer/tunnel_painter/tunnel_view.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/app/visualizer/tunnel/tunnel_fixture.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQuickWindow>

#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <limits>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

constexpr double paintDt = 1.0 / 60;
constexpr int paintFrames = 3000;

// Up to the drop, where the passage opens and is then held; on until a junction is in view.
std::unique_ptr<app::TunnelScene> rainbowNearAJunction(double& position) {
    auto scene = std::make_unique<app::TunnelScene>(20260, 7000);
    scene->speedSetting = 5;
    kstest::SyntheticTrack track;
    track.seconds = 400;
    track.quietUntil = 40;
    scene->timeline = kstest::dropTimeline(track);
    kstest::ScriptedPlayer player(*scene, paintDt);
    player.play(0, 40.5);
    scene->rainbowUntil = std::numeric_limits<double>::infinity();
    position = player.position;
    for (int i = 0; i < 60 * 60 && scene->armRings.empty(); ++i, position += paintDt)
        scene->advance(position, false, paintDt);
    return scene;
}

void BM_TunnelPaintBuild(benchmark::State& state) {
    for (auto _ : state) {
        double position = 0;
        auto scene = rainbowNearAJunction(position);
        if (scene->armRings.empty() || scene->rainbow < 0.01) {
            state.SkipWithError("no junction in view in a rainbow passage");
            return;
        }
        app::TunnelPainter painter;
        app::TunnelGraphCanvas canvas;
        std::vector<double> times;
        times.reserve(paintFrames);
        double vertices = 0, calls = 0;
        int growthsAt300 = 0;
        qint64 rssAt300 = 0;
        for (int i = 0; i < paintFrames; ++i, position += paintDt) {
            QElapsedTimer timer;
            timer.start();
            scene->detail = 1;
            scene->advance(position, false, paintDt);
            canvas.begin();
            painter.paint(canvas, {1280, 720}, *scene);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            vertices += double(canvas.vertexCount());
            calls += canvas.runCount();
            if (i == 299) {
                growthsAt300 = painter.lines().growths();
                rssAt300 = ksbench::statusKib("VmRSS:");
            }
        }
        double total = 0;
        for (const double ms : times) total += ms;
        state.SetIterationTime(total / 1000);
        state.counters["p50_ms"] = ksbench::percentile(times, 0.5);
        state.counters["p95_ms"] = ksbench::percentile(times, 0.95);
        state.counters["vertices"] = vertices / paintFrames;
        state.counters["draw_calls"] = calls / paintFrames;
        state.counters["batch_growths_after_warmup"] = painter.lines().growths() - growthsAt300;
        state.counters["rss_growth_kib"] = double(ksbench::statusKib("VmRSS:") - rssAt300);
        state.counters["rainbow"] = scene->rainbow;
    }
}

void BM_TunnelPaintFrame(benchmark::State& state) {
    kstest::QmlScene window(QStringLiteral("import QtQuick\nimport Kestrand\nItem { TunnelView { objectName: "
                                           "\"tunnel\"; anchors.fill: parent } }"),
                            QSize(1280, 720));
    auto* view = qobject_cast<app::TunnelView*>(window.item(QStringLiteral("tunnel")));
    if (!view) {
        state.SkipWithError("no tunnel view");
        return;
    }
    std::atomic<qint64> rasterStart{0}, rasterNs{0};
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&window.window(), &QQuickWindow::beforeRendering, &window.window(),
                     [&] { rasterStart = clock.nsecsElapsed(); }, Qt::DirectConnection);
    // As the view measures it: to the end of the frame, where llvmpipe rasterises.
    QObject::connect(&window.window(), &QQuickWindow::afterFrameEnd, &window.window(),
                     [&] { rasterNs = clock.nsecsElapsed() - rasterStart; }, Qt::DirectConnection);
    for (auto _ : state) {
        double position = 0;
        view->setFrozen(true);
        view->replaceScene(rainbowNearAJunction(position));
        app::TunnelScene& scene = view->scene();
        std::vector<double> frames, builds, rasters, cpu;
        for (int i = 0; i < paintFrames; ++i, position += paintDt) {
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = ksbench::processCpuMs();
            scene.detail = app::TunnelView::slewDetail(scene.detail, view->detailTarget(), paintDt);
            scene.advance(position, false, paintDt);
            const double advance = double(timer.nsecsElapsed()) / 1e6;
            if (!window.waitForFrame()) {
                state.SkipWithError("the window drew no frame");
                return;
            }
            // The view painted in the frame it drew; its canvas holds that frame.
            const double raster = double(rasterNs.load()) / 1e6;
            const double build = double(timer.nsecsElapsed()) / 1e6 - raster;
            if (i >= 1500) {
                cpu.push_back(ksbench::processCpuMs() - cpuBefore);
                frames.push_back(std::max(build, raster));
                builds.push_back(build);
                rasters.push_back(raster);
            }
            (void)advance;
        }
        state.SetIterationTime(1);
        state.counters["frame_p95_ms"] = ksbench::percentile(frames, 0.95);
        state.counters["build_p95_ms"] = ksbench::percentile(builds, 0.95);
        state.counters["raster_p95_ms"] = ksbench::percentile(rasters, 0.95);
        state.counters["cpu_p50_ms"] = ksbench::percentile(cpu, 0.5);
        state.counters["cpu_p95_ms"] = ksbench::percentile(cpu, 0.95);
        state.counters["detail"] = scene.detail;
        state.counters["vertices"] = double(view->canvas().vertexCount());
        state.counters["draw_calls"] = view->canvas().runCount();
    }
}

// The same window with an empty item: what presenting a 1280 x 720 frame costs on this machine
// before the tunnel draws anything, measured the same way, to read the frame figures against.
void BM_TunnelEmptyFrame(benchmark::State& state) {
    kstest::QmlScene window(QStringLiteral("import QtQuick\nRectangle { color: \"#03030a\" }"), QSize(1280, 720));
    std::atomic<qint64> rasterStart{0}, rasterNs{0};
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&window.window(), &QQuickWindow::beforeRendering, &window.window(),
                     [&] { rasterStart = clock.nsecsElapsed(); }, Qt::DirectConnection);
    QObject::connect(&window.window(), &QQuickWindow::afterFrameEnd, &window.window(),
                     [&] { rasterNs = clock.nsecsElapsed() - rasterStart; }, Qt::DirectConnection);
    for (auto _ : state) {
        std::vector<double> rasters, cpu;
        for (int i = 0; i < 600; ++i) {
            const double cpuBefore = ksbench::processCpuMs();
            if (!window.waitForFrame()) {
                state.SkipWithError("the window drew no frame");
                return;
            }
            rasters.push_back(double(rasterNs.load()) / 1e6);
            cpu.push_back(ksbench::processCpuMs() - cpuBefore);
        }
        state.SetIterationTime(1);
        state.counters["raster_p95_ms"] = ksbench::percentile(rasters, 0.95);
        state.counters["cpu_p50_ms"] = ksbench::percentile(cpu, 0.5);
    }
}

} // namespace

BENCHMARK(BM_TunnelEmptyFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TunnelPaintBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TunnelPaintFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
