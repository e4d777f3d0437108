// The equalizer away from its panel, run under X (scripts/with-window-manager): from
// `EqWindow::open` until its own window shows in place (the target is 500 ms), and the signal-path
// card's work on the UI thread for each frame of its animation while a track plays (the target is
// 2 ms; with the basic render loop this includes drawing the frame, so it is an upper bound).
#include "app/eq/eq_controller.h"
#include "app/eq/ui/window/eq_window.h"
#include "app/playback/player_service.h"
#include "app/start/store_tree.h"
#include "app/ui/fx/models/record_maps.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/app/windows/second_window_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/program_world.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QQmlContext>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Each pass times one open of the shared window and then, with the timing paused, closes it, so
// that every open starts with no window showing.
void BM_EqWindowOpen(benchmark::State& state) {
    qunsetenv(app::SecondWindows::switchVariable);
    kstest::EqPanelWorld world;
    kstest::SecondWindowsHostScene host;
    // This comes before the content is made from the same engine, so that `stores` is there when
    // the content's bindings are first evaluated.
    host.scene->engine().rootContext()->setContextProperty(QStringLiteral("stores"), &world.tree);
    QQmlComponent* content = app::EqWindow::makeContent(host.scene->engine(), nullptr);
    app::EqWindow::shared().setUp(host.windows.get(), content, ks::Clock::system());
    if (!kstest::runTask(host.windows->enable())) {
        state.SkipWithError("no second windows here");
        return;
    }
    world.eq.setWindowAt(200, 100);
    std::vector<double> opens;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The limit of 15 s is far above the target, so a slow open is still measured; any result
        // other than `shown` ends the run as an error.
        const bool shown = kstest::runTask(app::EqWindow::shared().open(world.eq), 15s) == app::EqWindowOpened::shown;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // The benchmark takes seconds while `opens` holds milliseconds: an open of 0.25 s is kept
        // as 250.
        state.SetIterationTime(seconds);
        opens.push_back(seconds * 1000);
        if (!shown) {
            state.SkipWithError("the window did not show");
            break;
        }
        state.PauseTiming();
        kstest::runTask(app::EqWindow::shared().close(), 10s);
        // The close being answered is not enough: the next pass waits until the host lists no open
        // window, or it could meet the old one.
        kstest::runUntil([&] { return host.windows->open().isEmpty(); }, 5s);
        state.ResumeTiming();
    }
    // The shared object outlives this function, so it has to let go of the host's windows and the
    // content before either is destroyed.
    app::EqWindow::shared().setUp(nullptr, nullptr, ks::Clock::system());
    delete content;
    // With ten opens the 95th percentile takes index 9 of the sorted times, which is also the
    // longest.
    ksbench::reportFrameTimes(state, opens);
}
BENCHMARK(BM_EqWindowOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SignalPathCardTick(benchmark::State& state) {
    kstest::ProgramWorld world;
    const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
    kstest::FixtureSound flac;
    flac.format = kstest::AudioFormat::Flac;
    // At 60 frames a second the 30 warm and 600 measured frames take 10.5 s, so the track does not
    // end while they are drawn.
    flac.durationMs = 60'000;
    flac.sampleRate = 96000;
    flac.bitsPerSample = 24;
    flac.tags = {{"title", {"High"}}, {"artist", {"Ana Lind"}}, {"album", {"Rates"}}};
    kstest::AudioFixtures::make(music, QStringLiteral("Ana Lind/Rates/01 High.flac"), flac);
    world.addFolder(music);
    world.playAlbum(QStringLiteral("Rates"), 0);
    world.stores().reachAs<app::EqController>("EqController")->setOn(true);
    const auto scene = world.show(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#0b0b0f"
    property var track: ({})
    SignalPath { x: 20; y: 20; track: parent.track }
}
)"),
                                  QSize(420, 460));
    const std::optional<ks::Track> current = world.player().current();
    if (!current) {
        state.SkipWithError("nothing plays");
        return;
    }
    // The scene starts with an empty track; setting it on the root reaches the card through its
    // `parent.track` binding.
    scene->root()->setProperty("track", app::trackMap(*current));
    // These frames go untimed, so that the card's first drawing does not count as a tick.
    for (int warm = 0; warm < 30; ++warm) scene->waitForFrame();
    std::vector<double> busy;
    for (auto _ : state) {
        // The wall time includes the wait for the next frame, so the thread's processor time is
        // taken beside it; that is the figure to hold against the target.
        const qint64 before = ksbench::threadCpuNs();
        QElapsedTimer timer;
        timer.start();
        if (!scene->waitForFrame()) {
            state.SkipWithError("the window drew no frame");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        busy.push_back(double(ksbench::threadCpuNs() - before) / 1e6);
    }
    std::sort(busy.begin(), busy.end());
    state.counters["thread_cpu_p50_ms"] = ksbench::percentile(busy, 0.5);
    state.counters["thread_cpu_p95_ms"] = ksbench::percentile(busy, 0.95);
}
BENCHMARK(BM_SignalPathCardTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
