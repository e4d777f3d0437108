// Players made and released 1,000 times in a loop must leave no thread, file descriptor or memory
// behind. The counters give the threads, descriptors and resident memory after a warm-up of 20
// players ("*_before") and after the loop ("*_after"); the growth of the resident memory is given
// per player as well. One loop only makes and releases players; the other also loads a short file
// into each and plays it through libmpv's "null" output until it completes.
#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/mevik_player.h"
#include "bench/bench_tasks.h"
#include "ks_core/base/log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <stdexcept>

namespace {

double threads() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }
double files() { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); }
double residentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readAll().split(' ').value(1).toDouble() * sysconf(_SC_PAGESIZE) / 1024;
}
// The bytes the allocator hands out at the moment, whatever it keeps cached.
double allocatedKiB() { return mallinfo2().uordblks / 1024.0; }

QString tone(const QTemporaryDir& dir) {
    const QString path = QDir(dir.path()).filePath("tone.wav");
    QProcess process;
    process.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=44100:duration=0.2", "-ac", "2", "-c:a", "pcm_s16le", "-y", path});
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) throw std::runtime_error("ffmpeg failed");
    return path;
}

void cycle(aulo::AuloMevik* bridge, const QString& file) {
    aulo::MevikPlayer* player = ksbench::runTask(bridge->create(QStringLiteral("cycle")));
    if (!file.isEmpty()) {
        bool completed = false;
        QObject::connect(player, &ks::MediaPlayer::playbackEvent, player, [&](const ks::PlaybackEvent& event) {
            if (event.state == ks::ProcessingState::Completed) completed = true;
        });
        ksbench::runTask(player->play());
        ksbench::runTask(player->load({ks::AudioSource::fromUri(file)}, {}, {}));
        if (!ksbench::runUntil([&] { return completed; }, 10'000)) throw std::runtime_error("the file did not complete");
    }
    ksbench::runTask(bridge->disposePlayer(QStringLiteral("cycle")));
    QCoreApplication::processEvents();
}

void players(benchmark::State& state, bool playing) {
    ks::setLogSink([](const QString&) {});
    QTemporaryDir dir;
    const QString file = playing ? tone(dir) : QString();
    auto& settings = aulo::AuloMevik::settings();
    settings = aulo::AuloMevik::Settings{};
    settings.mpvProperties = aulo::AuloMevik::startupProperties();
    settings.mpvProperties.emplace_back("ao", "null");
    settings.prefetchPlaylist = true;
    settings.title = QStringLiteral("Kestrand");
    auto* bridge = aulo::AuloMevik::registerWith();
    for (int i = 0; i < 20; ++i) cycle(bridge, file);
    malloc_trim(0);
    const double threadsBefore = threads();
    const double filesBefore = files();
    const double residentBefore = residentKiB();
    const double allocatedBefore = allocatedKiB();
    for (auto _ : state) {
        try {
            cycle(bridge, file);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    // Threads of libmpv end shortly after its instance: give them a moment.
    ksbench::runUntil([&] { return threads() <= threadsBefore; }, 2'000);
    malloc_trim(0);
    const double iterations = std::max<double>(1, state.iterations());
    state.counters["threads_before"] = threadsBefore;
    state.counters["threads_after"] = threads();
    state.counters["fds_before"] = filesBefore;
    state.counters["fds_after"] = files();
    state.counters["rss_before_KiB"] = residentBefore;
    state.counters["rss_after_KiB"] = residentKiB();
    state.counters["heap_before_KiB"] = allocatedBefore;
    state.counters["heap_after_KiB"] = allocatedKiB();
    state.counters["heap_growth_B_per_player"] = (allocatedKiB() - allocatedBefore) * 1024 / iterations;
}

} // namespace

BENCHMARK_CAPTURE(players, created_and_released, false)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(players, loaded_played_and_released, true)->Iterations(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
