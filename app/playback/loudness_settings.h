#pragma once

#include "ks_core/models/track.h"

#include <optional>

namespace app {

// The user's loudness levelling between tracks.
struct LoudnessSettings {
    bool on = true;
    bool byAlbum = false;       // level by album gain instead of track gain
    double preampDb = 0.0;      // pre-amplification in dB
    bool preventClipping = true; // the gain is capped by the peak

    friend bool operator==(const LoudnessSettings&, const LoudnessSettings&) = default;

    // The chosen gain plus the preamp, before clipping prevention; none without a gain.
    std::optional<double> gainDbFor(const ks::Track& track) const;
    // The level to apply; none when levelling is off or the track has no gain.
    std::optional<double> levelDbFor(const ks::Track& track) const;
    // How far the levelled loudest sample stays below full scale, in dB (0 or more).
    double headroomDbFor(const ks::Track& track) const;
};

// The volume for the playback engine (0 to 2; the engine takes 100 times it): the user's volume
// clamped to 0..1, raised by the level. libmpv's volume scale is cubic, so 10^(dB/60) gives dB
// decibels, and 2.0 is its volume limit of 200.
double engineVolume(std::optional<double> levelDb, double volume);
// The dB of levelling really applied at that volume, after the cap.
double appliedDb(double volume, double levelDb);

} // namespace app
