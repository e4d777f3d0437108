// The visualizer panel and its presets card, in a release build under
// scripts/with-window-manager (Xvfb, Mesa llvmpipe):
// - BM_VisualizerPanelOpenToFirstFrame: the time from the shell's toggle (the panel's loader
//   turned on) until the window has drawn the panel's first frame, in tunnel mode, over real
//   settings on a temporary preferences file; each run closes it again. Target: "open_ms" (the
//   median) ≤ 300 ms.
// - BM_PresetsCardScroll: the presets card over a library of 10,000 presets on a temporary folder,
//   its list scrolled frame by frame; each iteration is the UI thread's work until the frame is
//   drawn. Target: "p95_ms" ≤ 16 ms.
// - BM_PresetKindLines: the All tab's kinds tree of 10,000 presets in 20 packs of five kinds each,
//   half of them open, as the card builds it at each rebuild (the kinds themselves are kept per
//   scan). Target: ≤ 5 ms per build.
// - BM_FavoriteLines: the Favorites tree of 10,000 presets with 2,000 favourites filed into 60
//   folders three deep, at each rebuild. Target: ≤ 5 ms per build.
#include "app/start/store_tree.h"
#include "app/visualizer/panel/presets_card.h"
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

// 10,000 presets in "Pack <p>/Kind <k>/", scanned.
void writeManyPresets(kstest::PresetWorld& world) {
    for (int i = 0; i < 10'000; ++i)
        kstest::writeFile(world.file(QStringLiteral("Pack %1/Kind %2/Preset number %3.milk")
                                         .arg(i / 500)
                                         .arg(i / 100 % 5)
                                         .arg(i, 5, 10, QLatin1Char('0'))),
                          "[preset00]\n");
    world.load();
}

void BM_PresetKindLines(benchmark::State& state) {
    kstest::PresetWorld world;
    writeManyPresets(world);
    for (int pack = 0; pack < 20; pack += 2) {
        kstest::runTask(world.settings->setMilkdropKindOpen(QStringLiteral("Pack %1").arg(pack), true));
        kstest::runTask(world.settings->setMilkdropKindOpen(QStringLiteral("Pack %1/Kind 1").arg(pack), true));
    }
    kstest::runTask(world.settings->setMilkdropAllByKind(true));
    app::MilkdropPresetsPanelState card;
    card.setPresets(world.presets.get());
    qsizetype lines = 0;
    for (auto _ : state) {
        const QList<app::PresetLine> built = card.kindLines();
        lines = built.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}

void BM_FavoriteLines(benchmark::State& state) {
    kstest::PresetWorld world;
    writeManyPresets(world);
    const QList<app::MilkdropPreset>& all = world.presets->all();
    QList<app::MilkdropPreset> favourites;
    for (qsizetype i = 0; i < all.size(); i += 5) favourites.append(all.at(i));
    kstest::runTask(world.presets->setFavorites(favourites, true));
    // 20 top folders, each with a folder inside that holds another: 60 in all.
    QStringList deepest;
    for (int top = 0; top < 20; ++top) {
        const QString outer = world.presets->newFolder({}, std::nullopt);
        const QString middle = world.presets->newFolder({}, outer);
        deepest.append(world.presets->newFolder({}, middle));
    }
    // Three in four filed, the rest loose.
    QList<QStringList> filed(deepest.size());
    for (qsizetype i = 0; i < favourites.size(); ++i)
        if (i % 4 != 0) filed[i % deepest.size()].append(favourites.at(i).relative);
    app::PresetFolders folders = world.settings->milkdropFolders();
    for (qsizetype f = 0; f < deepest.size(); ++f) folders = folders.movePresets(filed.at(f), deepest.at(f));
    kstest::runTask(world.settings->setMilkdropFolders(folders));
    app::MilkdropPresetsPanelState card;
    card.setPresets(world.presets.get());
    qsizetype lines = 0;
    for (auto _ : state) {
        const QList<app::PresetLine> built = card.favoriteLines();
        lines = built.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}

} // namespace

BENCHMARK(BM_PresetKindLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FavoriteLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetsCardScroll)->Arg(120)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_VisualizerPanelOpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
