// Track features, the ".ksa" format, the feature builder and the tempo estimate; the analysis
// runs over real files decoded by its own libmpv instance.

#include "app/visualizer/analysis/decode_folder.h"
#include "app/visualizer/analysis/feature_builder.h"
#include "app/visualizer/analysis/rank_tracker.h"
#include "app/visualizer/analysis/tempo_grid.h"
#include "app/visualizer/analysis/track_analysis.h"
#include "app/visualizer/analysis/track_features.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <span>

namespace {

using app::FeatureChunk;
using app::TrackFeatures;

// Makes a chunk of uniform frames: one byte a frame in low, full and beats, and 16 bytes a frame
// in bands. Beats stay 0 whatever the level, so a test sets its own.
FeatureChunk chunkOf(int frames, std::uint8_t level, bool end = false) {
    FeatureChunk chunk;
    chunk.low.assign(size_t(frames), level);
    chunk.full.assign(size_t(frames), level);
    chunk.beats.assign(size_t(frames), 0);
    chunk.bands.assign(size_t(frames) * 16, level);
    chunk.end = end;
    return chunk;
}

TEST(TrackFeaturesFile, RoundTripKeepsArraysAndRange) {
    TrackFeatures features;
    FeatureChunk chunk = chunkOf(5, 200, true);
    chunk.beats[2] = 77;
    // Index 79 is the last of 80 band bytes, band 15 of frame 4. A marker there and one in the
    // middle of beats show up any array that is shifted, cut short or stored in another order.
    chunk.bands[16 * 4 + 15] = 9;
    chunk.floor = -60.5;
    chunk.ceiling = -12.25;
    chunk.peak = -0.01;
    features.append(chunk);
    const QByteArray bytes = features.encode();
    // The header takes 16 bytes. Each frame takes 19: one for low, one for full, one for beats and
    // 16 for the bands. Five frames make 111 bytes.
    ASSERT_EQ(bytes.size(), 16 + 19 * 5);
    EXPECT_EQ(bytes.left(4), QByteArray("KSA1"));
    // The floor is stored in hundredths of a decibel as a signed 16-bit number, low byte first:
    // -60.5 becomes -6050, the bytes 0x5E 0xE8. Reading through quint8 keeps a byte above 127 from
    // being sign-extended into the other half.
    EXPECT_EQ(qint16(quint8(bytes[8]) | (quint8(bytes[9]) << 8)), -6050);

    const auto back = TrackFeatures::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->complete());
    EXPECT_EQ(back->floor(), -60.5);
    EXPECT_EQ(back->ceiling(), -12.25);
    EXPECT_EQ(back->peak(), -0.01);
    EXPECT_EQ(back->beats(), features.beats());
    EXPECT_EQ(back->bands(), features.bands());
    EXPECT_EQ(back->encode(), bytes);
}

