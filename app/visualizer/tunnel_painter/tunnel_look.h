#pragma once

#include "app/visualizer/tunnel_painter/tunnel_canvas.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// How bright, how large, how many and in which colour the tunnel's things appear: small pure
// functions of the scene's levels. Every tuning constant of the tunnel picture lives here.
namespace app::look {

struct FogLobe {
    double dx = 0;
    double dy = 0;
    double sx = 1;
    double sy = 1;
    double rot = 0;
    double level = 0;
    std::uint32_t colour = 0;
};

struct BlurCopy {
    double scale = 1;
    double alpha = 0;
};

// The opaque HSL colour of a hue in degrees (any value, reduced into 0..360).
QColor hsl(double hue, double saturation, double lightness);
// The colour between a (weight 0) and b (weight 1), alpha included.
QColor mix(const QColor& a, const QColor& b, double t);
// The colour with its opacity replaced by the clamped alpha.
QColor withAlpha(QColor colour, double alpha);

double speckSize(double loudness);
double speckKeep(double rank, double split);
double speckPresence(double loudness, double turn);
QColor rainbowBarColour(double hue, double d);
double pulseThickness(double speed);
double pulseBrightness(double x);
double solidVisibility(double age, double depth, double fog);
std::vector<BlurCopy> motionBlurCopies(double blur);
double ringShown(std::int64_t index, double gap, double minGap);
int strutHueBand(double hue);
double strutHue(int band);
std::uint32_t rainbowRingColour(std::int64_t i);
QColor channelOf(const QColor& colour, int k);
double glowSize(double x);
double starOpacity(double d, double r);
QColor starTint(const QColor& colour, double d);
double starSize(double x);
inline double easeRaw(double x) { return x * x * (3 - 2 * x); }
double starsForLoudness(double rank, double loudness);
double starShare(double rank, double detail);
// The colours and stops of a radial fog gradient.
std::pair<std::vector<QColor>, std::vector<double>> fogFalloff(const QColor& colour, double level);
const std::array<FogLobe, 5>& fogLobes();
double leakLevel(double flash);
double hazeRadius(double side);
double hazeFlash(double beat, double volume);
double lineLevel(double loudness, double floor);
int vertsFor(double detail);
double glowShare(double detail);
double ringSplit(double amount, double depth);
// (hue moved out of the green band, saturation factor).
std::pair<double, double> offGreen(double hue);

} // namespace app::look
