// Endless play over a local library of 200,000 tracks (library.db read by the folder source's
// reader worker): the largest gap a 1 ms timer on the UI thread sees ("max_gap_ms") while the
// queue moves on by one entry and is topped up to 25 entries ahead, for "Everything" and for an
// artist radio, and while a radio starts. The player takes its list at once, so the gaps are the
// service's, the combined library's and the radio mix's own. "rss_mib" is the resident memory
// after the last round.
#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_parts.h"
#include "app/playback/player_service.h"
#include "bench/bench_watch.h"
#include "bench/ready_player.h"
#include "ks_core/db/sqlite_transaction.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/scanned_library.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QCoroTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr int libraryTracks = 200'000;

// The artist side of the combined library for plain artists of one source: their tracks and
// albums straight from the source that owns them (what the radio mix asks of it).
class RoutedArtists final : public app::CombinedArtists {
public:
    explicit RoutedArtists(app::CombinedBackend& combined) : combined_(combined) {}
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter) override { co_return QList<ks::Artist>{}; }
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter) override { co_return QList<ks::Artist>{}; }
    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString, ks::Library) override { co_return std::nullopt; }
    QCoro::Task<QList<ks::Track>> tracksForArtist(QString artistId) override {
        const app::CombinedBackend::Route route = combined_.route(artistId);
        const QList<ks::Track> found = co_await route.source->tracksForArtist(route.raw);
        QList<ks::Track> shown;
        for (const ks::Track& track : found) shown.append(combined_.trackOf(track, route.tag));
        co_return shown;
    }
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId) override {
        const app::CombinedBackend::Route route = combined_.route(artistId);
        const QList<ks::Album> found = co_await route.source->albumsForArtist(route.raw);
        QList<ks::Album> shown;
        for (const ks::Album& album : found) shown.append(combined_.albumOf(album, route.tag));
        co_return shown;
    }
    QCoro::Task<QList<ks::Album>> appearsOn(QString) override { co_return QList<ks::Album>{}; }
    QCoro::Task<ks::CreditedAlbums> creditedOn(QString) override { co_return ks::CreditedAlbums{}; }
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter) override { co_return QList<ks::Artist>{}; }

private:
    app::CombinedBackend& combined_;
};

struct Library {
    QTemporaryDir dir;
    std::unique_ptr<app::LocalBackend> source;
    app::CombinedBackend combined;
    ks::RadioSeed artist;

    Library() {
        ksbench::application("bench_endless");
        const QString support = dir.filePath(QStringLiteral("support"));
        QDir().mkpath(support);
        const QString dbPath = support + QStringLiteral("/library.db");
        {
            kstest::writeScannedLibrary(dbPath, dir.filePath(QStringLiteral("Music")), libraryTracks, 2000, 7,
                                        QStringLiteral("duration_ms = 120000 + (id % 300) * 1000"));
        }
        source = kstest::runTask(app::LocalBackend::open(support + QStringLiteral("/art"), dbPath), 120s);
        combined.setSources(source.get(), {});
        combined.setArtistsPart(std::make_unique<RoutedArtists>(combined));
        // The artist of a random track seeds the radio.
        const QList<ks::Track> one = kstest::runTask(combined.randomTracks(std::nullopt, 1), 60s);
        if (!one.isEmpty()) artist = ks::RadioSeed::track(one.first());
        artist.kind = ks::RadioKind::artist;
        if (artist.artistId) artist.id = *artist.artistId;
        artist.title = artist.artistName.value_or(QStringLiteral("Artist"));
    }
};

Library& library() {
    static Library lib;
    return lib;
}

// Lets what a call left queued run out.
void settle(std::chrono::milliseconds length = 200ms) {
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
}

// A radio starts with its lead playing and the rest of its first batch after it; every later
// top-up fills up to the full count.
constexpr int aheadAfterStart = app::PlayerService::endlessAhead - 1;
constexpr int aheadAfterTopUp = app::PlayerService::endlessAhead;

// Whether the last wait ended with the queue filled; a wait that ran out makes the run an error
// rather than a figure.
bool filled = false;

// Waits until no top-up runs and `ahead` context entries lie ahead (or 60 s passed).
QCoro::Task<void> toppedUp(app::PlayerService& service, int ahead) {
    QPointer<app::PlayerService> alive(&service);
    filled = false;
    for (int waited = 0; waited < 60'000 && alive; ++waited) {
        if (!service.toppingUp() && service.later().size() >= ahead) {
            filled = true;
            co_return;
        }
        co_await QCoro::sleepFor(1ms);
    }
}

