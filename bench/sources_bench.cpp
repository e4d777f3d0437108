// The add-server dialog at KS Server while servers announce themselves on the network: 50
// announcements, each drawn before the next, with the UI thread's processor time per frame.
// Target: at most 16 ms of UI-thread work for each frame (llvmpipe under Xvfb).
#include "app/backends/ksserver/dns_sd_browser.h"
#include "app/backends/ksserver/ks_discovery.h"
#include "app/ui/settings/add_server_dialog.h"
#include "app/ui/settings/ks/ks_add_flow.h"
#include "bench/frame_times.h"

#include <QQmlContext>

#include <memory>

namespace {

// Finds nothing by itself: the benchmark puts the servers into the discovery.
class QuietBrowser : public app::DnsSdBrowser {
public:
    QCoro::Task<void> start() override { co_return; }
    void resolve(const QString&) override {}
    void stop() override {}
};

void BM_KsAnnouncements(benchmark::State& state) {
    app::AddServerModel::setKsBrowser([] { return std::make_unique<QuietBrowser>(); });
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: hostRoot
    color: Fx.base
    property var launcher: null
    function open() {
        launcher = dialog.createObject(hostRoot, { kinds: ["ksserver"] })
        launcher.open(hostRoot)
    }
    Component { id: dialog; AddServerDialog {} }
}
)"),
                           QSize(900, 1400));
    QMetaObject::invokeMethod(scene.root(), "open");
    if (!kstest::runUntil([&] { return scene.item(QStringLiteral("addServerDialog")) != nullptr; })) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    auto* model = scene.root()->property("launcher").value<QObject*>()->property("model").value<app::AddServerModel*>();
    app::KsAddFlow* flow = model ? model->ksFlow() : nullptr;
    if (!flow || !flow->discovery()) {
        state.SkipWithError("the dialog has no KS Server steps");
        return;
    }
    std::vector<double> frames;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) flow->discovery()->lose(QStringLiteral("s%1").arg(i));
        scene.waitForFrame();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 50; ++i) {
            const qint64 cpuStart = ksbench::threadCpuNs();
            flow->discovery()->put(QStringLiteral("s%1").arg(i),
                                   app::KsFound{QStringLiteral("Server %1 in the hall").arg(i),
                                                QStringLiteral("10.0.%1.%2:3650").arg(i / 200).arg(i % 200 + 1), std::nullopt});
            scene.waitForFrame();
            frames.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    ksbench::reportFrameTimes(state, frames);
    app::AddServerModel::setKsBrowser({});
}
BENCHMARK(BM_KsAnnouncements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
