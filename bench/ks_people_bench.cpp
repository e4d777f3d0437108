// The KS Server people screens over the fake KS Server on 127.0.0.1:
// - BM_PeoplePanelFirstFrame: the people panel of 500 accounts and 200 waiting codes, from its
//   making until the frame that shows their first rows, both lists read over HTTPS meanwhile
//   (target: within 300 ms);
// - BM_PairDialogTick: one second of the pair-device dialog's countdown, its rebuild and the frame
//   it draws, with the UI thread's processor time in "thread_cpu_*" (target: at most 2 ms) and
//   "qr_made", the QR symbols made over all ticks (target: 0, since the link did not change).
// Run under X (scripts/with-window-manager) for a real GL window; the offscreen platform measures
// the software renderer instead.
#include "app/backends/ksserver/ks_loopback.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/ui/settings/ks/ks_qr_code.h"
#include "app/ui/settings/ks/ks_screen_clock.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/app/backends/ksserver/fake_ks_people.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

struct Server {
    kstest::FakeKsServer fake;
    kstest::FakeKsPeople people{fake};
    app::KsLoopback relay{0};
    std::unique_ptr<app::KsServerBackend> backend;

    Server() {
        fake.setFeatures({"accounts", "access", "code-access", "recovery", "pairing"});
        fake.makeLibrary(1);
        fake.serveLibrary();
        people.addUser(Json{{"id", "o"}, {"name", "Ada"}, {"role", "owner"}});
        for (int i = 1; i < 500; ++i)
            people.addUser(Json{{"id", "u" + std::to_string(i)}, {"name", "Person " + std::to_string(i)}, {"role", "member"},
                                {"createdAt", QDateTime(QDate(2026, 1 + i % 12, 1 + i % 28), QTime(9, 0)).toUTC().toString(Qt::ISODate).toStdString()}});
        for (int i = 0; i < 200; ++i)
            people.addInvite(Json{{"id", "i" + std::to_string(i)}, {"forName", "Guest " + std::to_string(i)},
                                  {"code", "KS-" + std::to_string(1000 + i) + "-QX"},
                                  {"madeAt", QDateTime(QDate(2026, 1 + i % 12, 1 + i % 28), QTime(10, 0)).toUTC().toString(Qt::ISODate).toStdString()},
                                  {"expiresAt", "2030-01-01T00:00:00Z"}});
        backend = std::make_unique<app::KsServerBackend>(fake.key(), QStringLiteral("den"), fake.address(), true, fake.token, &relay);
        kstest::runTask(backend->load());
    }
};

Server& server() {
    static Server made;
    return made;
}

const char* const hostQml = R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    color: Fx.base
    property var shown: null
    function panel(server) { shown = peoplePanel.createObject(root, { server: server, x: 40, width: 680 }) }
    function pair(server) { shown = pairing.createObject(root, { server: server }); shown.open(root) }
    function drop() { if (shown) shown.destroy(); shown = null }
    Component { id: peoplePanel; KsServerPeople {} }
    Component { id: pairing; KsPairDevice {} }
}
)";

void BM_PeoplePanelFirstFrame(benchmark::State& state) {
    Server& made = server();
    kstest::QmlScene scene(QString::fromLatin1(hostQml), QSize(760, 900));
    scene.waitForFrame();
    std::vector<double> cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        const qint64 cpuStart = ksbench::threadCpuNs();
        timer.start();
        QMetaObject::invokeMethod(scene.root(), "panel", Q_ARG(QVariant, QVariant::fromValue<QObject*>(made.backend.get())));
        // Looked up once while the panel is still small: a walk of the item tree at every turn of
        // the loop would be measured with the panel.
        const QPointer<QQuickItem> rows = scene.item(QStringLiteral("ksPeopleRows"));
        const bool listed = rows && kstest::runUntil([&] { return rows && rows->isVisible() && rows->height() > 1000; }, 20s);
        if (!listed || !scene.waitForFrame()) {
            state.SkipWithError("the panel showed no rows");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
        QMetaObject::invokeMethod(scene.root(), "drop");
        scene.waitForFrame();
    }
    if (!cpu.empty()) state.counters["thread_cpu_ms"] = ksbench::percentile(cpu, 0.5);
}

void BM_PairDialogTick(benchmark::State& state) {
    Server& made = server();
    kstest::FakeClock clock(QDateTime::currentMSecsSinceEpoch());
    app::setKsScreenClock(&clock);
    made.people.offers = {{QStringLiteral("kestrand:pair?id=den&s=Vq7mP2xWc9LbA0ZsR4tYhN1uJ6eK8dGf&a=https%3A%2F%2F192.168.1.20%3A3650%2F"),
                           QDateTime::fromMSecsSinceEpoch(clock.nowMs() + 24 * 3600 * 1000)}};
    {
        kstest::QmlScene scene(QString::fromLatin1(hostQml), QSize(900, 860));
        QMetaObject::invokeMethod(scene.root(), "pair", Q_ARG(QVariant, QVariant::fromValue<QObject*>(made.backend.get())));
        const bool offered = kstest::runUntil([&] {
            QQuickItem* qr = scene.item(QStringLiteral("ksPairQr"));
            return qr && qr->isVisible() && !qr->property("text").toString().isEmpty();
        }, 20s);
        // Past the dialog's fade-in, so that every frame measured is a tick's alone.
        kstest::runUntil([] { return false; }, 600ms);
        if (!offered || !scene.waitForFrame()) {
            state.SkipWithError("the dialog showed no link");
        } else {
            const qint64 symbols = app::KsQrCode::made();
            std::vector<double> cpu;
            for (auto _ : state) {
                const qint64 cpuStart = ksbench::threadCpuNs();
                QElapsedTimer timer;
                timer.start();
                clock.advance(1000);
                if (!scene.waitForFrame()) {
                    state.SkipWithError("the window drew no frame");
                    break;
                }
                state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
                cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
            }
            if (!cpu.empty()) {
                state.counters["thread_cpu_median_ms"] = ksbench::percentile(cpu, 0.5);
                state.counters["thread_cpu_p95_ms"] = ksbench::percentile(cpu, 0.95);
            }
            state.counters["qr_made"] = double(app::KsQrCode::made() - symbols);
        }
        QMetaObject::invokeMethod(scene.root(), "drop");
    }
    app::setKsScreenClock(nullptr);
}

} // namespace

BENCHMARK(BM_PeoplePanelFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PairDialogTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
