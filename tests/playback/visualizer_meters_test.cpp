// The analyzer's measurements: the stereo meters against libebur128 on real files decoded by the
// private track decode, their VU and RMS readings, and the spectrum, level bars and scope trace.

#include "app/visualizer/sidebar/meter_bars.h"
#include "app/visualizer/sidebar/stereo_meters.h"
#include "app/visualizer/analysis/track_pcm.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <ebur128.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using app::LevelMeter;
using app::StereoMeters;

constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

std::vector<float> sine(double frequency, double dbfs, double seconds, bool leftOnly = false) {
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    const auto frames = size_t(std::llround(seconds * 44100));
    std::vector<float> out(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const auto v = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / 44100.0));
        out[2 * i] = v;
        out[2 * i + 1] = leftOnly ? 0.0f : v;
    }
    return out;
}

TEST(StereoMeters, SinesReadTheirVuAndRms) {
    struct Case {
        double dbfs;
        double vu;
        double rms;
    };
    // A sine reads its peak level in VU and 3.01 dB less in RMS.
    for (const Case c : {Case{0, 0, -3.01}, Case{-6, -6, -9.01}, Case{-20, -20, -23.01}, Case{-40, -40, -43.01}}) {
        SCOPED_TRACE(c.dbfs);
        StereoMeters meters;
        meters.add(sine(997, c.dbfs, 3.5));
        EXPECT_NEAR(meters.reading(LevelMeter::vu, 0), c.vu, 0.1);
        EXPECT_NEAR(meters.reading(LevelMeter::rms, 1), c.rms, 0.02);
        EXPECT_NEAR(meters.reading(LevelMeter::truePeak, 0), c.dbfs, 0.05);
    }
}

TEST(StereoMeters, FullScaleSineInOneChannel) {
    StereoMeters meters;
    const std::vector<float> signal = sine(997, 0, 3.0, true);
    meters.add(std::span(signal).first(2 * 17640)); // 400 ms
    EXPECT_NEAR(meters.reading(LevelMeter::momentary, 0), -3.01, 0.05);
    EXPECT_EQ(meters.reading(LevelMeter::momentary, 1), minusInfinity);
    meters.add(std::span(signal).subspan(2 * 17640));
    EXPECT_NEAR(meters.reading(LevelMeter::rms, 0), -3.01, 0.01);
    EXPECT_NEAR(meters.reading(LevelMeter::shortTerm, 0), -3.01, 0.05);
    EXPECT_NEAR(meters.reading(LevelMeter::integrated, 0), -3.01, 0.05);
    EXPECT_NEAR(meters.reading(LevelMeter::truePeak, 0), 0.0, 0.05);
    EXPECT_NEAR(meters.reading(LevelMeter::vu, 0), 0.0, 0.1);
    for (LevelMeter kind : {LevelMeter::truePeak, LevelMeter::vu, LevelMeter::rms, LevelMeter::integrated})
        EXPECT_EQ(meters.reading(kind, 1), minusInfinity);
    meters.reset();
    EXPECT_EQ(meters.reading(LevelMeter::integrated, 0), minusInfinity);
}

TEST(StereoMeters, ReadingsBeforeTheFirstHopAndBlock) {
    StereoMeters meters;
    const std::vector<float> signal = sine(997, -6, 1.0);
    meters.add(std::span(signal).first(2 * 100)); // 100 samples: less than one 441-sample hop
    EXPECT_GT(meters.reading(LevelMeter::truePeak, 0), -10.0);
    EXPECT_GT(meters.reading(LevelMeter::vu, 0), -200.0);
    for (LevelMeter kind : {LevelMeter::rms, LevelMeter::momentary, LevelMeter::shortTerm, LevelMeter::integrated})
        EXPECT_EQ(meters.reading(kind, 0), minusInfinity);

    // Integrated needs a gating block, which comes after 40 hops.
    StereoMeters blocks;
    blocks.add(std::span(signal).first(2 * 441 * 39));
    EXPECT_EQ(blocks.reading(LevelMeter::integrated, 0), minusInfinity);
    blocks.add(std::span(signal).subspan(2 * 441 * 39, 2 * 441));
    EXPECT_NEAR(blocks.reading(LevelMeter::integrated, 0), -6 - 3.01, 0.1);

    // An odd count drops its last value: the right channel sees nothing of it.
    StereoMeters odd;
    const std::vector<float> one = {0.5f};
    odd.add(one);
    EXPECT_EQ(odd.reading(LevelMeter::truePeak, 0), minusInfinity);

    // Digital silence never passes the absolute gate.
    StereoMeters silent;
    silent.add(std::vector<float>(2 * 44100 * 2, 0.0f));
    EXPECT_EQ(silent.reading(LevelMeter::integrated, 0), minusInfinity);
    EXPECT_EQ(silent.reading(LevelMeter::truePeak, 1), minusInfinity);
}

