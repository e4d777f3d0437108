#pragma once

// Synthetic tracks for the tunnel: features at 100 frames a second whose four low bands are quiet
// and then full (a drop), a steady kick, and a tempo grid built here; and a scripted player that
// steps a scene frame by frame with play, pause and seek positions.

#include "app/visualizer/tunnel/tunnel_scene.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace kstest {

// A band level 0..1 as its byte, for features whose peak is 0 dB (band = (dB + 54) / 48).
inline std::uint8_t bandCode(double v) { return std::uint8_t(std::lround(120 * (v + 1))); }

struct SyntheticTrack {
    double seconds = 80;
    double quietUntil = 40;   // the low end is empty before and full after
    double quietLevel = 0.05; // band level of the quiet part
    double loudLevel = 0.95;
    double bpm = 120;
    bool kicks = true;        // a detected beat on every beat of the loud part
};

inline std::shared_ptr<app::TrackFeatures> featuresOf(const SyntheticTrack& track) {
    const auto frames = size_t(std::lround(track.seconds * 100));
    app::FeatureChunk chunk;
    chunk.low.assign(frames, 0);
    chunk.full.assign(frames, 0);
    chunk.beats.assign(frames, 0);
    chunk.bands.assign(frames * 16, 0);
    chunk.peak = 0;
    chunk.ceiling = 0;
    const double beatGap = 60 / track.bpm;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / 100;
        const bool loud = t >= track.quietUntil;
        const double v = loud ? track.loudLevel : track.quietLevel;
        for (int b = 0; b < 16; ++b) chunk.bands[i * 16 + size_t(b)] = bandCode(b < 4 ? v : (loud ? 0.9 : 0.3));
        chunk.full[i] = loud ? 250 : 150;
        chunk.low[i] = bandCode(v);
        const double phase = std::fmod(t, beatGap);
        if (loud && track.kicks && (phase < 0.005 || beatGap - phase < 0.005)) chunk.beats[i] = 255;
    }
    chunk.end = true;
    auto features = std::make_shared<app::TrackFeatures>();
    features->append(chunk);
    return features;
}

// A grid with a beat every 60 / bpm seconds from 0 to the end.
inline app::TempoGrid gridOf(double bpm, double seconds, bool locked = true, double confidence = 0.9) {
    app::TempoGrid grid;
    grid.bpm = bpm;
    grid.strength = confidence;
    for (double t = 0; t < seconds; t += 60 / bpm) grid.beats.push_back(t);
    grid.downbeat = 0;
    grid.hitRate = locked ? 0.9 : 0.2;
    grid.contrast = locked ? 0.3 : 0.0;
    return grid;
}

inline std::shared_ptr<const app::FeaturesTimeline> timelineOf(std::shared_ptr<app::TrackFeatures> features) {
    return std::make_shared<app::FeaturesTimeline>(app::FeaturesTimeline{std::move(features)});
}

// The drop track with its locked grid.
inline std::shared_ptr<const app::FeaturesTimeline> dropTimeline(SyntheticTrack track = {}, bool locked = true,
                                                                 double confidence = 0.9) {
    auto features = featuresOf(track);
    features->tempo = gridOf(track.bpm, track.seconds, locked, confidence);
    return timelineOf(features);
}

// Plays a scene as the view would: a frame every `dt` seconds with the player's position.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(app::TunnelScene& scene, double dt = 1.0 / 60) : scene_(scene), dt_(dt) {}

    // Plays from `from` for `seconds`; `each` runs after every frame.
    template <typename Each>
    void play(double from, double seconds, Each each) {
        const auto frames = int(std::lround(seconds / dt_));
        for (int i = 0; i < frames; ++i) {
            position = from + i * dt_;
            scene_.advance(position, false, dt_);
            each();
        }
        position = from + frames * dt_;
    }
    void play(double from, double seconds) {
        play(from, seconds, [] {});
    }
    void pause(double seconds) {
        for (int i = 0, n = int(std::lround(seconds / dt_)); i < n; ++i) scene_.advance(std::nullopt, false, dt_);
    }
    void frame(std::optional<double> at, bool reduceMotion = false) { scene_.advance(at, reduceMotion, dt_); }

    double position = 0;

private:
    app::TunnelScene& scene_;
    double dt_;
};

} // namespace kstest