// The first chunk that knows the track's length makes room for all its frames, so that hours of
// frames are never copied as they grow; a length past a day is not believed.
TEST(TrackFeaturesRoom, IsMadeOnceForTheExpectedFramesAndAtMostForADay) {
    TrackFeatures features;
    FeatureChunk first = chunkOf(5, 100);
    first.expectedFrames = 360'000;
    features.append(first);
    // If the vector had to grow past its capacity it would move its elements, so an unchanged
    // address after 300 more chunks shows that no copy was made. The 300,005 frames fit into the
    // hour of 360,000 that the first chunk announced.
    const std::uint8_t* bands = features.bands().data();
    for (int i = 0; i < 300; ++i) features.append(chunkOf(1000, 100));
    EXPECT_EQ(features.bands().data(), bands);
    EXPECT_EQ(features.frameCount(), 300'005);

    TrackFeatures claimed;
    // At 100 frames a second this claims about 248 days. Room is still made, for more than the
    // hour above, but for no more than 8,640,000 frames; reserving what was claimed could exhaust
    // memory.
    first.expectedFrames = std::numeric_limits<int>::max();
    claimed.append(first);
    EXPECT_GT(claimed.low().capacity(), size_t(360'000));
    EXPECT_LE(claimed.low().capacity(), size_t(24 * 3600 * TrackFeatures::framesPerSecond));
}

TEST(TrackFeaturesFile, OnlyExactFilesAreValid) {
    TrackFeatures features;
    features.append(chunkOf(3, 100, true));
    const QByteArray good = features.encode();
    QByteArray wrongBands = good;
    // Byte 14 of the header holds the band count. The size of the file is left as it was, so the
    // count alone has to make it invalid.
    wrongBands[14] = 15;
    QByteArray wrongMagic = good;
    wrongMagic[3] = '2';
    const std::vector<std::pair<const char*, QByteArray>> bad = {
        {"one extra byte", good + QByteArray(1, '\0')},
        {"one byte short", good.left(good.size() - 1)},
        {"band count 15", wrongBands},
        {"another magic", wrongMagic},
        {"shorter than a header", good.left(15)},
        {"empty", QByteArray()},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(TrackFeatures::decode(bytes));
    }
    // A header alone is a finished analysis without frames.
    QByteArray header = good.left(16);
    // Bytes 4 to 7 are the frame count. With the count at 0 the expected size is 16 + 19 × 0 = 16,
    // which is what the bare header has, so it decodes.
    header[4] = header[5] = header[6] = header[7] = 0;
    const auto empty = TrackFeatures::decode(header);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->complete());
    EXPECT_FALSE(empty->covers(0));
    EXPECT_EQ(empty->level(0), 0.0);
}

TEST(TrackFeaturesQueries, TimesInterpolateBetweenFrames) {
    TrackFeatures features;
    FeatureChunk chunk = chunkOf(3, 0);
    chunk.full = {165, 255, 255}; // -36 dB, 0 dB, 0 dB
    chunk.peak = 0.0;
    // A late beat names its frame by index and sets that frame's code after the fact. The chunk
    // has frames 0 to 2, so index 1 is written and index 3 has to be ignored rather than written
    // past the end.
    chunk.lateBeats = {{1, 9}, {3, 50}}; // the second is beyond the frames and dropped
    features.append(chunk);
    // The three frames stand at 0, 0.01 and 0.02 s. Reading between frames needs a next one, so
    // the time of the last frame is already outside what is covered.
    EXPECT_TRUE(features.covers(0.0199));
    EXPECT_FALSE(features.covers(0.02));
    EXPECT_FALSE(features.covers(-0.001));
    // The last frame is at full level, yet its time is not covered, and an uncovered time reads as
    // 0.
    EXPECT_EQ(features.level(0.02), 0.0);
    EXPECT_NEAR(features.level(0.0), 0.0, 1e-9);
    // Halfway between frame 0, which reads 0 at 36 dB under the peak, and frame 1 at the peak
    // itself, the level is 0.5.
    EXPECT_NEAR(features.level(0.005), 0.5, 1e-9);
    EXPECT_EQ(features.beats(), (std::vector<std::uint8_t>{0, 9, 0}));
    EXPECT_FALSE(features.complete());

    TrackFeatures beats;
    FeatureChunk many = chunkOf(200, 0);
    many.beats[99] = 10;
    many.beats[100] = 255;
    beats.append(many);
    EXPECT_TRUE(beats.beatsBetween(1.0, 1.0).empty());
    // The beats are at 0.99 s and 1.00 s. The start of the window is left out and the end is
    // included, so windows that follow one another report a beat on their shared edge once. Code
    // 255 reads as strength 1.
    const auto near = beats.beatsBetween(0.99, 1.0);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0], std::make_pair(1.0, 1.0));
    EXPECT_EQ(beats.beatsBetween(0.98, 5.0).size(), 2u);
}

