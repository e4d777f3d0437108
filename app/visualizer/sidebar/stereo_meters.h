#pragma once

#include "app/state/settings_enums.h"

#include <array>
#include <span>
#include <vector>

namespace app {

// Measures the left and right channels of 44100 Hz audio sample by sample and reads, per
// channel: the true peak of the last 400 ms, VU, the RMS of the last 3 s, and the momentary,
// short-term and integrated loudness (K-weighted, gated). UI thread only.
class StereoMeters {
public:
    static constexpr int sampleRate = 44100;

    // Interleaved stereo; a trailing unpaired value is ignored.
    void add(std::span<const float> samples);
    // dBFS, dBTP or LUFS by the kind; −∞ when nothing is there to measure.
    double reading(LevelMeter meter, int channel) const;
    void reset();

    struct Biquad {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1 = 0, s2 = 0;
        double run(double x) {
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

private:
    class Channel {
    public:
        Channel();
        void add(double x);
        double reading(LevelMeter meter) const;

    private:
        static constexpr int hopLength = 441;
        static constexpr int vuBlockLength = 44;
        static constexpr int ring = 300;
        void endHop();
        double lastHops(const std::array<double, ring>& values, int count) const;
        double integrated() const;

        Biquad kShelf_;
        Biquad kHighPass_;
        Biquad vuFilter_;
        int hopSamples_ = 0;
        double hopSquares_ = 0;
        double hopWeighted_ = 0;
        double hopPeak_ = 0;
        std::array<double, ring> squareRing_{};
        std::array<double, ring> weightedRing_{};
        std::array<double, ring> peakRing_{};
        long long hops_ = 0;
        std::vector<double> blocks_;
        int vuCount_ = 0;
        double vuSum_ = 0;
        double vuLevel_ = 0;
        std::array<double, 13> history_{};
    };

    std::array<Channel, 2> channels_;
};

// The labels and short tags of the reading kinds.
QString labelOf(LevelMeter meter);
QString tagOf(LevelMeter meter);

} // namespace app
