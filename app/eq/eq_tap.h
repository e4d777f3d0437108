#pragma once

#include "app/eq/eq_dsp.h"
#include "app/visualizer/sidebar/sample_reader.h"

#include <QtGlobal>

#include <vector>

namespace app {

// The sound after the equalizer for readers that ask for time windows (the analyzers): another
// reader's samples run through an EqDsp. It filters each sample once while the windows follow
// each other, and keeps about the last second it filtered; a window that jumps back, or more than
// half a second ahead, starts the filters again with a 0.2 s run-in before it.
class EqTap {
public:
    static constexpr int rate = 44100;
    static constexpr qint64 runInFrames = 8820;
    static constexpr qint64 jumpFrames = 22050;
    static constexpr qint64 keptFrames = 44100;

    EqTap(SampleReader read, EqDsp dsp);

    // The equalized interleaved samples from `from` to `to` seconds.
    std::vector<float> read(double from, double to);
    void retune(const EqChainRequest& request) { dsp_.retune(request); }

    const EqDsp& dsp() const { return dsp_; }
    qint64 cachedFrom() const { return first_; }
    qint64 cachedFrames() const { return qint64(cache_.size() / 2); }

private:
    // Frames a to b read and filtered, continuing the filter memory.
    std::vector<float> filtered(qint64 a, qint64 b);

    SampleReader read_;
    EqDsp dsp_;
    std::vector<float> cache_;
    qint64 first_ = 0;
};

} // namespace app
