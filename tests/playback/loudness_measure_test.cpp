// The loudness measurement against libebur128 and ffmpeg, the gating, the K-weighting design and
// the album combination.

#include "app/playback/loudness_measure.h"

#include "ks_core/base/error.h"
#include "tests/playback/loudness_reference.h"
#include "tests/support/audio_fixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kstest::AudioFixtures;
using kstest::AudioFormat;
using kstest::FixtureSound;

// The name labels a failing case and, in the first test, also becomes the file name, so two cases
// there must not share one. The source is an ffmpeg filter expression that generates the sound.
struct Signal {
    const char* name;
    QString source;
    int ms;
};

FixtureSound flacOf(const Signal& signal) {
    FixtureSound audio;
    audio.format = AudioFormat::Flac;
    audio.durationMs = signal.ms;
    audio.signal = signal.source;
    return audio;
}

// Both measurements read the same decoded PCM, so a difference between them comes from the
// loudness calculation and not from the decoder. The ffmpeg filter reads the FLAC itself and is a
// second, coarser witness.
TEST(LoudnessMeasure, AgreesWithLibebur128OnSignalsOfKnownLevel) {
    QTemporaryDir dir;
    const std::vector<Signal> cases = {
        {"sine -20 dBFS", kstest::sineSignal(997, -20), 4000},
        {"sine -3 dBFS", kstest::sineSignal(997, -3), 3000},
        {"sine full scale, left only", kstest::sineSignal(997, 0, true), 3000},
        {"pink noise", kstest::pinkNoiseSignal(-12), 6000},
        // Loud then quiet: the quiet half falls under the relative gate.
        {"loud then quiet",
         QStringLiteral("aevalsrc=exprs=if(lt(t\\,3)\\,0.5\\,0.003)*sin(2*PI*997*t)|if(lt(t\\,3)\\,0.5\\,0.003)*sin(2*PI*997*t)"
                        ":sample_rate=44100:channel_layout=stereo"),
         6000},
    };
    for (const Signal& signal : cases) {
        SCOPED_TRACE(signal.name);
        const QString file = AudioFixtures::make(dir.path(), QString::fromLatin1(signal.name) + QStringLiteral(".flac"),
                                                 flacOf(signal));
        const QString pcm = file + QStringLiteral(".pcm");
        kstest::decodeToPcm(file, pcm);
        const app::MeasuredLoudness ours = app::measureLoudness(pcm);
        const kstest::ReferenceLoudness reference = kstest::referenceOf(pcm);
        // Both values are dereferenced below, so a missing one has to end the test here; the
        // remaining signals are then not tried.
        ASSERT_TRUE(ours.lufs.has_value());
        ASSERT_TRUE(reference.lufs.has_value());
        EXPECT_NEAR(*ours.lufs, *reference.lufs, 0.05);
        // Peaks are linear, with full scale at 1.0. One 16-bit step is 1/32768, about 3.1e-5, so
        // this tolerance allows roughly three steps.
        EXPECT_NEAR(ours.peak, reference.samplePeak, 1e-4);
        EXPECT_GT(*ours.blocks, 0);
        EXPECT_NEAR(*ours.lufs, kstest::ffmpegIntegrated(file), 0.15); // it reports 0.1 LU steps
    }
}

// A full-scale sine has a mean square of 0.5, which is -3.01 dB. The K-weighting's gain near 1 kHz
// cancels the -0.691 offset of the loudness formula, so the reading stays at that figure. A second
// channel with the same tone would double the power and bring it to about 0.
TEST(LoudnessMeasure, ReferenceFiguresOfTheStandard) {
    QTemporaryDir dir;
    // A full-scale 997 Hz sine in one channel reads -3.01 LUFS.
    const QString left = AudioFixtures::make(dir.path(), QStringLiteral("left.flac"),
                                             flacOf({"left", kstest::sineSignal(997, 0, true), 2000}));
    kstest::decodeToPcm(left, left + QStringLiteral(".pcm"));
    const app::MeasuredLoudness oneChannel = app::measureLoudness(left + QStringLiteral(".pcm"));
    ASSERT_TRUE(oneChannel.lufs);
    EXPECT_NEAR(*oneChannel.lufs, -3.01, 0.02);
    EXPECT_NEAR(oneChannel.peak, 1.0, 1e-4);
    // 2 s give 20 sub-blocks, so 17 gating blocks, all above both gates.
    EXPECT_EQ(oneChannel.blocks, 17);
}

TEST(LoudnessMeasure, SilenceAndTooShortGiveNoLoudness) {
    QTemporaryDir dir;
    const QString silent = AudioFixtures::make(dir.path(), QStringLiteral("silent.flac"),
                                               flacOf({"silence", kstest::silenceSignal(), 2000}));
    kstest::decodeToPcm(silent, silent + QStringLiteral(".pcm"));
    const app::MeasuredLoudness silence = app::measureLoudness(silent + QStringLiteral(".pcm"));
    // Two seconds are long enough for gating blocks, but all of them have zero power and fall
    // under the absolute gate. The count covers only blocks that pass the gates, so it is 0 and
    // not empty.
    EXPECT_EQ(silence, (app::MeasuredLoudness{std::nullopt, 0.0, 0}));
    EXPECT_FALSE(kstest::referenceOf(silent + QStringLiteral(".pcm")).lufs);

    const QString shortOne = AudioFixtures::make(dir.path(), QStringLiteral("short.flac"),
                                                 flacOf({"short", kstest::sineSignal(997, -6), 300}));
    kstest::decodeToPcm(shortOne, shortOne + QStringLiteral(".pcm"));
    const app::MeasuredLoudness tooShort = app::measureLoudness(shortOne + QStringLiteral(".pcm"));
    // 300 ms make three sub-blocks of 100 ms, one fewer than a gating block needs. The peak does
    // not depend on gating and is still reported: -6 dBFS is about 0.501.
    EXPECT_FALSE(tooShort.lufs);
    EXPECT_EQ(tooShort.blocks, 0);
    EXPECT_NEAR(tooShort.peak, std::pow(10.0, -6.0 / 20.0), 1e-3);
}

