// The settings dialog over a folder library of 100,000 tracks (library.db read by the folder
// source's reader worker), on the program's own registry:
// - BM_SearchSettingsKeystroke: one search of every page per keystroke, as "loudness" is typed
//   and then "lyr on" (target: under 1 ms each);
// - BM_SettingsFirstFrame: building the pages and the dialog's first frame that shows them, from
//   the open to that frame (target: within 300 ms);
// - BM_WindowPageScroll: the Window page scrolled down and back up by the argument in pixels a
//   frame, each frame timed until it is drawn, with the UI thread's processor time of a frame in
//   "thread_cpu_*" (target: at most 16 ms of UI-thread work a frame).
// - BM_CommandsPageFirstFrame: the dialog opened at the Commands page, with a row for every command
//   of the table, until its first frame (target: within 300 ms);
// - BM_SectionsPickerDrag: Home's first section dragged down the Window page's sections picker and
//   back, the pointer moved by the argument in pixels a frame, with the UI thread's processor time
//   of a frame in "thread_cpu_*" (target: at most 16 ms of UI-thread work a frame).
// Run under X (scripts/with-window-manager) for a real GL window; the offscreen platform measures
// the software renderer instead.
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/settings_run_facts.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/app/ui/library/pages_fixture.h"
#include "tests/support/qml_scene.h"
#include "tests/support/scanned_library.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QQmlContext>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

using namespace std::chrono_literals;

constexpr int libraryTracks = 100'000;

// The app state over the folder library, and the settings, in the store tree the dialog reads.
struct Library {
    kstest::PageStores stores;
    std::unique_ptr<app::AppState> state;
    app::StoreTree tree;

    Library() {
        const QString support = stores.dir.filePath(QStringLiteral("support"));
        QDir().mkpath(support);
        kstest::writeScannedLibrary(support + QStringLiteral("/library.db"), stores.dir.filePath(QStringLiteral("Music")),
                                    libraryTracks, 2000, 11, QStringLiteral("duration_ms = 120000 + (id % 300) * 1000"));
        state = std::make_unique<app::AppState>(app::AppStateParts{stores.combined, stores.settings, stores.secrets, stores.notices,
                                                                   nullptr, nullptr, nullptr, nullptr, support});
        kstest::runTask(state->init(), 120s);
        tree.give(QStringLiteral("AppSettings"), &stores.settings);
        tree.give(QStringLiteral("AppState"), state.get());
        // The facts of a desktop with second windows, two displays and the tray: every group drawn.
        app::SettingsRunFacts::setReader([](const app::SettingsContext&) {
            app::SettingsRunFacts facts;
            facts.secondWindows = true;
            facts.displays = {app::DisplayInfo{QStringLiteral("Studio"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040), 1, true},
                              app::DisplayInfo{QStringLiteral("Side"), QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1024), 1,
                                               false}};
            facts.installedCopy = true;
            facts.trayRunning = true;
            facts.exclusiveOutput = true;
            facts.chromiumBrowser = true;
            return facts;
        });
        app::SettingsRegistry::setBuilder(app::settingsPages);
    }
    ~Library() {
        app::SettingsRegistry::setBuilder({});
        app::SettingsRunFacts::setReader({});
        state->dispose();
    }
    app::SettingsContext context() { return app::SettingsContext{&stores.settings, &tree}; }
};

Library& library() {
    static Library lib;
    return lib;
}

void BM_SearchSettingsKeystroke(benchmark::State& state) {
    const QList<app::SettingPageDef> pages = app::settingsPages(library().context());
    QStringList keystrokes;
    for (const QString& word : {QStringLiteral("loudness"), QStringLiteral("lyr on")})
        for (qsizetype i = 1; i <= word.size(); ++i) keystrokes.append(word.left(i));
    qsizetype next = 0;
    qsizetype hits = 0;
    for (auto _ : state) {
        const QList<app::SettingHit> found = app::searchSettings(pages, keystrokes[next]);
        hits += found.size();
        benchmark::DoNotOptimize(found);
        next = (next + 1) % keystrokes.size();
    }
    if (hits == 0) state.SkipWithError("no search found anything");
}

const char* const hostQml = R"(
import QtQuick
import Kestrand

Rectangle {
    id: root
    width: 1260
    height: 900
    color: Fx.base
    property var route: null
    function open(page, row) { route = SettingsDialogHost.showSettingsDialog(root, page, row) }
    function close() { if (route) route.close(undefined) }
}
)";

struct DialogScene {
    kstest::QmlScene scene{QString::fromLatin1(hostQml), QSize(1260, 900), [](QQmlEngine& engine) {
                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &library().tree);
                           }};

    DialogScene() { scene.waitForFrame(); }
    QQuickItem* dialog() const { return scene.item(QStringLiteral("settingsDialog")); }
    bool open(const QString& page, const QString& row = {}) {
        QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, page), Q_ARG(QVariant, row));
        return kstest::runUntil([this] { return dialog() != nullptr; }, 20s);
    }
    bool close() {
        QMetaObject::invokeMethod(scene.root(), "close");
        return kstest::runUntil([this] { return dialog() == nullptr; }, 20s) && scene.waitForFrame();
    }
};

