// The combined library over three sources of 50,000 tracks each (a tenth of the albums and artists
// shared between sources): wall time of the merged calls, the largest gap a 1 ms timer on the UI
// thread sees during each ("max_gap_ms"), and the memory the call needs at its peak beyond what
// the sources hold already ("peak_mib", from the process's high-water mark).
#include "app/core/combined/combined_backend.h"
#include "bench/bench_watch.h"
#include "tests/support/fake_backend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <type_traits>

namespace {

// Each source gets 50,000 / 10 = 5,000 albums, so the three hold 150,000 tracks and 15,000 albums
// before merging.
constexpr int tracksPerSource = 50'000;
constexpr int tracksPerAlbum = 10;
constexpr int sourceCount = 3;

// The name counts only on the first call, since ksbench::application keeps one static application.
QCoreApplication& application() {
    return ksbench::application("bench_combined");
}

// Answers from lists made once, as a server whose answer has arrived: only the combined library's
// own work is measured.
class ReadySource final : public kstest::FakeBackend {
public:
    using FakeBackend::FakeBackend;

    // Call this once both lists are full: tracks or albums added later would be missing from
    // tracksById and recentlyAdded. The stable sort leaves albums with equal times in their list
    // order.
    void index() {
        for (const ks::Track& track : allTracks) byId.insert(track.id, track);
        newest = allAlbums;
        std::stable_sort(newest.begin(), newest.end(), [](const ks::Album& a, const ks::Album& b) { return a.added > b.added; });
    }

