// The Sources page and the add-server dialog:
// - BM_SourcesPageFirstFrame: the settings dialog opened at the Sources page over 10 KS Servers
//   of 50 libraries each (signed in over HTTPS on 127.0.0.1) and a folder library of 100,000
//   tracks, from the open to the first frame that shows the servers' rows (target: within 300 ms);
// - BM_KsAnnouncements: the add-server dialog at KS Server while servers announce themselves on
//   the network: 50 announcements, each drawn before the next, with the UI thread's processor
//   time per frame (target: at most 16 ms of UI-thread work for each frame, llvmpipe under Xvfb).
#include "app/backends/ksserver/dns_sd_browser.h"
#include "app/backends/ksserver/ks_discovery.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/ui/settings/sources/add_server_dialog.h"
#include "app/ui/settings/ks/ks_add_flow.h"
#include "app/ui/settings/settings_registry.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/app/ui/library/pages_fixture.h"
#include "tests/support/scanned_library.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QQmlContext>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <list>
#include <memory>

// Drives two real dialogs in a QML scene and times them until their frames are drawn. The settings
// benchmark uses one shared Sources fixture, which writes a scanned folder library, starts an
// AppState on it, signs in to the fake servers and puts the state in the store tree the QML reads.
// The announcement benchmark needs none of that: it swaps in a browser that finds nothing and puts
// servers into the dialog's discovery by hand. Both report wall time by hand and the UI thread's
// processor time as counters.
Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

using namespace std::chrono_literals;

constexpr int serverCount = 10;
constexpr int librariesEach = 50;
constexpr int folderTracks = 100'000;

// The app state signed in to the servers, over the folder library, in the store tree the dialog reads.
struct Sources {
    std::list<kstest::FakeKsServer> servers;
    kstest::PageStores stores;
    std::unique_ptr<app::AppState> state;
    app::StoreTree tree;

    Sources() {
        const QString support = stores.dir.filePath(QStringLiteral("support"));
        QDir().mkpath(support);
        // The database has to lie in the support folder before AppState starts on that folder. The
        // expression spreads the durations from 120,000 to 419,000 ms: id 299 gets the longest,
        // and id 300 starts again at 120,000.
        kstest::writeScannedLibrary(support + QStringLiteral("/library.db"), stores.dir.filePath(QStringLiteral("Music")),
                                    folderTracks, 2000, 11, QStringLiteral("duration_ms = 120000 + (id % 300) * 1000"));
        state = std::make_unique<app::AppState>(app::AppStateParts{stores.combined, stores.settings, stores.secrets, stores.notices,
                                                                   nullptr, nullptr, nullptr, nullptr, support});
        // Start-up runs to its end before the first server is connected, with a long limit because
        // the folder library is large.
        kstest::runTask(state->init(), 120s);
        for (int s = 0; s < serverCount; ++s) {
            kstest::FakeKsServer& server = servers.emplace_back();
            server.makeLibrary(20);
            nlohmann::ordered_json libraries = nlohmann::ordered_json::array();
            for (int l = 1; l <= librariesEach; ++l)
                libraries.push_back({{"id", "lib" + std::to_string(l)}, {"name", "Shelf " + std::to_string(l)}, {"trackCount", 200 * l}});
            // Replaces the server's library list after makeLibrary and before serving and sign-in,
            // so the connection meets all 50 shelves. Their track counts run from 200 for shelf 1
            // to 10,000 for shelf 50.
            server.libraries = libraries;
            server.serveLibrary();
            kstest::runTask(state->connectKsServer(server.address().toString(), server.token), 60s);
        }
        tree.give(QStringLiteral("AppSettings"), &stores.settings);
        tree.give(QStringLiteral("AppState"), state.get());
        // The builder is set for the whole process, not for one dialog, so the destructor takes it
        // back.
        app::SettingsRegistry::setBuilder(app::settingsPages);
    }
    // The body runs before any member is destroyed, so dispose still finds the servers, stores and
    // tree in place.
    ~Sources() {
        app::SettingsRegistry::setBuilder({});
        state->dispose();
    }
};

// Built on the first call and kept until the program ends, so the costly set-up happens once even
// if the benchmark function is entered several times.
Sources& sources() {
    static Sources made;
    return made;
}

