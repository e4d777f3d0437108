// The player service with a queue of 50,000 tracks: the largest gap a 1 ms timer on the UI thread
// sees ("max_gap_ms") while a context of that size starts, while shuffle is turned on over it, and
// while one upcoming entry is removed. Each runs twice: over the libmpv bridge (output "null"),
// and over a player that takes its list at once ("Service" below), which shows the service's own
// share of the stall. "QueueSave" is the stored queue written once for that queue, and
// "IdleLoopBaseline" the gaps the machine's load alone makes.
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/playback/queue_persistence.h"
#include "app/state/preferences.h"
#include "aulo_mevik/aulo_mevik.h"
#include "bench/bench_watch.h"
#include "bench/ready_player.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_backend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr int queueLength = 50'000;

QCoreApplication& application() {
    return ksbench::application("bench_player");
}

class FileSource final : public kstest::FakeBackend {
public:
    using FakeBackend::FakeBackend;
    QUrl streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const override {
        return QUrl::fromLocalFile(track.mediaKey);
    }
};

struct Library {
    QTemporaryDir dir;
    FileSource source{QStringLiteral("folders"), QStringLiteral("Your folders")};
    app::CombinedBackend combined;
    QList<ks::Track> tracks;

    Library() {
        application();
        auto properties = aulo::AuloMevik::startupProperties();
        properties.emplace_back(QStringLiteral("ao"), QStringLiteral("null"));
        aulo::AuloMevik::settings().mpvProperties = std::move(properties);
        aulo::AuloMevik::registerWith();
        const QString file = QDir(dir.path()).filePath(QStringLiteral("tone.wav"));
        kstest::runTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:sample_rate=8000:duration=30"), QStringLiteral("-ac"),
                         QStringLiteral("1"), QStringLiteral("-y"), file});
        combined.setSources(&source, {});
        for (int i = 0; i < queueLength; ++i) {
            ks::Track track;
            track.id = app::CombinedBackend::tag(app::folderTag, QStringLiteral("t%1").arg(i));
            track.title = QStringLiteral("Track %1").arg(i);
            track.albumId = app::CombinedBackend::tag(app::folderTag, QStringLiteral("b%1").arg(i / 10));
            track.albumTitle = QStringLiteral("Album %1").arg(i / 10);
            track.artistId = app::CombinedBackend::tag(app::folderTag, QStringLiteral("r%1").arg(i / 50));
            track.artistName = QStringLiteral("Artist %1").arg(i / 50);
            track.duration = std::chrono::seconds(120 + i % 300);
            track.library = ks::Library{QStringLiteral("f~L1"), QStringLiteral("Music")};
            track.mediaKey = file;
            tracks.append(track);
        }
    }
};

Library& library() {
    static Library lib;
    return lib;
}

struct Measured {
    qint64 callNs = 0;
    qint64 maxGapNs = 0;
    qint64 maxBusyNs = 0; // the gap's processor time, which the machine's load does not inflate
    bool done = false;
};

// Runs the call in the event loop under a 1 ms repeating timer.
template <typename Call>
Measured measure(Call call) {
    const ksbench::Watched watched = ksbench::runWatched(call);
    return {watched.callNs, watched.maxGapNs, watched.maxBusyNs, watched.done};
}

// Lets what the call left queued run out before the next one.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<app::PlayerService> makeService(bool bridge) {
    std::unique_ptr<app::QueuePlayer> player;
    if (!bridge) player = std::make_unique<ksbench::ReadyPlayer>();
    auto service = std::make_unique<app::PlayerService>(std::move(player));
    service->seedRandom(11);
    return service;
}

void dispose(std::unique_ptr<app::PlayerService>& service) {
    settle();
    QEventLoop loop;
    bool done = false;
    auto end = [&]() -> QCoro::Task<void> {
        co_await service->dispose();
        done = true;
        loop.quit();
    };
    auto task = end();
    if (!done) loop.exec();
    service.reset();
}

QCoro::Task<void> start(app::PlayerService& service) {
    co_await service.playContext(&library().combined, library().tracks, QStringLiteral("Everything"), {}, false);
}

enum class Step { playContext, shuffle, removal };

