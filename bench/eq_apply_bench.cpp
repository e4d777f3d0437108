// The equalizer on a playing libmpv player. "change_to_command": the time from a live gain change
// handed to the engine to its filter command having reached libmpv (and been answered), with a
// 10-band graphic set in place. "ten_band_cpu": the processor time that the 10-band chain adds to
// playing a 30-second file as fast as libmpv can, per second of audio, as a share of one core
// ("core_percent"; the chain against no chain, each the best of three runs).
#include "app/eq/eq_engine.h"
#include "app/eq/eq_profile.h"
#include "app/eq/mevik_eq_sink.h"
#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/mevik_player.h"
#include "bench/bench_tasks.h"
#include "bench/bench_watch.h"
#include "ks_core/base/log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <ctime>
#include <stdexcept>

namespace {

// Two benchmarks drive one libmpv bridge, first through the equalizer engine and then with a
// ready-made filter graph. In the first, gain changes go from the engine through a sink that
// forwards to the real bridge and counts the answers, and the loop waits on that count. The second
// skips engine and sink: it puts the graph text into the shared settings, plays a generated file
// to its end and compares processor time. Both fill the shared settings before they register the
// bridge and create a player, and both dispose of their players when done.
class CountingSink final : public app::EqSink {
public:
    QCoro::Task<void> setFilterString(QString af) override { co_await bridge.setFilterString(std::move(af)); }
    QCoro::Task<bool> sendCommand(QString key, QString value, QString target) override {
        const bool taken = co_await bridge.sendCommand(std::move(key), std::move(value), std::move(target));
        // Counted only once the bridge has replied, and for refused commands too, so a refusal
        // still ends the wait in change_to_command and shows up as a gap between "answered" and
        // "taken".
        ++answered;
        if (taken) ++taken_;
        co_return taken;
    }
    void keepFilterString(QString af) override { bridge.keepFilterString(std::move(af)); }
    bool anyPlaying() const override { return bridge.anyPlaying(); }

    app::MevikEqSink bridge;
    int answered = 0;
    int taken_ = 0;
};

// Only the first band's gain varies between calls, so two chains built here differ in that one
// value. The fixed indices need the flat profile to hold at least ten bands.
app::EqChain graphic(double firstGain) {
    app::EqChainRequest request;
    request.bands = app::EqProfile::flat().bands();
    request.bands[0].gain = firstGain;
    request.bands[5].gain = 3;
    request.bands[9].gain = -2;
    return app::buildEqChain(request);
}

QString sound(const QTemporaryDir& dir, int seconds) {
    const QString path = QDir(dir.path()).filePath(QStringLiteral("sound%1.wav").arg(seconds));
    QProcess process;
    process.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                             QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=%1").arg(seconds),
                             "-ac", "2", "-c:a", "pcm_s16le", "-y", path});
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) throw std::runtime_error("ffmpeg failed");
    return path;
}

// Replaces the settings as a whole, so that properties and the filter graph left by an earlier
// benchmark do not carry over. The extra properties are appended after the startup ones.
void useBridge(std::vector<std::pair<QString, QString>> extra) {
    ks::setLogSink([](const QString&) {});
    auto& settings = aulo::AuloMevik::settings();
    settings = aulo::AuloMevik::Settings{};
    settings.mpvProperties = aulo::AuloMevik::startupProperties();
    for (auto& entry : extra) settings.mpvProperties.push_back(std::move(entry));
    settings.title = QStringLiteral("Kestrand");
}

