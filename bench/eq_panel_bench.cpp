// The equalizer panel's real QML over the real controller (tests/app/eq/ui/panel/eq_panel_world.h), run
// under X (scripts/with-window-manager, Mesa's llvmpipe) or offscreen:
//   - BM_EqPanelDrag: a scripted drag of one of 24 bands for 2 s, one pointer move a frame (60 a
//     second); for each move the UI thread's processor time until the moved curves are drawn (the
//     panel's rebuild of its scene and the curves' repaint): "thread_cpu_p95_ms" against 8 ms.
//   - BM_EqPanelStill: the panel left alone for 2 s while the window is asked for frames, and
//     the scene refreshed without a change: "curve_repaints" against 0.
//   - BM_EqPanelOpen: the panel opened over the library shell of the program's own objects, as
//     the player bar's button opens it, until its first frame (target 300 ms).
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/panel/eq_panel_plot.h"
#include "app/eq/ui/window/eq_popover.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>

#include <cmath>

namespace {

using namespace std::chrono_literals;
using kstest::EqPanelWorld;

QRectF plotRect(kstest::QmlScene& scene) {
    QQuickItem* plot = scene.item(QStringLiteral("eqPlot"));
    return plot ? plot->mapRectToScene(QRectF(0, 0, plot->width(), plot->height())) : QRectF();
}

// Twenty-four bells across the range, on.
void twentyFourBands(EqPanelWorld& world) {
    world.eq.setOn(true);
    while (!world.eq.editedBands().isEmpty()) world.eq.removeBand(0);
    for (int i = 0; i < 24; ++i) world.eq.addBand(EqPanelWorld::bell(30 * std::pow(1.3, i), (i % 5) - 2, 1.4));
    world.clock.advance(1000);
}

int curvePaints(kstest::QmlScene& scene) {
    auto* curves = qobject_cast<app::EqCurvesView*>(scene.item(QStringLiteral("eqCurves")));
    return curves ? curves->paints() : -1;
}

void BM_EqPanelDrag(benchmark::State& state) {
    EqPanelWorld world;
    twentyFourBands(world);
    kstest::QmlScene& scene = world.show(kstest::panelQml, QSize(960, 720));
    for (int i = 0; i < 10; ++i) scene.waitForFrame();
    QQuickItem* point = scene.item(QStringLiteral("p12"));
    if (!point) {
        state.SkipWithError("the twelfth band's point is not there");
        return;
    }
    const QRectF plot = plotRect(scene);
    std::vector<double> cpu;
    int repaints = 0;
    for (auto _ : state) {
        const QPointF from = scene.centreOf(point);
        scene.mousePress(from);
        QElapsedTimer drag;
        drag.start();
        const int paintsBefore = curvePaints(scene);
        for (int frame = 1; frame <= 120; ++frame) {
            // Back and forth over a third of the plot and up and down 6 dB, 60 moves a second.
            const double phase = frame / 120.0 * 2 * M_PI;
            const QPointF at(std::clamp(from.x() + std::sin(phase) * plot.width() / 6, plot.left() + 2, plot.right() - 2),
                             std::clamp(from.y() - std::sin(phase * 2) * plot.height() / 4, plot.top() + 2, plot.bottom() - 2));
            const qint64 cpuStart = ksbench::threadCpuNs();
            scene.mouseMove(at);
            if (!scene.waitForFrame()) {
                state.SkipWithError("the window drew no frame");
                return;
            }
            cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
            world.clock.advance(16);
            // Paced to 60 moves a second, as a pointer is.
            while (drag.elapsed() < frame * 1000 / 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        repaints += curvePaints(scene) - paintsBefore;
        scene.mouseRelease(scene.centreOf(point));
        world.clock.advance(1000);
        state.SetIterationTime(double(drag.nsecsElapsed()) / 1e9);
    }
    state.counters["moves"] = double(cpu.size());
    state.counters["drag_repaints"] = repaints;
    state.counters["thread_cpu_p50_ms"] = ksbench::percentile(cpu, 0.5);
    state.counters["thread_cpu_p95_ms"] = ksbench::percentile(cpu, 0.95);
    state.counters["thread_cpu_max_ms"] = *std::max_element(cpu.begin(), cpu.end());
}
BENCHMARK(BM_EqPanelDrag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EqPanelStill(benchmark::State& state) {
    EqPanelWorld world;
    twentyFourBands(world);
    kstest::QmlScene& scene = world.show(kstest::panelQml, QSize(960, 720));
    for (int i = 0; i < 10; ++i) scene.waitForFrame();
    int repaints = 0;
    for (auto _ : state) {
        const int before = curvePaints(scene);
        QElapsedTimer still;
        still.start();
        while (still.elapsed() < 2000) {
            // The bands set again as they are, and a frame asked for: nothing changed.
            world.eq.setOn(true);
            scene.window().update();
            scene.waitForFrame();
            world.clock.advance(16);
        }
        repaints += curvePaints(scene) - before;
        state.SetIterationTime(double(still.nsecsElapsed()) / 1e9);
    }
    state.counters["curve_repaints"] = repaints;
}
BENCHMARK(BM_EqPanelStill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EqPanelOpen(benchmark::State& state) {
    kstest::ProgramWorld world;
    const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
    kstest::makeFolderLibrary(music, {kstest::showcaseAlbums().front()});
    world.addFolder(music);
    std::unique_ptr<kstest::QmlScene> scene =
        world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
    for (int i = 0; i < 10; ++i) scene->waitForFrame();
    app::EqPopover& popover = app::EqPopover::shared();
    std::vector<double> opens;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        popover.show();
        if (!kstest::runUntil([&] { return scene->item(QStringLiteral("eqCurves")) != nullptr; }, 10s) ||
            !scene->waitForFrame()) {
            state.SkipWithError("the panel drew no frame");
            return;
        }
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(opens.back() / 1e3);
        state.PauseTiming();
        popover.closeInApp();
        kstest::runUntil([&] { return scene->item(QStringLiteral("eqPopover")) == nullptr; }, 5s);
        state.ResumeTiming();
    }
    ksbench::reportFrameTimes(state, opens);
}
BENCHMARK(BM_EqPanelOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
