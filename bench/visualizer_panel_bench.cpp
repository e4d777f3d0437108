// The visualizer panel and its presets card, in a release build under
// scripts/with-window-manager (Xvfb, Mesa llvmpipe):
// - BM_VisualizerPanelOpenToFirstFrame: the time from the shell's toggle (the panel's loader
//   turned on) until the window has drawn the panel's first frame, in tunnel mode, over real
//   settings on a temporary preferences file; each run closes it again. Target: "open_ms" (the
//   median) ≤ 300 ms.
// - BM_PresetsCardScroll: the presets card over a library of 10,000 presets on a temporary folder,
//   its list scrolled frame by frame; each iteration is the UI thread's work until the frame is
//   drawn. Target: "p95_ms" ≤ 16 ms.
#include "app/start/store_tree.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "bench/frame_times.h"
#include "tests/app/visualizer/milkdrop/preset_archives.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

void BM_VisualizerPanelOpenToFirstFrame(benchmark::State& state) {
    QTemporaryDir dir;
    app::Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    app::AppSettings settings;
    settings.load(preferences);
    app::StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &settings);
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Item {
    property bool open: false
    Loader {
        objectName: "slot"
        anchors.fill: parent
        active: parent.open
        sourceComponent: VisualizerPanel { ownScene: true }
    }
}
)"),
                           QSize(1280, 720), [&tree](QQmlEngine& engine) {
                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
                           });
    scene.root()->setSize(QSize(1280, 720));
    scene.waitForFrame();
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        scene.root()->setProperty("open", true);
        if (!kstest::runUntil([&] { return scene.item(QStringLiteral("tunnelView")) != nullptr; }) || !scene.waitForFrame()) {
            state.SkipWithError("the panel did not draw");
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        scene.root()->setProperty("open", false);
        scene.waitForFrame();
    }
    if (!times.empty()) state.counters["open_ms"] = ksbench::percentile(times, 0.5);
}

void BM_PresetsCardScroll(benchmark::State& state) {
    kstest::PresetWorld world;
    for (int i = 0; i < 10'000; ++i)
        kstest::writeFile(world.file(QStringLiteral("Pack %1/Preset number %2.milk").arg(i / 500).arg(i, 5, 10, QLatin1Char('0'))),
                          "[preset00]\n");
    world.load();
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Item {
    MilkdropPresetsPanel {
        height: 640
        presets: presetsLibrary
    }
}
)"),
                           QSize(420, 680), [&world](QQmlEngine& engine) {
                               engine.rootContext()->setContextProperty(QStringLiteral("presetsLibrary"), world.presets.get());
                           });
    if (!kstest::runUntil([&] { return scene.item(QStringLiteral("presetsList")) != nullptr; })) {
        state.SkipWithError("the card did not show its list");
        return;
    }
    ksbench::scrollFrameByFrame(state, scene, QStringLiteral("presetsList"));
}

} // namespace

BENCHMARK(BM_PresetsCardScroll)->Arg(120)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_VisualizerPanelOpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
