#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace app {

// The frames that the analysis worker made since its previous message (100 frames a second),
// as level codes (dB = code × 0.4 − 102) and beat strengths (0 = no beat); a plain value that is
// copied from the worker to its owner.
struct FeatureChunk {
    std::vector<std::uint8_t> low;   // one code per new frame
    std::vector<std::uint8_t> full;  // one code per new frame
    std::vector<std::uint8_t> beats; // one strength per new frame
    std::vector<std::uint8_t> bands; // 16 codes per new frame, frame after frame
    double floor = -60.0;
    double ceiling = -10.0;
    double peak = -10.0;
    bool end = false; // the last chunk of a finished decode
    // The frames the whole track will have, from its length, once the decode knows it: the
    // features make room for them at once rather than copying hours of frames as they grow.
    int expectedFrames = 0;
    // Beats found in frames that earlier chunks carried: (frame index, strength).
    std::vector<std::pair<int, std::uint8_t>> lateBeats;
};

} // namespace app
