// The home page over a folder library of 100,000 tracks (library.db read by the folder source's
// reader worker): the time from making the page until the window has drawn it with the
// collection's numbers and its album rows (target: within 300 ms of the library being ready), the
// first time ("cold": the page's memory is empty) and on coming back (the memory holds it all).
// "cpu_ms" is the processor time the UI thread used meanwhile; "make_ms" is the making of the page,
// "first_frame_ms" the time to its first frame (with what it has at once), "fill_ms" the wait for
// its reads after that and "frame_ms" the frame that shows them. "BM_HomeReads" gives the reads'
// own times. Run under X (scripts/with-window-manager) for a real GL window; the offscreen platform
// measures the software renderer instead.
#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/library/home/home_page.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"
#include "ks_core/db/sqlite_transaction.h"
#include "ks_core/library_db/local_db.h"
#include "tests/app/ui/library/pages_fixture.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/scanned_library.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

using namespace std::chrono_literals;

constexpr int libraryTracks = 100'000;

// The app state over the folder library, and the stores the home page reads.
struct Library {
    kstest::PageStores stores;
    std::unique_ptr<app::AppState> state;

    Library() {
        const QString support = stores.dir.filePath(QStringLiteral("support"));
        QDir().mkpath(support);
        {
            // One track in fifty has been played.
            kstest::writeScannedLibrary(support + QStringLiteral("/library.db"), stores.dir.filePath(QStringLiteral("Music")),
                                        libraryTracks, 2000, 11,
                                        QStringLiteral("duration_ms = 120000 + (id % 300) * 1000, "
                                                       "last_played = CASE WHEN id % 50 = 0 THEN 1700000000000 + id ELSE NULL END"));
        }
        state = std::make_unique<app::AppState>(app::AppStateParts{stores.combined, stores.settings, stores.secrets, stores.notices,
                                                                   nullptr, nullptr, nullptr, nullptr, support});
        kstest::runTask(state->init(), 120s);
        stores.filter->useSource(state->filterKey());
    }
    ~Library() { state->dispose(); }

    std::unique_ptr<app::LibraryPages> pages() {
        return std::make_unique<app::LibraryPages>(stores.storesOver(*state), app::LibraryPages::Hooks{});
    }
};

Library& library() {
    static Library lib;
    return lib;
}

// Whether the page holds the numbers and every album row has its albums.
bool filled(QQuickItem* screen) {
    auto* page = screen->property("model").value<app::HomePage*>();
    if (!page || !page->numbersShown()) return false;
    for (app::AlbumRow* row : {page->addedRow(), page->playedRow(), page->randomRow()})
        if (!row || row->state() != QLatin1String("albums")) return false;
    return true;
}

// Where one showing of the page spent its time, in milliseconds: making the page's objects, the
// first frame that shows it (with what it has at once), waiting until it is filled, then the
// frame that shows it filled.
struct Phases {
    double make = 0;
    double first = 0;
    double fill = 0;
    double frame = 0;
};

// Makes the page, draws its first frame, runs the loop until it is filled, and waits for the frame
// that shows that; the page is handed back for the caller to remove. Empty when it was not filled
// within 30 s.
QQuickItem* showHome(kstest::QmlScene& scene, QQmlComponent& component, Phases* phases = nullptr) {
    QElapsedTimer clock;
    clock.start();
    auto* screen = qobject_cast<QQuickItem*>(component.create(scene.engine().rootContext()));
    if (!screen) return nullptr;
    screen->setParentItem(scene.root());
    const double made = double(clock.nsecsElapsed()) / 1e6;
    scene.waitForFrame();
    const double drawn = double(clock.nsecsElapsed()) / 1e6;
    if (!kstest::runUntil([&] { return filled(screen); }, 30s)) {
        delete screen;
        return nullptr;
    }
    const double filledAt = double(clock.nsecsElapsed()) / 1e6;
    if (filledAt > drawn) scene.waitForFrame();
    if (phases) {
        phases->make += made;
        phases->first += drawn;
        phases->fill += filledAt - drawn;
        phases->frame += double(clock.nsecsElapsed()) / 1e6 - filledAt;
    }
    return screen;
}

