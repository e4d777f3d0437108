// The listing pages in a real window over a real app state whose one library a fake source fills:
// - the tracks page over 100,000 tracks: the time from the listing's arrival to the first frame
//   with rows, the longest time the UI thread was held while the page sorted and gathered its
//   facet values in slices (the gap between beats of a 1 ms timer, less its interval), and whether
//   the chips read "Reading the tracks…" at first and were filled at the end;
// - the albums page over 20,000 albums: the time from a sort change to the frame that shows it.
// Run under X (scripts/with-window-manager) for a real GL window; offscreen measures the software
// renderer instead.
#include "app/core/combined/combined_artist_lists.h"
#include "app/state/turned_off.h"
#include "app/ui/library/listings/all_albums_page.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/listings/tracks_page.h"
#include "bench/frame_times.h"
#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// Two worlds are filled once with made-up albums and tracks, and each case loads one screen over
// its world in a QML scene. The screen reaches the world through the context property testPages,
// and the C++ page behind it is found through the item named screen, so both names tie the QML
// text to the helpers. The tracks case then times signals of the page and the window while events
// run; the albums case changes the sort and waits for a frame. Both hand their own measured
// seconds to the benchmark library.
Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

const QStringList genres{"Rock", "Jazz", "Folk", "Electronic", "Soul", "Ambient", "Blues", "Classical", "Pop", "Hip-Hop"};

// One server with one music library, its albums and tracks as the fake source gives them.
struct World {
    kstest::ScopeState scope{{{.tag = QStringLiteral("s1"), .label = QStringLiteral("Home"), .libraries = {QStringLiteral("Music")}}}};
    std::unique_ptr<app::TurnedOff> turnedOff;
    // Holds plain pointers into scope and turnedOff, so it is declared last: members are destroyed
    // in reverse order, and the pages go first.
    std::unique_ptr<app::LibraryPages> pages;

    World(int albums, int tracks) {
        auto* backend = dynamic_cast<kstest::FakeBackend*>(scope.state->serverByTag(QStringLiteral("s1"))->backend());
        app::CombinedArtistLists::install(scope.combined, nullptr, nullptr, nullptr, nullptr);
        const ks::Library library{QStringLiteral("1"), QStringLiteral("Music")};
        for (int i = 0; i < albums; ++i) {
            ks::Album album;
            album.id = QStringLiteral("al%1").arg(i);
            // 7919 is prime and shares no factor with the counts used here, so each number comes
            // up once but out of order, and a title sort has real work to do. With 20,000 albums,
            // i = 1, 2, 3 give 7919, 15838 and 3757.
            album.title = QStringLiteral("Album %1").arg((i * 7919) % albums);
            album.sortTitle = album.title;
            album.artistName = QStringLiteral("Artist %1").arg(i % 2000);
            album.artistId = QStringLiteral("ar%1").arg(i % 2000);
            album.year = 1950 + (i * 31) % 75;
            // Whole minutes after a fixed start, in scattered order: i = 1 gives 4729 minutes. The
            // product is taken in int before the cast, and at 20,000 albums it reaches about 2.09
            // billion, just under the int limit, so a much larger world needs a wider type here.
            album.added = ks::timeFromEpochMs((1600000000 + qint64((i * 104729) % 100000) * 60) * 1000);
            album.genres = {genres[i % genres.size()]};
            album.library = library;
            backend->allAlbums.append(album);
        }
        for (int i = 0; i < tracks; ++i) {
            ks::Track track;
            track.id = QStringLiteral("t%1").arg(i);
            track.title = QStringLiteral("Track %1").arg((i * 7919) % tracks);
            track.sortTitle = track.title;
            track.artistName = QStringLiteral("Artist %1").arg(i % 2000);
            // The max keeps the remainder from dividing by zero in a world that has tracks but no
            // albums.
            track.albumId = QStringLiteral("al%1").arg(i % std::max(1, albums));
            track.albumTitle = QStringLiteral("Album %1").arg(i % std::max(1, albums));
            track.duration = std::chrono::seconds(120 + i % 300);
            if (i % 4 != 0) track.year = 1950 + (i * 13) % 75;
            if (i % 3 == 0) track.genres = {genres[(i / 3) % genres.size()]};
            track.library = library;
            backend->allTracks.append(track);
        }
        turnedOff = std::make_unique<app::TurnedOff>(scope.preferences.get());
        app::SourceIds ids;
        ids[QStringLiteral("s1")] = QStringLiteral("jellyfin:s1");
        turnedOff->useBackend(ids, false);
        app::LibraryPages::Stores stores;
        stores.app = scope.state.get();
        stores.filter = scope.filter.get();
        stores.settings = &scope.settings;
        stores.turnedOff = turnedOff.get();
        pages = std::make_unique<app::LibraryPages>(stores, app::LibraryPages::Hooks{});
    }
};

QString sceneOf(const QString& screen) {
    return QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    %1 { objectName: "screen"; anchors.fill: parent; pages: testPages }
}
)").arg(screen);
}

// The scene keeps using the world's pages, which the QML context does not own, so the world must
// outlive the scene.
std::unique_ptr<kstest::QmlScene> sceneWith(World& world, const QString& screen) {
    return std::make_unique<kstest::QmlScene>(sceneOf(screen), QSize(1180, 860), [&world](QQmlEngine& engine) {
        engine.rootContext()->setContextProperty(QStringLiteral("testPages"), world.pages.get());
    });
}

