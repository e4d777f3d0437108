// The artists index of one server of 200,000 tracks (20,000 albums, 30,000 artists; tracks with
// one or two artists, album artists, composers and now and then a conductor or a performer): the
// build over pages of 500 tracks, the save and the load. Each reports its wall time, the largest
// gap a 1 ms timer on the UI thread sees meanwhile ("max_gap_ms"), and the memory it needs at its
// peak beyond what the source holds already ("peak_mib", from the process's high-water mark), and
// the processor time of all its threads ("cpu_ms"), which a loaded machine does not stretch as
// it does the wall time. The idle loop's largest gap is the floor the gaps are read against.
#include "app/core/artists/artists_index.h"
#include "app/core/artists/artists_index_store.h"
#include "bench/bench_watch.h"
#include "tests/support/fake_backend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <random>

namespace {

constexpr int trackCount = 200'000;
constexpr int tracksPerAlbum = 10;
constexpr int artistCount = 30'000;
constexpr int pageSize = 500;

QCoreApplication& application() {
    return ksbench::application("bench_artists_index");
}

// A server that has its tracks at hand and hands them out in pages, as a paged read does.
class PagedServer final : public kstest::FakeBackend {
public:
    using FakeBackend::FakeBackend;

    QCoro::Task<QList<ks::Album>> albums(ks::LibraryFilter) override { co_return std::as_const(allAlbums); }
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter) override { co_return std::as_const(allArtists); }
    QCoro::Task<void> readTracks(ks::LibraryFilter, ks::TrackBatch onBatch, std::optional<qint64>) override {
        for (qsizetype at = 0; at < allTracks.size(); at += pageSize) co_await onBatch(allTracks.mid(at, pageSize));
    }
};

ks::ArtistRef artistRef(int number) {
    return {QStringLiteral("Artist %1 %2").arg(number).arg(QLatin1String(number % 3 ? "Band" : "Quartet")),
            QStringLiteral("ar%1").arg(number)};
}

struct Library {
    PagedServer server{QStringLiteral("plex:bench"), QStringLiteral("Bench")};
    QTemporaryDir folder;
    std::unique_ptr<app::ArtistsIndexStore> store;
    app::ArtistsIndexPtr built;

