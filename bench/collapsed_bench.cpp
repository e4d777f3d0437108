// "view.collapse": the time from the command's switch of the window to compact mode until the
// collapsed player has been built and its first frame drawn, over the real shell, the real
// window state and real stores of a library with one server. Each run expands again and waits
// for the full layout.
#include "app/start/store_tree.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/shell/frame/shell_controls.h"
#include "app/windows/window_state.h"
#include "app/windows/frame_wait.h"
#include "bench/frame_times.h"
#include "tests/app/ui/library/pages_fixture.h"
#include "tests/support/qml_scene.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQmlContext>
#include <QtQml/qqmlextensionplugin.h>

// Registers the statically linked QML plugin with the program, so that "import Kestrand" in the
// scene below finds its types.
Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

using namespace std::chrono_literals;

// Several items may carry one name, so the first visible one wins. QQuickItem counts an item under
// a hidden parent as not visible, so a layout that is built but hidden gives null, which the waits
// below read as "not yet".
QQuickItem* shown(kstest::QmlScene& scene, const QString& name) {
    for (QQuickItem* item : scene.items(name))
        if (item->isVisible()) return item;
    return nullptr;
}

void BM_CollapseReachesItsFirstFrame(benchmark::State& state) {
    // The stores, the window state and the tree are declared ahead of the scene because the QML
    // gets plain pointers to them: locals go in reverse order, so the scene goes first.
    kstest::PagesState world;
    for (int i = 0; i < 40; ++i)
        world.album(QStringLiteral("a%1").arg(i), QStringLiteral("Album %1").arg(i), 1000 + i);
    world.libraryChanged();
    app::WindowState window{nullptr};
    app::StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &world.settings);
    tree.give(QStringLiteral("AppState"), world.state.get());
    tree.give(QStringLiteral("LibraryFilter"), world.filter.get());
    tree.give(QStringLiteral("PlaylistsStore"), world.playlists.get());
    tree.give(QStringLiteral("RatingsStore"), &world.ratings);
    tree.give(QStringLiteral("TurnedOff"), world.turnedOff.get());
    tree.give(QStringLiteral("SavedRadios"), world.radios.get());
    kstest::QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1100, 720),
                           [&](QQmlEngine& engine) {
                               app::FxArtImages::shared().install(engine);
                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
                               engine.rootContext()->setContextProperty(QStringLiteral("windowState"), &window);
                               engine.rootContext()->setContextProperty(QStringLiteral("screens"),
                                                                        new app::ScreenComponents(engine, &engine));
                           });
    scene.root()->setSize(QSizeF(1100, 720));
    // The cast gives null when the shell has no such property or it holds another type; the test
    // below then stops before it waits for a frame.
    auto* controls = scene.root()->property("controls").value<app::ShellControls*>();
    if (!controls || !kstest::runUntil([&] { return scene.waitForFrame(); }, 5s)) {
        state.SkipWithError("the shell did not show");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        controls->collapse(true);
        // Polling is part of the measured time: the clock runs on until a poll finds the player
        // visible.
        const bool built = kstest::runUntil([&] { return shown(scene, QStringLiteral("collapsedPlayer")) != nullptr; }, 5s);
        if (!built) {
            state.SkipWithError("the collapsed player did not show");
            break;
        }
        kstest::runTask(app::frameEnded(&scene.window(), ks::Clock::system(), 1000));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // The time is already set, so expanding again is not counted. The full layout has to be
        // back before the next run, or that run would find the player still visible and end its
        // wait at once.
        controls->collapse(false);
        kstest::runUntil([&] { return shown(scene, QStringLiteral("fullShell")) != nullptr; }, 5s);
        scene.waitForFrame();
    }
}

} // namespace

// The run's time is the one given to SetIterationTime, and the fixed count stops the library from
// choosing its own.
BENCHMARK(BM_CollapseReachesItsFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
