/*
 * Turns bands into filter sections, sections into curves in dB, and curves into the preamp, the
 * loudness change and graphic equalizer settings. sections() gets its coefficients from
 * eqCoefficients(), bandResponse() adds up magnitudeDb() over the sections, and bandsResponse()
 * adds up the bands. The vector that curveGrid() returns is recognised by its address: passing
 * that very object uses the memo shared behind a mutex, while an equal copy is computed anew.
 */
#include "app/eq/eq_curves.h"

#include "app/eq/eq_chain.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <list>
#include <numbers>
#include <stdexcept>

namespace app {
namespace {

constexpr double pi = std::numbers::pi;
// Curves are drawn for this rate whatever rate the sound is played at. magnitudeDb() assumes it
// too, so it fits only sections made for 48 kHz.
constexpr double gridRate = 48000;

bool hasGain(EqShape shape) {
    return shape == EqShape::bell || shape == EqShape::lowShelf || shape == EqShape::highShelf || shape == EqShape::tilt;
}

// The last bands asked for on the grid, newest at the back.
class GridMemo {
public:
    static constexpr size_t limit = 512;

    // The calculation runs under the lock, so two threads that ask for the same new band compute
    // it once. The caller shares ownership of the result, which therefore outlives its removal
    // from the memo.
    std::shared_ptr<const std::vector<double>> responseOf(const EqBand& band) {
        QMutexLocker locker(&lock_);
        if (const auto found = index_.constFind(band); found != index_.constEnd()) {
            // Moves the entry to the newest end without copying. Splicing keeps list iterators
            // valid, so the one in the index needs no update.
            order_.splice(order_.end(), order_, *found);
            return (*found)->second;
        }
        if (order_.size() >= limit) {
            // The index entry goes first, as its key is read from the list node that the next line
            // destroys.
            index_.remove(order_.front().first);
            order_.pop_front();
        }
        auto response = std::make_shared<const std::vector<double>>(bandResponse(band, curveGrid()));
        order_.emplace_back(band, response);
        index_.insert(band, std::prev(order_.end()));
        return response;
    }

private:
    using Entry = std::pair<EqBand, std::shared_ptr<const std::vector<double>>>;
    QMutex lock_;
    std::list<Entry> order_;
    // Each iterator points into order_, so the two containers must gain and lose entries together.
    QHash<EqBand, std::list<Entry>::iterator> index_;
};

GridMemo& gridMemo() {
    static GridMemo memo;
    return memo;
}

// The correction bands with the bands on both channels, and the bands placed anywhere else.
struct Groups {
    QList<EqBand> shared;
    QList<EqBand> split;
};

Groups groupsOf(const QList<EqBand>& bands, const QList<EqBand>& correction) {
    Groups groups;
    // Correction bands count as shared whatever their place is.
    groups.shared = correction;
    for (const EqBand& band : bands) (band.place == EqPlace::both ? groups.shared : groups.split).append(band);
    return groups;
}

// Gives the highest level found, never less than 0, so a set that only cuts needs no preamp. With
// shared bands at 2 dB and split bands at 4 and -3 dB, a point counts as 2 + 4 + 0 = 6 dB.
double peakOver(const Groups& groups, const std::vector<double>& frequencies) {
    const std::vector<double> shared = bandsResponse(groups.shared, frequencies);
    // Each band on one channel (or on mid or side) counts only where it boosts: a cut on the
    // left does not take back a boost on the right at the same frequency.
    std::vector<double> split(frequencies.size(), 0.0);
    for (const EqBand& band : groups.split) {
        const std::vector<double> response =
            &frequencies == &curveGrid() ? *bandResponseOnGrid(band) : bandResponse(band, frequencies);
        for (size_t i = 0; i < split.size(); ++i) split[i] += std::max(response[i], 0.0);
    }
    double peak = 0;
    for (size_t i = 0; i < frequencies.size(); ++i) peak = std::max(peak, shared[i] + std::max(split[i], 0.0));
    return peak;
}

// The loudness weight of each grid point: the K-weighting of loudness meters at 48 kHz, lowered
// further above 4 kHz and below 40 Hz, where music carries little of its loudness.
const std::vector<double>& mixWeights() {
    static const std::vector<double> weights = [] {
        const EqSection shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, 1.0, -1.69065929318241, 0.73248077421585};
        const EqSection highPass{1.0, -2.0, 1.0, 1.0, -1.99004745483398, 0.99007225036621};
        std::vector<double> out;
        for (double f : curveGrid()) {
            double k = magnitudeDb(shelf, f) + magnitudeDb(highPass, f);
            // Takes off 4 dB for each octave above 4 kHz, so 8 kHz loses 4 and 16 kHz loses 8.
            // Below 40 Hz it is 6 dB an octave, so 20 Hz loses 6.
            if (f > 4000) k -= 4 * std::log2(f / 4000);
            if (f < 40) k -= 6 * std::log2(40 / f);
            // Stored as a power ratio, not in dB, since loudnessChangeDb() averages power.
            out.push_back(std::pow(10, k / 10));
        }
        return out;
    }();
    return weights;
}

} // namespace

