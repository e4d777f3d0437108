// The galaxy backdrop at 1440 x 900: the time from a change of the sky until the window has drawn
// the frame, while it runs its shader live (a warp kept going) and while it rests on its still;
// and the time to render one still offscreen. Run under X (scripts/with-window-manager) for a
// real GL window (llvmpipe under Xvfb); the offscreen platform draws no shaders.
#include "app/ui/fx/art/galaxy_backdrop_state.h"
#include "bench/frame_times.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <vector>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

using namespace std::chrono_literals;

const char* galaxyQml = R"(
import QtQuick
import Kestrand
Rectangle {
    width: 1440
    height: 900
    color: Fx.surface
    QtObject { id: signal; objectName: "warp"; signal pulse() }
    GalaxyBackdrop { objectName: "galaxy"; anchors.fill: parent; warp: signal }
    Rectangle { objectName: "blink"; width: 2; height: 2; color: "transparent" }
}
)";

struct Galaxy {
    kstest::QmlScene scene{QString::fromUtf8(galaxyQml), QSize(1440, 900)};
    QQuickItem* item = scene.item(QStringLiteral("galaxy"));
    QObject* warp = scene.root()->findChild<QObject*>(QStringLiteral("warp"));
    app::GalaxyBackdropState* sky = item ? qvariant_cast<app::GalaxyBackdropState*>(item->property("skyModel")) : nullptr;

    bool ready() {
        scene.window().resize(1440, 900);
        return item && warp && sky && kstest::runUntil([&] { return sky->programReady(); }, 30s);
    }
};

void BM_GalaxyLiveFrame(benchmark::State& state) {
    Galaxy galaxy;
    if (!galaxy.ready()) {
        state.SkipWithError("the galaxy's shader did not load");
        return;
    }
    std::vector<double> frames;
    for (auto _ : state) {
        // A pulse each frame keeps the warp, and so the shader, running.
        QMetaObject::invokeMethod(galaxy.warp, "pulse");
        QElapsedTimer timer;
        timer.start();
        galaxy.sky->tick();
        if (!galaxy.scene.waitForFrame()) {
            state.SkipWithError("the window drew no frame");
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        frames.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    ksbench::reportFrameTimes(state, frames);
}

void BM_GalaxyRestingFrame(benchmark::State& state) {
    Galaxy galaxy;
    if (!galaxy.ready() || !kstest::runUntil([&] { return galaxy.sky->showsStill(); }, 60s)) {
        state.SkipWithError("the galaxy did not come to rest");
        return;
    }
    QQuickItem* blink = galaxy.scene.item(QStringLiteral("blink"));
    std::vector<double> frames;
    bool on = false;
    for (auto _ : state) {
        // Something else on the window changes; the galaxy draws its still.
        on = !on;
        QElapsedTimer timer;
        timer.start();
        blink->setProperty("color", on ? QColor(Qt::white) : QColor(Qt::transparent));
        if (!galaxy.scene.waitForFrame()) {
            state.SkipWithError("the window drew no frame");
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        frames.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    ksbench::reportFrameTimes(state, frames);
}

void BM_GalaxyStill(benchmark::State& state) {
    Galaxy galaxy;
    if (!galaxy.ready() || !kstest::runUntil([&] { return galaxy.sky->showsStill(); }, 60s)) {
        state.SkipWithError("the galaxy did not come to rest");
        return;
    }
    std::vector<double> stills;
    for (auto _ : state) {
        const int before = galaxy.item->property("stills").toInt();
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(galaxy.item, "renderStill");
        if (!kstest::runUntil([&] { return galaxy.item->property("stills").toInt() > before; }, 10s)) {
            state.SkipWithError("no still came");
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        stills.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    ksbench::reportFrameTimes(state, stills);
}

} // namespace

BENCHMARK(BM_GalaxyLiveFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_GalaxyRestingFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_GalaxyStill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