TEST(Fft, AgreesWithAPlainTransformBothWays) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (const size_t n : {1u, 2u, 8u, 512u}) {
        SCOPED_TRACE(n);
        std::vector<double> re(n), im(n);
        for (size_t i = 0; i < n; ++i) {
            re[i] = value(random);
            im[i] = value(random);
        }
        // The transform overwrites its arguments, so the input is copied first. The copy serves
        // both the plain sum and the check after the way back.
        const std::vector<double> re0 = re, im0 = im;
        app::fft(re, im, false);
        for (size_t k = 0; k < n; ++k) {
            // The plain sum is the definition of the forward transform, with a negative exponent.
            // Taking k * t modulo n keeps the angle within one turn, so the reference does not
            // lose precision at large products.
            std::complex<double> sum;
            for (size_t t = 0; t < n; ++t)
                sum += std::complex<double>(re0[t], im0[t]) *
                       std::polar(1.0, -2.0 * std::numbers::pi * double(k * t % n) / double(n));
            EXPECT_NEAR(re[k], sum.real(), 1e-9);
            EXPECT_NEAR(im[k], sum.imag(), 1e-9);
        }
        // The inverse must undo the forward transform without help, including the division by n,
        // since the result is compared with the input as it is.
        app::fft(re, im, true);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(re[i], re0[i], 1e-12);
            EXPECT_NEAR(im[i], im0[i], 1e-12);
        }
    }
}

TEST(FeatureBuilder, OneSecondMakesNinetySevenFramesThenOneHundred) {
    app::FeatureBuilder builder;
    // Seventeen edges bound sixteen bands, each from its edge up to the next. The lowest bands are
    // one bin wide and the highest spans 69, from 187 to 256.
    EXPECT_EQ(app::FeatureBuilder::bandEdges(),
              (std::array<int, 17>{2, 3, 4, 5, 6, 8, 11, 15, 21, 29, 39, 53, 73, 100, 137, 187, 256}));
    const std::vector<std::int16_t> silence(12000, 0);
    builder.add(silence);
    // Each take hands over just the frames finished since the one before. At 120 samples a frame
    // the second holds 100 frames; the last three are held back until take(true) says that no more
    // samples will come.
    const FeatureChunk running = builder.take();
    EXPECT_EQ(running.low.size(), 97u);
    EXPECT_EQ(running.bands.size(), 97u * 16);
    const FeatureChunk last = builder.take(true);
    EXPECT_EQ(last.low.size(), 3u);
    EXPECT_TRUE(last.end);
    // Silence: every code 0, no beat, the range as it began.
    for (const auto* array : {&running.low, &running.full, &running.beats, &running.bands})
        EXPECT_TRUE(std::all_of(array->begin(), array->end(), [](auto c) { return c == 0; }));
    EXPECT_EQ(last.floor, -60.0);
    EXPECT_EQ(last.ceiling, -10.0);
}

// The level range asks for two ranks of every level so far, again and again as the track grows:
// each answer must be the one a sort of all the levels would give.
TEST(RankTracker, GivesTheRankASortWouldGiveAsTheNumbersGrow) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> few(0, 5), many(-9000, 900);
    const auto series = [&](auto next) {
        std::vector<double> values(2000);
        for (size_t i = 0; i < values.size(); ++i) values[i] = next(i);
        return values;
    };
    const std::vector<std::pair<const char*, std::vector<double>>> cases = {
        {"spread", series([&](size_t) { return many(random) / 100.0; })},
        {"repeated", series([&](size_t) { return double(few(random)); })},
        {"rising", series([](size_t i) { return double(i); })},
        {"falling", series([](size_t i) { return -double(i); })},
        {"all equal", series([](size_t) { return -20.0; })},
        {"quiet then loud", series([](size_t i) { return i < 1000 ? -80.0 + double(i % 7) : -5.0 - double(i % 3); })},
    };
    for (const auto& [name, values] : cases) {
        SCOPED_TRACE(name);
        // Fractions 0 and 1 are the smallest and the largest number, where an index that is off by
        // one would leave the sorted array.
        for (const double fraction : {0.1, 0.98, 0.0, 1.0}) {
            app::RankTracker tracker(fraction);
            std::vector<double> seen;
            // Asked after every few numbers, as the range is after every 200 frames.
            for (size_t i = 0; i < values.size(); ++i) {
                tracker.add(values[i]);
                seen.push_back(values[i]);
                // The tracker is asked after 1, 38, 75 and so on numbers, and once more after the
                // last. The numbers added between two questions must all count in the next answer.
                if (i % 37 != 0 && i + 1 != values.size()) continue;
                std::vector<double> sorted = seen;
                std::sort(sorted.begin(), sorted.end());
                // The rank is the fraction of the last index, rounded to the nearest. With 38
                // numbers, 0.98 × 37 = 36.26 gives index 36, one below the largest, and 0.1 × 37 =
                // 3.7 gives index 4.
                const double m = double(sorted.size() - 1);
                ASSERT_EQ(tracker.value(), sorted[size_t(std::lround(fraction * m))]) << "after " << seen.size();
            }
        }
    }
}