QCoro::Task<void> nextAndTopUp(app::PlayerService& service) {
    co_await service.next();
    co_await toppedUp(service, aheadAfterTopUp);
}

QCoro::Task<void> startRadio(app::PlayerService& service) {
    co_await service.playRadio(&library().combined, library().artist);
    co_await toppedUp(service, aheadAfterStart);
}

QCoro::Task<void> startEverything(app::PlayerService& service) {
    co_await service.playEverything(&library().combined, std::nullopt);
    co_await toppedUp(service, aheadAfterTopUp);
}

enum class Step { everythingTopUp, radioTopUp, radioStart };

void runBenchmark(benchmark::State& state, Step step) {
    library();
    qint64 worst = 0;
    qint64 busiest = 0;
    qsizetype queued = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto service = std::make_unique<app::PlayerService>(std::make_unique<ksbench::ReadyPlayer>());
        service->seedRandom(11);
        service->clearOnPlay = [] { return true; };
        if (step == Step::everythingTopUp) ksbench::runWatched([&] { return startEverything(*service); });
        if (step == Step::radioTopUp) ksbench::runWatched([&] { return startRadio(*service); });
        settle();
        state.ResumeTiming();
        ksbench::Watched watched;
        if (step == Step::radioStart) {
            watched = ksbench::runWatched([&] { return startRadio(*service); });
            watched.done = watched.done && filled;
        } else {
            // Several moves, so that the radio also grows from the tracks that play.
            for (int k = 0; k < 5; ++k) {
                const ksbench::Watched one = ksbench::runWatched([&] { return nextAndTopUp(*service); });
                watched.callNs += one.callNs;
                watched.maxGapNs = std::max(watched.maxGapNs, one.maxGapNs);
                watched.maxBusyNs = std::max(watched.maxBusyNs, one.maxBusyNs);
                watched.done = one.done && filled;
                if (!watched.done) break;
            }
        }
        state.SetIterationTime(double(watched.callNs) / 1e9);
        if (!watched.done) state.SkipWithError("the queue was not filled within 60 s");
        worst = std::max(worst, watched.maxGapNs);
        busiest = std::max(busiest, watched.maxBusyNs);
        queued = service->entries().size();
        state.PauseTiming();
        settle();
        kstest::runTask(service->dispose());
        service.reset();
        state.ResumeTiming();
    }
    state.counters["tracks"] = libraryTracks;
    state.counters["queued"] = double(queued);
    state.counters["max_gap_ms"] = double(worst) / 1e6;
    state.counters["max_busy_ms"] = double(busiest) / 1e6;
    state.counters["rss_mib"] = double(ksbench::statusKib("VmRSS:")) / 1024.0;
}

// The lookups a radio mix and "Everything" make of the combined library, one by one: where the
// UI thread's share of their work lies.
void BM_Lookups(benchmark::State& state) {
    Library& lib = library();
    app::CombinedBackend& combined = lib.combined;
    const QString artist = lib.artist.id;
    const QString genre = lib.artist.genres.value(0, QStringLiteral("Rock"));
    const auto gapOf = [](auto call) { return double(ksbench::runWatched(call).maxGapNs) / 1e6; };
    ksbench::RunFigures figures;
    for (auto _ : state) {
        // What the loop shows on this machine with nothing to do, for reading the other figures.
        figures.mean("idle_ms", gapOf([]() -> QCoro::Task<void> { co_await QCoro::sleepFor(300ms); }));
        figures.mean("random_ms", gapOf([&]() -> QCoro::Task<void> { co_await combined.randomTracks(std::nullopt, 200); }));
        figures.mean("total_ms", gapOf([&]() -> QCoro::Task<void> { co_await combined.trackTotal(std::nullopt); }));
        figures.mean("radio_ms", gapOf([&]() -> QCoro::Task<void> { co_await combined.radioTracks(lib.artist, std::nullopt, 100); }));
        figures.mean("artist_tracks_ms", gapOf([&]() -> QCoro::Task<void> { co_await combined.tracksForArtist(artist); }));
        figures.mean("genre_albums_ms", gapOf([&]() -> QCoro::Task<void> { co_await combined.albumsForGenre(genre, std::nullopt); }));
    }
    figures.report(state);
}

void BM_EverythingTopUp(benchmark::State& state) { runBenchmark(state, Step::everythingTopUp); }
void BM_RadioTopUp(benchmark::State& state) { runBenchmark(state, Step::radioTopUp); }
void BM_RadioStart(benchmark::State& state) { runBenchmark(state, Step::radioStart); }

} // namespace

BENCHMARK(BM_Lookups)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EverythingTopUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_RadioTopUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_RadioStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
