// The analysis copy of the equalizer against FFmpeg's own filters: the same chain run by ffmpeg
// in 64-bit floats gives the same samples, bypass leaves the sound as it was, and a band placed
// in the middle does not touch the side signal.
#include "app/eq/eq_dsp.h"

#include "app/eq/eq_chain.h"
#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

using app::EqBand;
using app::EqChainRequest;
using app::EqDsp;
using app::EqPlace;
using app::EqShape;

namespace {

// Used for the test signal and for EqDsp. The ffmpeg command spells the same rate as text, so the
// two have to change together.
constexpr int rate = 44100;

// The slope matters only for the cuts; the other shapes leave it at its default.
EqBand dspBand(EqShape shape, double freq, double gain = 0, double q = 1, EqPlace place = EqPlace::both, qint64 slope = 24) {
    EqBand made;
    made.shape = shape;
    made.freq = freq;
    made.gain = gain;
    made.q = q;
    made.place = place;
    made.slope = slope;
    return made;
}

// One second of noise and two tones, different in the two channels, well below full scale.
std::vector<float> testSignal(size_t frames = rate) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated. Noise and
    // tone together stay within 0.15 + 0.2 = 0.35, which leaves room for boosts.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.15f, 0.15f);
    std::vector<float> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // Samples are interleaved, left at even and right at odd positions. The different tones,
        // 220 Hz left and 3300 Hz right, make mixed-up channels show as an error.
        samples[2 * i] = noise(random) + float(0.2 * std::sin(2 * std::numbers::pi * 220 * t));
        samples[2 * i + 1] = noise(random) + float(0.2 * std::sin(2 * std::numbers::pi * 3300 * t));
    }
    return samples;
}

// The chain's filters as ffmpeg's -af text, without the limiter and its two scaling volumes.
QString ffmpegGraph(const EqChainRequest& request) {
    QStringList filters;
    const app::EqChain chain = app::buildEqChain(request);
    for (const app::EqFilter& filter : chain.filters()) {
        // The limiter stages are recognised by label alone. If a label changes in the chain, the
        // limiter gets into the reference and the comparison no longer covers the same filters.
        if (filter.label == QLatin1String("limin") || filter.label == QLatin1String("lim") ||
            filter.label == QLatin1String("limout"))
            continue;
        filters << filter.lavfiText();
    }
    // ffmpeg runs filters joined by commas one after the other, so the order of the chain is kept.
    return filters.join(QLatin1Char(','));
}

std::vector<double> throughFfmpeg(const QString& folder, const std::vector<float>& input, const QString& graph) {
    // Both names are reused for each case: the input is written anew and -y lets ffmpeg replace
    // the last output.
    const QString in = QDir(folder).filePath(QStringLiteral("in.f32"));
    const QString out = QDir(folder).filePath(QStringLiteral("out.f64"));
    QFile file(in);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(input.data()), qint64(input.size() * sizeof(float)));
    // Closing writes out what is still buffered; ffmpeg would otherwise see a shortened input.
    file.close();
    // The output is asked for in 64-bit floats so that the reference is not rounded to 32 bits.
    // Both raw formats are little-endian and are copied from and to memory as they are, which
    // relies on a host with the same byte order.
    kstest::runTool(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-f", "f32le", "-ar", "44100", "-ac",
                                               "2", "-i", in, "-af", graph, "-f", "f64le", "-y", out});
    QFile result(out);
    EXPECT_TRUE(result.open(QIODevice::ReadOnly));
    const QByteArray bytes = result.readAll();
    std::vector<double> samples(size_t(bytes.size()) / sizeof(double));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(double));
    return samples;
}

// The samples through the DSP in uneven pieces, as readers hand them over.
std::vector<float> throughDsp(EqDsp& dsp, std::vector<float> samples) {
    size_t at = 0;
    // Pieces alternate between 331 and 1024 frames, doubled because a frame is two floats, so a
    // piece does not split a frame. For 44100 frames, 32 rounds of 1355 leave 740, taken as 331
    // and a last piece of 409. The filters must carry their memory across these borders to match
    // ffmpeg's unbroken run.
    for (size_t piece = 2 * 331; at < samples.size(); piece = piece == 2 * 331 ? 2 * 1024 : 2 * 331) {
        const size_t n = std::min(piece, samples.size() - at);
        dsp.process(samples.data() + at, n);
        at += n;
    }
    return samples;
}