void BM_SourcesPageFirstFrame(benchmark::State& state) {
    Sources& made = sources();
    // The constructor does not look at the outcome of each sign-in; a server that failed to join
    // is noticed here, before a page with fewer rows could give a flattering time.
    if (made.state->servers().size() != serverCount) {
        state.SkipWithError("not every server was added");
        return;
    }
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    color: Fx.base
    property var route: null
    function open() { route = SettingsDialogHost.showSettingsDialog(root, "sources", "") }
    function close() { if (route) route.close(undefined) }
}
)"),
                           QSize(1260, 900),
                           [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("stores"), &made.tree); });
    scene.waitForFrame();
    std::vector<double> cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        // Read before the wall clock starts, so the reading itself does not count towards the wall
        // time.
        const qint64 cpuStart = ksbench::threadCpuNs();
        timer.start();
        QMetaObject::invokeMethod(scene.root(), "open");
        // Finding the card is not enough: it must also be visible and have a height, as an item
        // can exist before it is laid out.
        const bool shown = kstest::runUntil([&] {
            QQuickItem* card = scene.item(QStringLiteral("ksServersCard"));
            return card && card->isVisible() && card->height() > 0;
        }, 20s);
        // The condition above speaks of items, not of pixels, so one more frame is awaited before
        // the time is taken.
        if (!shown || !scene.waitForFrame()) {
            state.SkipWithError("the page showed no servers");
            return;
        }
        // Taken before the close, so only opening counts.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cpu.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
        QMetaObject::invokeMethod(scene.root(), "close");
        // The old dialog must be gone before the next iteration; otherwise the search for
        // "ksServersCard" could find the old card and end the next measurement too early.
        if (!kstest::runUntil([&] { return scene.item(QStringLiteral("settingsDialog")) == nullptr; }, 20s)) {
            state.SkipWithError("the dialog did not close");
            return;
        }
        scene.waitForFrame();
    }
    // Reports the median, so one slow opening among the ten hardly moves it.
    if (!cpu.empty()) state.counters["thread_cpu_ms"] = ksbench::percentile(cpu, 0.5);
}
BENCHMARK(BM_SourcesPageFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Finds nothing by itself: the benchmark puts the servers into the discovery.
class QuietBrowser : public app::DnsSdBrowser {
public:
    // Completes at once and announces nothing, so only the benchmark's own puts change the list.
    QCoro::Task<void> start() override { co_return; }
    void resolve(const QString&) override {}
    void stop() override {}
};

void BM_KsAnnouncements(benchmark::State& state) {
    // Must be set before the dialog opens, so that the dialog's model gets the quiet browser and
    // real announcements on the network cannot add rows or frames.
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
    // The launcher property holds the opened dialog, whose model property leads to the KS steps. A
    // model of another type comes out as null, which the next lines turn into an error message.
    auto* model = scene.root()->property("launcher").value<QObject*>()->property("model").value<app::AddServerModel*>();
    app::KsAddFlow* flow = model ? model->ksFlow() : nullptr;
    if (!flow || !flow->discovery()) {
        state.SkipWithError("the dialog has no KS Server steps");
        return;
    }
    std::vector<double> frames;
    for (auto _ : state) {
        // Empties the list before the clock starts, so each iteration grows it from 0 to 50 rows.
        // The frame after it keeps the work of removing rows out of the first announcement's
        // figure.
        for (int i = 0; i < 50; ++i) flow->discovery()->lose(QStringLiteral("s%1").arg(i));
        scene.waitForFrame();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 50; ++i) {
            // Each sample spans one put and the frame that draws it. Waiting for a frame every
            // time keeps several announcements from being drawn together, which would hide the
            // cost of a single one.
            const qint64 cpuStart = ksbench::threadCpuNs();
            // Each server gets its own key and address. For i = 49 the two computed parts are 0
            // and 50; adding 1 keeps the last part from being 0.
            flow->discovery()->put(QStringLiteral("s%1").arg(i),
                                   app::KsFound{QStringLiteral("Server %1 in the hall").arg(i),
                                                QStringLiteral("10.0.%1.%2:3650").arg(i / 200).arg(i % 200 + 1), std::nullopt});
            scene.waitForFrame();
            frames.push_back(double(ksbench::threadCpuNs() - cpuStart) / 1e6);
        }
        // The iteration's time covers all 50 announcements together, while frames gathers single
        // ones over all iterations: 10 times 50 makes 500 samples.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    ksbench::reportFrameTimes(state, frames);
    app::AddServerModel::setKsBrowser({});
}
BENCHMARK(BM_KsAnnouncements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
