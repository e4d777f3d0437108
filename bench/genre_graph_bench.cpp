// The genre map's graph at its largest: 150 shown genres from a library of a few thousand albums.
#include "ks_core/genre_graph.h"

#include <benchmark/benchmark.h>

// Times GenreGraph::build over 4,000 made-up albums, which are generated once before the timed
// loop from a fixed seed, so that runs compare the same input.
static QList<ks::GenreAlbum> largeLibrary() {
    QList<ks::GenreAlbum> albums;
    quint32 seed = 7;
    auto next = [&](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return (seed >> 8) % bound;
    };
    for (int i = 0; i < 4000; ++i) {
        ks::GenreAlbum album;
        album.artist = QStringLiteral("Artist %1").arg(next(600));
        const int theme = int(next(10));
        // One to four genres, repeats possible, from a window of 60 that half overlaps the next
        // theme's: theme 9 spans 270 to 329, which wraps to 0 to 29.
        for (int g = 1 + int(next(4)); g > 0; --g)
            album.genres << QStringLiteral("Genre %1").arg((theme * 30 + int(next(60))) % 300);
        albums.append(album);
    }
    return albums;
}

static void BM_GenreGraphBuild(benchmark::State& state) {
    const QList<ks::GenreAlbum> albums = largeLibrary();
    std::size_t nodes = 0;
    for (auto _ : state) {
        const ks::GenreGraph graph = ks::GenreGraph::build(albums);
        nodes = std::size_t(graph.nodes().size());
        benchmark::DoNotOptimize(graph.nodes().data());
    }
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_GenreGraphBuild)->Unit(benchmark::kMillisecond);