// Gives b0, b1, b2, a0, a1, a2 in the forms of the Audio EQ Cookbook. They are not divided by a0,
// so whoever runs the filter must account for it. q must be above zero.
EqSection eqCoefficients(EqSectionKind kind, double frequency, double gainDb, double q, double sampleRate) {
    // Keeps the frequency below half the sample rate, where sin(w0) would reach zero and then turn
    // negative. At a rate of 32000 a band at 20 kHz is computed at 15680 Hz.
    const double f = std::min(frequency, 0.49 * sampleRate);
    // The square root of the linear gain: a peak has alpha * a over alpha / a at its centre, which
    // is a squared, the full gain.
    const double a = std::pow(10, gainDb / 40);
    const double w0 = 2 * pi * f / sampleRate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2 * q);
    const double rootA = std::sqrt(a);
    switch (kind) {
    case EqSectionKind::peak: return {1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a};
    case EqSectionKind::low:
        return {a * ((a + 1) - (a - 1) * c + 2 * rootA * alpha), 2 * a * ((a - 1) - (a + 1) * c),
                a * ((a + 1) - (a - 1) * c - 2 * rootA * alpha), (a + 1) + (a - 1) * c + 2 * rootA * alpha,
                -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - 2 * rootA * alpha};
    case EqSectionKind::high:
        return {a * ((a + 1) + (a - 1) * c + 2 * rootA * alpha), -2 * a * ((a - 1) + (a + 1) * c),
                a * ((a + 1) + (a - 1) * c - 2 * rootA * alpha), (a + 1) - (a - 1) * c + 2 * rootA * alpha,
                2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - 2 * rootA * alpha};
    case EqSectionKind::hpf: return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
    case EqSectionKind::lpf: return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
    case EqSectionKind::bpf: return {alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha};
    case EqSectionKind::notch: return {1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha};
    }
    return {};
}

std::vector<EqSection> sections(const EqBand& band, double sampleRate) {
    using K = EqSectionKind;
    const auto make = [&](K kind, double gain, double q) { return eqCoefficients(kind, band.freq, gain, q, sampleRate); };
    switch (band.shape) {
    case EqShape::bell: return {make(K::peak, band.gain, band.q)};
    case EqShape::lowShelf: return {make(K::low, band.gain, band.q)};
    case EqShape::highShelf: return {make(K::high, band.gain, band.q)};
    // Two opposite shelves of half the gain each. For 6 dB the lows fall by 3 and the highs rise
    // by 3, and at the band's frequency the shelves stand at -1.5 and 1.5 and cancel out.
    case EqShape::tilt: return {make(K::low, -band.gain / 2, 0.5), make(K::high, band.gain / 2, 0.5)};
    case EqShape::lowCut:
    case EqShape::highCut: {
        std::vector<EqSection> out;
        // Steeper cuts are a chain of second-order sections, one for each Q that belongs to the
        // slope.
        for (double q : eqCutSectionQs(band.slope))
            out.push_back(make(band.shape == EqShape::lowCut ? K::hpf : K::lpf, 0, q));
        return out;
    }
    case EqShape::bandPass: return {make(K::bpf, 0, band.q)};
    case EqShape::notch: return {make(K::notch, 0, band.q)};
    }
    return {};
}

