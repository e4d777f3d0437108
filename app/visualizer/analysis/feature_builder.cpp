/*
 * Measures a stream of 12 kHz samples into level, band and beat values a hundred times a second.
 * Added samples are stored and their energy is summed per 120-sample block; take() then makes the
 * frames that are due, refreshes the level range, judges beats half a second behind and lets go of
 * what later frames will not read. That order matters, because judging a beat needs the onsets
 * after it and the ceiling just updated. Frame and sample numbers are absolute, while the vectors
 * begin at firstFrame_ and firstHeld_.
 */
#include "app/visualizer/analysis/feature_builder.h"

#include "app/visualizer/analysis/tempo_grid.h"
#include "app/visualizer/analysis/track_features.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

// The square root of two gives the maximally flat response, and dividing by a0 here spares run()
// that step. add() sends each sample through two of these in series, for a slope of 24 dB an
// octave.
FeatureBuilder::Biquad FeatureBuilder::Biquad::lowPass(double sampleRate) {
    const double w0 = 2.0 * std::numbers::pi * 150.0 / sampleRate;
    const double alpha = std::sin(w0) / std::sqrt(2.0);
    const double a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = f.b2 = (1.0 - std::cos(w0)) / 2.0 / a0;
    f.b1 = (1.0 - std::cos(w0)) / a0;
    f.a1 = -2.0 * std::cos(w0) / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

double FeatureBuilder::Biquad::run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

const std::array<int, 17>& FeatureBuilder::bandEdges() {
    static const std::array<int, 17> edges = [] {
        std::array<int, 17> e{};
        // A bin is 12000 / 512 = 23.4375 Hz wide, so the edges rise in equal ratios from 40 Hz
        // (bin 2) to 6000 Hz (bin 256).
        for (int i = 0; i <= 16; ++i)
            e[size_t(i)] = std::clamp(int(std::lround(40.0 * std::pow(150.0, i / 16.0) / 23.4375)), 1, 256);
        // Low edges can round to the same bin: 40 and 54.7 Hz both give 2, so the second becomes
        // 3, then the third 4 and the fourth 5. Without this a band would hold no bin.
        for (int i = 0; i < 16; ++i)
            if (e[size_t(i)] >= e[size_t(i) + 1]) e[size_t(i) + 1] = e[size_t(i)] + 1;
        return e;
    }();
    return edges;
}

FeatureBuilder::FeatureBuilder()
    : lp1_(Biquad::lowPass(sampleRate)), lp2_(Biquad::lowPass(sampleRate)), re_(windowLength), im_(windowLength) {
    for (int i = 0; i < windowLength; ++i)
        window_[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (windowLength - 1));
    samples_.reserve(4096);
}

void FeatureBuilder::add(std::span<const std::int16_t> samples) {
    for (const std::int16_t s : samples) {
        const double x = s / 32768.0;
        samples_.push_back(x);
        const double y = lp2_.run(lp1_.run(x));
        // Sample 119 falls in block 0 and sample 120 in block 1, counted from firstFrame_ once old
        // blocks are gone.
        const auto block = size_t(added_ / hop - firstFrame_);
        if (block >= lowEnergy_.size()) {
            lowEnergy_.push_back(0.0);
            fullEnergy_.push_back(0.0);
        }
        lowEnergy_[block] += y * y;
        fullEnergy_[block] += x * x;
        ++added_;
    }
}

FeatureChunk FeatureBuilder::take(bool end) {
    // 1000 samples give (1000 - 256) / 120 = 6 frames, or 9 at the end. Early on this can be
    // negative; the maximum below then keeps n at zero.
    const long long target = end ? (added_ + hop - 1) / hop : (added_ - 256) / hop;
    const int first = framesMade_;
    const int n = int(std::max<long long>(target, framesMade_) - framesMade_);
    FeatureChunk chunk;
    chunk.low.resize(size_t(n));
    chunk.full.resize(size_t(n));
    chunk.beats.assign(size_t(n), 0);
    chunk.bands.resize(size_t(n) * TrackFeatures::bandCount);
    for (int i = 0; i < n; ++i) {
        const int k = first + i;
        double low = 0, full = 0;
        int taken = 0;
        // A frame's centre is the border between its own block and the one before, so both
        // together give the mean power of the 240 samples around it. Frame 0 has only its own.
        for (const long long block : {k - 1 - firstFrame_, k - firstFrame_}) {
            if (block < 0 || size_t(block) >= lowEnergy_.size()) continue;
            low += lowEnergy_[size_t(block)];
            full += fullEnergy_[size_t(block)];
            taken += hop;
        }
        const double lowDb = 10.0 * std::log10((taken ? low / taken : 0.0) + 1e-11);
        const double fullDb = 10.0 * std::log10((taken ? full / taken : 0.0) + 1e-11);
        lowDb_.push_back(lowDb);
        fullDb_.push_back(fullDb);
        double onset = 0.0;
        // The rise is measured from the loudest of the three frames before: -20 dB after -35, -30
        // and -32 gives 10 dB.
        if (k >= 3)
            onset = std::max(0.0, lowDb - std::max({lowDbAt(k - 1), lowDbAt(k - 2), lowDbAt(k - 3)}));
        onset_.push_back(onset);
        chunk.low[size_t(i)] = codeOfDecibels(lowDb);
        chunk.full[size_t(i)] = codeOfDecibels(fullDb);
        peak_ = std::max(peak_, fullDb);
        framesMade_ = k + 1; // the spectrum and later steps see the frame as made
        spectrum(k, chunk.bands.data() + size_t(i) * TrackFeatures::bandCount);
    }
    framesMade_ = int(std::max<long long>(target, first));
    if (n > 0 || end) updateRange(end);

    // A frame is judged once the 50 after it exist, so frame 480 waits until 531 are made. Going
    // upward matters, since beatStrength() measures the gap from lastBeat_.
    const int limit = end ? framesMade_ : framesMade_ - 50;
    for (int k = nextToJudge_; k < limit; ++k) {
        const std::uint8_t s = beatStrength(k);
        if (s == 0) continue;
        lastBeat_ = k;
        if (k < first)
            lateBeats_.emplace_back(k, s);
        else
            chunk.beats[size_t(k - first)] = s;
    }
    nextToJudge_ = std::max(nextToJudge_, limit);

    // The next frame reads from 256 samples before its centre, so this leaves 256 to spare.
    // Erasing waits for more than 65536 samples because each erase moves all that stay.
    const long long keep = (long long)framesMade_ * hop - windowLength;
    if (firstHeld_ + 65536 < keep) {
        samples_.erase(samples_.begin(), samples_.begin() + (keep - firstHeld_));
        firstHeld_ = keep;
    }
    dropOldFrames();
    chunk.floor = floor_;
    chunk.ceiling = ceiling_;
    chunk.peak = peak_;
    chunk.end = end;
    chunk.lateBeats = std::exchange(lateBeats_, {});
    return chunk;
}

void FeatureBuilder::spectrum(int frame, std::uint8_t* out) {
    const long long from = (long long)frame * hop - windowLength / 2;
    for (int i = 0; i < windowLength; ++i) {
        const long long at = from + i;
        // Positions before the first sample or past the last count as silence, which fills the
        // window of the frames at either end.
        re_[size_t(i)] = (at < firstHeld_ || at >= added_) ? 0.0 : samples_[size_t(at - firstHeld_)] * window_[size_t(i)];
        im_[size_t(i)] = 0.0;
    }
    fft(re_, im_, false);
    const auto& edges = bandEdges();
    for (int b = 0; b < TrackFeatures::bandCount; ++b) {
        double sum = 0;
        for (int j = edges[size_t(b)]; j < edges[size_t(b) + 1]; ++j) sum += re_[size_t(j)] * re_[size_t(j)] + im_[size_t(j)] * im_[size_t(j)];
        // The small addend keeps the logarithm finite in silence, at -110 dB.
        out[b] = codeOfDecibels(10.0 * std::log10(sum / 65536.0 + 1e-11));
    }
}

std::uint8_t FeatureBuilder::beatStrength(int k) const {
    const int last = framesMade_ - 1;
    if (k - lastBeat_ < 18) return 0;
    const auto onsetAt = [this](int frame) { return onset_[size_t(frame - firstFrame_)]; };
    const double onset = onsetAt(k);
    if (onset < 3.0) return 0;
    // The level may still be climbing at the onset, so the louder of this frame and the one two
    // later is tested.
    const int j = std::min(k + 2, last);
    const double a = std::max(lowDbAt(k), lowDbAt(j));
    if (a < -42.0 || a < ceiling_ - 24.0 || a < fullDb_[size_t(j - firstFrame_)] - 15.0) return 0;
    const int from = std::max(k - 50, 0), to = std::min(k + 50, last);
    // The onset must be the largest within 6 frames either way; among equals the earliest wins, so
    // a tie gives one beat.
    for (int i = std::max(k - 6, from); i <= std::min(k + 6, to); ++i) {
        if (i == k) continue;
        if (onsetAt(i) > onset || (i < k && onsetAt(i) == onset)) return 0;
    }
    double sum = 0, squares = 0;
    for (int i = from; i <= to; ++i) {
        sum += onsetAt(i);
        squares += onsetAt(i) * onsetAt(i);
    }
    const double count = to - from + 1;
    const double mean = sum / count;
    const double deviation = std::sqrt(std::max(squares / count - mean * mean, 0.0));
    if (onset < mean + 1.5 * deviation + 1.0) return 0;
    // 6 dB gives 64, and 24 dB or more gives 255.
    return std::uint8_t(std::clamp<long>(std::lround(onset / 24.0 * 255.0), 1, 255));
}

void FeatureBuilder::updateRange(bool end) {
    if (!end && lastRangeUpdate_ > 0 && framesMade_ - lastRangeUpdate_ < 200) return;
    lastRangeUpdate_ = framesMade_;
    // The levels above -90 dB so far, at their 10th and 98th percentile as a sort of them all
    // would give them.
    for (; ranked_ < firstFrame_ + (long long)lowDb_.size(); ++ranked_) {
        // Near silence stays out of the ranks, so that pauses do not drag the floor down.
        const double level = lowDbAt(ranked_);
        if (level <= -90.0) continue;
        floorRank_.add(level);
        ceilingRank_.add(level);
    }
    // With fewer than 40 levels the range keeps its starting values.
    if (floorRank_.count() <= 39) return;
    floor_ = floorRank_.value();
    ceiling_ = ceilingRank_.value();
}

double FeatureBuilder::lowDbAt(long long frame) const {
    return lowDb_[size_t(frame - firstFrame_)];
}

void FeatureBuilder::dropOldFrames() {
    // The oldest frame still read: the three before the next frame's onset, the 50 before the next
    // frame to judge for a beat, and the first level not yet ranked.
    const long long oldest = std::min({(long long)framesMade_ - 3, (long long)nextToJudge_ - 50, ranked_});
    const long long drop = oldest - firstFrame_;
    if (drop <= 65536) return;
    // All five are indexed from firstFrame_, so they must be cut together, before it moves.
    for (std::vector<double>* frames : {&lowEnergy_, &fullEnergy_, &lowDb_, &fullDb_, &onset_})
        frames->erase(frames->begin(), frames->begin() + std::min<long long>(drop, (long long)frames->size()));
    firstFrame_ = oldest;
}

} // namespace app
