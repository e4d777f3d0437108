// The genre map at its largest: 150 charted genres from a library of 20,000 albums. Run under X
// (scripts/with-window-manager) for a real GL window (llvmpipe under Xvfb).
// - BM_GenreMapScenes: the genres scene plus the system of a genre of 120 shown artists, as a dive
//   builds them (target: < 10 ms).
// - BM_GenreMapFrame: one frame of the map with its 150 stars at 1920 x 1080, the camera turned a
//   little each frame: "median_ms" (target: ≤ 8 ms), "batches" of star sprites (target: 2), and
//   "cpu_median_ms", the process's CPU time a frame (all threads, llvmpipe's too).
// - BM_GenreMapEmptyFrame: the same window with nothing drawn, the floor the frame figures stand on.
// - BM_GenreMapLoad: GenreMapData::load and artistsIn of the largest genre: "max_gap_ms", the
//   longest the UI thread's event loop stood still meanwhile (target: ≤ 16 ms).
#include "app/ui/genre_map/genre_map_handle.h"
#include "app/ui/genre_map/genre_map_state.h"
#include "app/ui/genre_map/star_field_item.h"
#include "bench/bench_watch.h"
#include "bench/frame_times.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

namespace {

QList<ks::Album> largeLibrary() {
    QList<ks::Album> albums;
    quint32 seed = 11;
    auto next = [&](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int i = 0; i < 20000; ++i) {
        ks::Album album;
        album.id = QStringLiteral("al-%1").arg(i);
        album.title = QStringLiteral("Album %1").arg(i);
        const int theme = int(next(10));
        // One genre gathers 200 artists, so that its system shows the most it can.
        const bool big = next(8) == 0;
        album.artistName = big ? QStringLiteral("Big %1").arg(next(200)) : QStringLiteral("Artist %1").arg(next(3000));
        album.artistId = QStringLiteral("ar-") + album.artistName;
        album.year = 1960 + int(next(60));
        if (big) album.genres << QStringLiteral("Genre 0");
        for (int g = 1 + int(next(3)); g > 0; --g)
            album.genres << QStringLiteral("Genre %1").arg((theme * 30 + int(next(60))) % 300);
        albums.append(album);
    }
    return albums;
}

std::shared_ptr<app::GenreMapData> largeData() {
    static const std::shared_ptr<app::GenreMapData> data = [] {
        QList<ks::Album> albums = largeLibrary();
        QList<ks::GenreAlbum> records;
        for (const ks::Album& a : albums) records.append(ks::GenreAlbum{a.artistName, a.genres});
        return std::make_shared<app::GenreMapData>(ks::GenreGraph::build(records), albums, QList<ks::Artist>{});
    }();
    return data;
}

void BM_GenreMapScenes(benchmark::State& state) {
    const auto data = largeData();
    int shown = 0;
    for (auto _ : state) {
        const app::genre_map::Scene genres = app::genre_map::Scene::genres(data->graph());
        const app::genre_map::System system = app::genre_map::System::build(*data, 0);
        shown = int(system.artists.size());
        benchmark::DoNotOptimize(genres.xs.data());
        benchmark::DoNotOptimize(system.scene.xs.data());
    }
    state.counters["genres"] = double(data->graph().nodes().size());
    state.counters["artists"] = shown;
}
BENCHMARK(BM_GenreMapScenes)->Unit(benchmark::kMillisecond);

void BM_GenreMapFrame(benchmark::State& state) {
    app::GenreMapHandle handle;
    handle.take(largeData());
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    property alias map: map
    GenreMap { id: map; objectName: "map"; anchors.fill: parent }
}
)"),
                           QSize(1920, 1080));
    QQuickItem* map = scene.item(QStringLiteral("map"));
    map->setProperty("mapData", QVariant::fromValue(&handle));
    auto* view = map->property("mapState").value<app::GenreMapState*>();
    auto* stars = qobject_cast<app::StarFieldItem*>(scene.item(QStringLiteral("genreMapStars")));
    view->setStill(true);
    kstest::runUntil([&] { return view->spritesReady(); });
    scene.waitForFrame();
    std::vector<double> frames, cpu;
    double t = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = ksbench::processCpuMs();
        view->camera().turn(0.004);
        view->tick(t += 1.0 / 60);
        scene.waitForFrame();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        frames.push_back(ms);
        cpu.push_back(ksbench::processCpuMs() - cpuBefore);
        state.SetIterationTime(ms / 1000);
    }
    ksbench::reportFrameTimes(state, frames);
    state.counters["cpu_median_ms"] = ksbench::percentile(cpu, 0.5);
    state.counters["stars"] = view->scene().count();
    state.counters["batches"] = stars ? stars->batches() : 0;
}
BENCHMARK(BM_GenreMapFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// The same window with nothing on it but the page's colour: what presenting a 1920 x 1080 frame
// costs on this machine before the map draws anything, to read the map's figures against.
void BM_GenreMapEmptyFrame(benchmark::State& state) {
    kstest::QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nRectangle { color: Fx.base }\n"),
                           QSize(1920, 1080));
    scene.waitForFrame();
    std::vector<double> frames, cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = ksbench::processCpuMs();
        scene.waitForFrame();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        frames.push_back(ms);
        cpu.push_back(ksbench::processCpuMs() - cpuBefore);
        state.SetIterationTime(ms / 1000);
    }
    ksbench::reportFrameTimes(state, frames);
    state.counters["cpu_median_ms"] = ksbench::percentile(cpu, 0.5);
}
BENCHMARK(BM_GenreMapEmptyFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_GenreMapLoad(benchmark::State& state) {
    const QList<ks::Album> albums = largeLibrary();
    ksbench::RunFigures figures;
    for (auto _ : state) {
        const ksbench::Watched watched = ksbench::runWatched([&]() -> QCoro::Task<void> {
            auto list = [](QList<ks::Album> all) -> QCoro::Task<QList<ks::Album>> { co_return all; };
            auto none = []() -> QCoro::Task<QList<ks::Artist>> { co_return {}; };
            QCoro::Task<std::shared_ptr<app::GenreMapData>> loading = app::GenreMapData::load(list(albums), none());
            const std::shared_ptr<app::GenreMapData> data = co_await std::move(loading);
            benchmark::DoNotOptimize(data->artistsIn(0).size());
        });
        state.SetIterationTime(double(watched.callNs) / 1e9);
        figures.worst("max_gap_ms", double(watched.maxGapNs) / 1e6);
    }
    figures.report(state);
}
BENCHMARK(BM_GenreMapLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) { return ksbench::runWindowBenchmarks(argc, argv); }
