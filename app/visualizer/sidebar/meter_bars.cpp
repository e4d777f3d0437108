/*
 * Turns samples and decibel readings into bar heights and an oscilloscope trace. For bars, a
 * measure() sets the targets and advance() then moves the displayed levels and peak caps by the
 * time passed. Calling silence() before measuring lets whatever is not measured again fall to
 * zero. The trace has no such motion: each measurement replaces it.
 */
#include "app/visualizer/sidebar/meter_bars.h"

#include "app/visualizer/analysis/tempo_grid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

MeterBars::MeterBars(int count)
    : levels(size_t(count), 0.0), peaks(size_t(count), 0.0), targets(size_t(count), 0.0), holdAge(size_t(count), 0.0),
      peakSpeed(size_t(count), 0.0) {}

// Levels need no check of their own, because advance() keeps each peak at or above its level.
bool MeterBars::still() const {
    return std::all_of(peaks.begin(), peaks.end(), [](double v) { return v <= 0; }) &&
           std::all_of(targets.begin(), targets.end(), [](double v) { return v <= 0; });
}

void MeterBars::silence() { std::fill(targets.begin(), targets.end(), 0.0); }

void MeterBars::advance(double dt) {
    for (size_t i = 0; i < levels.size(); ++i) {
        // A level jumps up to its target at once but falls at a limited speed: at 1.8 per second,
        // a full bar with target 0 stands at 0.82 after 0.1 s.
        levels[i] = std::max(targets[i], levels[i] - fall * dt);
        if (levels[i] >= peaks[i]) {
            peaks[i] = levels[i];
            holdAge[i] = 0;
            peakSpeed[i] = 0;
        } else if (holdAge[i] < hold) {
            holdAge[i] += dt;
        } else {
            // The cap accelerates from rest, its speed growing by 3 heights per second each
            // second, and stops on top of the bar.
            peakSpeed[i] += 3.0 * dt;
            peaks[i] = std::max(levels[i], peaks[i] - peakSpeed[i] * dt);
        }
    }
}

double MeterBars::height(double value, double low, double high) {
    // A clamp would let NaN through to the drawing, so it reads as an empty bar.
    if (std::isnan(value)) return 0.0;
    return std::clamp((value - low) / (high - low), 0.0, 1.0);
}

Spectrum::Spectrum(int count_)
    : MeterBars(count_), count(count_), size(sizeFor(count_)), window_(size_t(size)), re_(size_t(size)), im_(size_t(size)) {
    const double binWidth = double(sampleRate) / size;
    for (int i = 0; i < count; ++i) {
        // Bar edges, counted in FFT bins, divide 50 Hz to 16 kHz (a ratio of 320) into equal
        // ratios. Each bin is weighted by its overlap with the bar: with 20 bars, the first spans
        // bins 2.32 to 3.10, so bin 2 counts 0.18 and bin 3 counts 0.60.
        const double lo = 50.0 * std::pow(320.0, double(i) / count) / binWidth;
        const double hi = 50.0 * std::pow(320.0, double(i + 1) / count) / binWidth;
        const int first = int(std::floor(lo + 0.5));
        const int last = std::min(int(std::floor(hi + 0.5)), size / 2);
        std::vector<double> w;
        for (int j = first; j <= last; ++j) w.push_back(std::max(0.0, std::min(hi, j + 0.5) - std::max(lo, j - 0.5)));
        firstBins.push_back(first);
        weights.push_back(std::move(w));
        const double centre = 50.0 * std::pow(320.0, (i + 0.5) / count);
        // Lifts the treble by 2.5 dB per octave around 1 kHz, and makes up for the smaller share
        // of power in narrower bars: 64 bars gain about 5 dB over 20.
        tilts.push_back(2.5 * std::log2(centre / 1000.0) + 10.0 * std::log10(count / 20.0));
    }
    for (int k = 0; k < size; ++k) window_[size_t(k)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (size - 1));
}

void Spectrum::measure(std::span<const float> samples) {
    const size_t frames = samples.size() / 2;
    for (size_t k = 0; k < size_t(size); ++k) {
        // Mixes to mono under a Hann window. A short input is padded with zeros, and frames beyond
        // the FFT size are ignored.
        re_[k] = k < frames ? (double(samples[2 * k]) + double(samples[2 * k + 1])) / 2.0 * window_[k] : 0.0;
        im_[k] = 0.0;
    }
    fft(re_, im_, false);
    const double s = scale();
    for (int i = 0; i < count; ++i) {
        double power = 0;
        const auto& w = weights[size_t(i)];
        for (size_t j = 0; j < w.size(); ++j) {
            const size_t bin = size_t(firstBins[size_t(i)]) + j;
            power += w[j] * (re_[bin] * re_[bin] + im_[bin] * im_[bin]);
        }
        // The small addend keeps the logarithm finite in silence, where the result lies far below
        // −60 dB and clamps to 0.
        const double db = 10.0 * std::log10(power * s + 1e-12) + tilts[size_t(i)];
        targets[size_t(i)] = std::clamp((db + 60.0) / 45.0, 0.0, 1.0);
    }
}

void StereoLevels::measure(int range, double leftDb, double rightDb) {
    targets[0] = height(leftDb, -range, 3);
    targets[1] = height(rightDb, -range, 3);
}

void ScopeTrace::measure(std::span<const float> samples) {
    const long frames = long(samples.size() / 2);
    if (frames < 1024) {
        silence();
        return;
    }
    // Centres the trace, then looks up to 256 frames earlier for a rising crossing of the summed
    // channels, which holds a steady wave in place. For 2048 frames the search covers 512 to 767;
    // without a crossing the trace starts at 768.
    const long end = (frames - points) / 2;
    long start = end;
    auto mono = [&samples](long i) { return samples[size_t(2 * i)] + samples[size_t(2 * i + 1)]; };
    for (long i = end - 256; i < end; ++i)
        if (mono(i - 1) < 0 && mono(i) >= 0) {
            start = i;
            break;
        }
    for (int i = 0; i < points; ++i) {
        left[size_t(i)] = samples[size_t(2 * (start + i))];
        right[size_t(i)] = samples[size_t(2 * (start + i) + 1)];
    }
}

void ScopeTrace::silence() {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
}

} // namespace app
