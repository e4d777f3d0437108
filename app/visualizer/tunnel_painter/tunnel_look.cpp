/*
 * Turns levels, ranks, depths and hues into sizes, opacities, counts and colours for the painter.
 * Nothing here keeps state between calls, so the functions can be called in any order. Most are
 * ramps of the form (value - start) / span, clamped or eased, so things fade in and out instead of
 * popping. Functions that take a rank or turn thin a crowd: the threshold moves with a level, and
 * items near it are partly shown.
 */
#include "app/visualizer/tunnel_painter/tunnel_look.h"

#include "app/visualizer/tunnel/vec3.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace app::look {

using tunnel::clamp01;
using tunnel::eased;
using tunnel::positiveMod;

// A reduced hue of 360 counts as 0, so both ends of the circle give the same red.
QColor hsl(double hue, double saturation, double lightness) {
    const double h = positiveMod(hue, 360);
    return QColor::fromHslF(float(h >= 360 ? 0 : h / 360), float(clamp01(saturation)), float(clamp01(lightness)));
}

QColor mix(const QColor& a, const QColor& b, double t) {
    const auto at = [t](float x, float y) { return float(double(x) + (double(y) - double(x)) * t); };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            at(a.alphaF(), b.alphaF()));
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(clamp01(alpha)));
    return colour;
}

double speckSize(double loudness) { return 0.4 + 0.6 * clamp01(loudness); }

// Without split every rank up to 1 is kept whole. At split 1 the value is (0.22 - rank) / 0.1, so
// ranks up to 0.12 stay whole and those from 0.22 vanish.
double speckKeep(double rank, double split) { return clamp01((1 - 0.88 * clamp01(split) + 0.1 - rank) / 0.1); }

double speckPresence(double loudness, double turn) { return eased((0.75 * clamp01(loudness) + 0.31 - turn) / 0.12); }

QColor rainbowBarColour(double hue, double d) { return hsl(positiveMod(hue + 30 * d, 360), 1, 0.58); }

// The three ramps follow one another, over speeds 14 to 25, 25 to 50 and 50 to 100, so the
// thickness keeps growing without a jump.
double pulseThickness(double speed) {
    return 1 + 1.5 * (eased((speed - 14) / 11) + eased((speed - 25) / 25) + eased((speed - 50) / 50));
}

double pulseBrightness(double x) { return eased((x - 0.28) / 0.4); }

double solidVisibility(double age, double depth, double fog) {
    return std::pow(clamp01(fog), 0.6) * eased(age / 1.2) * eased(depth - 0.5);
}

std::vector<BlurCopy> motionBlurCopies(double blur) {
    const double v = clamp01(blur);
    std::vector<BlurCopy> copies;
    if (v < 0.01) return copies;
    copies.reserve(8);
    for (int i = 1; i <= 8; ++i) copies.push_back({1 - i * v / 64, 0.32 * v * (1 - i / 9.0)});
    return copies;
}

// Thins crowded rings by powers of two. At half of minGap the logarithm is 1, so odd indices reach
// 0 while even ones stay at 1; in between, the odd ones fade. A ring's fate hangs on its index
// alone, so it doesn't flicker as others come and go.
double ringShown(std::int64_t index, double gap, double minGap) {
    if (gap >= minGap) return 1;
    // Negating the lowest 64-bit value would overflow, hence the step through index + 1.
    const std::uint64_t magnitude = index < 0 ? std::uint64_t(-(index + 1)) + 1 : std::uint64_t(index);
    const int k = magnitude == 0 ? 20 : std::min(20, std::countr_zero(magnitude));
    return clamp01(k + 1 - std::log2(minGap / gap));
}

// The final remainder folds a reduced hue of exactly 360, which would give band 24, back into band
// 0.
int strutHueBand(double hue) { return int(std::floor(positiveMod(hue, 360) / 15)) % 24; }

// Takes the middle of the 15 degree band and turns it half round: band 0 gives 187.5.
double strutHue(int band) { return positiveMod(15.0 * band + 7.5 + 180, 360); }

