#pragma once

#include "app/eq/eq_band.h"

#include <QList>

#include <memory>
#include <vector>

namespace app {

// The equalizer's arithmetic: biquads of every band shape, magnitude responses in dB on a fixed
// logarithmic grid, the graphic band sets, the automatic preamp and the loudness change of a
// curve. The same coefficients drive the analysis filters, so the drawn curve, the measured
// signal and the FFmpeg filters describe one response.

enum class EqSectionKind { peak, low, high, hpf, lpf, bpf, notch };

// One biquad, not normalised.
struct EqSection {
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
};

// The Audio EQ Cookbook's coefficients; the frequency is held below 0.49 × the sample rate.
EqSection eqCoefficients(EqSectionKind kind, double frequency, double gainDb, double q, double sampleRate);
// The band's sections in processing order; on/off, place and dynamics do not enter.
std::vector<EqSection> sections(const EqBand& band, double sampleRate);
// The section's gain at 48 kHz, never below -120 dB.
double magnitudeDb(const EqSection& section, double frequency);

// 160 frequencies from 20 Hz to 20 kHz, evenly spaced on a logarithmic axis; one shared list,
// recognised by identity.
const std::vector<double>& curveGrid();

// Zero everywhere for a band that is off or a bell or shelf of less than 0.001 dB.
std::vector<double> bandResponse(const EqBand& band, const std::vector<double>& frequencies);
// The same on the grid, remembered for the last 512 bands asked for.
std::shared_ptr<const std::vector<double>> bandResponseOnGrid(const EqBand& band);
std::vector<double> bandsResponse(const QList<EqBand>& bands, const std::vector<double>& frequencies);

// The centres of the graphic sets of 10, 15 and 31 bands, and their Qs. Any other count throws
// std::invalid_argument.
const std::vector<double>& eqGraphicCentres(int count);
double eqGraphicQ(int count);
// Bells at the set's centres with the given gains (0 where the list is short).
QList<EqBand> graphicBands(int count, const std::vector<double>& gains = {});
// Graphic bands that follow the curve of the bands placed on both channels, rounded to 0.1 dB
// and held within ±12 dB.
QList<EqBand> graphicFromCurve(const QList<EqBand>& bands, int count);
bool isGraphicSet(const QList<EqBand>& bands, int count);

// The cut in dB (zero or negative) that keeps the boosted curve from clipping.
double autoPreampDb(const QList<EqBand>& bands, const QList<EqBand>& correction = {});
// How much louder (positive) or quieter the curve makes music, as a weighted power mean.
double loudnessChangeDb(const QList<EqBand>& bands, const QList<EqBand>& correction = {});

} // namespace app
