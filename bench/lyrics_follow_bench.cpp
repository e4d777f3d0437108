// Following a 200-line synced file while the song plays: the UI thread's processor time per second
// of playing (target: at most 2 % of one core). The player's position moves with the wall clock;
// the list, its fades and the follower's glides are real QML in a real window. ui_cpu_percent is
// all the UI thread did; with the basic render loop (offscreen) that includes drawing the window,
// which drawing_cpu_percent counts apart, leaving following_cpu_percent. Under X with
// QSG_RENDER_LOOP=threaded the drawing is on the render thread and the two figures meet. "Still"
// is the same window with playback paused.
#include "app/playback/player_service.h"
#include "app/ui/now_playing/lyrics/synced_lyrics_model.h"
#include "bench/frame_times.h"
#include "tests/app/ui/now_playing/bar/steered_player.h"
#include "tests/support/qml_scene.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <time.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

const char* sceneQml = R"(
import QtQuick
import Kestrand
Rectangle {
    width: 420; height: 720
    color: Fx.panel
    SyncedLyrics { anchors.fill: parent; anchors.margins: 16; model: follower }
}
)";

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// 200 lines 1.2 s apart, with a longer gap every 25 lines so that pauses with dots come by.
ks::Lyrics twoHundredLines() {
    ks::Lyrics lyrics;
    lyrics.synced = true;
    lyrics.source = ks::LyricsSource::sidecar;
    qint64 atMs = 2000;
    for (int i = 0; i < 200; ++i) {
        lyrics.lines.append({QStringLiteral("Line %1 of the song, with a few words more").arg(i + 1),
                             std::chrono::milliseconds(atMs)});
        atMs += i % 25 == 24 ? 10000 : 1200;
    }
    return lyrics;
}

void runFor(qint64 ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void follow(benchmark::State& state, bool playing) {
    auto player = std::make_unique<kstest::SteeredPlayer>(ks::Clock::system());
    kstest::SteeredPlayer* steered = player.get();
    app::PlayerService service(std::move(player));
    const ks::Lyrics lyrics = twoHundredLines();
    app::SyncedLyricsModel follower(lyrics, std::chrono::seconds(330), [] { return false; }, &service);
    kstest::QmlScene scene(QString::fromUtf8(sceneQml), QSize(420, 720), [&](QQmlEngine& engine) {
        engine.rootContext()->setContextProperty(QStringLiteral("follower"), &follower);
    });
    // Into the song, and settled, before the measuring starts.
    steered->setPosition(20'000'000);
    steered->setPlaying(playing);
    runFor(1500);

    // With the basic render loop the window syncs and draws on this thread too: that share is
    // counted apart (from the sync to the swap), so that what is left is the following itself.
    double drawing = 0, drawStart = 0;
    bool counting = false;
    QQuickWindow& window = scene.window();
    QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] {
        if (QThread::currentThread() == window.thread()) drawStart = threadCpuSeconds();
    }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (QThread::currentThread() == window.thread() && drawStart > 0 && counting)
            drawing += threadCpuSeconds() - drawStart;
        drawStart = 0;
    }, Qt::DirectConnection);

    double cpuTotal = 0, wallTotal = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        counting = true;
        const double cpuBefore = threadCpuSeconds();
        runFor(1000);
        const double cpu = threadCpuSeconds() - cpuBefore;
        counting = false;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        cpuTotal += cpu;
        wallTotal += seconds;
        state.SetIterationTime(seconds);
    }
    const auto share = [&](double cpu) { return wallTotal > 0 ? 100 * cpu / wallTotal : 0; };
    state.counters["ui_cpu_percent"] = share(cpuTotal);
    state.counters["drawing_cpu_percent"] = share(drawing);
    state.counters["following_cpu_percent"] = share(cpuTotal - drawing);
    state.counters["line"] = follower.first();
}

void BM_LyricsFollowPlaying(benchmark::State& state) { follow(state, true); }
void BM_LyricsFollowStill(benchmark::State& state) { follow(state, false); }

} // namespace

BENCHMARK(BM_LyricsFollowPlaying)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LyricsFollowStill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