// Gives null when the item is missing, has no page set or holds a page of another type, so callers
// check once for all three.
template <typename Page>
Page* pageOf(kstest::QmlScene& scene) {
    QQuickItem* screen = scene.item(QStringLiteral("screen"));
    return screen ? qobject_cast<Page*>(screen->property("page").value<QObject*>()) : nullptr;
}

// The longest gap between beats of a 1 ms timer while it runs, less the interval: how long the UI
// thread was held at most.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            // The first beat after start() has no earlier one to measure from and only sets the
            // mark. Beats need the event loop, so a slice that holds the thread delays the next
            // one.
            if (last_ >= 0) longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        clock_.start();
        last_ = -1;
        longest_ = 0;
        timer_.start();
    }
    void stop() { timer_.stop(); }
    // A longest gap of 25.4 ms gives 24.4; with fewer than two beats the result is 0 rather than
    // -1.
    double longestMs() const { return std::max(0.0, double(longest_) / 1e6 - 1); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 longest_ = 0;
};

// Made on the first call and then shared by all rounds, so filling it is not part of any measured
// time.
World& tracksWorld() {
    static World world(2000, 100000);
    return world;
}

World& albumsWorld() {
    static World world(20000, 0);
    return world;
}

void BM_TracksPageFirstRows(benchmark::State& state) {
    World& world = tracksWorld();
    std::vector<double> firstRows, stalls, settled;
    int chipsRight = 0, runs = 0;
    for (auto _ : state) {
        auto scene = sceneWith(world, QStringLiteral("TracksScreen"));
        auto* page = pageOf<app::TracksPage>(*scene);
        if (!page) {
            state.SkipWithError("the page could not be made");
            return;
        }
        Heartbeat beat;
        QElapsedTimer since;
        std::optional<double> rowsAt;
        bool readingFirst = false;
        int framesAfter = 0;
        // The listing arrives: from here the first rows and the stalls are timed.
        QObject::connect(page, &app::TracksPage::rebuilt, page, [&] {
            // Only the first rebuild with rows starts the clock; later ones, such as after a sort,
            // must not restart it.
            if (since.isValid() || page->listing().isEmpty()) return;
            since.start();
            beat.start();
            // Read inside the signal, before the event loop can run a further slice and fill the
            // chips.
            readingFirst = page->genreChip()->tip() == QStringLiteral("Reading the tracks…") &&
                           page->decadeChip()->tip() == QStringLiteral("Reading the tracks…");
        });
        // The render thread may emit this signal; with page as the context, the lambda runs on the
        // page's thread, where the items and the captured locals are used.
        QObject::connect(&scene->window(), &QQuickWindow::frameSwapped, page, [&] {
            if (!since.isValid()) return;
            ++framesAfter;
            if (!rowsAt && !scene->items(QStringLiteral("trackTile")).isEmpty()) rowsAt = double(since.nsecsElapsed()) / 1e6;
        });
        // Requiring rowsAt keeps the wait from ending before the listing has arrived, when nothing
        // may be pending yet.
        const bool done = kstest::runUntil(
            [&] { return rowsAt && !page->sortPending() && !page->gathering() && !page->genreChip()->inert(); },
            std::chrono::seconds(60));
        beat.stop();
        if (!done) {
            state.SkipWithError("the page did not settle");
            return;
        }
        const double settledMs = double(since.nsecsElapsed()) / 1e6;
        state.SetIterationTime(*rowsAt / 1000);
        firstRows.push_back(*rowsAt);
        stalls.push_back(beat.longestMs());
        settled.push_back(settledMs);
        chipsRight += readingFirst && !page->genreChip()->options().isEmpty() && !page->decadeChip()->options().isEmpty();
        ++runs;
    }
    state.counters["first_rows_ms_median"] = ksbench::percentile(firstRows, 0.5);
    // Needs at least one finished round; the failing paths above return before reaching it.
    state.counters["first_rows_ms_max"] = *std::max_element(firstRows.begin(), firstRows.end());
    state.counters["longest_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["sorted_and_scanned_ms"] = ksbench::percentile(settled, 0.5);
    state.counters["chips_read_then_filled"] = double(chipsRight) / std::max(1, runs);
}

void BM_AlbumsSortChangeToFrame(benchmark::State& state) {
    World& world = albumsWorld();
    auto scene = sceneWith(world, QStringLiteral("AllAlbumsScreen"));
    auto* page = pageOf<app::AllAlbumsPage>(*scene);
    // The count must match the one albumsWorld() is built with, or the wait runs into its timeout.
    if (!page || !kstest::runUntil([&] { return page->count() == 20000; }, std::chrono::seconds(60))) {
        state.SkipWithError("the page did not show its albums");
        return;
    }
    page->setGrid(state.range(0) == 1);
    scene->waitForFrame();
    // Neighbours differ in column, also when the list wraps from added to year, so no step repeats
    // the sort before it. Twenty iterations use each sort five times.
    const QList<app::AlbumSort> sorts{{app::AlbumColumn::year, false}, {app::AlbumColumn::title, true},
                                      {app::AlbumColumn::artist, true}, {app::AlbumColumn::added, false}};
    std::vector<double> frames;
    int at = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page->setSort(sorts[at++ % sorts.size()], false);
        if (!scene->waitForFrame()) {
            state.SkipWithError("the window drew no frame");
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        frames.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    ksbench::reportFrameTimes(state, frames);
}

} // namespace

// Manual time reports only what SetIterationTime was given, here the time to the first rows, and
// leaves out building the scene and waiting for the page to settle.
BENCHMARK(BM_TracksPageFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// 1: the grid of covers; 0: the list.
BENCHMARK(BM_AlbumsSortChangeToFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
