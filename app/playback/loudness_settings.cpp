/*
 * Turns a track's gains and peaks and the user's settings into a level in dB, and that level into
 * an engine volume. chosenGain() decides between track and album gain, levelDbFor() adds the
 * preamp and caps the sum by the peak, and headroomDbFor() builds on that level. appliedDb() runs
 * engineVolume() backwards to show what its cap left.
 */
#include "app/playback/loudness_settings.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The gain in use and whether it is the album's.
struct ChosenGain {
    double db;
    bool album;
};

std::optional<ChosenGain> chosenGain(const LoudnessSettings& settings, const ks::Track& track) {
    if (settings.byAlbum) {
        if (track.albumGain) return ChosenGain{*track.albumGain, true};
        if (track.gain) return ChosenGain{*track.gain, false};
    } else {
        if (track.gain) return ChosenGain{*track.gain, false};
        if (track.albumGain) return ChosenGain{*track.albumGain, true};
    }
    return std::nullopt;
}

// The peak of the same kind as the gain, the other standing in.
std::optional<double> peakFor(const ks::Track& track, bool album) {
    return album ? (track.albumPeak ? track.albumPeak : track.peak) : (track.peak ? track.peak : track.albumPeak);
}

} // namespace

std::optional<double> LoudnessSettings::gainDbFor(const ks::Track& track) const {
    const std::optional<ChosenGain> gain = chosenGain(*this, track);
    if (!gain) return std::nullopt;
    return gain->db + preampDb;
}

std::optional<double> LoudnessSettings::levelDbFor(const ks::Track& track) const {
    if (!on) return std::nullopt;
    const std::optional<ChosenGain> chosen = chosenGain(*this, track);
    if (!chosen) return std::nullopt;
    const double gain = chosen->db + preampDb;
    if (!preventClipping) return gain;
    const std::optional<double> peak = peakFor(track, chosen->album);
    if (!peak || *peak <= 0.0) return gain;
    // A peak of 0.8 lies 1.94 dB below full scale, so a gain of 6 dB is cut to 1.94 dB.
    return std::min(gain, -20.0 * std::log10(*peak));
}

double LoudnessSettings::headroomDbFor(const ks::Track& track) const {
    const double level = levelDbFor(track).value_or(0.0);
    const bool album = on && (byAlbum ? track.albumGain.has_value() : !track.gain.has_value());
    const std::optional<double> peak = peakFor(track, album);
    // Without a usable peak the track is taken to reach full scale. A peak of 0.5 (-6.02 dB)
    // raised by 2 dB leaves 4.02 dB.
    const double peakDb = peak && *peak > 0.0 ? 20.0 * std::log10(*peak) : 0.0;
    const double headroom = -(peakDb + level);
    return headroom > 0.0 ? headroom : 0.0;
}

double engineVolume(std::optional<double> levelDb, double volume) {
    const double v = std::clamp(volume, 0.0, 1.0);
    if (!levelDb) return v;
    // At volume 1 the cap is reached at a level of 18.06 dB, at volume 0.5 only at 36.12 dB.
    return std::min(v * std::pow(10.0, *levelDb / 60.0), 2.0);
}

double appliedDb(double volume, double levelDb) {
    const double v = std::clamp(volume, 0.0, 1.0);
    // The ratio below would divide by zero, so the requested level is returned unchanged.
    if (v == 0.0) return levelDb;
    return 60.0 * std::log10(engineVolume(levelDb, v) / v);
}

} // namespace app
