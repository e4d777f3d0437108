// "Found in" over 500 playlists whose entries are known: the time from choosing the entry until
// the window has drawn the dialog with its first rows (target: within 200 ms). Run under X
// (scripts/with-window-manager) for a real GL window; the offscreen platform measures the
// software renderer instead.
#include "app/core/combined/combined_backend.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/ui/library/common/found_in_model.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "bench/frame_times.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

// Links in the QML module's plugin, so that `import Kestrand` in the scene below can be resolved.
Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

const char* sceneQml = R"(
import QtQuick
import Kestrand
Rectangle {
    width: 1180; height: 860
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)";

// The source, the store and the scene are built once, outside the timing; each pass then makes a
// new model, shows the dialog and dismisses it.
void BM_FoundInFirstRows(benchmark::State& state) {
    const int playlists = int(state.range(0));
    kstest::TempAppSupport support;
    app::Preferences preferences(support.filePath(QStringLiteral("preferences.json")));
    kstest::FakeBackend folders(QStringLiteral("folders"), QStringLiteral("Your folders"));
    folders.libraryList = {ks::Library{QStringLiteral("L1"), QStringLiteral("Music")}};
    ks::Track wanted;
    wanted.id = QStringLiteral("t0");
    wanted.title = QStringLiteral("Tidewater");
    wanted.library = folders.libraryList[0];
    folders.allTracks = {wanted};
    for (int i = 0; i < playlists; ++i) {
        ks::Playlist playlist{.id = QStringLiteral("p%1").arg(i), .title = QStringLiteral("Playlist %1").arg(i)};
        // The counts run from 40 to 99 and are apart from the entries noted below, of which each
        // playlist gets 40 or 41.
        playlist.trackCount = 40 + i % 60;
        folders.allPlaylists.append(playlist);
    }
    app::CombinedBackend combined;
    combined.setSources(&folders, {});
    app::PlaylistsStore store(&preferences);
    app::LibraryFilter filter(&preferences);
    // The store has to know the playlists before entries are noted for them.
    kstest::runTask(store.load(combined));
    // Every playlist's entries are known; every third holds the track among 40 others.
    for (int i = 0; i < playlists; ++i) {
        QList<ks::PlaylistItem> items;
        for (int j = 0; j < 40; ++j) {
            ks::Track other = wanted;
            // The others differ from the wanted track in their id alone, so a search that matched
            // by title would find all the playlists and fail the row check. The ids noted here
            // carry the "f~" prefix, which the fake source's own ids lack.
            other.id = QStringLiteral("f~x%1").arg(j);
            items.append({QStringLiteral("e%1").arg(j), other});
        }
        if (i % 3 == 0) {
            ks::Track held = wanted;
            held.id = QStringLiteral("f~t0");
            items.append({QStringLiteral("w"), held});
        }
        store.noteItems(QStringLiteral("f~p%1").arg(i), items, false);
    }

    kstest::QmlScene scene(QString::fromUtf8(sceneQml), QSize(1180, 860));
    app::QuickLibraryDialogs dialogs(scene.item(QStringLiteral("anchor")));
    // The bare scene is drawn first, so that its own first frame is not timed with the dialog.
    scene.waitForFrame();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto* model = new app::FoundInModel(&combined, &store, &filter, QStringLiteral("Tidewater"),
                                            {QStringLiteral("f~t0")}, std::nullopt, {});
        dialogs.showFoundIn(model);
        // The row existing as an item does not mean it has been drawn, so a frame is awaited after
        // it.
        kstest::runUntil([&] { return scene.item(QStringLiteral("foundInRow")) != nullptr; });
        scene.waitForFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Rounds up, since playlist 0 holds the track too: 500 playlists give 502 / 3 = 167 rows.
        // The model is read while the dialog is still open.
        if (model->rows().size() != (playlists + 2) / 3) state.SkipWithError("wrong rows");
        // Dismiss it and let it go before the next round.
        scene.keyClick(Qt::Key_Escape);
        // Without this wait the next pass could find the old dialog's row at once and report too
        // short a time.
        kstest::runUntil([&] { return scene.item(QStringLiteral("foundIn")) == nullptr; });
    }
}

} // namespace

BENCHMARK(BM_FoundInFirstRows)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