// The first frame of the dialog opened at `page`, each iteration from closed.
void timeDialogFirstFrame(benchmark::State& state, const QString& page) {
    library();
    DialogScene dialog;
    std::vector<double> cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        const qint64 cpuStart = ksbench::threadCpuNs();
        timer.start();
        if (!dialog.open(page) || !dialog.scene.waitForFrame()) {
            state.SkipWithError("the dialog did not open");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
        if (!dialog.close()) {
            state.SkipWithError("the dialog did not close");
            return;
        }
    }
    if (!cpu.empty()) state.counters["thread_cpu_ms"] = ksbench::percentile(cpu, 0.5);
}

void BM_SettingsFirstFrame(benchmark::State& state) { timeDialogFirstFrame(state, QStringLiteral("audio")); }

void BM_CommandsPageFirstFrame(benchmark::State& state) { timeDialogFirstFrame(state, QStringLiteral("commands")); }

void BM_SectionsPickerDrag(benchmark::State& state) {
    library();
    DialogScene dialog;
    if (!dialog.open(QStringLiteral("window"), QStringLiteral("home.sections"))) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    // Past the fade-in and the scroll to the row.
    kstest::runUntil([] { return false; }, 900ms);
    const QList<QQuickItem*> grips = dialog.scene.items(QStringLiteral("sectionGrip"));
    if (grips.size() < 3) {
        state.SkipWithError("the picker has too few sections");
        return;
    }
    // From the first grip down to the last and back, by the argument a frame.
    const QPointF start = dialog.scene.centreOf(grips.first());
    const double reach = dialog.scene.centreOf(grips.last()).y() - start.y();
    const double step = double(state.range(0));
    dialog.scene.mousePress(start);
    dialog.scene.waitForFrame();
    double offset = 0, direction = 1;
    std::vector<double> frames, cpu;
    for (auto _ : state) {
        offset += direction * step;
        if (offset >= reach || offset <= 0) {
            offset = std::clamp(offset, 0.0, reach);
            direction = -direction;
        }
        QElapsedTimer timer;
        const qint64 cpuStart = ksbench::threadCpuNs();
        timer.start();
        dialog.scene.mouseMove(start + QPointF(0, offset));
        if (!dialog.scene.waitForFrame()) {
            state.SkipWithError("the window drew no frame");
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        frames.push_back(seconds * 1000);
        cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
        state.SetIterationTime(seconds);
    }
    // Dropped where it started, so that the order is as before.
    dialog.scene.mouseMove(start);
    dialog.scene.mouseRelease(start);
    ksbench::reportFrameTimes(state, frames);
    if (!cpu.empty()) {
        state.counters["thread_cpu_median_ms"] = ksbench::percentile(cpu, 0.5);
        state.counters["thread_cpu_p95_ms"] = ksbench::percentile(cpu, 0.95);
    }
    dialog.close();
}

void BM_WindowPageScroll(benchmark::State& state) {
    library();
    DialogScene dialog;
    if (!dialog.open(QStringLiteral("window"))) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    // Past the fade-in, so that every frame measured is a frame of scrolling alone.
    kstest::runUntil([] { return false; }, 600ms);
    QQuickItem* content = dialog.scene.item(QStringLiteral("settingsContent"));
    if (!content) {
        state.SkipWithError("the page has no content");
        return;
    }
    dialog.scene.waitForFrame();
    const double step = double(state.range(0));
    const double end = content->property("contentHeight").toDouble() - content->height();
    if (end <= step) {
        state.SkipWithError("the page is too short to scroll");
        return;
    }
    double y = 0, direction = 1;
    std::vector<double> frames, cpu;
    for (auto _ : state) {
        y += direction * step;
        if (y >= end || y <= 0) {
            y = std::clamp(y, 0.0, end);
            direction = -direction;
        }
        QElapsedTimer timer;
        const qint64 cpuStart = ksbench::threadCpuNs();
        timer.start();
        content->setProperty("contentY", y);
        if (!dialog.scene.waitForFrame()) {
            state.SkipWithError("the window drew no frame");
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        frames.push_back(seconds * 1000);
        cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
        state.SetIterationTime(seconds);
    }
    ksbench::reportFrameTimes(state, frames);
    if (!cpu.empty()) {
        state.counters["thread_cpu_median_ms"] = ksbench::percentile(cpu, 0.5);
        state.counters["thread_cpu_p95_ms"] = ksbench::percentile(cpu, 0.95);
    }
    dialog.close();
}

} // namespace

BENCHMARK(BM_SearchSettingsKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_CommandsPageFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_SectionsPickerDrag)->Arg(6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_WindowPageScroll)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
