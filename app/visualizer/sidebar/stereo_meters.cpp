/*
 * Splits interleaved samples into two independent channels and keeps running sums from which each
 * meter can be read at any moment. Every sample updates the peak, the plain and K-weighted squares
 * and the VU sum; each 441 samples (10 ms) endHop() files the totals in rings of 300 hops, and the
 * windowed readings add up the newest of them. The filters carry their state from sample to
 * sample, so audio must arrive in order and without gaps, with reset() before unrelated material.
 */
#include "app/visualizer/sidebar/stereo_meters.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace app {

namespace {

constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
constexpr int tpLength = 13;

// Three phases of a 4× oversampling windowed sinc of 49 taps.
const std::array<double, 3 * tpLength>& tpCoef() {
    // Built once and shared by both channels. Tap i goes to row i % 4 - 1, column i / 4: tap 26
    // lands in row 1, column 6, with 0.637 * 0.983 = 0.626. Taps divisible by 4 are left out
    // because that phase only reproduces the input samples, which add() compares directly.
    static const std::array<double, 3 * tpLength> coef = [] {
        std::array<double, 3 * tpLength> c{};
        for (int i = 0; i <= 48; ++i) {
            const double b = i - 24;
            const double x = b * std::numbers::pi / 4.0;
            const double s = std::abs(b) <= 1e-6 ? 1.0 : std::sin(x) / x;
            const double w = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / 48.0));
            if (i % 4 != 0) c[size_t((i % 4 - 1) * tpLength + i / 4)] = s * w;
        }
        return c;
    }();
    return coef;
}

// The first K-weighting stage, a high shelf: low frequencies pass at gain 1, the highest at vh,
// about 1.585 or +4 dB. The tangent fits the corner to the sample rate.
StereoMeters::Biquad kShelf(double fs) {
    const double k = std::tan(std::numbers::pi * 1681.974450955533 / fs);
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double q = 0.7071752369554196;
    const double a0 = 1.0 + k / q + k * k;
    StereoMeters::Biquad f;
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2.0 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

StereoMeters::Biquad kHighPass(double fs) {
    const double k = std::tan(std::numbers::pi * 38.13547087602444 / fs);
    const double q = 0.5003270373238773;
    const double a0 = 1.0 + k / q + k * k;
    StereoMeters::Biquad f;
    // These three sum to 0, so a constant offset dies away instead of counting as loudness.
    f.b0 = 1.0;
    f.b1 = -2.0;
    f.b2 = 1.0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

// A second-order low-pass for the VU needle, damped at 0.81, so it overshoots slightly and then
// settles on a steady input's own value. It is designed for one step per 44 samples at 44100 Hz;
// the two numbers must stay equal to vuBlockLength and sampleRate.
StereoMeters::Biquad vuBallistics() {
    const double fb = 44100.0 / 44.0;
    const double t2 = 2.0 * fb;
    const double omega = std::tan(40.26639 / t2) * t2;
    const double c = t2 * t2 + 1.62 * omega * t2 + omega * omega;
    StereoMeters::Biquad f;
    f.b0 = omega * omega / c;
    f.b1 = 2.0 * omega * omega / c;
    f.b2 = omega * omega / c;
    f.a1 = 2.0 * (omega * omega - t2 * t2) / c;
    f.a2 = (t2 * t2 - 1.62 * omega * t2 + omega * omega) / c;
    return f;
}

double decibels(double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude) : minusInfinity; }
double loudness(double meanSquare) { return meanSquare > 0 ? 10.0 * std::log10(meanSquare) - 0.691 : minusInfinity; }

} // namespace

StereoMeters::Channel::Channel()
    : kShelf_(kShelf(sampleRate)), kHighPass_(kHighPass(sampleRate)), vuFilter_(vuBallistics()) {}

void StereoMeters::Channel::add(double x) {
    // Shifts from the back so no value is overwritten before it is moved; the newest sample ends
    // up at index 0.
    std::copy_backward(history_.begin(), history_.end() - 1, history_.end());
    history_[0] = x;
    const auto& coef = tpCoef();
    double tp = std::abs(x);
    for (int p = 0; p < 3; ++p) {
        double sum = 0;
        for (int j = 0; j < tpLength; ++j) sum += coef[size_t(p * tpLength + j)] * history_[size_t(j)];
        tp = std::max(tp, std::abs(sum));
    }
    hopPeak_ = std::max(hopPeak_, tp);
    const double k = kHighPass_.run(kShelf_.run(x));
    hopSquares_ += x * x;
    hopWeighted_ += k * k;
    vuSum_ += std::abs(x);
    if (++vuCount_ == vuBlockLength) {
        vuLevel_ = vuFilter_.run(vuSum_ / vuBlockLength);
        vuSum_ = 0;
        vuCount_ = 0;
    }
    if (++hopSamples_ == hopLength) endHop();
}