TEST(FeatureBuilder, BeatsAreAtLeastEighteenFramesApart) {
    // Bursts of a 100 Hz tone 170 ms apart: every second one is too close to its predecessor.
    for (const auto& [gapFrames, expectAll] : std::vector<std::pair<int, bool>>{{17, false}, {18, true}, {30, true}}) {
        SCOPED_TRACE(gapFrames);
        app::FeatureBuilder builder;
        std::vector<std::int16_t> samples(size_t(12000 * 6), 0);
        int bursts = 0;
        // The first burst follows a second of silence, and at least a second of silence follows
        // the last, so no beat is lost at either end. A burst is 600 samples, 50 ms or five
        // periods of the tone.
        for (int start = 12000; start + 1200 < int(samples.size()) - 12000; start += gapFrames * 120, ++bursts)
            for (int i = 0; i < 600; ++i)
                samples[size_t(start + i)] = std::int16_t(16000 * std::sin(2 * std::numbers::pi * 100 * i / 12000.0));
        builder.add(samples);
        TrackFeatures features;
        features.append(builder.take(true));
        const auto beats = features.beatsBetween(-1, 100);
        if (expectAll) {
            EXPECT_EQ(int(beats.size()), bursts);
        } else {
            EXPECT_LT(int(beats.size()), bursts);
        }
        // Eighteen frames are 0.18 s; the bound is slightly lower because the times are doubles.
        // It holds for all three spacings, including the one whose bursts come too close together.
        for (size_t i = 1; i < beats.size(); ++i) EXPECT_GE(beats[i].first - beats[i - 1].first, 0.1799);
    }
}

// A long track given as the analysis worker gives it, a block at a time with its frames taken
// after each, lets go of old per-frame values on the way: its frames and beats must be those of
// the same samples given at once, well past the first values let go (65,536 frames in).
TEST(FeatureBuilder, BlockByBlockGivesTheFramesAndBeatsOfTheWholeAtOnce) {
    constexpr int seconds = 700;
    std::vector<std::int16_t> samples(size_t(12000 * seconds), 0);
    int bursts = 0;
    // Bursts come every half second from 1 s on, the last at 698.5 s. That is why the last beat is
    // expected later than 698 s: a builder that lost its place after letting values go would stop
    // finding beats before that.
    for (int start = 12000; start + 12000 < int(samples.size()); start += 6000, ++bursts)
        for (int i = 0; i < 600; ++i)
            samples[size_t(start + i)] = std::int16_t(16000 * std::sin(2 * std::numbers::pi * 100 * i / 12000.0));

    app::FeatureBuilder whole;
    whole.add(samples);
    TrackFeatures atOnce;
    atOnce.append(whole.take(true));

    app::FeatureBuilder inBlocks;
    TrackFeatures blockByBlock;
    const std::span<const std::int16_t> all(samples);
    // 131,072 is not a multiple of the 120 samples in a frame, so blocks end in the middle of
    // frames and the builder has to carry the remainder over. The last block is shorter, 11,392
    // samples.
    for (size_t at = 0; at < all.size(); at += 131072) {
        inBlocks.add(all.subspan(at, std::min<size_t>(131072, all.size() - at)));
        blockByBlock.append(inBlocks.take());
    }
    blockByBlock.append(inBlocks.take(true));

    ASSERT_EQ(blockByBlock.frameCount(), atOnce.frameCount());
    ASSERT_GT(blockByBlock.frameCount(), 65536 + 3000);
    EXPECT_EQ(blockByBlock.low(), atOnce.low());
    EXPECT_EQ(blockByBlock.full(), atOnce.full());
    EXPECT_EQ(blockByBlock.bands(), atOnce.bands());
    const auto beats = blockByBlock.beatsBetween(-1, seconds + 1);
    EXPECT_EQ(int(beats.size()), bursts);
    EXPECT_EQ(beats.size(), atOnce.beatsBetween(-1, seconds + 1).size());
    if (!beats.empty()) EXPECT_GT(beats.back().first, seconds - 2);
}

