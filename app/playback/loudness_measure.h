#pragma once

// The loudness of decoded audio after ITU-R BS.1770 (as used by EBU R 128): K-weighting, 400 ms
// gating blocks with 75 % overlap, an absolute gate at -70 LUFS and a relative gate 10 LU below
// the ungated level.

#include "app/playback/measured_loudness.h"

#include <QString>

#include <optional>
#include <vector>

namespace app {

// One biquad in transposed direct form II, a0 normalised to 1.
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// The two K-weighting stages: a high shelf, then a high pass.
struct KWeighting {
    Biquad shelf;
    Biquad highPass;
};

// The K-weighting filters designed for the sample rate by the bilinear transform.
KWeighting kWeighting(double rate);

// The integrated loudness of consecutive 100 ms mean-square powers (summed over the channels),
// and the number of gating blocks that passed both gates.
struct Integrated {
    std::optional<double> lufs;
    qint64 blocks = 0;
};
Integrated integratedLoudness(const std::vector<double>& subBlockPowers);

// Measures a raw file of interleaved signed 16-bit little-endian stereo frames at 44100 Hz in one
// pass with a fixed buffer. Throws ks::Error when the file cannot be read.
MeasuredLoudness measureLoudness(const QString& path);

// A track's share of its album's loudness.
struct LoudnessPart {
    double lufs;
    std::optional<double> peak;
    double weight; // gated blocks, or the duration in 100 ms units
};

// The energy mean of the parts by weight, with the largest peak; none when no part has weight.
std::optional<MeasuredLoudness> albumLoudness(const std::vector<LoudnessPart>& parts);

} // namespace app
