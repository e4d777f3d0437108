// The sidebar over 500 playlists: the time from making the sidebar until the window has drawn
// it with its rows (target: within 50 ms; with no playlists, for the rest of the sidebar's
// share), and the view-model's own reading of the stores. Run
// under X (scripts/with-window-manager) for a real GL window; the offscreen platform measures the
// software renderer instead.
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/start/store_tree.h"
#include "app/ui/shell/sidebar/sidebar_model.h"
#include "bench/frame_times.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

// Measures the sidebar at two depths over the same fixture. A Library fills a fake backend with
// the requested number of playlists, loads them into a PlaylistsStore and offers the stores
// through a StoreTree. One benchmark only builds the view-model on that tree; the other creates
// the QML Sidebar in a scene that sees the tree as the context property "stores". Fixture and
// scene are built before the timing loops, so loading the playlists is not part of either figure.
Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

// Member order matters: preferences takes its path from support and store keeps company with
// &preferences, so each is declared after what it needs. Destruction runs in reverse, so tree goes
// before the settings and store whose addresses it was given.
struct Library {
    kstest::TempAppSupport support;
    app::Preferences preferences{support.filePath(QStringLiteral("preferences.json"))};
    app::AppSettings settings;
    kstest::FakeBackend folders{QStringLiteral("folders"), QStringLiteral("Your folders")};
    app::CombinedBackend combined;
    app::PlaylistsStore store{&preferences};
    app::StoreTree tree;

    explicit Library(int playlists) {
        settings.load(preferences);
        folders.libraryList = {ks::Library{QStringLiteral("L1"), QStringLiteral("Music")}};
        for (int i = 0; i < playlists; ++i) {
            ks::Playlist playlist{.id = QStringLiteral("p%1").arg(i), .title = QStringLiteral("Playlist %1").arg(i)};
            playlist.trackCount = 40 + i % 60;
            folders.allPlaylists.append(playlist);
        }
        // The playlists must be in folders and folders in combined before the load, which reads
        // through combined.
        combined.setSources(&folders, {});
        kstest::runTask(store.load(combined));
        tree.give(QStringLiteral("AppSettings"), &settings);
        tree.give(QStringLiteral("PlaylistsStore"), &store);
    }
};

void BM_SidebarModelReads(benchmark::State& state) {
    Library library(int(state.range(0)));
    for (auto _ : state) {
        app::SidebarModel model;
        model.setStores(&library.tree);
        // No event loop turns between setStores and this check, so the model has to offer its
        // playlists synchronously to pass.
        if (model.playlists().size() != state.range(0)) state.SkipWithError("wrong playlists");
    }
}

void BM_SidebarFirstFrame(benchmark::State& state) {
    Library library(int(state.range(0)));
    kstest::QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nRectangle { width: 244; height: 900; color: Fx.base }\n"),
                           QSize(244, 900), [&](QQmlEngine& engine) {
                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &library.tree);
                           });
    QQmlComponent component(&scene.engine());
    component.setData("import QtQuick\nimport Kestrand\nSidebar { width: 244; height: 900 }\n", QUrl());
    // Lets the empty window draw once, so the first iteration does not pay for the window's own
    // first frame.
    scene.waitForFrame();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto* sidebar = qobject_cast<QQuickItem*>(component.create(scene.engine().rootContext()));
        if (!sidebar) {
            state.SkipWithError("no sidebar");
            break;
        }
        // An item made by create has no visual parent; without this line the scene would not draw
        // it.
        sidebar->setParentItem(scene.root());
        scene.waitForFrame();
        // The clock is read before the delete, so tearing down is not counted. Nanoseconds become
        // seconds: 25,000,000 gives 0.025.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        delete sidebar;
        scene.waitForFrame();
    }
}

} // namespace

BENCHMARK(BM_SidebarModelReads)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarFirstFrame)->Arg(0)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
