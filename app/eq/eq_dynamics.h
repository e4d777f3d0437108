#pragma once

#include "app/eq/eq_chain.h"

#include <map>
#include <optional>
#include <vector>

namespace app {

// How far each dynamic band is moving: one follower per dynamic bell or shelf on both channels
// runs the raw track samples through the preamp, the band's own filter and a detector at its
// frequency, and keeps an envelope per channel with the band's attack and release. The
// equalizer window's band meters read it. Not thread-safe: one owner at a time.
class EqDynamics {
public:
    // What `reading` gives for a followed band.
    struct Reading {
        double movementDb = 0; // the gain change now, with the sign of the band's range
        double leftDb = -120;
        double rightDb = -120;
        bool operator==(const Reading&) const = default;
    };

    explicit EqDynamics(double sampleRate = 44100);

    // Follows the dynamic bands of the request (none without one); a follower of a band that
    // keeps its shape keeps its memory and levels.
    void retune(const std::optional<EqChainRequest>& request);
    // Raw interleaved stereo samples.
    void add(const std::vector<float>& samples);
    // Lets every envelope fall for that many seconds, as while nothing plays.
    void settle(double seconds);
    // Every envelope is below 3e-5 (true without followers).
    bool still() const;
    // Some band is followed.
    bool any() const { return !followers_.empty(); }
    // None when the band at that index of the request's bands is not followed.
    std::optional<Reading> reading(int index) const;

    static bool follows(const EqBand& band);

private:
    struct Follower {
        EqBand band;
        size_t ownSections = 0;
        std::vector<double> coefficients; // five per section: the band's own, then the detector's
        std::vector<double> memory;       // four per section: left pair, right pair
        double gain = 1;
        double attack = 0;
        double release = 0;
        double left = 0;
        double right = 0;
    };

    void tune(Follower& follower, const EqBand& band, double preampDb) const;

    double rate_;
    std::optional<EqChainRequest> request_;
    std::map<int, Follower> followers_;
};

} // namespace app
