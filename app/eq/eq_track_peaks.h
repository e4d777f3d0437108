#pragma once

#include "app/eq/eq_chain.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace app {

// Measurements of a decoded track file (16-bit little-endian stereo at 44100 Hz) through the
// equalizer's static filters. They read the file from start to end and may take seconds: run them
// off the UI thread. A file that cannot be opened throws ks::Error.

inline constexpr qint64 eqScanBlockFrames = 2048;

struct EqTrackPeaks {
    double raw = 0;       // the track's own peak, linear
    double equalized = 0; // the peak after the equalizer, linear
    // Start frames of the loudest blocks (at most 96), ascending: by peak, by bass and by treble.
    std::vector<qint64> positions;
};

// The whole track: its peak, its peak after the equalizer and where its loudest blocks are.
EqTrackPeaks trackPeaks(const QString& path, const EqChainRequest& request);
// The largest equalized sample within the blocks at the positions, each run in after 4096 frames
// of what comes before it; 0 without positions.
double loudestPeak(const QString& path, const EqChainRequest& request, const std::vector<qint64>& positions);

// 20 log10 of a linear peak; -120 for silence.
double eqPeakDb(double peak);

} // namespace app
