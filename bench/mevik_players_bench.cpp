// Players made and released in a loop must leave no thread, file descriptor or memory behind:
// the counters give what is left after the loop against what was there after a warm-up.
#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/mevik_player.h"
#include "ks_core/base/log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

double threads() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }
double files() { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); }
double residentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readAll().split(' ').value(1).toDouble() * sysconf(_SC_PAGESIZE) / 1024;
}

void cycle(aulo::AuloMevik* bridge) {
    aulo::MevikPlayer* made = nullptr;
    [](aulo::AuloMevik* bridge, aulo::MevikPlayer*& into) -> QCoro::Task<void> {
        into = co_await bridge->create(QStringLiteral("cycle"));
    }(bridge, made);
    [](aulo::AuloMevik* bridge) -> QCoro::Task<void> { co_await bridge->disposePlayer(QStringLiteral("cycle")); }(bridge);
    QCoreApplication::processEvents();
}

void createAndRelease(benchmark::State& state) {
    ks::setLogSink([](const QString&) {});
    auto& settings = aulo::AuloMevik::settings();
    settings.mpvProperties = aulo::AuloMevik::startupProperties();
    settings.mpvProperties.emplace_back("ao", "null");
    settings.prefetchPlaylist = true;
    auto* bridge = aulo::AuloMevik::registerWith();
    for (int i = 0; i < 20; ++i) cycle(bridge);
    const double threadsBefore = threads();
    const double filesBefore = files();
    const double memoryBefore = residentKiB();
    for (auto _ : state) cycle(bridge);
    state.counters["threads_left"] = threads() - threadsBefore;
    state.counters["fds_left"] = files() - filesBefore;
    state.counters["rss_growth_KiB"] = residentKiB() - memoryBefore;
    state.counters["rss_KiB"] = residentKiB();
}

} // namespace

BENCHMARK(createAndRelease)->Iterations(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
