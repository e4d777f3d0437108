// What a frame of the main window costs on the home page: the library shell's real window
// (1280 x 800) over the program's own objects, a folder library of 48 albums with covers of their
// own, so that the hero's wall and the album rows show pictures, and the sidebar's meters off. Run
// under X (scripts/with-window-manager, Mesa's llvmpipe) as users have it; the offscreen platform
// measures the software renderer instead. The figures are the whole process's processor time (the
// rasteriser's threads too), which a loaded machine inflates far less than wall time.
//   - BM_HomeFullFrame: the page's width changes by a pixel every frame, so that every picture
//     the window keeps is drawn again, as a resize does: "process_cpu_ms" a frame against 20 ms.
//   - BM_HomeScrollFrame: the page scrolls by a pixel every frame, so that everything on it is
//     drawn again while the window keeps its size: "process_cpu_ms" a frame.
//   - BM_HomeStillFrame: the window is asked for frames while nothing on it changes, as when only
//     a small live item outside the page moves: "process_cpu_ms" a frame.
//   - BM_HomePlaying: a track plays for 10 s on the home page with nothing else done:
//     "cpu_percent" of one core (target 15 %) and "frames_per_s".
#include "app/playback/player_service.h"
#include "app/start/composition.h"
#include "app/state/app_settings.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>

#include <memory>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

constexpr int albumCount = 48;
constexpr int framesPerRound = 40;

std::vector<kstest::FixtureAlbum> coveredAlbums() {
    std::vector<kstest::FixtureAlbum> albums;
    for (int i = 0; i < albumCount; ++i) {
        kstest::FixtureAlbum album;
        album.artist = QStringLiteral("Artist %1").arg(i / 4 + 1);
        album.title = QStringLiteral("Album %1").arg(i + 1);
        album.year = 1970 + i;
        album.genre = i % 2 ? QStringLiteral("Rock") : QStringLiteral("Jazz");
        // Covers of colours spread around the wheel.
        album.cover = QColor::fromHsv((i * 47) % 360, 160 + (i * 13) % 80, 200).rgb() & 0xffffff;
        album.tracks = {QStringLiteral("One"), QStringLiteral("Two")};
        album.seconds = i == 0 ? 60 : 1;
        albums.push_back(album);
    }
    return albums;
}

// The library shell on the home page, its covers loaded.
struct HomeWindow {
    kstest::ProgramWorld world;
    std::unique_ptr<kstest::QmlScene> scene;

    HomeWindow() {
        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        kstest::makeFolderLibrary(music, coveredAlbums());
        world.addFolder(music);
        kstest::runTask(world.composition().settings().setAnalyzerOpen(false), 10s);
        scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
        if (!kstest::runUntil([&] { return coversShown() >= 12; }, 30s))
            throw std::runtime_error("the home page's wall showed no covers");
        // The pictures that are still on their way, and the wall's first swaps.
        for (int i = 0; i < 60; ++i) scene->waitForFrame();
    }

    int coversShown() const {
        int shown = 0;
        for (QQuickItem* art : scene->items(QStringLiteral("wallTileArt")))
            if (art->property("showing").toBool()) ++shown;
        return shown;
    }
};

std::unique_ptr<HomeWindow> shared;

// Made once for every case, and ended before the application.
HomeWindow& home() {
    if (!shared) shared = std::make_unique<HomeWindow>();
    return *shared;
}

// Draws `framesPerRound` frames an iteration, each after `change`, and reports the process's
// processor time a frame.
void timeFrames(benchmark::State& state, const std::function<void(int)>& change) {
    HomeWindow& window = home();
    std::vector<double> perFrame;
    int frame = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = ksbench::processCpuMs();
        for (int i = 0; i < framesPerRound; ++i, ++frame) {
            change(frame);
            if (!window.scene->waitForFrame()) {
                state.SkipWithError("the window drew no frame");
                return;
            }
        }
        perFrame.push_back((ksbench::processCpuMs() - cpuStart) / framesPerRound);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9 / framesPerRound);
    }
    state.counters["process_cpu_ms"] = ksbench::percentile(perFrame, 0.5);
    state.counters["process_cpu_max_ms"] = *std::max_element(perFrame.begin(), perFrame.end());
}

void BM_HomeFullFrame(benchmark::State& state) {
    HomeWindow& window = home();
    QQuickItem* root = window.scene->root();
    timeFrames(state, [root](int frame) { root->setWidth(frame % 2 ? 1279 : 1280); });
    root->setWidth(1280);
    window.scene->waitForFrame();
}
BENCHMARK(BM_HomeFullFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HomeScrollFrame(benchmark::State& state) {
    HomeWindow& window = home();
    QQuickItem* scroll = window.scene->item(QStringLiteral("homeScroll"));
    if (!scroll) {
        state.SkipWithError("the home page has no scroll");
        return;
    }
    timeFrames(state, [scroll](int frame) { scroll->setProperty("contentY", frame % 2 ? 1.0 : 0.0); });
    scroll->setProperty("contentY", 0.0);
    window.scene->waitForFrame();
}
BENCHMARK(BM_HomeScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HomeStillFrame(benchmark::State& state) {
    timeFrames(state, [](int) {});
}
BENCHMARK(BM_HomeStillFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HomePlaying(benchmark::State& state) {
    HomeWindow& window = home();
    window.world.playAlbum(QStringLiteral("Album 1"));
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&window.scene->window(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    double cpuPercent = 0, framesPerSecond = 0;
    for (auto _ : state) {
        frames = 0;
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = ksbench::processCpuMs();
        kstest::runUntil([] { return false; }, 10s);
        const double elapsedMs = double(timer.nsecsElapsed()) / 1e6;
        cpuPercent += 100 * (ksbench::processCpuMs() - cpuStart) / elapsedMs;
        framesPerSecond += frames * 1e3 / elapsedMs;
        state.SetIterationTime(elapsedMs / 1e3);
    }
    QObject::disconnect(counting);
    kstest::runTask(window.world.player().pause(), 10s);
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_percent"] = cpuPercent / runs;
    state.counters["frames_per_s"] = framesPerSecond / runs;
}
BENCHMARK(BM_HomePlaying)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // The program's own render loop.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "threaded");
    return ksbench::runWindowBenchmarks(argc, argv, [] { shared.reset(); });
}