struct HomeScene {
    std::unique_ptr<app::LibraryPages> pages = library().pages();
    kstest::QmlScene scene{QStringLiteral("import QtQuick\nimport Kestrand\nRectangle { width: 1200; height: 900; color: Fx.base }\n"),
                           QSize(1200, 900), [this](QQmlEngine& engine) {
                               app::FxArtImages::shared().install(engine);
                               engine.rootContext()->setContextProperty(QStringLiteral("benchPages"), pages.get());
                           }};
    QQmlComponent component{&scene.engine()};

    HomeScene() {
        component.setData("import QtQuick\nimport Kestrand\nHomeScreen { width: 1200; height: 900; pages: benchPages }\n", QUrl());
        scene.waitForFrame();
    }
    // A page's memory as the first visit finds it.
    void forget() {
        pages = library().pages();
        scene.engine().rootContext()->setContextProperty(QStringLiteral("benchPages"), pages.get());
    }
};

// Times each page from its making to the frame that shows it filled; `before` runs first, untimed.
void timeFirstFrames(benchmark::State& state, HomeScene& home, const std::function<void()>& before) {
    double cpuMs = 0;
    Phases phases;
    for (auto _ : state) {
        before();
        const qint64 cpuBefore = ksbench::threadCpuNs();
        QElapsedTimer clock;
        clock.start();
        QQuickItem* screen = showHome(home.scene, home.component, &phases);
        if (!screen) {
            state.SkipWithError("the home page did not fill");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        cpuMs += double(ksbench::threadCpuNs() - cpuBefore) / 1e6;
        delete screen;
        home.scene.waitForFrame();
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs / runs);
    state.counters["make_ms"] = benchmark::Counter(phases.make / runs);
    state.counters["first_frame_ms"] = benchmark::Counter(phases.first / runs);
    state.counters["fill_ms"] = benchmark::Counter(phases.fill / runs);
    state.counters["frame_ms"] = benchmark::Counter(phases.frame / runs);
}

void BM_HomeFirstFrameCold(benchmark::State& state) {
    library();
    HomeScene home;
    timeFirstFrames(state, home, [&home] { home.forget(); });
}

void BM_HomeFirstFrameComeback(benchmark::State& state) {
    library();
    HomeScene home;
    QQuickItem* first = showHome(home.scene, home.component);
    if (!first) {
        state.SkipWithError("the home page did not fill");
        return;
    }
    delete first;
    home.scene.waitForFrame();
    timeFirstFrames(state, home, [] {});
}

// The library's own share of a cold visit: the reads the page makes (every album, the newest
// albums for the hero and for their row, the last played albums, the track count), one after
// another, each with its own figure in milliseconds.
void BM_HomeReads(benchmark::State& state) {
    app::CombinedBackend& combined = library().stores.combined;
    double albumsMs = 0, newestMs = 0, addedMs = 0, playedMs = 0, totalMs = 0;
    qsizetype count = 0;
    const auto timed = [](double& sum, auto task) {
        QElapsedTimer clock;
        clock.start();
        auto result = kstest::runTask(std::move(task), 60s);
        sum += double(clock.nsecsElapsed()) / 1e6;
        return result;
    };
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        count = timed(albumsMs, combined.albums(std::nullopt)).size();
        timed(newestMs, combined.recentlyAdded(app::HomePage::heroRecent, std::nullopt));
        timed(addedMs, combined.recentlyAdded(app::HomePage::recentLimit, std::nullopt));
        timed(playedMs, combined.recentlyPlayed(std::nullopt, app::HomePage::recentLimit));
        timed(totalMs, combined.trackTotal(std::nullopt));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["albums"] = benchmark::Counter(double(count));
    state.counters["albums_ms"] = benchmark::Counter(albumsMs / runs);
    state.counters["newest_ms"] = benchmark::Counter(newestMs / runs);
    state.counters["added_ms"] = benchmark::Counter(addedMs / runs);
    state.counters["played_ms"] = benchmark::Counter(playedMs / runs);
    state.counters["total_ms"] = benchmark::Counter(totalMs / runs);
}

} // namespace

BENCHMARK(BM_HomeReads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HomeFirstFrameCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HomeFirstFrameComeback)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
