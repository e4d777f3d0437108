#pragma once

// Independent loudness figures for the tests: libebur128 over the same PCM, and ffmpeg's own
// ebur128 filter over the file.

#include <QString>

#include <optional>

namespace kstest {

struct ReferenceLoudness {
    std::optional<double> lufs; // none when libebur128 finds no gated block
    double samplePeak = 0.0;    // linear, both channels
    double truePeak = 0.0;      // linear, 4x oversampled
};

// Measures a raw file of interleaved signed 16-bit little-endian stereo frames at 44100 Hz.
ReferenceLoudness referenceOf(const QString& pcmPath);

// Decodes any audio file with ffmpeg into such a raw file.
void decodeToPcm(const QString& audioPath, const QString& pcmPath);

// The integrated loudness that ffmpeg's ebur128 filter reports for a file (to 0.1 LU).
double ffmpegIntegrated(const QString& audioPath);

} // namespace kstest
