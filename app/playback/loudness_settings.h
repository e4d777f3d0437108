#pragma once

namespace app {

// The user's loudness levelling between tracks.
struct LoudnessSettings {
    bool on = true;
    bool byAlbum = false;       // level by album gain instead of track gain
    double preampDb = 0.0;      // pre-amplification in dB
    bool preventClipping = true; // the gain is capped by the peak

    friend bool operator==(const LoudnessSettings&, const LoudnessSettings&) = default;
};

} // namespace app
