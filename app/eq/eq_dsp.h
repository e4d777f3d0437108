#pragma once

#include "app/eq/eq_chain.h"

#include <cstdint>
#include <vector>

namespace app {

// The static part of the equalizer chain run on samples, for the readers that need the sound
// after the equalizer (libmpv offers no tap on its output): the preamp and every band that is on,
// as a cascade of biquads with the coefficients the curves and the FFmpeg filters share. Dynamic
// bands count with their static filter only; the limiter is not modelled. Not thread-safe: one
// owner at a time.
class EqDsp {
public:
    EqDsp(const EqChainRequest& request, double sampleRate);

    // Rebuilds the cascade for the request; the filter memory stays when only values changed, so
    // retuning while audio flows does not click.
    void retune(const EqChainRequest& request);
    // Filters interleaved stereo samples in place, continuing the memory; an odd trailing sample
    // is left as it is.
    void process(float* samples, size_t count);
    void process(std::vector<float>& samples) { process(samples.data(), samples.size()); }
    void reset();

    double sampleRate() const { return rate_; }
    double gain() const { return gain_; }
    size_t sectionCount() const { return codes_.size(); }

private:
    enum Code : std::uint8_t { leftOnly = 0, rightOnly = 1, bothChannels = 2, midOnly = 3, sideOnly = 4 };

    double rate_;
    double gain_ = 1;
    std::vector<double> coefficients_; // b0, b1, b2, a1, a2 over a0, per section
    std::vector<std::uint8_t> codes_;
    size_t plain_ = 0; // the sections on left, right or both come first, mid and side after
    std::vector<double> memory_; // two states of the left (or mid) path, two of the right (or side)
};

} // namespace app
