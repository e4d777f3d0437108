// The equalizer's own filters on samples. "dsp_ten_bands": EqDsp with the 10-band graphic set on
// stereo 44.1 kHz audio; "realtime" is seconds of audio filtered per second of one core (target at
// least 200). "track_scan": the whole-track scan (trackPeaks, then the quick run over the loudest
// blocks) of a decoded 60-second track; "realtime" likewise (target at least 50).
#include "app/eq/eq_curves.h"
#include "app/eq/eq_dsp.h"
#include "app/eq/eq_track_peaks.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Times the equalizer's filters without a player, on generated stereo sound with the same ten-band
// request in both benchmarks. One filters a second of samples in memory again and again; the other
// writes a minute of 16-bit samples to a temporary file and scans that from disk. Both scale their
// iteration count by the seconds of audio handled, which turns the rate into a multiple of real
// time.
constexpr int rate = 44100;

app::EqChainRequest tenBands() {
    app::EqChainRequest request;
    request.bands = app::graphicBands(10, {4, -3, 2.5, 1, -6, 3, 1.5, -2, 5, -4.5});
    request.preampDb = -6.5;
    return request;
}

// Left and right samples alternate, and the fixed seed gives the same sound on each run. Noise up
// to 0.2 plus a tone up to 0.3 stays within about 0.5, so the 16-bit conversion in track_scan
// cannot overflow.
std::vector<float> music(size_t frames) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    std::vector<float> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        samples[2 * i] = noise(random) + float(0.3 * std::sin(2 * std::numbers::pi * 110 * t));
        samples[2 * i + 1] = noise(random) + float(0.3 * std::sin(2 * std::numbers::pi * 2500 * t));
    }
    return samples;
}

void dsp_ten_bands(benchmark::State& state) {
    app::EqDsp dsp(tenBands(), rate);
    const std::vector<float> source = music(rate);
    std::vector<float> samples = source;
    for (auto _ : state) {
        dsp.process(samples);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        // Puts the unfiltered second back, untimed; otherwise each pass would filter the previous
        // pass's output.
        samples = source;
        state.ResumeTiming();
    }
    // Each iteration filters exactly one second of audio, so iterations per second is already the
    // real-time factor.
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(dsp_ten_bands)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void track_scan(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("track.pcm"));
    constexpr int seconds = 60;
    {
        const std::vector<float> samples = music(size_t(seconds) * rate);
        QByteArray bytes(qsizetype(samples.size() * 2), Qt::Uninitialized);
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto value = qint16(std::lround(samples[i] * 32767));
            // Low byte first: a sample of 0.5 becomes 16384, or 0x4000, stored as 00 then 40.
            bytes[qsizetype(2 * i)] = char(value & 0xff);
            bytes[qsizetype(2 * i + 1)] = char((value >> 8) & 0xff);
        }
        // The file closes at the end of this block, which flushes the samples to disk before the
        // scan opens the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("the track file could not be written");
            return;
        }
    }
    const app::EqChainRequest request = tenBands();
    for (auto _ : state) {
        const app::EqTrackPeaks peaks = app::trackPeaks(path, request);
        // The second pass depends on the first, which supplies the positions it looks at.
        benchmark::DoNotOptimize(app::loudestPeak(path, request, peaks.positions));
    }
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(track_scan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
