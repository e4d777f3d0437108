/*
 * Measures loudness by the K-weighting and gating of ITU-R BS.1770. measureLoudness() reads raw
 * 16-bit stereo at 44100 Hz, filters each channel and collects one power for each 100 ms, from
 * which integratedLoudness() forms overlapping blocks and gates them. albumLoudness() joins
 * finished results by weight. Averages are taken over power, and decibels are formed only at the
 * end or to compare with a threshold.
 */
#include "app/playback/loudness_measure.h"

#include "ks_core/base/error.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace app {

namespace {

// Two channels of two bytes each.
constexpr int frameBytes = 4;
constexpr int subBlockFrames = 4410; // 100 ms at 44100 Hz
constexpr int chunkBytes = subBlockFrames * frameBytes;

// Needs a power above 0, as the logarithm of 0 is minus infinity. A power of 1.0 gives -0.691, and
// a tenth of it 10 less.
double blockLoudness(double power) { return -0.691 + 10.0 * std::log10(power); }

// The memory of one filter on one channel. It has to live on from sample to sample and across
// reads, or each chunk would start with a click.
struct FilterState {
    double s1 = 0.0, s2 = 0.0;

    double run(const Biquad& f, double x) {
        const double y = f.b0 * x + s1;
        s1 = f.b1 * x - f.a1 * y + s2;
        s2 = f.b2 * x - f.a2 * y;
        return y;
    }
};

} // namespace

// The coefficients fit one sample rate only. Dividing by a0 makes the leading feedback coefficient
// 1, which FilterState::run() counts on.
KWeighting kWeighting(double rate) {
    KWeighting k;
    {
        const double K = std::tan(std::numbers::pi * 1681.974450955533 / rate);
        const double Q = 0.7071752369554196;
        const double Vh = std::pow(10.0, 3.999843853973347 / 20.0);
        const double Vb = std::pow(Vh, 0.4996667741545416);
        const double a0 = 1.0 + K / Q + K * K;
        k.shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
        k.shelf.b1 = 2.0 * (K * K - Vh) / a0;
        k.shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
        k.shelf.a1 = 2.0 * (K * K - 1.0) / a0;
        k.shelf.a2 = (1.0 - K / Q + K * K) / a0;
    }
    {
        const double K = std::tan(std::numbers::pi * 38.13547087602444 / rate);
        const double Q = 0.5003270373238773;
        const double a0 = 1.0 + K / Q + K * K;
        // These three add up to 0, so a constant offset in the signal is filtered out.
        k.highPass.b0 = 1.0;
        k.highPass.b1 = -2.0;
        k.highPass.b2 = 1.0;
        k.highPass.a1 = 2.0 * (K * K - 1.0) / a0;
        k.highPass.a2 = (1.0 - K / Q + K * K) / a0;
    }
    return k;
}

Integrated integratedLoudness(const std::vector<double>& powers) {
    std::vector<double> gated;
    if (powers.size() >= 4) {
        gated.reserve(powers.size() - 3);
        // Each block averages four neighbouring powers, 400 ms, and starts 100 ms after the last:
        // ten powers give seven blocks. Fewer than four give none, and the default result is
        // returned.
        for (size_t i = 0; i + 4 <= powers.size(); ++i) {
            const double power = (powers[i] + powers[i + 1] + powers[i + 2] + powers[i + 3]) / 4.0;
            if (power > 0.0 && blockLoudness(power) > -70.0) gated.push_back(power);
        }
    }
    if (gated.empty()) return {};
    double sum = 0.0;
    for (double p : gated) sum += p;
    // The second gate lies 10 below the mean of what passed the first: at a mean of -20, blocks at
    // -30 or lower drop out, so quiet passages do not pull the result down.
    const double threshold = blockLoudness(sum / static_cast<double>(gated.size())) - 10.0;
    double kept = 0.0;
    qint64 count = 0;
    for (double p : gated) {
        if (blockLoudness(p) > threshold) {
            kept += p;
            ++count;
        }
    }
    if (count == 0) return {};
    return {blockLoudness(kept / static_cast<double>(count)), count};
}

MeasuredLoudness measureLoudness(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ks::Error(QStringLiteral("The decoded audio %1 could not be read: %2.").arg(path, file.errorString()));
    const KWeighting k = kWeighting(44100.0);
    std::array<FilterState, 2> shelf{};
    std::array<FilterState, 2> highPass{};
    std::array<char, chunkBytes> buffer{};
    std::vector<double> powers;
    double peak = 0.0;
    double sum = 0.0;
    int frames = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data(), chunkBytes);
        if (got < frameBytes) {
            if (got < 0)
                throw ks::Error(QStringLiteral("The decoded audio %1 could not be read: %2.").arg(path, file.errorString()));
            break;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        const qint64 whole = got / frameBytes;
        for (qint64 f = 0; f < whole; ++f) {
            for (int c = 0; c < 2; ++c) {
                const unsigned char* at = bytes + f * frameBytes + c * 2;
                // Put together low byte first, whatever the machine's own order: the bytes 00 80
                // give -32768, which becomes -1.0.
                const auto sample = static_cast<qint16>(static_cast<quint16>(at[0] | (at[1] << 8)));
                const double x = sample / 32768.0;
                // Taken before the filters, which would change the height of the samples.
                peak = std::max(peak, std::abs(x));
                const double y = highPass[c].run(k.highPass, shelf[c].run(k.shelf, x));
                sum += y * y;
            }
            if (++frames == subBlockFrames) {
                // The sum holds both channels but is divided by frames, so their powers are added,
                // not averaged. A last stretch under 100 ms counts for the peak only.
                powers.push_back(sum / subBlockFrames);
                sum = 0.0;
                frames = 0;
            }
        }
    }
    const Integrated integrated = integratedLoudness(powers);
    return MeasuredLoudness{integrated.lufs, std::min(peak, 1.0), integrated.blocks};
}

std::optional<MeasuredLoudness> albumLoudness(const std::vector<LoudnessPart>& parts) {
    double total = 0.0;
    double energy = 0.0;
    double peak = 0.0;
    for (const LoudnessPart& part : parts) {
        // Written as a negation so that a NaN weight is skipped too.
        if (!(part.weight > 0.0)) continue;
        total += part.weight;
        // Decibels cannot be averaged directly: -10 and -20 at equal weight are 0.1 and 0.01,
        // their mean is 0.055, and the result is about -12.6.
        energy += part.weight * std::pow(10.0, part.lufs / 10.0);
        if (part.peak) peak = std::max(peak, *part.peak);
    }
    // No part had a weight, and the division below would be 0 by 0.
    if (total == 0.0) return std::nullopt;
    return MeasuredLoudness{10.0 * std::log10(energy / total), std::min(peak, 1.0), std::nullopt};
}

} // namespace app