double magnitudeDb(const EqSection& s, double frequency) {
    const double w = 2 * pi * frequency / gridRate;
    const double cw = std::cos(w), c2w = std::cos(2 * w), sw = std::sin(w), s2w = std::sin(2 * w);
    // Squared magnitudes of both polynomials on the unit circle, as real part squared plus
    // imaginary part squared. Being squares, they take a factor of 10 and not 20 in the logarithm.
    const double numerator = std::pow(s.b0 + s.b1 * cw + s.b2 * c2w, 2) + std::pow(s.b1 * sw + s.b2 * s2w, 2);
    const double denominator = std::pow(s.a0 + s.a1 * cw + s.a2 * c2w, 2) + std::pow(s.a1 * sw + s.a2 * s2w, 2);
    // The small term keeps the logarithm finite where a notch reaches zero; the result then stops
    // at -120 dB.
    return std::max(-120.0, 10 * std::log10(numerator / denominator + 1e-15));
}

const std::vector<double>& curveGrid() {
    static const std::vector<double> grid = [] {
        std::vector<double> out;
        // Even steps on a logarithmic scale, about 16 points an octave. Dividing by 159 puts the
        // first of the 160 points on 20 Hz and the last on 20 kHz.
        for (int i = 0; i < 160; ++i) out.push_back(20 * std::pow(1000.0, i / 159.0));
        return out;
    }();
    return grid;
}

std::vector<double> bandResponse(const EqBand& band, const std::vector<double>& frequencies) {
    std::vector<double> out(frequencies.size(), 0.0);
    // A band that is off, or has a gain shape but practically no gain, is flat. Cuts, band-passes
    // and notches skip the gain test, since they work without a gain.
    if (!band.on || (hasGain(band.shape) && std::abs(band.gain) < 0.001)) return out;
    const std::vector<EqSection> parts = sections(band, gridRate);
    for (size_t i = 0; i < frequencies.size(); ++i)
        for (const EqSection& part : parts) out[i] += magnitudeDb(part, frequencies[i]);
    return out;
}

std::shared_ptr<const std::vector<double>> bandResponseOnGrid(const EqBand& band) { return gridMemo().responseOf(band); }

std::vector<double> bandsResponse(const QList<EqBand>& bands, const std::vector<double>& frequencies) {
    std::vector<double> sum(frequencies.size(), 0.0);
    // Compares addresses, not values, so this costs nothing and a copy of the grid takes the
    // slower path.
    const bool onGrid = &frequencies == &curveGrid();
    for (const EqBand& band : bands) {
        if (onGrid) {
            const auto response = bandResponseOnGrid(band);
            for (size_t i = 0; i < sum.size(); ++i) sum[i] += (*response)[i];
        } else {
            const std::vector<double> response = bandResponse(band, frequencies);
            for (size_t i = 0; i < sum.size(); ++i) sum[i] += response[i];
        }
    }
    return sum;
}

