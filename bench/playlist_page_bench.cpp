// The playlist page over a playlist of 5,000 entries from two libraries: the time from opening
// the page until the window has drawn its rows (the target is 200 ms), and then the frames of a
// steady scroll of that page down and back up. Run under X (scripts/with-window-manager) for a
// real GL window; the offscreen platform measures the software renderer instead.
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/state/ratings_store.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/playlist/playlist_screen_model.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include <benchmark/benchmark.h>

#include <QQuickItem>
#include <QQuickWindow>

#include <QtQml/qqmlextensionplugin.h>

#include <ctime>

// Both benchmarks build the same in-memory library and the same small QML scene, then give the
// scene its page services, its navigator and, last, the playlist. Setting the playlist is what
// makes the scene create the screen, so the first benchmark keeps all the earlier setup out of its
// time, and the second waits for rows before it scrolls. The ksbench helpers run the iterations
// and do the measuring.
Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

// The Loader stays inactive while playlist is the empty object, whose id is undefined, so the
// scene can draw a bare panel before the page exists. The benchmarks look up playlistScreen by its
// objectName.
const char* pageQml = R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 1180; height: 860
    color: Fx.panel
    property LibraryPages pages: null
    property var navigator: null
    property var playlist: ({})
    Loader {
        objectName: "pageSlot"
        anchors.fill: parent
        active: root.playlist.id !== undefined
        sourceComponent: PlaylistScreen {
            objectName: "playlistScreen"
            playlist: root.playlist
            navigator: root.navigator
            pages: root.pages
        }
    }
}
)";

constexpr int playlistEntries = 5'000;

// A folder library of two libraries and one playlist of 5,000 entries from both.
struct BigPlaylist {
    // Order matters here: preferences needs the path from support, and members are destroyed in
    // reverse, so pages goes before the navigator and the stores whose addresses it was given.
    kstest::TempAppSupport support;
    app::Preferences preferences{support.filePath(QStringLiteral("preferences.json"))};
    kstest::FakeBackend source{QStringLiteral("folders"), QStringLiteral("Your folders")};
    kstest::FakeBackend opened{QStringLiteral("opened"), QStringLiteral("Opened files")};
    app::CombinedBackend combined{&opened};
    app::AppSettings settings;
    app::RatingsStore ratings;
    app::TurnedOff turnedOff{&preferences};
    app::LibraryFilter filter{&preferences};
    app::PlaylistsStore playlists{&preferences};
    app::UnavailableEditors editors{[](const QString&) {}};
    app::ShellNavigator navigator;
    std::unique_ptr<app::LibraryPages> pages;
    ks::Playlist playlist;

    BigPlaylist() {
        const ks::Library music{QStringLiteral("L1"), QStringLiteral("Music")};
        const ks::Library vinyl{QStringLiteral("L2"), QStringLiteral("Vinyl rips")};
        source.libraryList = {music, vinyl};
        QList<ks::PlaylistItem> items;
        items.reserve(playlistEntries);
        // Entry 125, for example, is on album 10 by artist 1, as track 6, lasting 185 s, in the
        // music library. The 5,000 entries make 417 albums, the last with only 8 tracks, and 42
        // artists.
        for (int i = 0; i < playlistEntries; ++i) {
            ks::Track t;
            t.id = QStringLiteral("t%1").arg(i);
            t.title = QStringLiteral("Song %1").arg(i);
            t.albumId = QStringLiteral("al%1").arg(i / 12);
            t.albumTitle = QStringLiteral("Album %1").arg(i / 12);
            t.artistId = QStringLiteral("r%1").arg(i / 120);
            t.artistName = QStringLiteral("Artist %1").arg(i / 120);
            t.index = i % 12 + 1;
            t.duration = std::chrono::seconds(180 + i % 120);
            // Every third track is from the vinyl library, so a single album mixes both: of tracks
            // 0 to 11, numbers 0, 3, 6 and 9 are vinyl.
            t.library = i % 3 == 0 ? vinyl : music;
            source.allTracks.append(t);
            items.append({QStringLiteral("e%1").arg(i), t});
        }
        ks::Playlist kept{.id = QStringLiteral("p1"), .title = QStringLiteral("Everything")};
        kept.trackCount = playlistEntries;
        source.allPlaylists.append(kept);
        // The entries are filed under the plain id, the one the source itself knows the playlist
        // by.
        source.playlistEntries.insert(kept.id, items);
        combined.setSources(&source, {});
        settings.load(preferences);

        playlist = kept;
        // The page reads through the combined backend, so its copy of the playlist carries the
        // folder tag in its id, while the copy in the source stays untagged.
        playlist.id = app::CombinedBackend::tag(app::folderTag, kept.id);

        // The context takes addresses of this object's members, so the fixture has to stay where
        // it is for as long as pages lives.
        app::LibraryContext context;
        context.menu.library = &combined;
        context.menu.settings = &settings;
        context.menu.ratings = &ratings;
        context.menu.turnedOff = &turnedOff;
        context.menu.playlists = &playlists;
        context.menu.filter = &filter;
        context.menu.editors = &editors;
        navigator.start(app::NavSection::albums);
        pages = std::make_unique<app::LibraryPages>(context, &navigator);
    }
};

// The page's first drawing of its rows: from setting the playlist until a frame shows rows.
void BM_PlaylistPageFirstFrame(benchmark::State& state) {
    BigPlaylist library;
    kstest::QmlScene scene(QString::fromUtf8(pageQml), QSize(1180, 860));
    scene.root()->setProperty("pages", QVariant::fromValue(library.pages.get()));
    scene.root()->setProperty("navigator", QVariant::fromValue(static_cast<QObject*>(&library.navigator)));
    // A frame of the empty panel is drawn first, so that the window's own first drawing is not
    // counted as the page's.
    scene.waitForFrame();
    ksbench::timeFirstFrame(state, scene, "playlist", app::playlistMap(library.playlist), [&] {
        // The screen is null until the Loader has made it. A ready model alone is not enough: at
        // least one track tile must exist too.
        QQuickItem* screen = scene.item(QStringLiteral("playlistScreen"));
        auto* page = screen ? screen->findChild<app::PlaylistScreenModel*>() : nullptr;
        return page && page->pageState() == QStringLiteral("ready") && !scene.items(QStringLiteral("trackTile")).isEmpty();
    }, "the playlist's rows were not drawn");
}

void BM_PlaylistPageScroll(benchmark::State& state) {
    BigPlaylist library;
    kstest::QmlScene scene(QString::fromUtf8(pageQml), QSize(1180, 860));
    scene.root()->setProperty("pages", QVariant::fromValue(library.pages.get()));
    scene.root()->setProperty("navigator", QVariant::fromValue(static_cast<QObject*>(&library.navigator)));
    scene.root()->setProperty("playlist", app::playlistMap(library.playlist));
    // Scrolling an empty list would give meaningless frame times, so the run is skipped with an
    // error if no tile appears within 20 s.
    if (!kstest::runUntil([&] { return !scene.items(QStringLiteral("trackTile")).isEmpty(); }, std::chrono::seconds(20))) {
        state.SkipWithError("the playlist's rows were not drawn");
        return;
    }
    ksbench::scrollFrameByFrame(state, scene, QStringLiteral("playlistRows"));
}

} // namespace

// The fixture is built once, outside the measured part, and serves all 20 iterations.
BENCHMARK(BM_PlaylistPageFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// 40 px a frame is a brisk flick at 60 frames a second; 400 px a frame is a wheel that leaps.
BENCHMARK(BM_PlaylistPageScroll)->Arg(40)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