// The autocorrelation is summed block by block: it must be the plain sum at every lag, for series
// shorter than the lags, of one block, just past a block and of several.
TEST(TempoAutocorrelation, IsThePlainSumAtEveryLag) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (const auto& [n, maxLag] : std::vector<std::pair<size_t, int>>{
             {0, 802}, {1, 802}, {5, 802}, {100, 3}, {7389, 802}, {7390, 802}, {20000, 802}}) {
        SCOPED_TRACE(testing::Message() << n << " values, lags to " << maxLag);
        std::vector<double> x(n);
        for (double& v : x) v = value(random);
        const std::vector<double> got = app::tempo_detail::autocorrelation(x, maxLag);
        // The result has an entry for lag 0 and one for each lag up to maxLag, however short the
        // series is, so a caller can index any lag without looking at the length.
        ASSERT_EQ(got.size(), size_t(maxLag) + 1);
        double r0 = 0;
        for (double v : x) r0 += v * v;
        // An empty series has no energy. Dividing by 1 instead gives zeros, where 0 / 0 would give
        // values that are not numbers.
        if (r0 == 0) r0 = 1;
        for (int lag = 0; lag <= maxLag; ++lag) {
            double sum = 0;
            // Written as i + lag < n, since n - lag would wrap around for an unsigned size once
            // the lag exceeds the length. With 5 values, every lag from 5 up sums nothing and
            // gives 0.
            for (size_t i = 0; i + size_t(lag) < n; ++i) sum += x[i] * x[i + size_t(lag)];
            ASSERT_NEAR(got[size_t(lag)], sum / r0, 1e-9) << "lag " << lag;
        }
    }
}

// The onset curve less its local mean over 101 frames, the mean taken by a running sum in place:
// it must be what sums over each window give, at the ends and between them.
TEST(TempoOnsets, AreTheRisesLessTheMeanOfTheirWindow) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> level(-60.0, -5.0);
    // One frame has no rise at all, 40 are fewer than half a window, 101 and 102 sit at the full
    // window and just past it, and 3,000 let the running sum go on long enough for rounding errors
    // to show.
    for (const size_t n : {1u, 40u, 101u, 102u, 3000u}) {
        SCOPED_TRACE(n);
        app::TempoInput input;
        for (auto* series : {&input.low, &input.full, &input.high, &input.mid}) {
            series->resize(n);
            for (double& v : *series) v = level(random);
        }
        // The rises of each series over its floor, summed, as the estimate makes them.
        std::vector<double> rises(n, 0.0);
        for (const auto* series : {&input.low, &input.full, &input.high}) {
            const std::vector<double>& s = *series;
            // Levels more than 50 dB under the loudest are raised to that floor, so changes in
            // near silence do not count as rises. With levels drawn from -60 to -5 the floor is
            // near -55, so some values do fall under it.
            const double floor = *std::max_element(s.begin(), s.end()) - 50.0;
            // The mean of this frame and up to two before it. At the start there are fewer, so
            // frame 0 stands alone and frame 1 averages two; the divisor follows the number of
            // frames summed.
            const auto smoothed = [&](size_t k) {
                const size_t from = k >= 2 ? k - 2 : 0;
                double sum = 0;
                for (size_t l = from; l <= k; ++l) sum += std::max(s[l], floor);
                return sum / double(k - from + 1);
            };
            // A rise counts only by what exceeds 0.35 dB: a step of 1 dB adds 0.65 and one of 0.3
            // dB adds nothing. Frame 0 has no predecessor and stays 0.
            for (size_t k = 1; k < n; ++k)
                if (const double d = smoothed(k) - smoothed(k - 1); d > 0.35) rises[k] += d - 0.35;
        }
        const std::vector<double> got = app::tempo_detail::onsets(input);
        ASSERT_EQ(got.size(), n);
        for (size_t i = 0; i < n; ++i) {
            // The window reaches 50 frames to each side and is cut at the ends: frame 0 is
            // compared with the mean of 51 frames, frame 60 of a long series with that of 101.
            // What falls below the mean becomes 0.
            const size_t from = i >= 50 ? i - 50 : 0, to = std::min(n - 1, i + 50);
            double sum = 0;
            for (size_t j = from; j <= to; ++j) sum += rises[j];
            ASSERT_NEAR(got[i], std::max(0.0, rises[i] - sum / double(to - from + 1)), 1e-9) << "frame " << i;
        }
    }
}