const std::vector<double>& eqGraphicCentres(int count) {
    static const std::vector<double> ten{31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    static const std::vector<double> fifteen{25, 40, 63, 100, 160, 250, 400, 630, 1000, 1600, 2500, 4000, 6300, 10000, 16000};
    static const std::vector<double> thirtyOne{20,   25,   31.5, 40,   50,   63,   80,   100,  125,   160,   200,
                                               250,  315,  400,  500,  630,  800,  1000, 1250, 1600,  2000,  2500,
                                               3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
    switch (count) {
    case 10: return ten;
    case 15: return fifteen;
    case 31: return thirtyOne;
    default: throw std::invalid_argument("a graphic equalizer has 10, 15 or 31 bands");
    }
}

// Must know the same counts as eqGraphicCentres(), since callers pass one count to both. Each Q
// fits a band as wide as the spacing of its centres: one octave gives 1.41, two thirds 2.15 and
// one third 4.32.
double eqGraphicQ(int count) {
    switch (count) {
    case 10: return 1.41;
    case 15: return 2.15;
    case 31: return 4.32;
    default: throw std::invalid_argument("a graphic equalizer has 10, 15 or 31 bands");
    }
}

QList<EqBand> graphicBands(int count, const std::vector<double>& gains) {
    const std::vector<double>& centres = eqGraphicCentres(count);
    QList<EqBand> bands;
    for (size_t i = 0; i < centres.size(); ++i) {
        EqBand band;
        band.freq = centres[i];
        band.q = eqGraphicQ(count);
        // Missing gains count as 0 and surplus ones are ignored.
        band.gain = i < gains.size() ? gains[i] : 0;
        bands.append(band);
    }
    return bands;
}

// Samples the summed curve at each centre and uses that level as the gain, rounded to 0.1 dB and
// held within 12 dB: 3.14 becomes 3.1 and 14 becomes 12. Bands not on both channels are left out.
QList<EqBand> graphicFromCurve(const QList<EqBand>& bands, int count) {
    QList<EqBand> both;
    for (const EqBand& band : bands)
        if (band.place == EqPlace::both) both.append(band);
    std::vector<double> gains = bandsResponse(both, eqGraphicCentres(count));
    for (double& gain : gains) gain = std::clamp(std::round(gain * 10) / 10, -12.0, 12.0);
    return graphicBands(count, gains);
}

bool isGraphicSet(const QList<EqBand>& bands, int count) {
    const std::vector<double>& centres = eqGraphicCentres(count);
    if (size_t(bands.size()) != centres.size()) return false;
    const double q = eqGraphicQ(count);
    // Bands must stand in the order of the centres, as they are compared position by position.
    // Gains are free, because they are what the user sets; the tolerances absorb rounding in
    // stored values.
    for (size_t i = 0; i < centres.size(); ++i) {
        const EqBand& band = bands[qsizetype(i)];
        if (band.shape != EqShape::bell || !band.on || band.place != EqPlace::both || band.dyn ||
            std::abs(band.freq - centres[i]) > 0.01 || std::abs(band.q - q) > 0.001)
            return false;
    }
    return true;
}

double autoPreampDb(const QList<EqBand>& bands, const QList<EqBand>& correction) {
    const Groups groups = groupsOf(bands, correction);
    // A narrow boost can peak between two grid points, so the level is also measured at the exact
    // frequency of each boosted band.
    std::vector<double> centres;
    for (const QList<EqBand>* group : {&groups.shared, &groups.split})
        for (const EqBand& band : *group)
            if (band.on && hasGain(band.shape) && band.gain > 0) centres.push_back(band.freq);
    const double peak = std::max(peakOver(groups, curveGrid()), centres.empty() ? 0.0 : peakOver(groups, centres));
    // The preamp is the peak with its sign turned, so a peak of 4.5 dB gives -4.5. Zero is handled
    // apart to avoid a result of -0.0.
    return peak == 0 ? 0.0 : -peak;
}

double loudnessChangeDb(const QList<EqBand>& bands, const QList<EqBand>& correction) {
    const Groups groups = groupsOf(bands, correction);
    const std::vector<double> shared = bandsResponse(groups.shared, curveGrid());
    const std::vector<double> split = bandsResponse(groups.split, curveGrid());
    const std::vector<double>& weights = mixWeights();
    double weighted = 0, total = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // Bands that are not on both channels count with half their decibels, so 6 dB on the left
        // alone weighs as 3. Unlike in peakOver(), their cuts count as well.
        weighted += weights[i] * std::pow(10, (shared[i] + split[i] / 2) / 10);
        total += weights[i];
    }
    // The weighted mean of the power against a flat response: without bands both sums are equal
    // and the change is 0 dB.
    return 10 * std::log10(weighted / total);
}

} // namespace app
