/*
 * Measures the level around each dynamic band and derives from it how far the band's gain moves.
 * retune builds or carries over one follower per followed band, keyed by its index in the request;
 * add feeds samples through the followers' filters into two envelopes, and settle lets these fall
 * without samples. reading turns the envelopes into decibels and applies the band's threshold and
 * range, so a new request can change the movement before more sound arrives.
 */
#include "app/eq/eq_dynamics.h"

#include "app/eq/eq_curves.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

inline double dynamicsStep(const double* c, double* s, double x) {
    const double y = c[0] * x + s[0];
    s[0] = c[1] * x - c[3] * y + s[1];
    s[1] = c[2] * x - c[4] * y;
    return y;
}

// The floor of 1e-6 keeps the logarithm away from zero, so silence reads as -120 dB.
double levelDb(double envelope) { return 20 * std::log10(std::max(envelope, 1e-6)); }

} // namespace

EqDynamics::EqDynamics(double sampleRate) : rate_(sampleRate) {}

bool EqDynamics::follows(const EqBand& band) {
    return band.dyn && band.on && band.place == EqPlace::both &&
           (band.shape == EqShape::bell || band.shape == EqShape::lowShelf || band.shape == EqShape::highShelf);
}

void EqDynamics::tune(Follower& follower, const EqBand& band, double preampDb) const {
    std::vector<EqSection> all = sections(band, rate_);
    const size_t own = all.size();
    EqBand detector;
    detector.freq = band.freq;
    if (band.shape == EqShape::lowShelf) {
        detector.shape = EqShape::highCut;
        detector.slope = 12;
    } else if (band.shape == EqShape::highShelf) {
        detector.shape = EqShape::lowCut;
        detector.slope = 12;
    } else {
        detector.shape = EqShape::bandPass;
        detector.q = band.q;
    }
    // The detector's sections follow the band's own in one cascade, so the detector hears the
    // sound after the band's static filter. A shelf is measured on the side it acts on, a bell
    // around its centre.
    for (const EqSection& s : sections(detector, rate_)) all.push_back(s);

    std::vector<double> coefficients;
    coefficients.reserve(all.size() * 5);
    for (const EqSection& s : all)
        coefficients.insert(coefficients.end(), {s.b0 / s.a0, s.b1 / s.a0, s.b2 / s.a0, s.a1 / s.a0, s.a2 / s.a0});
    if (coefficients.size() != follower.coefficients.size() || own != follower.ownSections)
        follower.memory.assign(all.size() * 4, 0.0);
    follower.band = band;
    follower.ownSections = own;
    follower.coefficients = std::move(coefficients);
    follower.gain = std::pow(10.0, preampDb / 20);
    // One-pole smoothing factors from times in milliseconds: 20 ms at 44100 Hz is 882 samples,
    // which gives about 0.00113, and after that time the envelope has covered some 63% of a step.
    follower.attack = 1 - std::exp(-1 / (band.attack * rate_ / 1000));
    follower.release = 1 - std::exp(-1 / (band.release * rate_ / 1000));
}

void EqDynamics::retune(const std::optional<EqChainRequest>& request) {
    request_ = request;
    std::map<int, Follower> next;
    if (request) {
        for (qsizetype i = 0; i < request->bands.size(); ++i) {
            const EqBand& band = request->bands[i];
            if (!follows(band)) continue;
            const int index = int(i);
            Follower follower;
            // Moving the old follower keeps its envelopes and filter memory, so the meters don't
            // drop to silence when a value is edited. Another shape at the same index starts
            // afresh.
            if (const auto found = followers_.find(index); found != followers_.end() && found->second.band.shape == band.shape)
                follower = std::move(found->second);
            tune(follower, band, request->preampDb);
            next.emplace(index, std::move(follower));
        }
    }
    followers_ = std::move(next);
}

void EqDynamics::add(const std::vector<float>& samples) {
    for (auto& [index, f] : followers_) {
        const size_t sections = f.coefficients.size() / 5;
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            double l = samples[i] * f.gain;
            double r = samples[i + 1] * f.gain;
            for (size_t k = 0; k < sections; ++k) {
                l = dynamicsStep(&f.coefficients[5 * k], &f.memory[4 * k], l);
                r = dynamicsStep(&f.coefficients[5 * k], &f.memory[4 * k + 2], r);
            }
            l = std::abs(l);
            r = std::abs(r);
            f.left += (l - f.left) * (l > f.left ? f.attack : f.release);
            f.right += (r - f.right) * (r > f.right ? f.attack : f.release);
        }
    }
}

void EqDynamics::settle(double seconds) {
    for (auto& [index, f] : followers_) {
        // This matches what add's release would do over the same stretch of silence at the
        // envelope: with a release of 200 ms, 0.4 seconds leave exp(-2), about 14%.
        const double fall = std::exp(-seconds / (f.band.release / 1000));
        f.left *= fall;
        f.right *= fall;
    }
}

bool EqDynamics::still() const {
    return std::all_of(followers_.begin(), followers_.end(),
                       [](const auto& entry) { return entry.second.left < 3e-5 && entry.second.right < 3e-5; });
}

std::optional<EqDynamics::Reading> EqDynamics::reading(int index) const {
    const auto found = followers_.find(index);
    if (found == followers_.end()) return std::nullopt;
    const Follower& f = found->second;
    Reading out;
    out.leftDb = levelDb(f.left);
    out.rightDb = levelDb(f.right);
    if (request_ && !request_->bypass && !request_->solo) {
        // The louder channel decides, and the movement grows with the excess until it reaches the
        // range. With threshold -30 and range -6, a level of -27 dB gives -3 and one of -20 dB
        // gives -6.
        const double over = std::max(out.leftDb, out.rightDb) - f.band.threshold;
        if (over > 0 && f.band.range != 0)
            out.movementDb = std::copysign(std::min(over, std::abs(f.band.range)), f.band.range);
    }
    return out;
}

} // namespace app
