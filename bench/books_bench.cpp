// The books screen over a library of 100,000 tracks in which 2,000 albums are audiobooks: the time
// from opening the screen until the window has drawn its cards (the target is 300 ms), and then
// the frames of a steady scroll of the grid down and back up (the target is 16 ms of UI-thread work
// a frame). Run under X (scripts/with-window-manager) for a real GL window; the offscreen platform
// measures the software renderer instead.
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/app/ui/shell/scope/scope_state_fixture.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/state/ratings_store.h"
#include "app/state/turned_off.h"
#include "app/ui/books/books_page.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include <benchmark/benchmark.h>

#include <QQmlContext>
#include <QQuickItem>

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

const char* screenQml = R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 1180; height: 860
    color: Fx.panel
    property var opening: ({})
    Loader {
        anchors.fill: parent
        active: root.opening.go !== undefined
        sourceComponent: BooksScreen { objectName: "booksScreenUnderTest"; pages: benchPages }
    }
}
)";

constexpr int libraryTracks = 100'000;
constexpr int books = 2'000;

// A library of 100,000 tracks on a server of a real app state: 2,000 audiobook albums of 5
// chapters, the rest music. The pages read it through the app state's listings, as in the program.
struct BookLibrary {
    kstest::ScopeState scope{{{.tag = QStringLiteral("s1"), .label = QStringLiteral("Home"),
                               .libraries = {QStringLiteral("Music")}}}};
    app::TurnedOff turnedOff{scope.preferences.get()};
    app::ShellNavigator navigator;
    std::unique_ptr<app::LibraryPages> pages;

    BookLibrary() {
        auto* source = dynamic_cast<kstest::FakeBackend*>(scope.state->serverByTag(QStringLiteral("s1"))->backend());
        const ks::Library music{QStringLiteral("1"), QStringLiteral("Music")};
        const int bookTracks = books * 5;
        const int albums = books + (libraryTracks - bookTracks) / 10;
        for (int a = 0; a < albums; ++a) {
            const bool book = a < books;
            ks::Album album;
            album.id = QStringLiteral("al%1").arg(a);
            album.title = book ? QStringLiteral("Book %1").arg(a) : QStringLiteral("Album %1").arg(a);
            album.sortTitle = album.title;
            album.artistName = QStringLiteral("Author %1").arg(a % 400);
            album.artistId = QStringLiteral("r%1").arg(a % 400);
            album.genres = {book ? QStringLiteral("Audiobook") : QStringLiteral("Rock")};
            album.library = music;
            const int chapters = book ? 5 : 10;
            album.trackCount = chapters;
            if (book && a % 3 == 0) {
                album.series = QStringLiteral("Saga %1").arg(a % 50);
                album.seriesPart = double(a % 7 + 1);
            }
            source->allAlbums.append(album);
            for (int t = 0; t < chapters; ++t) {
                ks::Track track;
                track.id = QStringLiteral("t%1-%2").arg(a).arg(t);
                track.title = QStringLiteral("Part %1").arg(t + 1);
                track.albumId = album.id;
                track.albumTitle = album.title;
                track.artistName = album.artistName;
                track.genres = album.genres;
                track.duration = std::chrono::seconds(book ? 1800 : 200);
                track.library = music;
                source->allTracks.append(track);
            }
        }
        app::LibraryPages::Stores made;
        made.app = scope.state.get();
        made.filter = scope.filter.get();
        made.settings = &scope.settings;
        made.turnedOff = &turnedOff;
        app::LibraryPages::Hooks hooks;
        hooks.navigator = &navigator;
        navigator.start(app::NavSection::books);
        pages = std::make_unique<app::LibraryPages>(made, std::move(hooks));
    }
};

std::unique_ptr<kstest::QmlScene> sceneOver(BookLibrary& library) {
    return std::make_unique<kstest::QmlScene>(QString::fromUtf8(screenQml), QSize(1180, 860), [&](QQmlEngine& engine) {
        engine.rootContext()->setContextProperty(QStringLiteral("benchPages"), library.pages.get());
    });
}

bool cardsDrawn(kstest::QmlScene& scene) {
    QQuickItem* screen = scene.item(QStringLiteral("booksScreenUnderTest"));
    auto* page = screen ? qobject_cast<app::BooksPage*>(screen->property("page").value<QObject*>()) : nullptr;
    // Not a walk of the item tree for the cards: with thousands of items that walk, polled on
    // every turn, would be most of what is measured. The page's books, then the frame that draws
    // their grid.
    return page && page->query() && !page->query()->waiting() && !page->books().isEmpty();
}

void BM_BooksScreenFirstFrame(benchmark::State& state) {
    BookLibrary library;
    const auto scene = sceneOver(library);
    scene->waitForFrame();
    const QVariantMap opening{{QStringLiteral("go"), true}};
    ksbench::timeFirstFrame(state, *scene, "opening", opening, [&] { return cardsDrawn(*scene); },
                            "the books screen drew no card");
}

void BM_BooksScreenScroll(benchmark::State& state) {
    BookLibrary library;
    const auto scene = sceneOver(library);
    scene->root()->setProperty("opening", QVariantMap{{QStringLiteral("go"), true}});
    if (!kstest::runUntil([&] { return cardsDrawn(*scene); }, std::chrono::seconds(20))) {
        state.SkipWithError("the books screen drew no card");
        return;
    }
    ksbench::scrollFrameByFrame(state, *scene, QStringLiteral("booksScroll"));
}

} // namespace

BENCHMARK(BM_BooksScreenFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// 40 px a frame is a brisk flick at 60 frames a second; 400 px a frame is a wheel that leaps.
BENCHMARK(BM_BooksScreenScroll)->Arg(40)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
