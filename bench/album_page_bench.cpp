// The album page over a combined library of 100,000 tracks: the time from opening the page of a
// long album (480 tracks on four discs, of works) until the window has drawn its track list, and
// then the frames of a steady scroll of that page down and back up. Run under X
// (scripts/with-window-manager) for a real GL window; the offscreen platform measures the
// software renderer instead.
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/state/ratings_store.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/album/album_screen_model.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include <benchmark/benchmark.h>

#include <QQuickItem>
#include <QQuickWindow>

#include <QtQml/qqmlextensionplugin.h>

#include <ctime>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

// The Loader stays inactive while `album` has no id, so setting the album is what creates the
// AlbumScreen. `pages` and `navigator` should be set before it, as the screen binds to them when
// it is made.
const char* pageQml = R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 1180; height: 860
    color: Fx.panel
    property LibraryPages pages: null
    property var navigator: null
    property var album: ({})
    Loader {
        objectName: "pageSlot"
        anchors.fill: parent
        active: root.album.id !== undefined
        sourceComponent: AlbumScreen {
            objectName: "albumScreen"
            album: root.album
            navigator: root.navigator
            pages: root.pages
        }
    }
}
)";

constexpr int libraryTracks = 100'000;
constexpr int albumTracks = 480;

// A library of 100,000 tracks in albums of 12, and one long album of works on four discs.
struct BigLibrary {
    // Declaration order matters: `preferences` takes its path from `support`, and later members
    // take pointers to earlier ones. Destruction runs the other way, so `pages` goes before the
    // navigator it was given.
    kstest::TempAppSupport support;
    app::Preferences preferences{support.filePath(QStringLiteral("preferences.json"))};
    kstest::FakeBackend source{QStringLiteral("folders"), QStringLiteral("Your folders")};
    kstest::FakeBackend opened{QStringLiteral("opened"), QStringLiteral("Opened files")};
    app::CombinedBackend combined{&opened};
    app::AppSettings settings;
    app::RatingsStore ratings;
    app::TurnedOff turnedOff{&preferences};
    app::UnavailableEditors editors{[](const QString&) {}};
    app::ShellNavigator navigator;
    std::unique_ptr<app::LibraryPages> pages;
    ks::Album album;

    BigLibrary() {
        const ks::Library library{QStringLiteral("L1"), QStringLiteral("Music")};
        source.libraryList = {library};
        source.allTracks.reserve(libraryTracks);
        // Leaves room for the long album, so both loops together make exactly 100,000 tracks. Ten
        // albums share an artist: track 125 is in al10 by r1, at index 6. The 99,520 tracks here
        // do not divide by 12, so the last album, al8293, has only four.
        for (int i = 0; i < libraryTracks - albumTracks; ++i) {
            ks::Track t;
            t.id = QStringLiteral("t%1").arg(i);
            t.title = QStringLiteral("Song %1").arg(i);
            t.albumId = QStringLiteral("al%1").arg(i / 12);
            t.albumTitle = QStringLiteral("Album %1").arg(i / 12);
            t.artistId = QStringLiteral("r%1").arg(i / 120);
            t.artistName = QStringLiteral("Artist %1").arg(i / 120);
            t.index = i % 12 + 1;
            t.duration = std::chrono::seconds(180 + i % 120);
            t.library = library;
            source.allTracks.append(t);
        }
        for (int i = 0; i < albumTracks; ++i) {
            ks::Track t;
            t.id = QStringLiteral("long%1").arg(i);
            // Four movements to a work make 120 works. A disc holds 480 / 4 = 120 tracks, a
            // multiple of four, so no work is split between discs: track 119 is Sonata No. 30,
            // Movement 4, at disc 1, index 120, and track 120 is Sonata No. 31, Movement 1, at
            // disc 2, index 1.
            const int work = i / 4;
            t.title = QStringLiteral("Sonata No. %1 in a Long Key: Movement %2").arg(work + 1).arg(i % 4 + 1);
            t.albumId = QStringLiteral("long");
            t.albumTitle = QStringLiteral("The Complete Sonatas");
            t.artistId = QStringLiteral("pianist");
            t.artistName = QStringLiteral("A Pianist");
            t.discNumber = i / (albumTracks / 4) + 1;
            t.index = i % (albumTracks / 4) + 1;
            t.duration = std::chrono::seconds(240 + i % 200);
            // Ratings run through 0 to 10 in turn, so neighbouring rows differ.
            t.rating = double(i % 11);
            t.library = library;
            source.allTracks.append(t);
        }
        // Only the long album gets a record of its own; the others exist just as the album ids and
        // titles on their tracks.
        ks::Album kept;
        kept.id = QStringLiteral("long");
        kept.title = QStringLiteral("The Complete Sonatas");
        kept.artistName = QStringLiteral("A Pianist");
        kept.artistId = QStringLiteral("pianist");
        kept.year = 2012;
        kept.library = library;
        source.allAlbums.append(kept);
        combined.setSources(&source, {});
        settings.load(preferences);

        album = kept;
        // `source` knows the album by its bare id, but the page asks `combined`, where ids carry
        // the tag of the source they come from. So `kept` stays untagged and this copy, the one
        // handed to the page, is tagged, with its artist and library.
        album.id = app::CombinedBackend::tag(app::folderTag, QStringLiteral("long"));
        album.artistId = app::CombinedBackend::tag(app::folderTag, QStringLiteral("pianist"));
        album.library.id = QStringLiteral("f~L1");

        app::LibraryContext context;
        // The page reads through the combined backend, so its work over the whole library is part
        // of what is measured.
        context.menu.library = &combined;
        context.menu.settings = &settings;
        context.menu.ratings = &ratings;
        context.menu.turnedOff = &turnedOff;
        context.menu.editors = &editors;
        navigator.start(app::NavSection::albums);
        pages = std::make_unique<app::LibraryPages>(context, &navigator);
    }
};

