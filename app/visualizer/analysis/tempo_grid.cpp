/*
 * Finds a track's tempo and the time of each beat from its level frames, 100 a second.
 * estimateTempo() has coarseTempo() score 60 to 200 BPM on the autocorrelation of one onset
 * series, sharpens the winner within 3% and hands it to follow(). That lays beat grids over a
 * second series, from kickOnsets(), and compares fits at shifted, doubled and halved tempos.
 * Nothing is kept between calls. A returned grid may still fit poorly, which is what locked()
 * tests. The fft() here also serves the feature builder's spectra.
 */
#include "app/visualizer/analysis/tempo_grid.h"

#include "app/visualizer/analysis/track_features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace app {

namespace {

// Negative, it starts a search for a maximum; positive, it is how usual() says that there are too
// few peaks to judge by.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Reads a at a fractional index, 0 outside.
double interpolated(const std::vector<double>& a, double x) {
    // Position 2.25 gives 0.75 of a[2] and 0.25 of a[3]. The last element has no right neighbour,
    // so asking for exactly its index gives 0 too.
    const double i = std::floor(x);
    if (i < 0 || i + 1 >= double(a.size())) return 0.0;
    const auto at = size_t(i);
    return a[at] * (1.0 - (x - i)) + a[at + 1] * (x - i);
}

double maximumOf(const std::vector<double>& s) {
    return s.empty() ? -infinity : *std::max_element(s.begin(), s.end());
}

// One grid laid over the onsets and how well it fits. Beats are in seconds; contrast compares the
// strength on the tracked beats with that between them, from -1 to 1, and gridContrast does the
// same at the places predicted before each correction.
struct Fit {
    double bpm = 0;
    std::vector<double> beats;
    double hitRate = 0;
    double contrast = 0;
    double gridContrast = 0;
    double onBeat = 0;
    int downbeat = 0;
};

struct Peak {
    double strength;
    double position;
};

// Finds the strongest onset around c and the mean index of all values within 8% of it.
// kickOnsets() widens a lone onset to three equal frames, say 10 to 12, and the mean puts it back
// at 11. With no onset the position is c itself, so the caller sees no offset.
Peak peakNear(const std::vector<double>& o, double c, double r) {
    const int n = int(o.size());
    const int lo = std::max(0, int(std::floor(c - r)));
    const int hi = std::min(n - 1, int(std::ceil(c + r)));
    double e = 0.0;
    for (int j = lo; j <= hi; ++j) e = std::max(e, o[size_t(j)]);
    if (e <= 0) return {0.0, c};
    double sum = 0;
    int count = 0;
    for (int j = lo; j <= hi; ++j)
        if (o[size_t(j)] >= 0.92 * e) {
            sum += j;
            ++count;
        }
    return {e, sum / count};
}

Fit fitGrid(const std::vector<double>& o, double usual, double bpm, double shift = 0.0) {
    const int n = int(o.size());
    // In frames: 120 BPM is a beat every 50.
    const double period = 6000.0 / bpm;
    const int lp = std::min(n, 3000);
    double phase = 0.0;
    double bestSum = -1.0;
    // Tries each whole-frame start within one period over at most the first 30 seconds and keeps
    // the one whose beats collect the most onset. Rounding can reach n at the very end, hence the
    // clamp.
    for (int h = 0; h < period; ++h) {
        double sum = 0.0;
        for (int j = 0; h + j * period < lp; ++j)
            sum += o[size_t(std::clamp<long>(std::lround(h + j * period), 0, n - 1))];
        if (sum > bestSum) {
            bestSum = sum;
            phase = h;
        }
    }
    double start = std::fmod(phase + shift * period, period);
    if (start < 0) start += period;
    const double radius = std::min(0.2 * period, 3.0);

    std::vector<double> grid, periods, beats;
    double t = start, p = period;
    while (t < n - 1) {
        grid.push_back(t);
        periods.push_back(p);
        const Peak near = peakNear(o, t, radius);
        // Only a peak of at least 60% of the usual strength steers the grid; through a quiet
        // passage it coasts at the current period. With a period of 50 and a peak 2 frames late,
        // the beat moves by 1.2 and the period becomes 50.02. The clamp to 1.5% around the
        // starting period keeps stray peaks from dragging the tempo away.
        if (near.strength >= 0.6 * usual) {
            const double d = near.position - t;
            p = std::clamp(p + 0.01 * d, 0.985 * period, 1.015 * period);
            t += 0.6 * d;
        }
        beats.push_back(t);
        t += p;
    }
    Fit fit;
    fit.bpm = bpm;
    for (double b : beats) fit.beats.push_back(b / 100.0);
    const size_t count = beats.size();
    // The measures stay at zero for so few beats, and follow() refuses such a fit if it is still
    // the choice at the end.
    if (count < 8) return fit;

    auto at = [&o](double x) { return peakNear(o, x, 2.0).strength; };
    double sumW = 0, sumOff = 0, sumG = 0, sumGoff = 0;
    int hits = 0;
    std::vector<double> w(count);
    for (size_t i = 0; i < count; ++i) {
        const double beat = beats[i];
        const double next = i + 1 < count ? beats[i + 1] : beat + p;
        w[i] = at(beat);
        // Between the beats the onsets are read at 37% and 63% of the way, not at 50%, so that a
        // note halfway does not count against the grid. With 50 frames between beats that is 18.5
        // and 31.5, each read 2 frames either way, which leaves 25 out.
        const double off = (at(beat + 0.37 * (next - beat)) + at(beat + 0.63 * (next - beat))) / 2.0;
        const double g = at(grid[i]);
        const double goff = (at(grid[i] + 0.37 * periods[i]) + at(grid[i] + 0.63 * periods[i])) / 2.0;
        if (w[i] >= 0.75 * usual) ++hits;
        sumW += w[i];
        sumOff += off;
        sumG += g;
        sumGoff += goff;
    }
    // The downbeat is whichever of the first four beats starts the strongest series of every
    // fourth beat; a tie goes to the earlier one.
    double bestDown = -infinity;
    for (int j = 0; j < 4; ++j) {
        double sum = 0;
        for (size_t k = size_t(j); k < count; k += 4) sum += w[k];
        if (sum > bestDown) {
            bestDown = sum;
            fit.downbeat = j;
        }
    }
    const double span = (beats.back() - beats.front()) / 100.0;
    // The mean tempo over the tracked beats: 241 beats spanning 120 s are 240 intervals, so 120
    // BPM.
    fit.bpm = span > 0 ? double(count - 1) * 60.0 / span : bpm;
    fit.hitRate = double(hits) / double(count);
    fit.contrast = sumW + sumOff > 0 ? (sumW - sumOff) / (sumW + sumOff) : 0.0;
    fit.gridContrast = sumG + sumGoff > 0 ? (sumG - sumGoff) / (sumG + sumGoff) : 0.0;
    fit.onBeat = sumW / double(count);
    return fit;
}

// Starts from a fit at the given tempo and replaces it only when another passes a set margin. The
// order counts, because each later test compares with the fit chosen so far.
std::optional<TempoGrid> follow(const TempoInput& input, double bpm, double strength) {
    const std::vector<double> o = tempo_detail::kickOnsets(input);
    const double u = tempo_detail::usual(o);
    if (std::isinf(u)) return std::nullopt;
    Fit f = fitGrid(o, u, bpm);
    // When tracking drifted more than 0.4% from the tempo asked for (0.48 at 120 BPM), the grid is
    // laid again at the tempo it found, and kept unless it loses more than 0.03 of hit rate.
    if (std::abs(f.bpm - bpm) > 0.004 * bpm) {
        Fit f2 = fitGrid(o, u, f.bpm);
        if (f2.hitRate >= f.hitRate - 0.03) f = std::move(f2);
    }
    // The phase search can settle on the off-beats, so a grid half a beat later takes over if its
    // beats are over 15% stronger.
    if (Fit h = fitGrid(o, u, bpm, 0.5); h.onBeat > 1.15 * f.onBeat) f = std::move(h);
    // A weak fit may be at half or double the true tempo. Either replaces it only with clearly
    // better contrast, and the second has to beat the first if that was taken.
    if (!(f.hitRate >= 0.5 && f.contrast >= 0.15)) {
        for (double m : {2.0 * bpm, 0.5 * bpm}) {
            if (m < 60 || m > 200) continue;
            if (Fit g = fitGrid(o, u, m); g.contrast > f.contrast + 0.15) f = std::move(g);
        }
    }
    // A slow tempo is doubled, say 85 to 170 BPM, when the added beats are hit nearly as often as
    // the slow ones.
    if (f.bpm < 100 && 2.0 * f.bpm <= 200) {
        Fit d = fitGrid(o, u, 2.0 * f.bpm);
        const bool good = d.hitRate >= 0.7 && d.hitRate >= 0.8 * f.hitRate;
        if (good && d.contrast >= 0.08) {
            f = std::move(d);
        } else if (good) {
            // The doubled grid is hit but shows little contrast of its own. It is still taken if
            // the slow grid moved by half a beat is nearly as strong as the slow grid, as then
            // both halves carry beats; the lower contrast of those two stands in for its own.
            const Fit s = fitGrid(o, u, f.bpm, 0.5);
            if (s.hitRate >= 0.85 * f.hitRate && s.onBeat >= 0.75 * f.onBeat && s.contrast >= 0.15) {
                d.contrast = std::min(f.contrast, s.contrast);
                f = std::move(d);
            }
        }
    }
    if (f.beats.size() < 8) return std::nullopt;
    double detuned = 0.0;
    // The same track is fitted at deliberately wrong tempos to see how much contrast chance alone
    // gives. locked() needs this only when contrast is below 0.1, so other tracks skip the four
    // extra fits and keep 0.
    if (f.hitRate >= 0.5 && f.contrast < 0.1)
        for (double k : {0.8, 0.9, 1.1, 1.25}) detuned = std::max(detuned, fitGrid(o, u, k * f.bpm).gridContrast);
    TempoGrid grid;
    grid.bpm = std::round(10.0 * f.bpm) / 10.0;
    grid.strength = strength;
    grid.beats = std::move(f.beats);
    grid.downbeat = f.downbeat;
    grid.hitRate = f.hitRate;
    grid.contrast = f.contrast;
    grid.gridContrast = f.gridContrast;
    grid.detunedContrast = detuned;
    return grid;
}

} // namespace

