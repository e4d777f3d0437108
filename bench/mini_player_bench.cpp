// The mini player's toggle command: the time from the command (off to always) until the window
// is shown on the screen and has drawn a frame, over real second windows on the offscreen
// desktop and a real player. Each run turns it off again and waits for the window to close.
#include "app/mini/mini_player.h"
#include "bench/frame_times.h"
#include "tests/app/mini/mini_world.h"
#include "app/windows/frame_wait.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

using namespace std::chrono_literals;

void BM_MiniPlayerShownAfterTheCommand(benchmark::State& state) {
    kstest::MiniWorld world(QPoint(2200, 200), &ks::Clock::system());
    world.mini->start();
    world.play({world.track(QStringLiteral("t1"), QStringLiteral("Low Tide"), 30, QStringLiteral("c1"))});
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        kstest::runTask(world.scope->settings.toggleMini());
        const bool shown = kstest::runUntil([&] { return world.mini->shown() && world.miniVisible(); }, 5s);
        if (!shown) {
            state.SkipWithError("the mini player did not show");
            break;
        }
        kstest::runTask(app::frameEnded(world.mini->window()->view(), ks::Clock::system(), 1000));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        kstest::runTask(world.scope->settings.toggleMini());
        kstest::runUntil([&] { return world.windows->open().isEmpty(); }, 5s);
    }
}

} // namespace

BENCHMARK(BM_MiniPlayerShownAfterTheCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