void runBenchmark(benchmark::State& state, Step step, bool bridge) {
    library();
    qint64 worst = 0;
    qint64 busiest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto service = makeService(bridge);
        if (step != Step::playContext) {
            if (!measure([&] { return start(*service); }).done) {
                state.SkipWithError("the queue did not start within the time-out");
                dispose(service);
                return;
            }
            settle();
        }
        state.ResumeTiming();
        Measured m;
        switch (step) {
        case Step::playContext: m = measure([&] { return start(*service); }); break;
        case Step::shuffle: m = measure([&] { return service->setShuffle(true); }); break;
        case Step::removal: {
            const qint64 id = service->entries()[queueLength / 2]->id;
            m = measure([&] { return service->remove(id); });
            break;
        }
        }
        if (!m.done) {
            state.SkipWithError("the step did not end within the time-out");
            dispose(service);
            return;
        }
        state.SetIterationTime(double(m.callNs) / 1e9);
        worst = std::max(worst, m.maxGapNs);
        busiest = std::max(busiest, m.maxBusyNs);
        state.PauseTiming();
        dispose(service);
        state.ResumeTiming();
    }
    state.counters["max_gap_ms"] = double(worst) / 1e6;
    state.counters["max_busy_ms"] = double(busiest) / 1e6;
}

void BM_BridgePlayContext(benchmark::State& state) { runBenchmark(state, Step::playContext, true); }
void BM_BridgeShuffle(benchmark::State& state) { runBenchmark(state, Step::shuffle, true); }
void BM_BridgeRemoval(benchmark::State& state) { runBenchmark(state, Step::removal, true); }
void BM_ServicePlayContext(benchmark::State& state) { runBenchmark(state, Step::playContext, false); }
void BM_ServiceShuffle(benchmark::State& state) { runBenchmark(state, Step::shuffle, false); }
void BM_ServiceRemoval(benchmark::State& state) { runBenchmark(state, Step::removal, false); }

// The stored queue written once for the 50,000 entries (what happens 800 ms after every change
// and every 5 s while playing).
void BM_ServiceQueueSave(benchmark::State& state) {
    library();
    auto service = makeService(false);
    if (!measure([&] { return start(*service); }).done) {
        state.SkipWithError("the queue did not start within the time-out");
        return;
    }
    settle();
    QTemporaryDir dir;
    app::Preferences preferences(QDir(dir.path()).filePath(QStringLiteral("preferences.json")));
    app::QueuePersistence persistence(*service, preferences);
    qint64 worst = 0;
    qint64 busiest = 0;
    for (auto _ : state) {
        const Measured m = measure([&] { return persistence.saveNow(); });
        state.SetIterationTime(double(m.callNs) / 1e9);
        worst = std::max(worst, m.maxGapNs);
        busiest = std::max(busiest, m.maxBusyNs);
    }
    state.counters["max_gap_ms"] = double(worst) / 1e6;
    state.counters["max_busy_ms"] = double(busiest) / 1e6;
    state.counters["stored_mib"] = double(QFileInfo(QDir(dir.path()).filePath(QStringLiteral("preferences.json"))).size()) / (1 << 20);
    dispose(service);
}

// What the machine's load alone does to the gaps, to read the figures above against.
void BM_IdleLoopBaseline(benchmark::State& state) {
    application();
    qint64 maxGapNs = 0;
    qint64 maxBusyNs = 0;
    const auto idle = []() -> QCoro::Task<void> {
        QEventLoop wait;
        QTimer::singleShot(std::chrono::seconds(2), &wait, &QEventLoop::quit);
        wait.exec();
        co_return;
    };
    for (auto _ : state) {
        const ksbench::Watched watched = ksbench::runWatched(idle);
        maxGapNs = std::max(maxGapNs, watched.maxGapNs);
        maxBusyNs = std::max(maxBusyNs, watched.maxBusyNs);
    }
    state.counters["max_gap_ms"] = double(maxGapNs) / 1e6;
    // What a gap's processor time reads on an idle loop: on a virtual machine the host's own load
    // shows here too.
    state.counters["max_busy_ms"] = double(maxBusyNs) / 1e6;
}

} // namespace

BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ServicePlayContext)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ServiceShuffle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ServiceRemoval)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ServiceQueueSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BridgePlayContext)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_BridgeShuffle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_BridgeRemoval)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