bool TempoGrid::locked() const {
    // Low contrast can be made up for by the predicted grid, if it clearly beats the wrong tempos:
    // 0.05 against 0.01 passes, 0.05 against 0.03 does not.
    return hitRate >= 0.5 && (contrast >= 0.1 || (gridContrast >= 0.035 && gridContrast - detunedContrast >= 0.03));
}

TempoInput TempoInput::of(const TrackFeatures& features) {
    const int n = features.frameCount();
    TempoInput input;
    input.low.resize(size_t(n));
    input.full.resize(size_t(n));
    input.high.resize(size_t(n));
    input.mid.resize(size_t(n));
    // Without complete band data, high and mid stay at zero. A flat series has no rises, so the
    // onsets then come from the other levels alone.
    const bool hasBands = features.bands().size() >= size_t(TrackFeatures::bandCount) * size_t(n);
    for (int i = 0; i < n; ++i) {
        input.low[size_t(i)] = decibelsOfCode(features.low()[size_t(i)]);
        input.full[size_t(i)] = decibelsOfCode(features.full()[size_t(i)]);
        if (!hasBands) continue;
        auto mean = [&](int from, int to) {
            double sum = 0;
            for (int b = from; b <= to; ++b) sum += features.bandAt(i, b);
            return sum / (to - from + 1);
        };
        input.high[size_t(i)] = mean(13, 15);
        input.mid[size_t(i)] = mean(10, 14);
    }
    return input;
}

