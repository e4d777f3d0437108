// The loudness scan of a 5-minute FLAC and a 5-minute MP3 (pink noise): the whole scan (private
// decode by libmpv, then the measurement) and the measurement alone on one core, as multiples of
// real time ("x_real_time"), with the differences from libebur128 over the same audio: integrated
// loudness ("lufs_diff", LU) and our sample peak against its true peak ("true_peak_diff_db", dB)
// and its sample peak ("sample_peak_diff"). Also the save of the loudness store of 10,000, 40,000
// and 100,000 tracks: the whole save until the file is written, and the UI thread's share of it
// ("ui_ms").
#include "app/playback/loudness_measure.h"
#include "app/playback/loudness_scan.h"
#include "app/playback/loudness_store.h"
#include "aulo_mevik/aulo_mevik.h"
#include "bench/bench_tasks.h"
#include "bench/bench_watch.h"
#include "tests/playback/loudness_reference.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_clock.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <map>

namespace {

constexpr int lengthMs = 300'000;

struct Fixture {
    QString file;
    QString pcm;
    kstest::ReferenceLoudness reference;
};

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

const Fixture& fixture(kstest::AudioFormat format) {
    static std::map<kstest::AudioFormat, Fixture> made;
    if (auto found = made.find(format); found != made.end()) return found->second;
    kstest::FixtureSound audio;
    audio.format = format;
    audio.durationMs = lengthMs;
    audio.signal = kstest::pinkNoiseSignal(-14, 5);
    Fixture f;
    f.file = kstest::AudioFixtures::make(folder().path(), QStringLiteral("five") + kstest::extensionOf(format), audio);
    f.pcm = f.file + QStringLiteral(".pcm");
    kstest::decodeToPcm(f.file, f.pcm);
    f.reference = kstest::referenceOf(f.pcm);
    return made.emplace(format, f).first->second;
}

void report(benchmark::State& state, const Fixture& f, const app::MeasuredLoudness& ours, double seconds) {
    state.counters["x_real_time"] = (lengthMs / 1000.0) / seconds;
    state.counters["lufs_diff"] = ours.lufs && f.reference.lufs ? std::abs(*ours.lufs - *f.reference.lufs) : 99.0;
    state.counters["sample_peak_diff"] = std::abs(ours.peak - f.reference.samplePeak);
    state.counters["true_peak_diff_db"] = 20 * std::log10(f.reference.truePeak / ours.peak);
}

void scan(benchmark::State& state, kstest::AudioFormat format) {
    ksbench::application("bench_loudness");
    aulo::AuloMevik::ensureInitialized();
    const Fixture& f = fixture(format);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<app::MeasuredLoudness> ours = ksbench::runTask(app::LoudnessScan::measureTrack(f.file), 120'000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        if (!ours) {
            state.SkipWithError("the scan gave no result");
            return;
        }
        report(state, f, *ours, seconds);
    }
}

void measureOnly(benchmark::State& state, kstest::AudioFormat format) {
    ksbench::application("bench_loudness");
    const Fixture& f = fixture(format);
    const ksbench::OneCore oneCore;
    if (!oneCore.pinned()) state.SkipWithError("could not keep the measurement on one core");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const app::MeasuredLoudness ours = app::measureLoudness(f.pcm);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        report(state, f, ours, seconds);
    }
}

void BM_StoreSave(benchmark::State& state) {
    ksbench::application("bench_loudness");
    kstest::FakeClock clock; // no timed save runs between the measured ones
    app::LoudnessStore store(QDir(folder().path()).filePath(QStringLiteral("store/loudness.json")), clock);
    for (int i = 0; i < int(state.range(0)); ++i) {
        ks::Track track;
        track.id = QStringLiteral("f~track/%1").arg(i);
        track.duration = std::chrono::milliseconds(180'000 + i);
        store.put(track, {-10.0 - i % 7, 0.5 + (i % 100) / 1000.0, 1800 + i % 50});
    }
    double uiSeconds = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QCoro::Task<void> saving = store.save();
        uiSeconds += timer.nsecsElapsed() / 1e9;
        ksbench::runTask(std::move(saving), 600'000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["ui_ms"] = benchmark::Counter(uiSeconds * 1000.0, benchmark::Counter::kAvgIterations);
}

void BM_ScanFlac(benchmark::State& state) { scan(state, kstest::AudioFormat::Flac); }
void BM_ScanMp3(benchmark::State& state) { scan(state, kstest::AudioFormat::Mp3); }
void BM_MeasureFlac(benchmark::State& state) { measureOnly(state, kstest::AudioFormat::Flac); }
void BM_MeasureMp3(benchmark::State& state) { measureOnly(state, kstest::AudioFormat::Mp3); }

} // namespace

BENCHMARK(BM_ScanFlac)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ScanMp3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_MeasureFlac)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_MeasureMp3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_StoreSave)->Arg(10'000)->Arg(40'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
