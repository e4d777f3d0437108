// The whole-track measurements of the equalizer's scan on decoded track files made here: the
// peaks before and after the equalizer, the loudest blocks, and the quick run over them.
#include "app/eq/eq_track_peaks.h"

#include "app/eq/eq_profile.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <numbers>

using app::EqBand;
using app::EqChainRequest;

namespace {

constexpr int peaksRate = 44100;
constexpr qint64 block = app::eqScanBlockFrames;

// A decoded track as TrackPcm writes it: 16-bit little-endian stereo at 44100 Hz.
QString writePcm(const QString& path, qint64 frames, const std::function<std::pair<double, double>(qint64)>& at) {
    QByteArray bytes(frames * 4, Qt::Uninitialized);
    for (qint64 i = 0; i < frames; ++i) {
        const auto [l, r] = at(i);
        const auto put = [&](qint64 offset, double value) {
            const auto sample = qint16(std::lround(std::clamp(value, -1.0, 32767.0 / 32768) * 32768));
            bytes[offset] = char(sample & 0xff);
            bytes[offset + 1] = char((sample >> 8) & 0xff);
        };
        put(4 * i, l);
        put(4 * i + 2, r);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

double tone(double frequency, qint64 frame) { return std::sin(2 * std::numbers::pi * frequency * double(frame) / peaksRate); }

// Twenty seconds of a quiet 1 kHz tone with three bursts, each in whole blocks: a loud 1 kHz one
// in block 100 (the track's peak), bass in blocks 200 and 201, treble in block 300 (the right
// channel only).
class EqTrackPeaksTest : public ::testing::Test {
protected:
    EqTrackPeaksTest() {
        path = writePcm(folder.filePath(QStringLiteral("track.pcm")), 20 * peaksRate, [](qint64 i) {
            const qint64 b = i / block;
            double l = 0.25 * tone(1000, i);
            double r = l;
            if (b == 100) l = r = 0.95 * tone(1000, i);
            if (b == 200 || b == 201) l = r = 0.25 * tone(1000, i) + 0.6 * tone(60, i);
            if (b == 300) r += 0.4 * tone(9000, i);
            return std::pair{l, r};
        });
    }
    static EqChainRequest boost(double gain) {
        EqBand bell;
        bell.freq = 1000;
        bell.gain = gain;
        EqChainRequest request;
        request.bands = {bell};
        return request;
    }

    QTemporaryDir folder;
    QString path;
};

} // namespace

TEST_F(EqTrackPeaksTest, AFlatCurveKeepsTheRawPeakAndTheLoudBlocksAreFound) {
    EqChainRequest flat;
    flat.bands = app::EqProfile::flat().bands(); // ten bells at 0 dB
    const app::EqTrackPeaks peaks = app::trackPeaks(path, flat);
    EXPECT_NEAR(peaks.raw, 0.95, 1.0 / 32768);
    EXPECT_NEAR(peaks.equalized, peaks.raw, 1e-6);
    // The largest of every block list, at most 32 each: the bursts are among them.
    ASSERT_FALSE(peaks.positions.empty());
    EXPECT_LE(peaks.positions.size(), 96u);
    EXPECT_TRUE(std::is_sorted(peaks.positions.begin(), peaks.positions.end()));
    EXPECT_EQ(std::adjacent_find(peaks.positions.begin(), peaks.positions.end()), peaks.positions.end());
    for (const qint64 position : peaks.positions) EXPECT_EQ(position % block, 0);
    for (const qint64 burst : {100, 200, 201, 300})
        EXPECT_NE(std::find(peaks.positions.begin(), peaks.positions.end(), burst * block), peaks.positions.end()) << burst;
    // The last, incomplete block is never a position.
    EXPECT_LT(peaks.positions.back(), (20 * peaksRate / block) * block);
    // The loudest blocks hold the peak.
    EXPECT_NEAR(app::loudestPeak(path, flat, peaks.positions), peaks.raw, 1e-3);
}

TEST_F(EqTrackPeaksTest, ABoostRaisesThePeakAfterTheEqualizerAndTheQuickRunFindsIt) {
    const EqChainRequest request = boost(6);
    const app::EqTrackPeaks peaks = app::trackPeaks(path, request);
    EXPECT_NEAR(peaks.raw, 0.95, 1.0 / 32768);
    // +6 dB at the loud burst's own frequency, give or take the filter's swing as it starts.
    EXPECT_NEAR(app::eqPeakDb(peaks.equalized), app::eqPeakDb(0.95) + 6, 0.3);
    const double quick = app::loudestPeak(path, request, peaks.positions);
    EXPECT_NEAR(app::eqPeakDb(quick), app::eqPeakDb(peaks.equalized), 0.1);
    // A curve that boosts more: the quick run over the same blocks follows it.
    EXPECT_NEAR(app::eqPeakDb(app::loudestPeak(path, boost(9), peaks.positions)) - app::eqPeakDb(quick), 3, 0.2);
    // Without the loud burst among the positions the quick run finds less: the bass burst on the
    // boosted quiet tone.
    std::vector<qint64> quiet;
    for (const qint64 position : peaks.positions)
        if (position / block < 90 || position / block > 110) quiet.push_back(position);
    const double quieter = app::eqPeakDb(app::loudestPeak(path, request, quiet));
    EXPECT_LT(quieter, app::eqPeakDb(quick) - 2);
    EXPECT_GT(quieter, app::eqPeakDb(0.25 * 2 + 0.6));
    EXPECT_EQ(app::loudestPeak(path, request, {}), 0);
}

TEST_F(EqTrackPeaksTest, AShortTrackHasNoBlocksAndAMissingFileFails) {
    const QString shortPath = writePcm(folder.filePath(QStringLiteral("short.pcm")), 2000,
                                       [](qint64 i) { return std::pair{0.5 * tone(440, i), 0.0}; });
    const app::EqTrackPeaks peaks = app::trackPeaks(shortPath, boost(3));
    EXPECT_TRUE(peaks.positions.empty());
    EXPECT_NEAR(peaks.raw, 0.5, 1e-3);
    EXPECT_GT(peaks.equalized, 0);
    EXPECT_EQ(app::loudestPeak(shortPath, boost(3), peaks.positions), 0);
    EXPECT_EQ(app::eqPeakDb(0), -120);

    const QString missing = folder.filePath(QStringLiteral("gone.pcm"));
    try {
        app::trackPeaks(missing, boost(3));
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& failure) {
        EXPECT_TRUE(QString::fromUtf8(failure.what()).startsWith(QStringLiteral("The decoded track “") + missing));
    }
}