// Transforms in place. The length must be a power of two, with im as long as re. The forward
// direction is not scaled; the inverse divides by n, so that going there and back restores the
// values.
void fft(std::vector<double>& re, std::vector<double>& im, bool inverse) {
    const size_t n = re.size();
    // Puts the values in bit-reversed order, which the passes below need: for 8 values, 1 changes
    // places with 4 and 3 with 6. Testing i < j swaps each pair once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (size_t size = 2; size <= n; size <<= 1) {
        const double theta = (inverse ? 2.0 : -2.0) * std::numbers::pi / double(size);
        const double c = std::cos(theta), s = std::sin(theta);
        const size_t half = size / 2;
        for (size_t start = 0; start < n; start += size) {
            double wr = 1.0, wi = 0.0;
            for (size_t j = 0; j < half; ++j) {
                const size_t a = start + j, b = a + half;
                const double tr = re[b] * wr - im[b] * wi;
                const double ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
                // The factor for the next pair is the last one turned by theta, which saves a sine
                // and cosine per pair; next holds the new real part until wi has used the old one.
                const double next = wr * c - wi * s;
                wi = wr * s + wi * c;
                wr = next;
            }
        }
    }
    if (inverse && n > 0) {
        for (size_t i = 0; i < n; ++i) {
            re[i] /= double(n);
            im[i] /= double(n);
        }
    }
}