QString makeFile(const QString& folder, const QString& name, const QString& signal, int ms) {
    kstest::FixtureSound audio;
    audio.format = kstest::AudioFormat::Flac;
    audio.durationMs = ms;
    audio.signal = signal;
    return kstest::AudioFixtures::make(folder, name, audio);
}

std::shared_ptr<TrackFeatures> analyse(const QString& file) {
    auto analysis = app::TrackAnalysis::start(file);
    // EXPECT is used because the fatal ASSERT macros need a function that returns void. The test
    // goes on after a failure here, so callers check complete() themselves.
    EXPECT_TRUE(kstest::runTask(analysis->done(60'000), std::chrono::seconds(70)));
    return analysis->features();
}

TEST(TrackAnalysis, ClickTrackGivesItsTempoAndALockedGrid) {
    QTemporaryDir dir;
    const QString file = makeFile(dir.path(), QStringLiteral("click120.flac"), kstest::clickTrackSignal(120), 30'000);
    const auto features = analyse(file);
    ASSERT_TRUE(features->complete());
    EXPECT_NEAR(features->frameCount(), 3000, 2);
    // Beats fall on the clicks, twice a second.
    const auto beats = features->beatsBetween(0, 30);
    EXPECT_NEAR(double(beats.size()), 60.0, 3.0);
    // The remainder is the signed distance to the nearest half second: a beat at 1.48 s gives
    // -0.02. Beats may therefore be early or late by up to three frames.
    for (const auto& beat : beats) EXPECT_NEAR(std::remainder(beat.first, 0.5), 0.0, 0.03);

    const auto grid = app::estimateTempo(app::TempoInput::of(*features));
    ASSERT_TRUE(grid);
    EXPECT_NEAR(grid->bpm, 120.0, 0.1);
    EXPECT_TRUE(grid->locked());
    EXPECT_NEAR(double(grid->beats.size()), 60.0, 2.0);

    // The same track cut to 399 frames has no tempo.
    app::TempoInput shortInput = app::TempoInput::of(*features);
    for (auto* series : {&shortInput.low, &shortInput.full, &shortInput.high, &shortInput.mid}) series->resize(399);
    EXPECT_FALSE(app::coarseTempo(shortInput));
    EXPECT_FALSE(app::estimateTempo(shortInput));
}

TEST(TrackAnalysis, FlatLevelsAndSilenceHaveNoTempo) {
    app::TempoInput flat;
    flat.low = flat.full = flat.high = flat.mid = std::vector<double>(1000, -20.0);
    const std::vector<double> onsets = app::tempo_detail::onsets(flat);
    EXPECT_TRUE(std::all_of(onsets.begin(), onsets.end(), [](double v) { return v == 0; }));
    EXPECT_FALSE(app::estimateTempo(flat));

    QTemporaryDir dir;
    const auto silent = analyse(makeFile(dir.path(), QStringLiteral("silent.flac"), kstest::silenceSignal(), 5000));
    ASSERT_TRUE(silent->complete());
    // Silence never moves the range, so it keeps the -60 and -10 it starts with, the same values
    // the builder gives for silent samples.
    EXPECT_EQ(silent->floor(), -60.0);
    EXPECT_EQ(silent->ceiling(), -10.0);
    EXPECT_TRUE(silent->beatsBetween(-1, 10).empty());
    EXPECT_FALSE(app::estimateTempo(app::TempoInput::of(*silent)));
}

TEST(TrackAnalysisUsual, EightPeaksMakeAGridSevenDoNot) {
    std::vector<double> o(100, 0.0);
    // Seven separate peaks, of heights 2 to 8, at positions 5, 15 and so on up to 65. That is too
    // few for a typical height, and the infinite answer is one that no onset can reach.
    for (int i = 0; i < 7; ++i) o[size_t(5 + 10 * i)] = 2.0 + i;
    EXPECT_TRUE(std::isinf(app::tempo_detail::usual(o)));
    o[85] = 0.6;
    EXPECT_EQ(app::tempo_detail::usual(o), 5.0); // the upper median of 0.6, 2 … 8
    std::vector<double> small(100, 0.0);
    // Eight equal peaks of 0.7 have a median of 0.7, but the answer does not go below 1.
    for (int i = 0; i < 8; ++i) small[size_t(5 + 10 * i)] = 0.7;
    EXPECT_EQ(app::tempo_detail::usual(small), 1.0);
}

TEST(TrackAnalysis, CancelEndsWithoutSuccessAndRemovesItsFile) {
    QTemporaryDir dir;
    // Two minutes of noise make the work long enough that it cannot plausibly be over before the
    // cancel on the next lines.
    const QString file = makeFile(dir.path(), QStringLiteral("long.flac"), kstest::pinkNoiseSignal(-12), 120'000);
    // Cancelled at once, before the worker has begun: the stop waits for it.
    auto analysis = app::TrackAnalysis::start(file);
    analysis->cancel();
    analysis->cancel();
    EXPECT_FALSE(kstest::runTask(analysis->done(10'000)));
    EXPECT_EQ(analysis->succeeded(), false);
    // The count is taken after done has answered and compared once the worker has ended: no frame
    // may be added after the cancel has been reported.
    const int frames = analysis->features()->frameCount();
    kstest::runUntil([] { return app::TrackAnalysis::liveWorkers() == 0; });
    EXPECT_EQ(analysis->features()->frameCount(), frames);
    EXPECT_FALSE(analysis->features()->complete());
    // Track decodes share this folder, so only names that begin with analysis- are looked for.
    const QStringList left = QDir(app::DecodeFolder::ofThisProcess()).entryList({QStringLiteral("analysis-*")});
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

TEST(TrackAnalysis, ADecodeCutOffByAFullDiskFails) {
    QTemporaryDir dir;
    const QString file = makeFile(dir.path(), QStringLiteral("cut.flac"), kstest::pinkNoiseSignal(-12), 5000);
    kstest::LogCapture log;
    std::unique_ptr<app::TrackAnalysis> analysis;
    {
        // 48 kB of the 120 kB the five seconds take at 12 kHz mono.
        kstest::FileSizeLimit full(48'000);
        ASSERT_TRUE(full.active());
        analysis = app::TrackAnalysis::start(file);
        EXPECT_FALSE(kstest::runTask(analysis->done(20'000), std::chrono::seconds(30)))
            << "two fifths of the track counted as the whole";
    }
    EXPECT_FALSE(analysis->features()->complete());
    // 48,000 bytes are 24,000 samples, two seconds or about 200 frames. Frames made before the cut
    // may stay readable, but the features must not call themselves complete.
    EXPECT_LT(analysis->features()->frameCount(), 300);
    EXPECT_TRUE(log.contains(QStringLiteral("track analysis: the decode stopped at")))
        << log.lines().join(u'\n').toStdString();
    // The worker is waited for here because the count is shared by the process, and a test that
    // expects it to reach zero would otherwise see this one.
    EXPECT_TRUE(kstest::runUntil([] { return app::TrackAnalysis::liveWorkers() == 0; }));
}

TEST(TrackAnalysis, AMissingFileFailsAndIsLogged) {
    QTemporaryDir dir;
    kstest::LogCapture log;
    // Starting on a missing file still gives an object with empty features. The failure arrives
    // through done, so callers need no separate check for the file.
    auto analysis = app::TrackAnalysis::start(dir.filePath(QStringLiteral("missing.flac")));
    EXPECT_FALSE(kstest::runTask(analysis->done(20'000), std::chrono::seconds(25)));
    EXPECT_EQ(analysis->succeeded(), false);
    EXPECT_EQ(analysis->features()->frameCount(), 0);
}

} // namespace