// An unreadable file must throw, because an empty result would look the same as silence.
TEST(LoudnessMeasure, MissingFileFailsWithASentence) {
    EXPECT_THROW(app::measureLoudness(QStringLiteral("/nonexistent/decoded.pcm")), ks::Error);
}

TEST(LoudnessGating, Cases) {
    // This inverts the loudness formula, LUFS = -0.691 + 10 log10(power): -20 LUFS corresponds to
    // a power of about 0.0117.
    const double at = std::pow(10.0, (-20.0 + 0.691) / 10.0); // a sub-block power of -20 LUFS
    const double quiet = std::pow(10.0, (-75.0 + 0.691) / 10.0);
    struct Case {
        const char* name;
        // A gating block is the mean of four neighbouring sub-blocks and moves on by one, so n
        // powers give n - 3 blocks. In the case with zeros, eight powers give five blocks. The
        // four left after the absolute gate average 0.625, which puts the relative gate near
        // -32.04 LUFS, and the quietest of them, at about -26.02, still passes.
        std::vector<double> powers;
        std::optional<double> lufs;
        qint64 blocks;
    };
    const std::vector<Case> cases = {
        {"three sub-blocks make no gating block", {at, at, at}, std::nullopt, 0},
        {"four make one", {at, at, at, at}, -20.0, 1},
        {"all under -70", {quiet, quiet, quiet, quiet, quiet}, std::nullopt, 0},
        // Blocks of powers 0, 1/4, 1/2, 3/4 and 1: the empty one is gated out, the rest pass.
        {"zeros are gated out", {0, 0, 0, 0, at, at, at, at}, -20.0 + 10 * std::log10(0.625), 4},
        // Six blocks of mean powers 1, 0.7525, 0.505, 0.2575, 0.01 and 0.01 (times -20 LUFS): the
        // relative gate lies at 10 log10(0.4225) - 30 LU, under the first four, over the last two.
        {"relative gate", {at, at, at, at, at * 0.01, at * 0.01, at * 0.01, at * 0.01, at * 0.01},
         -20.0 + 10 * std::log10(0.62875), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::Integrated result = app::integratedLoudness(c.powers);
        EXPECT_EQ(result.blocks, c.blocks);
        // Stops before a dereference when only one side has a loudness.
        ASSERT_EQ(result.lufs.has_value(), c.lufs.has_value());
        if (c.lufs) {
            EXPECT_NEAR(*result.lufs, *c.lufs, 1e-9);
        }
    }
}

// The coefficients depend on the sample rate. A quick check on the shelf figures: the b terms and
// 1 + a1 + a2 both sum to about 0.04894, so the gain at 0 Hz is 1, while at half the sample rate
// it is about 1.585, or +4 dB. The high-pass poles lie very close to the unit circle, where small
// coefficient errors shift the response, hence the tight tolerance.
TEST(LoudnessMeasure, KWeightingAt44100MatchesTheStandardsCoefficients) {
    const app::KWeighting k = app::kWeighting(44100);
    EXPECT_NEAR(k.shelf.b0, 1.5308412300503478, 1e-12);
    EXPECT_NEAR(k.shelf.b1, -2.6509799951547297, 1e-12);
    EXPECT_NEAR(k.shelf.b2, 1.169079079921587, 1e-12);
    EXPECT_NEAR(k.shelf.a1, -1.6636551132560204, 1e-12);
    EXPECT_NEAR(k.shelf.a2, 0.7125954280732254, 1e-12);
    EXPECT_NEAR(k.highPass.a1, -1.989169673629796, 1e-12);
    EXPECT_NEAR(k.highPass.a2, 0.9891990357870393, 1e-12);
    EXPECT_EQ(k.highPass.b1, -2.0);
}

TEST(AlbumLoudness, Cases) {
    // Each part is a loudness, a peak and a weight in blocks. Loudness is averaged as power and
    // not in dB: -10 and -20 become 0.1 and 0.01, whose equally weighted mean of 0.055 is -12.596
    // LUFS. The peak is the highest of the parts.
    const auto album = app::albumLoudness({{-10, 0.5, 100}, {-20, 0.9, 100}});
    ASSERT_TRUE(album);
    EXPECT_NEAR(*album->lufs, 10 * std::log10((0.1 + 0.01) / 2), 1e-9);
    EXPECT_NEAR(*album->lufs, -12.596, 1e-3);
    EXPECT_EQ(album->peak, 0.9);
    EXPECT_FALSE(album->blocks);
    // Parts without weight count for nothing, their peaks neither; none at all gives no result.
    const auto weighted = app::albumLoudness({{-10, 1.0, 0}, {-20, std::nullopt, 50}});
    ASSERT_TRUE(weighted);
    // Had the weightless first part counted equally, this would read about -12.6. The missing peak
    // of the second part counts as 0.
    EXPECT_NEAR(*weighted->lufs, -20.0, 1e-9);
    EXPECT_EQ(weighted->peak, 0.0);
    EXPECT_FALSE(app::albumLoudness({{-10, 1.0, 0}}));
    EXPECT_FALSE(app::albumLoudness({}));
    // A peak above full scale is cut to 1.0 in the result.
    EXPECT_EQ(app::albumLoudness({{-10, 1.7, 10}})->peak, 1.0);
}

} // namespace