// The whole decoded file of `path` through the private decode, as interleaved floats.
std::vector<float> decoded(const QString& path) {
    const std::shared_ptr<app::TrackPcm> pcm = app::TrackPcm::start(path);
    EXPECT_TRUE(kstest::runTask(pcm->ready(30'000), std::chrono::seconds(35)));
    const double seconds = double(QFileInfo(pcm->path()).size()) / 4 / 44100;
    std::vector<float> samples = pcm->read(0, seconds);
    pcm->dispose();
    return samples;
}

struct Reference {
    double truePeak;
    double momentary;
    double shortTerm;
    double integrated;
};

// libebur128 over one channel of the samples; the true peak over the last 400 ms, as the meter
// holds it.
Reference referenceOf(const std::vector<float>& samples, int channel) {
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(1, 44100, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    std::vector<float> mono(samples.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = samples[2 * i + size_t(channel)];
    // The last 400 ms go in a call of their own, so that libebur128 tells their true peak apart.
    const size_t window = std::min<size_t>(mono.size(), 17640);
    ebur128_add_frames_float(state.get(), mono.data(), mono.size() - window);
    ebur128_add_frames_float(state.get(), mono.data() + mono.size() - window, window);
    Reference out{};
    double peak = 0;
    ebur128_prev_true_peak(state.get(), 0, &peak);
    out.truePeak = peak > 0 ? 20 * std::log10(peak) : minusInfinity;
    ebur128_loudness_momentary(state.get(), &out.momentary);
    ebur128_loudness_shortterm(state.get(), &out.shortTerm);
    ebur128_loudness_global(state.get(), &out.integrated);
    return out;
}

TEST(StereoMeters, AgreeWithLibebur128OnDecodedFiles) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString signal;
    };
    const std::vector<Case> cases = {
        {"sine -12.flac", kstest::sineSignal(997, -12)},
        {"sine -3 left.flac", kstest::sineSignal(997, -3, true)},
        {"sine 60 Hz -20.flac", kstest::sineSignal(60, -20)},
        {"pink noise -10.flac", kstest::pinkNoiseSignal(-10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kstest::FixtureSound audio;
        audio.durationMs = 6000; // 600 hops: the last 40 are the last 400 ms
        audio.signal = c.signal;
        const QString file = kstest::AudioFixtures::make(dir.path(), QString::fromLatin1(c.name), audio);
        const std::vector<float> samples = decoded(file);
        ASSERT_GT(samples.size(), 2u * 44100 * 5);
        StereoMeters meters;
        meters.add(samples);
        for (int channel : {0, 1}) {
            SCOPED_TRACE(channel);
            const Reference reference = referenceOf(samples, channel);
            // A silent channel: libebur128 reads −∞ (or its floor) and so do we.
            if (!std::isfinite(reference.integrated)) {
                EXPECT_EQ(meters.reading(LevelMeter::integrated, channel), minusInfinity);
                EXPECT_EQ(meters.reading(LevelMeter::truePeak, channel), minusInfinity);
                continue;
            }
            EXPECT_NEAR(meters.reading(LevelMeter::truePeak, channel), reference.truePeak, 0.2);
            EXPECT_NEAR(meters.reading(LevelMeter::momentary, channel), reference.momentary, 0.1);
            EXPECT_NEAR(meters.reading(LevelMeter::shortTerm, channel), reference.shortTerm, 0.1);
            EXPECT_NEAR(meters.reading(LevelMeter::integrated, channel), reference.integrated, 0.1);
        }
    }
}

TEST(Spectrum, LayoutByBarCount) {
    for (const int count : {20, 21, 32, 48, 64}) {
        SCOPED_TRACE(count);
        const app::Spectrum spectrum(count);
        EXPECT_EQ(spectrum.size, count <= 20 ? 2048 : 4096);
        for (int i = 0; i < count; ++i) {
            EXPECT_FALSE(spectrum.weights[size_t(i)].empty());
            double weight = 0;
            for (double w : spectrum.weights[size_t(i)]) weight += w;
            EXPECT_GT(weight, 0.0);
        }
        // The level offset of the narrower bars, seen at the bar whose centre is nearest 1 kHz.
        const double centre = 50.0 * std::pow(320.0, 0.5 / count);
        EXPECT_NEAR(spectrum.tilts[0], 2.5 * std::log2(centre / 1000.0) + 10 * std::log10(count / 20.0), 1e-12);
    }
    EXPECT_NEAR(app::Spectrum(64).tilts[0] - (2.5 * std::log2(50.0 * std::pow(320.0, 0.5 / 64) / 1000.0)), 5.05, 0.005);
}

TEST(Spectrum, SilenceIsEmptyAndASineLightsItsBar) {
    app::Spectrum spectrum(20);
    spectrum.measure(std::vector<float>(2 * 2048, 0.0f));
    for (double t : spectrum.targets) EXPECT_EQ(t, 0.0);
    EXPECT_TRUE(spectrum.still());

    spectrum.measure(sine(1000, -6, 0.1));
    const auto loudest = std::max_element(spectrum.targets.begin(), spectrum.targets.end()) - spectrum.targets.begin();
    // 1 kHz lies at 50·320^x with x = log(20)/log(320), in bar 10 of 20.
    EXPECT_EQ(loudest, 10);
    EXPECT_GT(spectrum.targets[10], 0.8);
    EXPECT_LT(spectrum.targets[2], 0.1);
    // A short read is zero-padded.
    spectrum.measure(sine(1000, -6, 0.01));
    EXPECT_GT(spectrum.targets[10], 0.0);
}

TEST(MeterBars, LevelBarsSpanTheRangeAndCapsHoldThenFall) {
    app::StereoLevels levels;
    struct Case {
        double db;
        double height;
    };
    for (const Case c : {Case{-36, 0}, Case{-50, 0}, Case{0, 36.0 / 39}, Case{3, 1}, Case{9, 1}, Case{minusInfinity, 0}}) {
        levels.measure(36, c.db, c.db);
        EXPECT_NEAR(levels.targets[0], c.height, 1e-12) << c.db;
    }
    levels.measure(36, 0, minusInfinity);
    levels.fall = 1.8;
    levels.hold = 0.4;
    levels.advance(0.016);
    EXPECT_NEAR(levels.levels[0], 36.0 / 39, 1e-12);
    EXPECT_EQ(levels.levels[1], 0.0);
    levels.silence();
    EXPECT_FALSE(levels.still()); // the cap is still lit
    levels.advance(0.1);
    EXPECT_NEAR(levels.levels[0], 36.0 / 39 - 0.18, 1e-12);
    EXPECT_NEAR(levels.peaks[0], 36.0 / 39, 1e-12); // held
    for (int i = 0; i < 200; ++i) levels.advance(0.016);
    EXPECT_TRUE(levels.still());
}

TEST(ScopeTrace, StartsAtARisingCrossingNearTheMiddle) {
    app::ScopeTrace trace;
    trace.measure(sine(441, -6, 2048 / 44100.0));
    // The crossing from below at or after frame (2048 − 512) / 2 − 256 = 512: a 441 Hz sine
    // crosses every 100 frames, at 600.
    EXPECT_NEAR(trace.left[0], 0.0f, 0.04f);
    EXPECT_GT(trace.left[10], 0.0f);

    std::vector<float> ramp(2 * 2048);
    for (size_t i = 0; i < 2048; ++i) ramp[2 * i] = ramp[2 * i + 1] = float(i) / 4096.0f;
    trace.measure(ramp);
    EXPECT_FLOAT_EQ(trace.left[0], 768.0f / 4096.0f); // no crossing: starts at (2048 − 512) / 2

    trace.measure(std::vector<float>(2 * 1023, 0.5f));
    EXPECT_EQ(trace.left[0], 0.0f);
}

} // namespace
