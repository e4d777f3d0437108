/*
 * Flattens an equalizer request into a cascade of biquads and runs interleaved stereo through it.
 * retune stores five coefficients, one channel code and four memory values per section, and
 * process indexes all three arrays by the same section number, so their lengths must stay in step.
 * Sections on left, right or both stand before those on mid and side, with plain_ marking the
 * border.
 */
#include "app/eq/eq_dsp.h"

#include "app/eq/eq_curves.h"

#include <cmath>

namespace app {
namespace {

// One transposed direct form II step of a section with normalised coefficients c.
inline double step(const double* c, double* s, double x) {
    // The order of the updates matters: s[0] takes in the old s[1], so it has to be written before
    // s[1] is replaced.
    const double y = c[0] * x + s[0];
    s[0] = c[1] * x - c[3] * y + s[1];
    s[1] = c[2] * x - c[4] * y;
    return y;
}

} // namespace

EqDsp::EqDsp(const EqChainRequest& request, double sampleRate) : rate_(sampleRate) { retune(request); }

void EqDsp::retune(const EqChainRequest& request) {
    std::vector<double> plainCoefficients;
    std::vector<double> midSideCoefficients;
    std::vector<std::uint8_t> plainCodes;
    std::vector<std::uint8_t> midSideCodes;
    double preampDb = 0;

    const auto add = [&](const EqBand& band) {
        if (!band.on) return;
        std::uint8_t code = bothChannels;
        switch (band.place) {
        case EqPlace::left: code = leftOnly; break;
        case EqPlace::right: code = rightOnly; break;
        case EqPlace::both: code = bothChannels; break;
        case EqPlace::mid: code = midOnly; break;
        case EqPlace::side: code = sideOnly; break;
        }
        const bool midSide = code == midOnly || code == sideOnly;
        for (const EqSection& s : sections(band, rate_)) {
            std::vector<double>& into = midSide ? midSideCoefficients : plainCoefficients;
            into.insert(into.end(), {s.b0 / s.a0, s.b1 / s.a0, s.b2 / s.a0, s.a1 / s.a0, s.a2 / s.a0});
            (midSide ? midSideCodes : plainCodes).push_back(code);
        }
    };
    if (!request.bypass) {
        // A solo index outside the band list is ignored and the full chain is built. A valid one
        // leaves out the preamp and corrections too, so gain_ becomes 1, as it does under bypass.
        if (request.solo && *request.solo >= 0 && *request.solo < request.bands.size()) {
            add(eqSoloBand(request.bands[*request.solo]));
        } else {
            preampDb = request.preampDb;
            for (const EqBand& band : request.corrections) add(band);
            for (const EqBand& band : request.bands) add(band);
        }
    }

    std::vector<std::uint8_t> codes = std::move(plainCodes);
    const size_t plain = codes.size();
    codes.insert(codes.end(), midSideCodes.begin(), midSideCodes.end());
    plainCoefficients.insert(plainCoefficients.end(), midSideCoefficients.begin(), midSideCoefficients.end());

    // States belong to sections by position, so a changed list of codes clears them: codes 2, 2, 3
    // becoming 2, 3 leave 8 zeros. A new frequency or gain under the same codes keeps them.
    if (codes != codes_ || plain != plain_) memory_.assign(codes.size() * 4, 0.0);
    codes_ = std::move(codes);
    plain_ = plain;
    coefficients_ = std::move(plainCoefficients);
    gain_ = std::pow(10.0, preampDb / 20);
}

void EqDsp::reset() { std::fill(memory_.begin(), memory_.end(), 0.0); }

void EqDsp::process(float* samples, size_t count) {
    const size_t sections = codes_.size();
    const double* const c = coefficients_.data();
    double* const m = memory_.data();
    const std::uint8_t* const codes = codes_.data();
    for (size_t i = 0; i + 1 < count; i += 2) {
        double l = samples[i] * gain_;
        double r = samples[i + 1] * gain_;
        size_t k = 0;
        for (; k < plain_; ++k) {
            const double* ck = c + 5 * k;
            double* mk = m + 4 * k;
            switch (codes[k]) {
            case leftOnly: l = step(ck, mk, l); break;
            case rightOnly: r = step(ck, mk + 2, r); break;
            default:
                l = step(ck, mk, l);
                r = step(ck, mk + 2, r);
                break;
            }
        }
        // The halving here lets a plain sum and difference restore the channels: 1 and 0.5 give
        // mid 0.75 and side 0.25, then 1 and 0.5 again.
        if (k < sections) {
            double mid = (l + r) / 2;
            double side = (l - r) / 2;
            for (; k < sections; ++k) {
                if (codes[k] == midOnly) mid = step(c + 5 * k, m + 4 * k, mid);
                else side = step(c + 5 * k, m + 4 * k + 2, side);
            }
            l = mid + side;
            r = mid - side;
        }
        samples[i] = float(l);
        samples[i + 1] = float(r);
    }
}

} // namespace app