namespace tempo_detail {

std::vector<double> onsets(const TempoInput& input) {
    const size_t n = input.low.size();
    std::vector<double> o(n, 0.0);
    for (const auto* series : {&input.low, &input.full, &input.high}) {
        const std::vector<double>& s = *series;
        if (s.size() < n || n == 0) continue;
        // Levels more than 50 dB under the loudest are raised to that floor, so that movement in
        // near silence makes no onsets.
        const double floor = maximumOf(s) - 50.0;
        auto v = [&](size_t k) {
            const size_t from = k >= 2 ? k - 2 : 0;
            double sum = 0;
            for (size_t l = from; l <= k; ++l) sum += std::max(s[l], floor);
            return sum / double(k - from + 1);
        };
        double prev = v(0);
        for (size_t k = 1; k < n; ++k) {
            const double now = v(k);
            const double d = now - prev;
            // A jump from -30 to -24 dB lifts the three-frame mean by 2 dB in each of three
            // frames, and each adds 1.65. Rises up to 0.35 dB count as nothing.
            if (d > 0.35) o[k] += d - 0.35;
            prev = now;
        }
    }
    // Less the local mean over 101 frames, by a running sum, in place: the 51 values before each
    // are kept as they were for the sum to let go of (a series as long as the track would be
    // tens of MB more for a track of hours).
    constexpr size_t reach = 50;
    // For i = 60 the window is 10 to 110, and slot 60 % 51 = 9 still holds the original o[9],
    // which has to leave the sum before the slot is written again.
    std::array<double, reach + 1> before{};
    double sum = 0.0;
    for (size_t i = 0; i < std::min(n, reach + 1); ++i) sum += o[i];
    for (size_t i = 0; i < n; ++i) {
        double& oldest = before[i % (reach + 1)]; // o[i - 51] as it was
        if (i > 0 && i + reach < n) sum += o[i + reach];
        if (i > reach) sum -= oldest;
        const size_t from = i >= reach ? i - reach : 0;
        const size_t to = std::min(n - 1, i + reach);
        const double value = o[i];
        oldest = value;
        o[i] = std::max(0.0, value - sum / double(to - from + 1));
    }
    return o;
}

std::vector<double> autocorrelation(const std::vector<double>& x, int maxLag) {
    // Block by block, each block against itself and the maxLag values after it: a transform of
    // the whole series would take 32 bytes for every value of twice its length (hundreds of MB
    // for a track of hours), and only the first lags are asked for.
    const size_t lags = size_t(std::max(maxLag, 0)) + 1;
    // For 802 lags m is 8192 and a block is 7389 values; with the 802 after it that makes 8191,
    // which still fits.
    size_t m = 1;
    while (m < 2 * lags) m <<= 1;
    m = std::max<size_t>(m, 8192);
    const size_t block = m - lags; // the block and its lags fit without wrapping round
    std::vector<double> sums(lags, 0.0);
    std::vector<double> blockRe(m), blockIm(m), spanRe(m), spanIm(m);
    for (size_t start = 0; start < x.size(); start += block) {
        // The transforms overwrote all four buffers and the last block may be shorter, so each
        // round has to start from zeros.
        std::fill(blockRe.begin(), blockRe.end(), 0.0);
        std::fill(blockIm.begin(), blockIm.end(), 0.0);
        std::fill(spanRe.begin(), spanRe.end(), 0.0);
        std::fill(spanIm.begin(), spanIm.end(), 0.0);
        const size_t blockEnd = std::min(x.size(), start + block);
        const size_t spanEnd = std::min(x.size(), start + block + lags - 1);
        std::copy(x.begin() + std::ptrdiff_t(start), x.begin() + std::ptrdiff_t(blockEnd), blockRe.begin());
        std::copy(x.begin() + std::ptrdiff_t(start), x.begin() + std::ptrdiff_t(spanEnd), spanRe.begin());
        fft(blockRe, blockIm, false);
        fft(spanRe, spanIm, false);
        // conj(block) × span: its inverse at lag l is the sum of block[i] × span[i + l].
        for (size_t k = 0; k < m; ++k) {
            const double re = blockRe[k] * spanRe[k] + blockIm[k] * spanIm[k];
            const double im = blockRe[k] * spanIm[k] - blockIm[k] * spanRe[k];
            blockRe[k] = re;
            blockIm[k] = im;
        }
        fft(blockRe, blockIm, true);
        for (size_t l = 0; l < lags; ++l) sums[l] += blockRe[l];
    }
    // Scales the result to 1 at lag 0. A series of zeros has nothing to scale by and gives zeros.
    const double r0 = sums[0] == 0.0 ? 1.0 : sums[0];
    std::vector<double> out(lags, 0.0);
    for (size_t i = 0; i < lags; ++i) out[i] = sums[i] / r0;
    return out;
}

std::vector<double> kickOnsets(const TempoInput& input) {
    const size_t n = input.low.size();
    auto rises = [n](const std::vector<double>& s) {
        std::vector<double> r(n, 0.0);
        if (s.size() < n) return r;
        const double floor = maximumOf(s) - 60.0;
        auto c = [&](size_t j) { return std::max(s[j], floor); };
        // The rise is measured from the lowest of the three frames before, so an attack spread
        // over several frames counts in full. The first three frames have no such past and stay 0.
        for (size_t i = 3; i < n; ++i) r[i] = std::max(0.0, c(i) - std::min({c(i - 1), c(i - 2), c(i - 3)}));
        return r;
    };
    // Each series held once at a time: for a track of hours every one of them is tens of MB.
    std::vector<double> k = rises(input.low);
    {
        const std::vector<double> rm = rises(input.mid);
        // Favours rises that low and mid share: 10 dB in both gives 13, in low alone 3, in mid
        // alone 0.
        for (size_t i = 0; i < n; ++i) k[i] = std::sqrt(k[i] * rm[i]) + 0.3 * k[i];
    }
    // The largest of each value and its neighbours, in place: `before` is the value left of i.
    double before = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double own = k[i];
        double best = own;
        if (i > 0) best = std::max(best, before);
        if (i + 1 < n) best = std::max(best, k[i + 1]);
        before = own;
        k[i] = best;
    }
    return k;
}