void change_to_command(benchmark::State& state) {
    QTemporaryDir dir;
    // Ten minutes of sound, so that the file does not end while the 200 changes are being timed.
    const QString file = sound(dir, 600);
    useBridge({{"ao", "null"}});
    auto* bridge = aulo::AuloMevik::registerWith();
    CountingSink sink;
    app::EqEngine engine(sink);
    engine.apply(graphic(0));
    aulo::MevikPlayer* player = ksbench::runTask(bridge->create(QStringLiteral("eq")));
    ksbench::runTask(player->play());
    ksbench::runTask(player->load({ks::AudioSource::fromUri(file)}, {}, {}));
    // The graph exists once sound has gone through it.
    if (!ksbench::runUntil([&] { return ksbench::runTask(player->audioFilterCommand("b0", "g", "0")); }, 10'000)) {
        state.SkipWithError("the graph did not start");
        return;
    }
    // The loop compares this with the sink's count exactly, so each change must bring one answer.
    // The probe above goes straight to the player and leaves that count alone.
    int changes = 0;
    for (auto _ : state) {
        ++changes;
        // Odd changes set 4 dB and even ones 0. As the chain started at 0, change 1 goes to 4 and
        // change 2 back to 0, so no call repeats the gain already set.
        engine.apply(graphic(changes % 2 ? 4 : 0));
        if (!ksbench::runUntil([&] { return sink.answered == changes; }, 5'000)) {
            state.SkipWithError("a command was not answered");
            break;
        }
    }
    state.counters["taken"] = sink.taken_;
    state.counters["answered"] = sink.answered;
    ksbench::runTask(bridge->disposeAllPlayers());
}

// Covers all threads of this process, so work done on libmpv's own threads is included; a wall
// clock would also count waiting.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The processor time of playing the file to its end through libmpv's output that does not wait.
double playedCpu(aulo::AuloMevik* bridge, const QString& file, const QString& graph) {
    // Set before the player is created, so that the new player starts with this graph.
    aulo::AuloMevik::settings().audioFilters = graph;
    aulo::MevikPlayer* player = ksbench::runTask(bridge->create(QStringLiteral("cpu")));
    bool completed = false;
    // Connected before playback starts, so the completion event of a very fast run cannot be
    // missed.
    QObject::connect(player, &ks::MediaPlayer::playbackEvent, player, [&](const ks::PlaybackEvent& event) {
        if (event.state == ks::ProcessingState::Completed) completed = true;
    });
    // Read after the player's creation and again before its disposal, so neither is charged to the
    // run; loading the file is.
    const double before = processSeconds();
    ksbench::runTask(player->play());
    ksbench::runTask(player->load({ks::AudioSource::fromUri(file)}, {}, {}));
    if (!ksbench::runUntil([&] { return completed; }, 120'000)) throw std::runtime_error("the file did not complete");
    const double used = processSeconds() - before;
    ksbench::runTask(bridge->disposePlayer(QStringLiteral("cpu")));
    return used;
}

void ten_band_cpu(benchmark::State& state) {
    constexpr int seconds = 30;
    QTemporaryDir dir;
    const QString file = sound(dir, seconds);
    useBridge({{"ao", "null"}, {"ao-null-untimed", "yes"}});
    auto* bridge = aulo::AuloMevik::registerWith();
    const QString graph = graphic(2).af();
    ksbench::RunFigures figures;
    for (auto _ : state) {
        // Larger than any real run, so the first result always replaces it. Plain and equalized
        // runs alternate, which spreads slow spells of the machine over both.
        double plain = 1e9;
        double equalized = 1e9;
        try {
            for (int run = 0; run < 3; ++run) {
                plain = std::min(plain, playedCpu(bridge, file, QString()));
                equalized = std::min(equalized, playedCpu(bridge, file, graph));
            }
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        figures.mean("plain_cpu_s", plain);
        figures.mean("equalized_cpu_s", equalized);
        // With 0.5 s plain and 0.8 s equalized, the extra 0.3 s over 30 s of audio gives 1
        // percent.
        figures.mean("core_percent", (equalized - plain) / seconds * 100);
    }
    figures.report(state);
}

} // namespace

BENCHMARK(change_to_command)->Iterations(200)->Unit(benchmark::kMicrosecond);
// One iteration already plays the file six times.
BENCHMARK(ten_band_cpu)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
