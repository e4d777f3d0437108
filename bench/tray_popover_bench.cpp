// The tray popover on a real X server with a window manager (scripts/with-window-manager: Xvfb,
// openbox, Mesa's llvmpipe), over the tray's own world (tests/app/tray/popover_world.h: a real
// player over files the fixtures make, the real second windows, the host's end of the tray
// channel played by the benchmark) on the real clock:
//   - BM_TrayClickToPopover: a click on the icon until the popover's window is shown with what
//     plays now and has drawn a frame (target 300 ms). Between rounds the next track plays, so
//     each round's content is new, and the popover is hidden.
//   - BM_HandedOverFiles: a batch of 500 audio files handed over as the file manager or a second
//     launch hands them over (the composition's opened-files path over the program's own
//     objects): the time until the first sound, and the UI thread's longest stall meanwhile
//     (targets 1 s and 16 ms).
#include "app/playback/player_service.h"
#include "app/start/composition.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/app/tray/popover_world.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/program_world.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

class DesktopPopoverWorld : public kstest::PopoverWorld {
public:
    DesktopPopoverWorld() : kstest::PopoverWorld(&ks::Clock::system()) {
        systemPointer = true;
        iconAt = {620, 776, 644, 800};
        monitors = {QVariantList{0, 0, 1280, 800, 1, 1}};
    }
};

// Whether the popover's window draws a frame within 5 s.
bool drawsAFrame(QQuickWindow* view) {
    if (!view) return false;
    bool drawn = false;
    const QMetaObject::Connection swapped = QObject::connect(view, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    view->update();
    const bool done = kstest::runUntil([&] { return drawn; }, 5s);
    QObject::disconnect(swapped);
    return done;
}

void BM_TrayClickToPopover(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X desktop: run under scripts/with-window-manager");
        return;
    }
    DesktopPopoverWorld world;
    QList<ks::Track> tracks;
    // A track for each round: the queue does not go round, so the last one stays current after it.
    for (int i = 0; i < 16; ++i)
        tracks << world.track(QStringLiteral("t%1").arg(i), QStringLiteral("Harbour Lights %1").arg(i), 60, QStringLiteral("c%1").arg(i));
    world.play(tracks);
    world.scene->window().requestActivate();
    world.tray->start();
    world.set(world.scope->settings.setCloseToTray(true));
    if (!kstest::runUntil([&] { return world.popover && world.popover->ready(); }, 30s)) {
        state.SkipWithError("the popover did not get ready");
        return;
    }
    std::vector<double> opens;
    int round = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("Harbour Lights %1").arg(round % tracks.size());
        QElapsedTimer timer;
        timer.start();
        world.userDoes(QStringLiteral("click"));
        const bool shown = kstest::runUntil(
            [&] {
                QQuickItem* shownTitle = world.popoverItem(QStringLiteral("trayTitle"));
                return world.popover->shown() && world.popoverVisible() && shownTitle &&
                       shownTitle->property("text").toString() == title;
            },
            10s);
        if (!shown || !drawsAFrame(world.popover->window()->view())) {
            QQuickItem* shownTitle = world.popoverItem(QStringLiteral("trayTitle"));
            const std::string seen =
                QStringLiteral("round %1: the popover did not show what plays (shown %2, visible %3, title \"%4\", wanted \"%5\")")
                    .arg(round)
                    .arg(world.popover->shown())
                    .arg(world.popoverVisible())
                    .arg(shownTitle ? shownTitle->property("text").toString() : QStringLiteral("none"), title)
                    .toStdString();
            state.SkipWithError(seen.c_str());
            return;
        }
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(opens.back() / 1e3);
        state.PauseTiming();
        world.popover->hide();
        kstest::runUntil([&] { return !world.popoverVisible(); }, 5s);
        ++round;
        kstest::runTask(world.player->next(), 10s);
        kstest::runUntil([&] { return world.player->currentIndex() == round % tracks.size(); }, 10s);
        state.ResumeTiming();
    }
    ksbench::reportFrameTimes(state, opens);
}
BENCHMARK(BM_TrayClickToPopover)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);

void BM_HandedOverFiles(benchmark::State& state) {
    kstest::ProgramWorld world;
    QTemporaryDir folder;
    kstest::FixtureSound sound = kstest::soundOf(kstest::AudioFormat::Mp3);
    sound.durationMs = 5000;
    const QString first = kstest::AudioFixtures::makeAll(folder.path(), {{QStringLiteral("0.mp3"), sound}}).first();
    QStringList paths{first};
    for (int i = 1; i < 500; ++i) {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("%1.mp3").arg(i));
        QFile::copy(first, path);
        paths << path;
    }
    const double idleGapMs = double(ksbench::idleLoopGapNs()) / 1e6;
    ksbench::WorstRuns worst;
    std::vector<double> firstSound;
    for (auto _ : state) {
        kstest::runTask(world.player().clearQueue(), 10s);
        QElapsedTimer timer;
        timer.start();
        std::optional<double> soundMs;
        const auto handOver = [&]() -> QCoro::Task<void> {
            QCoro::Task<void> opening = world.composition().openFiles(paths);
            co_await std::move(opening);
            while (!world.player().playing() && timer.elapsed() < 10'000) {
                QEventLoop wait;
                QTimer::singleShot(1, &wait, &QEventLoop::quit);
                wait.exec();
            }
            soundMs = double(timer.nsecsElapsed()) / 1e6;
        };
        const ksbench::WatchedTask& run = worst.add(ksbench::runTaskWatched(handOver(), 60s));
        if (!run.done || !world.player().playing() || world.player().entries().size() != paths.size()) {
            state.SkipWithError("the handed-over files did not all queue and play");
            return;
        }
        firstSound.push_back(*soundMs);
        state.SetIterationTime(*soundMs / 1e3);
    }
    state.counters["first_sound_ms"] = ksbench::percentile(firstSound, 0.5);
    state.counters["max_stall_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
    state.counters["idle_gap_ms"] = idleGapMs;
}
BENCHMARK(BM_HandedOverFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
