#pragma once

#include "app/visualizer/analysis/feature_chunk.h"
#include "app/visualizer/analysis/rank_tracker.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace app {

// Turns 12 kHz mono samples, as they arrive, into frames of 100 a second: a low-band (below
// 150 Hz) and a full-band level, 16 band levels and beats, and keeps the track's level range.
// Lives inside the analysis worker.
class FeatureBuilder {
public:
    static constexpr int sampleRate = 12000;
    static constexpr int hop = 120; // samples per frame
    static constexpr int windowLength = 512;

    FeatureBuilder();

    void add(std::span<const std::int16_t> samples);
    // The frames made since the last take. Without `end` a frame waits for the 256 samples after
    // its centre, and beats are judged half a second behind the newest frame.
    FeatureChunk take(bool end = false);

    int framesMade() const { return framesMade_; }
    static const std::array<int, 17>& bandEdges();

    struct Biquad {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        static Biquad lowPass(double sampleRate); // Butterworth at 150 Hz
        double run(double x);
    };

private:
    void spectrum(int frame, std::uint8_t* out);
    std::uint8_t beatStrength(int frame) const;
    void updateRange(bool end);
    double lowDbAt(long long frame) const;
    // Lets go of the per-frame values that no later frame reads, so that they do not grow with
    // the track's length.
    void dropOldFrames();

    Biquad lp1_;
    Biquad lp2_;
    std::array<double, windowLength> window_{};
    std::vector<double> re_;
    std::vector<double> im_;
    std::vector<double> samples_;
    long long firstHeld_ = 0;
    long long added_ = 0;
    long long firstFrame_ = 0; // the frame (and block) the per-frame values below begin at
    std::vector<double> lowEnergy_;
    std::vector<double> fullEnergy_;
    std::vector<double> lowDb_;
    std::vector<double> fullDb_;
    std::vector<double> onset_;
    int framesMade_ = 0;
    int nextToJudge_ = 0;
    int lastBeat_ = -1000;
    int lastRangeUpdate_ = 0;
    std::vector<std::pair<int, std::uint8_t>> lateBeats_;
    RankTracker floorRank_{0.1};
    RankTracker ceilingRank_{0.98};
    long long ranked_ = 0; // the frames whose low level is taken into the ranks
    double floor_ = -60.0;
    double ceiling_ = -10.0;
    double peak_ = -100.0;
};

} // namespace app