    // The filter is ignored and nothing is awaited, so the task completes without a turn of the
    // event loop. Returning the list shares its data under Qt's implicit sharing instead of
    // copying 50,000 tracks.
    QCoro::Task<QList<ks::Track>> tracks(ks::LibraryFilter) override { co_return std::as_const(allTracks); }
    QCoro::Task<QList<ks::Album>> albums(ks::LibraryFilter) override { co_return std::as_const(allAlbums); }
    // The answer follows the order of the ids; an unknown id is left out and a repeated one gives
    // its track again.
    QCoro::Task<QList<ks::Track>> tracksById(QStringList ids) override {
        QList<ks::Track> found;
        for (const QString& id : ids)
            if (const auto track = byId.constFind(id); track != byId.cend()) found.append(*track);
        co_return found;
    }
    QCoro::Task<QList<ks::Album>> recentlyAdded(int limit, ks::LibraryFilter) override {
        co_return newest.mid(0, limit);
    }

private:
    QHash<QString, ks::Track> byId;
    QList<ks::Album> newest;
};

// Draws with repetition from 16 words, so three words make at most 4,096 different titles and two
// words 256 artist names; some of the 5,000 albums of a source therefore share a title by chance.
// Each draw advances the caller's generator.
QString words(std::mt19937& random, int count) {
    static const QStringList pool{
        QStringLiteral("Midnight"), QStringLiteral("River"),   QStringLiteral("Golden"),  QStringLiteral("Echoes"),
        QStringLiteral("Silver"),   QStringLiteral("Highway"), QStringLiteral("Dreams"),  QStringLiteral("Winter"),
        QStringLiteral("Paper"),    QStringLiteral("Hearts"),  QStringLiteral("Northern"), QStringLiteral("Lights"),
        QStringLiteral("Velvet"),   QStringLiteral("Thunder"), QStringLiteral("Garden"),  QStringLiteral("Static")};
    QStringList picked;
    for (int i = 0; i < count; ++i) picked.append(pool[random() % pool.size()]);
    return picked.join(QLatin1Char(' '));
}

std::unique_ptr<ReadySource> makeSource(int number) {
    const QString sourceId = QStringLiteral("server-%1").arg(number);
    auto source = std::make_unique<ReadySource>(sourceId, QStringLiteral("Server %1").arg(number));
    const ks::Library library{QStringLiteral("lib-1"), QStringLiteral("Music")};
    source->libraryList = {library};
    // A fixed seed for each source gives the same library in every run of the program, while the
    // sources differ from one another.
    std::mt19937 random(20260101 + number);
    const int albums = tracksPerSource / tracksPerAlbum;
    for (int a = 0; a < albums; ++a) {
        // A tenth of the albums and their artists carry the same names in every source.
        const bool shared = a % 10 == 0;
        // For a shared album the seed depends on its number alone: album 20 is seeded with 27 in
        // every source and so gets the same title and artist there. Any other album takes its seed
        // from the source's own generator.
        std::mt19937 naming(shared ? 7 + a : random());
        ks::Album album;
        album.id = QStringLiteral("album-%1-%2").arg(number).arg(a);
        album.title = words(naming, 3);
        album.sortTitle = album.title;
        album.artistName = words(naming, 2);
        // Shared album 30 has "artist-0-10" in every source, while album 31 of source 2 has
        // "artist-2-10".
        album.artistId = QStringLiteral("artist-%1-%2").arg(shared ? 0 : number).arg(a / 3);
        album.artists = {{album.artistName, album.artistId}};
        album.library = library;
        album.thumb = QStringLiteral("thumbs/%1.jpg").arg(album.id);
        album.year = 1960 + a % 60;
        album.genres = {QStringLiteral("Rock"), QStringLiteral("Alternative")};
        // The offset is a whole number of seconds up to 99,999,999, given in milliseconds. It is
        // widened to 64 bits before the multiplication, as the product would not fit in 32.
        album.added = ks::timeFromEpochMs(1'600'000'000'000 + qint64(random() % 100'000'000) * 1000);
        album.trackCount = tracksPerAlbum;
        for (int t = 0; t < tracksPerAlbum; ++t) {
            ks::Track track;
            track.id = QStringLiteral("track-%1-%2-%3").arg(number).arg(a).arg(t);
            track.title = words(random, 1 + int(random() % 4));
            track.sortTitle = track.title;
            track.artistName = album.artistName;
            track.artists = album.artists;
            track.albumTitle = album.title;
            track.albumId = album.id;
            track.artistId = album.artistId;
            track.albumArtist = album.artistName;
            track.albumArtists = album.artists;
            track.duration = std::chrono::seconds(120 + random() % 300);
            // The two-string arg fills %1 and %2 in one pass; the later calls each fill the lowest
            // place left, so the track number goes to %3 and the title to %4.
            track.mediaKey = QStringLiteral("/srv/music/%1/%2/%3 - %4.flac").arg(album.artistName, album.title).arg(t + 1).arg(track.title);
            track.library = library;
            track.thumb = album.thumb;
            track.index = t + 1;
            track.discNumber = 1;
            track.year = album.year;
            track.codec = QStringLiteral("flac");
            track.bitrate = 900 + qint64(random() % 400);
            track.genres = album.genres;
            track.added = album.added;
            source->allTracks.append(track);
        }
        source->allAlbums.append(album);
    }
    source->index();
    return source;
}

struct Library {
    // Declared before the combined library, which is given plain pointers to these sources:
    // members go in reverse order, so the sources outlive it. The vector may grow while it is
    // filled, because only the unique_ptrs move, not the sources.
    std::vector<std::unique_ptr<ReadySource>> sources;
    app::CombinedBackend combined;
    QStringList mixedIds; // 5,000 tagged track ids from all three sources, interleaved