void StereoMeters::Channel::endHop() {
    // hops_ counts on without wrapping and only the slot wraps, so hop 300 overwrites hop 0.
    const auto slot = size_t(hops_ % ring);
    squareRing_[slot] = hopSquares_;
    weightedRing_[slot] = hopWeighted_;
    peakRing_[slot] = hopPeak_;
    ++hops_;
    hopSamples_ = 0;
    hopSquares_ = hopWeighted_ = hopPeak_ = 0;
    // One 400 ms block every 100 ms, at hops 40, 50, 60 and so on, each overlapping the one before
    // by 300 ms. hops_ has already been raised, so the hop just filed is included.
    if (hops_ % 10 == 0 && hops_ >= 40) blocks_.push_back(lastHops(weightedRing_, 40) / (hopLength * 40.0));
}

// Sums the newest hops, fewer when fewer exist; count must not exceed ring. Callers still divide
// by the full window, so missing hops weigh as silence: after 1 s of steady sound the 3 s RMS
// reads 4.8 dB low.
double StereoMeters::Channel::lastHops(const std::array<double, ring>& values, int count) const {
    double sum = 0;
    const long long n = std::min<long long>(hops_, count);
    for (long long i = 1; i <= n; ++i) sum += values[size_t((hops_ - i) % ring)];
    return sum;
}

// Gates twice: blocks above -70 give a first mean, and only blocks above that mean less 10 enter
// the result. Blocks at -20, -20 and -50 average -21.8, so the gate of -31.8 drops the last and
// the result is -20.
double StereoMeters::Channel::integrated() const {
    auto gatedMean = [this](double gate) {
        double sum = 0;
        int count = 0;
        for (double b : blocks_)
            if (loudness(b) > gate) {
                sum += b;
                ++count;
            }
        return count ? sum / count : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute == 0) return minusInfinity;
    return loudness(gatedMean(loudness(absolute) - 10.0));
}

double StereoMeters::Channel::reading(LevelMeter meter) const {
    switch (meter) {
    case LevelMeter::truePeak: {
        // Starting from the unfinished hop lets a new peak show at once; the RMS and loudness
        // readings move by whole hops.
        double p = hopPeak_;
        const long long n = std::min<long long>(hops_, 40);
        for (long long i = 1; i <= n; ++i) p = std::max(p, peakRing_[size_t((hops_ - i) % ring)]);
        return decibels(p);
    }
    case LevelMeter::vu:
        // The overshoot can dip below 0, hence the floor. A sine's mean magnitude is 2 / π of its
        // peak, so the factor makes it read its peak: amplitude 0.5 gives -6 dB.
        return decibels(std::max(vuLevel_, 0.0) * std::numbers::pi / 2.0);
    case LevelMeter::rms:
        return decibels(std::sqrt(lastHops(squareRing_, 300) / (hopLength * 300.0)));
    case LevelMeter::momentary:
        return loudness(lastHops(weightedRing_, 40) / (hopLength * 40.0));
    case LevelMeter::shortTerm:
        return loudness(lastHops(weightedRing_, 300) / (hopLength * 300.0));
    case LevelMeter::integrated:
        return integrated();
    }
    return minusInfinity;
}

void StereoMeters::add(std::span<const float> samples) {
    // Pairs are taken from the start of each span, so a span must begin with a left sample.
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        channels_[0].add(samples[i]);
        channels_[1].add(samples[i + 1]);
    }
}

double StereoMeters::reading(LevelMeter meter, int channel) const {
    return channels_[size_t(std::clamp(channel, 0, 1))].reading(meter);
}

// Fresh channels also clear the filter states, the sample history and the integrated blocks.
void StereoMeters::reset() { channels_ = {}; }

QString labelOf(LevelMeter meter) {
    switch (meter) {
    case LevelMeter::truePeak: return QStringLiteral("True peak");
    case LevelMeter::vu: return QStringLiteral("VU");
    case LevelMeter::rms: return QStringLiteral("RMS");
    case LevelMeter::momentary: return QStringLiteral("Momentary");
    case LevelMeter::shortTerm: return QStringLiteral("Short-term");
    case LevelMeter::integrated: return QStringLiteral("Integrated");
    }
    return {};
}

QString tagOf(LevelMeter meter) {
    switch (meter) {
    case LevelMeter::truePeak: return QStringLiteral("TP");
    case LevelMeter::vu: return QStringLiteral("VU");
    case LevelMeter::rms: return QStringLiteral("RMS");
    case LevelMeter::momentary: return QStringLiteral("M");
    case LevelMeter::shortTerm: return QStringLiteral("S");
    case LevelMeter::integrated: return QStringLiteral("I");
    }
    return {};
}

} // namespace app
