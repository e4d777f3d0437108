// Deleting 500 tracks' files from the local folders source, the question answered at once: the
// time from the answer until the undo toast shows, and the UI thread's longest stall meanwhile
// (the target is 16 ms). The files go aside for the undo window and would reach the trash after
// it; the source's clock never moves here, so they stay aside and go with the temporary folder.
#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_backend.h"
#include "app/ui/info/file_deletion.h"
#include "app/ui/shell/frame/toast_host.h"
#include "bench/bench_watch.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A music folder of `count` copies of one real FLAC, each its own track.
void fillFolder(const QString& music, int count) {
    const QString first = kstest::AudioFixtures::make(
        music, QStringLiteral("Album/0000.flac"),
        kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {"Track"}}, {"album", {"Album"}}, {"artist", {"Ann"}}}));
    for (int i = 1; i < count; ++i)
        QFile::copy(first, music + QStringLiteral("/Album/%1.flac").arg(i, 4, 10, QLatin1Char('0')));
}

void BM_DeleteLocalFiles(benchmark::State& state) {
    ksbench::application("bench_file_deletion");
    const int count = int(state.range(0));
    ksbench::RunFigures figures;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        const QString music = dir.filePath(QStringLiteral("Music"));
        fillFolder(music, count);
        kstest::FakeClock clock;
        app::LocalBackendOptions options;
        options.clock = &clock;
        std::unique_ptr<app::LocalBackend> source = kstest::runTask(
            app::LocalBackend::open(dir.filePath(QStringLiteral("art")), dir.filePath(QStringLiteral("library.db")), options),
            60s);
        kstest::runTask(source->addFolder(music), 60s);
        kstest::runTask(source->rescanAll(), 120s);
        app::CombinedBackend combined;
        combined.setSources(source.get(), {});
        const QList<ks::Track> tracks = kstest::runTask(combined.tracks(std::nullopt), 60s);
        app::ToastHost toasts(clock);

        app::FileDeletion::Services services;
        services.library = [&combined] { return &combined; };
        services.toasts = [&toasts] { return &toasts; };
        services.show = [](QString, QVariantMap) -> QCoro::Task<QVariant> { co_return QVariant(true); };
        int edited = 0;
        state.ResumeTiming();

        const ksbench::Watched watched = ksbench::runWatched(
            [&] { return app::FileDeletion::run(services, tracks, [&edited] { ++edited; }); }, 120s);
        state.SetIterationTime(double(watched.callNs) / 1e9);

        state.PauseTiming();
        if (!watched.done || edited != 1 || !toasts.current() || tracks.size() != count)
            state.SkipWithError("the files were not all deleted");
        figures.mean("until_undo_toast_ms", double(watched.callNs) / 1e6);
        figures.worst("max_gap_ms", double(watched.maxGapNs) / 1e6);
        figures.worst("max_busy_ms", double(watched.maxBusyNs) / 1e6);
        kstest::runUntil([&] { return !source->isDraining(); });
        combined.setSources(nullptr, {});
        source->dispose();
        source.reset();
        qputenv("XDG_DATA_HOME", oldDataHome);
        state.ResumeTiming();
    }
    figures.report(state);
    state.counters["files"] = count;
}
BENCHMARK(BM_DeleteLocalFiles)->Arg(500)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