    Library() {
        application();
        std::mt19937 random(7);
        const ks::Library music{QStringLiteral("1"), QStringLiteral("Music")};
        server.libraryList = {music};
        // The listed artists: two in three of those the tracks credit.
        for (int i = 0; i < artistCount; i += 3) {
            for (int j = i; j < std::min(artistCount, i + 2); ++j) {
                ks::Artist listed;
                const ks::ArtistRef ref = artistRef(j);
                listed.id = *ref.id;
                listed.name = ref.name;
                listed.sortName = ref.name;
                listed.library = music;
                server.allArtists.append(listed);
            }
        }
        const int albumCount = trackCount / tracksPerAlbum;
        for (int a = 0; a < albumCount; ++a) {
            ks::Album album;
            album.id = QStringLiteral("al%1").arg(a);
            album.title = QStringLiteral("Album %1").arg(a);
            album.sortTitle = album.title;
            const ks::ArtistRef filed = artistRef(int(random() % artistCount));
            album.artistName = filed.name;
            album.artistId = filed.id;
            album.artists = {filed};
            album.library = music;
            album.year = 1960 + a % 60;
            album.trackCount = tracksPerAlbum;
            album.thumb = QStringLiteral("/library/metadata/%1/thumb").arg(a);
            server.allAlbums.append(album);
        }
        server.allTracks.reserve(trackCount);
        for (int t = 0; t < trackCount; ++t) {
            const ks::Album& album = server.allAlbums[t / tracksPerAlbum];
            ks::Track track;
            track.id = QStringLiteral("%1").arg(100'000 + t);
            track.title = QStringLiteral("Track %1").arg(t);
            track.albumId = album.id;
            track.albumTitle = album.title;
            track.albumArtist = album.artistName;
            track.albumArtists = album.artists;
            track.library = music;
            // Mostly the album's artist, else a guest, sometimes with a second artist.
            track.artists = {random() % 4 ? album.artists.first() : artistRef(int(random() % artistCount))};
            if (random() % 5 == 0) track.artists.append(artistRef(int(random() % artistCount)));
            track.artistName = track.artists.first().name;
            track.contributors.append({ks::CreditRole::composer, artistRef(int(random() % 5'000)).name, std::nullopt, {}});
            if (random() % 10 == 0)
                track.contributors.append({ks::CreditRole::conductor, artistRef(int(random() % artistCount)).name, std::nullopt, {}});
            if (random() % 8 == 0)
                track.contributors.append({ks::CreditRole::performer, artistRef(int(random() % artistCount)).name,
                                           std::nullopt, QStringLiteral("violin")});
            server.allTracks.append(track);
        }
        store = std::make_unique<app::ArtistsIndexStore>(folder.path());
    }
};

Library& library() {
    static Library made;
    return made;
}

struct Measured {
    qint64 callNs = 0;
    qint64 maxGapNs = 0;
    qint64 peakKib = 0;
    qint64 cpuNs = 0;
    qint64 maxBusyNs = 0;
    qint64 uiCpuNs = 0;
};

qint64 processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Runs the call in the event loop under a 1 ms repeating timer.
template <typename Call>
Measured measure(Call call) {
    library(); // the application and the data come first, outside the measurement
    ksbench::resetPeak();
    const qint64 before = ksbench::statusKib("VmRSS:");
    const qint64 cpuBefore = processCpuNs();
    const ksbench::Watched watched = ksbench::runWatched(call);
    return {watched.callNs, watched.maxGapNs, ksbench::statusKib("VmHWM:") - before, processCpuNs() - cpuBefore,
            watched.maxBusyNs, watched.callCpuNs};
}

template <typename Call>
void runBenchmark(benchmark::State& state, Call call) {
    Measured worst;
    qint64 cpuNs = 0;
    qint64 uiCpuNs = 0;
    for (auto _ : state) {
        const Measured m = measure(call);
        state.SetIterationTime(double(m.callNs) / 1e9);
        worst.maxGapNs = std::max(worst.maxGapNs, m.maxGapNs);
        worst.maxBusyNs = std::max(worst.maxBusyNs, m.maxBusyNs);
        worst.peakKib = std::max(worst.peakKib, m.peakKib);
        cpuNs += m.cpuNs;
        uiCpuNs += m.uiCpuNs;
    }
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
    state.counters["ui_cpu_ms"] = double(uiCpuNs) / 1e6 / double(std::max<qint64>(1, state.iterations()));
    state.counters["peak_mib"] = double(worst.peakKib) / 1024.0;
    state.counters["cpu_ms"] = double(cpuNs) / 1e6 / double(std::max<qint64>(1, state.iterations()));
    if (library().built) {
        state.counters["artists"] = double(library().built->artists().size());
        state.counters["albums"] = double(library().built->albums().size());
    }
}

QCoro::Task<void> buildOnce() {
    Library& lib = library();
    app::releaseOffThread(std::move(lib.built));
    lib.built = co_await app::buildArtistsIndex(lib.server, nullptr, QStringLiteral("mark"));
}

QCoro::Task<void> saveOnce() {
    Library& lib = library();
    if (!lib.built) co_await buildOnce();
    co_await lib.store->save(lib.built);
}

QCoro::Task<void> loadOnce() {
    Library& lib = library();
    if (!QFile::exists(lib.store->pathOf(lib.server.sourceId()))) co_await saveOnce();
    const app::ArtistsIndexPtr loaded = co_await lib.store->load(lib.server.sourceId());
    if (!loaded) throw std::runtime_error("the index did not load");
    app::releaseOffThread(loaded);
}

void BM_ArtistsIndexBuild(benchmark::State& state) { runBenchmark(state, buildOnce); }
void BM_ArtistsIndexSave(benchmark::State& state) {
    measure(buildOnce);
    runBenchmark(state, saveOnce);
    const QString saved = library().store->pathOf(library().server.sourceId());
    state.counters["file_mib"] = double(QFileInfo(saved).size()) / 1048576.0;
    // A copy of the file to compare between versions of the writer.
    if (const QString copy = qEnvironmentVariable("KS_BENCH_KEEP_INDEX"); !copy.isEmpty()) {
        QFile::remove(copy);
        QFile::copy(saved, copy);
    }
}
void BM_ArtistsIndexLoad(benchmark::State& state) {
    measure(saveOnce);
    runBenchmark(state, loadOnce);
}

void BM_IdleLoopBaseline(benchmark::State& state) {
    application();
    qint64 maxGapNs = 0;
    for (auto _ : state) maxGapNs = std::max(maxGapNs, ksbench::idleLoopGapNs());
    state.counters["max_gap_ms"] = double(maxGapNs) / 1e6;
}

BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ArtistsIndexBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArtistsIndexSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArtistsIndexLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