// Both sides start from the same request: ffmpegGraph turns it into text for ffmpeg, and EqDsp
// takes it directly. The cases differ in what they stress: many bands in a row, each shape, each
// placement, and a solo.
TEST(EqDspTest, TheSamplesEqualFfmpegsOutputOfTheSameChain) {
    struct Case {
        const char* what;
        EqChainRequest request;
    };
    EqChainRequest graphic;
    const double centres[] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    const double gains[] = {4, -3, 2.5, 0, -6, 3, 1.5, -2, 5, -4.5};
    for (int i = 0; i < 10; ++i) graphic.bands.append(dspBand(EqShape::bell, centres[i], gains[i], 1.41));
    graphic.preampDb = 20 * std::log10(0.5); // written exactly as the filter's volume 0.5

    EqChainRequest shapes;
    // The cuts use slopes of 12, 24, 48 and 96 dB, because the number of sections grows with the
    // slope, one for each 12 dB.
    shapes.bands = {dspBand(EqShape::lowShelf, 120, 4.5, 0.7),      dspBand(EqShape::highShelf, 6000, -3.25, 0.9),
                    dspBand(EqShape::tilt, 1000, 3),                 dspBand(EqShape::lowCut, 40, 0, 1, EqPlace::both, 12),
                    dspBand(EqShape::lowCut, 25, 0, 1, EqPlace::both, 48), dspBand(EqShape::highCut, 15000, 0, 1, EqPlace::both, 96),
                    dspBand(EqShape::highCut, 12000, 0, 1, EqPlace::both, 24), dspBand(EqShape::bandPass, 2000, 0, 0.5),
                    dspBand(EqShape::notch, 3300, 0, 4)};
    EqChainRequest placed;
    placed.corrections = {dspBand(EqShape::bell, 80, 3, 0.8), dspBand(EqShape::highShelf, 9000, -2, 0.7)};
    placed.bands = {dspBand(EqShape::bell, 220, 6, 2, EqPlace::left),  dspBand(EqShape::bell, 3300, -5, 3, EqPlace::right),
                    dspBand(EqShape::bell, 500, 4, 1, EqPlace::mid),   dspBand(EqShape::highShelf, 4000, 5, 0.7, EqPlace::side),
                    dspBand(EqShape::lowCut, 60, 0, 1, EqPlace::side, 24)};
    placed.bands[1].on = false; // a band that is off is heard as nothing at all
    placed.preampDb = 20 * std::log10(0.75);
    EqChainRequest solo = graphic;
    solo.solo = 4;

    const Case cases[] = {{"ten bells and a preamp", graphic},
                          {"every shape", shapes},
                          {"corrections, channels, mid and side", placed},
                          {"one band alone", solo}};
    QTemporaryDir folder;
    const std::vector<float> input = testSignal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString graph = ffmpegGraph(c.request);
        SCOPED_TRACE(graph.toStdString());
        const std::vector<double> expected = throughFfmpeg(folder.path(), input, graph);
        EqDsp dsp(c.request, rate);
        const std::vector<float> got = throughDsp(dsp, input);
        // Stops here when the lengths differ, because the loop below indexes both lists by the
        // same position.
        ASSERT_EQ(expected.size(), got.size());
        double worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const double error = std::abs(double(got[i]) - expected[i]);
            if (error > worst) {
                worst = error;
                at = i;
            }
        }
        // The DSP hands back 32-bit floats, whose rounding near full scale is below 1e-7. The
        // limit leaves room for that but not for a wrong coefficient or a lost filter memory.
        EXPECT_LT(worst, 1e-6) << "at sample " << at;
        // The filters did change the sound.
        double changed = 0;
        // Without this check, a chain that does nothing on both sides would pass with no error at
        // all.
        for (size_t i = 0; i < got.size(); ++i) changed = std::max(changed, std::abs(double(got[i]) - input[i]));
        EXPECT_GT(changed, 0.01);
    }
}