// The median height of the onset peaks, which fitGrid() uses as its measure of a normal beat. A
// flat top counts once, at its right end. Under 8 peaks the answer is infinity, on which follow()
// gives up; otherwise it is at least 1.
double usual(const std::vector<double>& o) {
    std::vector<double> peaks;
    for (size_t i = 1; i + 1 < o.size(); ++i)
        if (o[i] > 0.5 && o[i] >= o[i - 1] && o[i] > o[i + 1]) peaks.push_back(o[i]);
    if (peaks.size() < 8) return infinity;
    std::sort(peaks.begin(), peaks.end());
    return std::max(1.0, peaks[peaks.size() / 2]);
}

} // namespace tempo_detail

std::optional<CoarseTempo> coarseTempo(const TempoInput& input) {
    const size_t n = input.low.size();
    // Four seconds at least.
    if (n < 400) return std::nullopt;
    std::vector<double> o = tempo_detail::onsets(input);
    const double mean = std::accumulate(o.begin(), o.end(), 0.0) / double(n);
    if (!(mean > 0)) return std::nullopt;
    // Without its mean removed, the series would correlate with itself at every lag and blur the
    // differences between tempos.
    for (double& v : o) v -= mean;
    CoarseTempo out;
    out.correlation = tempo_detail::autocorrelation(o, 802);
    auto score = [&out](double bpm) {
        const double lag = 6000.0 / bpm;
        const double x = std::log2(bpm / 120.0) / 1.2;
        // Four beats weigh most, then one, then two. The bell curve over octaves favours tempos
        // near 120 BPM: 60 BPM keeps about 0.71 of its score and 200 BPM about 0.83.
        return (interpolated(out.correlation, 4 * lag) + 0.5 * interpolated(out.correlation, lag) +
                0.25 * interpolated(out.correlation, 2 * lag)) *
               std::exp(-0.5 * x * x);
    };
    std::vector<double> scores;
    double best = -infinity;
    out.bpm = 60.0;
    for (int k = 0; k <= 1400; ++k) {
        const double bpm = 60.0 + 0.1 * k;
        const double s = score(bpm);
        scores.push_back(s);
        if (s > best) {
            best = s;
            out.bpm = bpm;
        }
    }
    std::sort(scores.begin(), scores.end());
    const double typical = scores[scores.size() / 2];
    // How far the winner stands above the median tempo. A negative median counts as 0, so the
    // margin is never larger than the peak.
    out.margin = best - std::max(0.0, typical);
    out.peak = best;
    return out;
}

std::optional<TempoGrid> estimateTempo(const TempoInput& input) {
    const std::optional<CoarseTempo> c = coarseTempo(input);
    if (!c || c->margin <= 0.06) return std::nullopt;
    double refined = c->bpm;
    double best = -infinity;
    const double last = 1.03 * c->bpm;
    for (int step = 0;; ++step) {
        // At 120 BPM this searches 116.4 to 123.6 in steps of 0.01.
        const double b = 0.97 * c->bpm + 0.01 * step;
        if (b > last) break;
        double comb = 0;
        // Far multiples show small errors best: at 120 BPM, 0.1 BPM moves the first by 0.04 frames
        // and the eighth by 0.33. Multiples past the last lag add nothing.
        for (int i = 1; i <= 8; ++i) comb += interpolated(c->correlation, i * 6000.0 / b) / i;
        if (comb > best) {
            best = comb;
            refined = b;
        }
    }
    // The margin passed 0.06 and the peak is at least as large, so this cannot divide by zero. A
    // margin of 0.3 under a peak of 0.4 gives 0.75.
    const double strength = std::clamp(c->margin / c->peak, 0.0, 1.0);
    return follow(input, refined, strength);
}

} // namespace app