std::uint32_t rainbowRingColour(std::int64_t i) {
    static constexpr std::array<std::uint32_t, 7> colours{0xFFFF3B3B, 0xFFFF9A2E, 0xFFFFE53B, 0xFF4CFF5E,
                                                          0xFF39B8FF, 0xFF6A5CFF, 0xFFD45CFF};
    // The C++ remainder keeps the sign, so 7 is added before the second one: -1 picks entry 6.
    return colours[size_t(((i % 7) + 7) % 7)];
}

// The result is opaque whatever the input's alpha; a caller that needs the alpha must put it back.
QColor channelOf(const QColor& colour, int k) {
    const auto bits = [](float c) { return int(std::lround(double(c) * 255)); };
    if (k == 0) return QColor(bits(colour.redF()), 0, 0);
    if (k == 1) return QColor(0, bits(colour.greenF()), 0);
    return QColor(0, 0, bits(colour.blueF()));
}

double glowSize(double x) { return clamp01(x) + 0.6; }

double starOpacity(double d, double r) { return 1 - eased((d - 0.35) / 0.5) * (1 - (0.3 + 0.7 * clamp01(r))); }

QColor starTint(const QColor& colour, double d) {
    return mix(QColor(255, 255, 255), colour, std::pow(1 - clamp01(d), 1.2));
}

double starSize(double x) { return std::pow(clamp01(x), 0.6); }

double starsForLoudness(double rank, double loudness) {
    return clamp01((0.8 * clamp01(loudness) + 0.2 + 0.08 - rank) / 0.08);
}

// The share c grows from 0.33 at detail 0.2 to 1 at 0.66; ranks fade out over the 0.1 above it.
double starShare(double rank, double detail) {
    const double c = std::clamp(0.33 + 0.67 * (detail - 0.2) / 0.46, 0.33, 1.0);
    return clamp01((c + 0.1 - rank) / 0.1);
}

std::pair<std::vector<QColor>, std::vector<double>> fogFalloff(const QColor& colour, double level) {
    static constexpr std::array<double, 8> stops{0.0, 0.12, 0.25, 0.4, 0.55, 0.7, 0.85, 1.0};
    std::pair<std::vector<QColor>, std::vector<double>> gradient;
    gradient.first.reserve(stops.size());
    gradient.second.assign(stops.begin(), stops.end());
    // The curve would still be about 0.033 at the rim, which would show as an edge, so the last
    // stop is forced to 0.
    for (const double s : stops)
        gradient.first.push_back(withAlpha(colour, s == 1.0 ? 0 : std::exp(-3.4 * s * s) * level));
    return gradient;
}

const std::array<FogLobe, 5>& fogLobes() {
    static const std::array<FogLobe, 5> lobes{{
        {0.02, 0.03, 1.55, 1.15, 0.55, 0.17, 0xFF5B34D6},
        {0.34, 0.2, 0.7, 0.4, 0.95, 0.1, 0xFF22B8AE},
        {-0.2, 0.12, 1.05, 0.6, -0.4, 0.22, 0xFFFF2E84},
        {0.07, -0.06, 0.95, 0.52, 0.08, 0.5, 0xFFFF6A00},
        {0.0, 0.0, 0.42, 0.29, 0.12, 0.64, 0xFFFFB21F},
    }};
    return lobes;
}

double leakLevel(double flash) { return 0.85 + 0.45 * clamp01(flash); }

double hazeRadius(double side) { return 0.85 * side; }

double hazeFlash(double beat, double volume) { return clamp01(beat) * pulseBrightness(volume); }

double lineLevel(double loudness, double floor) { return floor + (1 - floor) * eased(loudness); }

int vertsFor(double detail) { return detail > 0.66 ? 96 : detail > 0.33 ? 64 : 48; }

double glowShare(double detail) { return eased((detail - 0.3) / 0.3); }

double ringSplit(double amount, double depth) { return 0.02 * amount * eased(1 - (depth - 1) / 20); }

std::pair<double, double> offGreen(double hue) {
    const double h = positiveMod(hue, 360);
    if (h <= 60 || h >= 180) return {h, 1};
    if (h < 120) return {60 + (h - 60) / 30, 1 - eased((h - 90) / 30)};
    return {178 + (h - 120) / 30, 1 - eased((150 - h) / 30)};
}

} // namespace app::look