TEST(EqDspTest, BypassAndAFlatChainLeaveTheSoundAsItWas) {
    EqChainRequest bypassed;
    bypassed.bands = {dspBand(EqShape::bell, 1000, 9), dspBand(EqShape::lowCut, 200)};
    bypassed.corrections = {dspBand(EqShape::notch, 3300, 0, 2)};
    bypassed.preampDb = -6;
    bypassed.bypass = true;
    // Bypass has to win over a solo, so this request must also come out with no sections.
    EqChainRequest soloBypassed = bypassed;
    soloBypassed.solo = 0;
    EqChainRequest off = bypassed;
    // Reaches the same empty result without bypass: the preamp is 0 dB and the bands and
    // corrections are each switched off.
    off.bypass = false;
    off.preampDb = 0;
    for (EqBand& each : off.bands) each.on = false;
    for (EqBand& each : off.corrections) each.on = false;

    const std::vector<float> input = testSignal(4096);
    for (const EqChainRequest& request : {bypassed, soloBypassed, off, EqChainRequest{}}) {
        EqDsp dsp(request, rate);
        EXPECT_EQ(dsp.sectionCount(), 0u);
        // A gain of exactly 1.0 and no sections mean that no arithmetic alters a sample, which is
        // why the outputs below can be compared for exact equality.
        EXPECT_EQ(dsp.gain(), 1.0);
        // throughDsp works on its own copy, so the input stays unchanged for the next request.
        EXPECT_EQ(throughDsp(dsp, input), input);
    }
    // An odd trailing sample is left as it is.
    EqChainRequest loud;
    loud.preampDb = 6;
    EqDsp dsp(loud, rate);
    std::vector<float> three{0.25f, -0.25f, 0.5f};
    dsp.process(three);
    // 6 dB is a factor of about 1.995, so 0.25 becomes about 0.499.
    EXPECT_NEAR(three[0], 0.25 * std::pow(10, 6.0 / 20), 1e-6);
    // The third value has no right-hand partner and so is not a whole frame. With the gain applied
    // it would be about 0.998.
    EXPECT_EQ(three[2], 0.5f);
}

// With levels of 0.3 and 0.1 the sum is 0.4 and the difference 0.2. Raising the middle by 6 dB
// gives about 0.499 and 0.299: the sum grows to 0.798 while the difference is still 0.2.
TEST(EqDspTest, AMidBandChangesTheSumAndLeavesTheDifference) {
    EqChainRequest request;
    request.bands = {dspBand(EqShape::bell, 1000, 6, 1, EqPlace::mid)};
    EqDsp dsp(request, rate);
    // 1 kHz in both channels at different levels, so that there is a side signal as well.
    std::vector<float> samples(2 * rate);
    for (size_t i = 0; i < size_t(rate); ++i) {
        const double s = std::sin(2 * std::numbers::pi * 1000 * double(i) / rate);
        samples[2 * i] = float(0.3 * s);
        samples[2 * i + 1] = float(0.1 * s);
    }
    const std::vector<float> before = samples;
    dsp.process(samples);
    double sumBefore = 0;
    double sumAfter = 0;
    double worstDifference = 0;
    for (size_t i = 0; i < size_t(rate); ++i) {
        // Checked from the first sample on, since the side signal must stay the same even while
        // the mid filter is still settling.
        worstDifference = std::max(worstDifference, std::abs((double(samples[2 * i]) - samples[2 * i + 1]) -
                                                              (double(before[2 * i]) - before[2 * i + 1])));
        // The peak of the sum is taken from the second half only. At the start the filter has not
        // yet reached its full gain, and the ratio would be off.
        if (i >= size_t(rate) / 2) { // settled
            sumBefore = std::max(sumBefore, std::abs(double(before[2 * i]) + before[2 * i + 1]));
            sumAfter = std::max(sumAfter, std::abs(double(samples[2 * i]) + samples[2 * i + 1]));
        }
    }
    EXPECT_LT(worstDifference, 1e-6);
    EXPECT_NEAR(20 * std::log10(sumAfter / sumBefore), 6, 0.01);
}

TEST(EqDspTest, RetuningKeepsTheMemoryUnlessTheLayoutChanges) {
    EqChainRequest first;
    first.bands = {dspBand(EqShape::bell, 200, 6, 1)};
    // A new gain changes only coefficients, so the memory can stay. Moving the band to the left
    // channel changes the layout, and retune then starts with cleared memory.
    EqChainRequest louder = first;
    louder.bands[0].gain = 9;
    EqChainRequest moved = first;
    moved.bands[0].place = EqPlace::left;

    const std::vector<float> input = testSignal(8192);
    // 8192 frames are 16384 floats, so the head holds 4096 whole frames and the tail begins with a
    // left sample.
    const std::vector<float> head(input.begin(), input.begin() + 8192);
    const std::vector<float> tail(input.begin() + 8192, input.end());
    for (const auto& [next, kept] : {std::pair{louder, true}, std::pair{moved, false}}) {
        EqDsp running(first, rate);
        // Run only to fill the filter memory; the returned samples are not needed.
        throughDsp(running, head);
        running.retune(next);
        // The reference for an empty memory: the same request as after the retune, but with no
        // sound before the tail.
        EqDsp fresh(next, rate);
        const std::vector<float> continued = throughDsp(running, tail);
        const std::vector<float> started = throughDsp(fresh, tail);
        // With the memory kept the filters go on from the sound before; otherwise they start from silence.
        EXPECT_EQ(continued != started, kept);
    }
}

} // namespace