    Library() {
        QList<app::CombinedBackend::TaggedSource> servers;
        for (int n = 1; n <= sourceCount; ++n) {
            sources.push_back(makeSource(n));
            servers.append({n == 1 ? QStringLiteral("s") : QStringLiteral("s%1").arg(n), sources.back().get()});
        }
        combined.setSources(nullptr, servers);
        std::mt19937 random(99);
        for (int i = 0; i < 5'000; ++i) {
            // One index picks both the tag and the track list, so they belong together: i = 4
            // gives tag "s2" and a track of the second source. Tracks are drawn at random, so an
            // id can occur twice.
            const auto& server = servers[i % sourceCount];
            const auto& tracks = sources[std::size_t(i % sourceCount)]->allTracks;
            mixedIds.append(app::CombinedBackend::tag(server.tag, tracks[qsizetype(random() % tracks.size())].id));
        }
    }
};

Library& library() {
    // The application must exist before the library. Statics are destroyed in reverse order of
    // construction, so the library also goes before it.
    application();
    static Library shared;
    return shared;
}

struct Measured {
    qint64 callNs = 0;
    qint64 maxGapNs = 0;
    qint64 maxBusyNs = 0;
    qint64 callCpuNs = 0;
    qint64 peakKib = 0;
    qsizetype items = 0;
};

// Runs the call in the event loop under a 1 ms repeating timer.
template <typename Call>
Measured measure(Call call) {
    // The peak is reset before the resident size is read, so the difference taken at the end
    // covers this call alone: 200,000 KiB before and a peak of 260,000 KiB give 60,000 KiB.
    ksbench::resetPeak();
    const qint64 before = ksbench::statusKib("VmRSS:");
    // The answer outlives the measurement: freeing it is the caller's business, not the call's.
    std::optional<typename std::invoke_result_t<Call&>::value_type> answer;
    const auto keep = [&]() -> QCoro::Task<void> { answer.emplace(co_await call()); };
    const ksbench::Watched watched = ksbench::runWatched(keep, std::chrono::seconds(60));
    // The values follow the order of Measured's fields. The answer is still held while the peak is
    // read.
    return {watched.callNs, watched.maxGapNs, watched.maxBusyNs, watched.callCpuNs, ksbench::statusKib("VmHWM:") - before,
            answer ? answer->size() : 0};
}

template <typename Call>
void runBenchmark(benchmark::State& state, Call call) {
    // The first use builds all sources, so this stands ahead of the loop to keep that cost out of
    // the figures.
    Library& lib = library();
    benchmark::DoNotOptimize(&lib);
    Measured worst;
    ksbench::RunFigures figures;
    for (auto _ : state) {
        const Measured m = measure(call);
        state.SetIterationTime(double(m.callNs) / 1e9);
        // Gaps, busy time and memory keep their worst run, because one stall is what a user would
        // notice; the processor time is averaged instead.
        worst.maxGapNs = std::max(worst.maxGapNs, m.maxGapNs);
        worst.maxBusyNs = std::max(worst.maxBusyNs, m.maxBusyNs);
        worst.peakKib = std::max(worst.peakKib, m.peakKib);
        worst.items = m.items;
        figures.mean("ui_cpu_ms", double(m.callCpuNs) / 1e6);
    }
    figures.report(state);
    state.counters["max_gap_ms"] = double(worst.maxGapNs) / 1e6;
    state.counters["max_busy_ms"] = double(worst.maxBusyNs) / 1e6;
    // Without items there is nothing to divide by, so the counter is left out. A peak of 60,000
    // KiB over 150,000 items gives 409.6 bytes each.
    if (worst.items > 0) state.counters["peak_bytes_per_item"] = double(worst.peakKib) * 1024.0 / double(worst.items);
    state.counters["peak_mib"] = double(worst.peakKib) / 1024.0;
    state.counters["items"] = double(worst.items);
}

void BM_CombinedTracks(benchmark::State& state) {
    runBenchmark(state, [] { return library().combined.tracks(std::nullopt); });
}
void BM_CombinedAlbums(benchmark::State& state) {
    runBenchmark(state, [] { return library().combined.albums(std::nullopt); });
}
void BM_CombinedTracksById(benchmark::State& state) {
    runBenchmark(state, [] { return library().combined.tracksById(library().mixedIds); });
}
void BM_CombinedRecentlyAdded(benchmark::State& state) {
    runBenchmark(state, [] { return library().combined.recentlyAdded(20, std::nullopt); });
}

// The same ticker over an idle event loop for 2 s, to read the gaps above against.
void BM_IdleLoopBaseline(benchmark::State& state) {
    // Only the application is needed for the event loop; the sources are not built for this case.
    application();
    ksbench::measureIdleLoop(state);
}

} // namespace

// Wall time is used here because measureIdleLoop sets no iteration time and the thread mostly
// sleeps. Three iterations of 2 s take about 6 s.
BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// With no fixed count, the benchmark library chooses the iterations from the manual times and may
// enter the function several times; the static library spares it building the sources again.
BENCHMARK(BM_CombinedTracks)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CombinedAlbums)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CombinedTracksById)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CombinedRecentlyAdded)->Unit(benchmark::kMillisecond)->UseManualTime();
