// A scrobble queue of 5,000 waiting plays: the UI thread's part of taking one more play (queued,
// the oldest pushed out, a save begun) and of reading the stored queue back at start.
#include "app/scrobble/scrobble_error.h"
#include "app/scrobble/scrobble_service.h"
#include "app/state/preferences.h"
#include "bench/bench_tasks.h"
#include "bench/bench_watch.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Both benchmarks fill an offline service up to mostQueued through counted(), wait for its last
// save, then time a single call by hand: counted() on the full queue, or loadQueue() on a new
// service over the stored file. Set-up and waiting for saves stay outside the timed span.
QCoreApplication& application() { return ksbench::application("bench_scrobble_queue"); }

// A connected service whose submissions all fail as unreachable: its queue only grows, and the
// retry timer keeps the send loop from running during the measure.
class OfflineService final : public app::ScrobbleService {
public:
    explicit OfflineService(app::Preferences& preferences)
        : ScrobbleService(QStringLiteral("bench"), preferences, ks::Clock::system(), nullptr) {}
    // Called here, while the overrides below still answer: once this destructor has ended, virtual
    // calls from the base no longer reach this class.
    ~OfflineService() override { goingAway(); }

protected:
    bool connected() const override { return true; }
    int batchSize() const override { return 50; }
    QCoro::Task<void> submit(QList<app::Listen>) override {
        throw app::ScrobbleError(app::ScrobbleFailure::unreachable);
        // Never reached, but it makes the function a coroutine, so that the error travels in the
        // task to whoever awaits it instead of being thrown at the call.
        co_return;
    }
    QCoro::Task<void> announce(app::Listen) override { co_return; }
};

// Neighbouring plays lie 200,000 ms apart, so each i gives a different play though artists and
// albums repeat: 301 gives Artist 1, Album 301 and a last field of 2.
app::Listen benchPlay(int i) {
    return app::Listen{QStringLiteral("Artist %1").arg(i % 300), QStringLiteral("A title of some length %1").arg(i),
                       QStringLiteral("Album %1").arg(i % 500), QStringLiteral("Album Artist"),
                       1'767'225'600'000 + qint64(i) * 200'000, 200'000ms, i % 12 + 1};
}

void BM_CountedWithAFullQueue(benchmark::State& state) {
    application();
    QTemporaryDir folder;
    app::Preferences preferences(folder.filePath(QStringLiteral("preferences.json")));
    OfflineService service(preferences);
    for (int i = 0; i < app::ScrobbleService::mostQueued; ++i) service.counted(benchPlay(i));
    ksbench::runTask(service.lastSave());
    int next = app::ScrobbleService::mostQueued;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        service.counted(benchPlay(next++));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        // Waited for after the time is taken, so that one round's save does not run into the next
        // round's figure.
        ksbench::runTask(service.lastSave());
        state.ResumeTiming();
    }
    state.counters["queued"] = double(service.queue().size());
}
BENCHMARK(BM_CountedWithAFullQueue)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadQueueOfFiveThousand(benchmark::State& state) {
    application();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("preferences.json"));
    {
        app::Preferences preferences(file);
        OfflineService service(preferences);
        for (int i = 0; i < app::ScrobbleService::mostQueued; ++i) service.counted(benchPlay(i));
        ksbench::runTask(service.lastSave());
        // Puts the queue on disk before the scope ends, as the Preferences opened next has only
        // the file to read from.
        preferences.flush();
    }
    app::Preferences preferences(file);
    for (auto _ : state) {
        OfflineService service(preferences);
        QElapsedTimer timer;
        timer.start();
        service.loadQueue();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (service.queue().size() != app::ScrobbleService::mostQueued) state.SkipWithError("the queue was not read whole");
    }
}
BENCHMARK(BM_LoadQueueOfFiveThousand)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