// The page's first drawing of its rows: from setting the album until a frame shows track rows.
void BM_AlbumPageFirstFrame(benchmark::State& state) {
    // Declared before the scene so that it is destroyed after it: the QML holds plain pointers to
    // the pages and the navigator.
    BigLibrary library;
    kstest::QmlScene scene(QString::fromUtf8(pageQml), QSize(1180, 860));
    scene.root()->setProperty("pages", QVariant::fromValue(library.pages.get()));
    scene.root()->setProperty("navigator", QVariant::fromValue(static_cast<QObject*>(&library.navigator)));
    // Lets the window draw once while the Loader is still inactive, so the first drawing of the
    // bare window comes before the album is set.
    scene.waitForFrame();
    ksbench::timeFirstFrame(state, scene, "album", app::albumMap(library.album), [&] {
        QQuickItem* screen = scene.item(QStringLiteral("albumScreen"));
        auto* page = screen ? screen->findChild<app::AlbumScreenModel*>() : nullptr;
        // A ready model is not enough, since the rows are made by the view; the wait ends only
        // when track tiles exist too. Until the Loader has made the screen, `screen` is null and
        // this gives false.
        return page && page->tracksState() == QStringLiteral("ready") && !scene.items(QStringLiteral("trackTile")).isEmpty();
    }, "the album's rows were not drawn");
}

// Opens the page untimed, then measures only the scroll; the step in pixels comes from the
// benchmark's Arg.
void BM_AlbumPageScroll(benchmark::State& state) {
    BigLibrary library;
    kstest::QmlScene scene(QString::fromUtf8(pageQml), QSize(1180, 860));
    scene.root()->setProperty("pages", QVariant::fromValue(library.pages.get()));
    scene.root()->setProperty("navigator", QVariant::fromValue(static_cast<QObject*>(&library.navigator)));
    scene.root()->setProperty("album", app::albumMap(library.album));
    // Scrolling a list without rows would give meaningless times, so the run is reported as an
    // error if none show within 20 seconds.
    if (!kstest::runUntil([&] { return !scene.items(QStringLiteral("trackTile")).isEmpty(); }, std::chrono::seconds(20))) {
        state.SkipWithError("the album's rows were not drawn");
        return;
    }
    ksbench::scrollFrameByFrame(state, scene, QStringLiteral("albumList"));
}

} // namespace

// A fixed iteration count also keeps the library from being rebuilt in trial runs, which the
// benchmark library would otherwise make to find a count. The reported time is the one set by hand
// for each iteration.
BENCHMARK(BM_AlbumPageFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// 40 px a frame is a brisk flick at 60 frames a second; 400 px a frame is a wheel that leaps.
BENCHMARK(BM_AlbumPageScroll)->Arg(40)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
