#include "app/eq/ui/band_tray/eq_band_tray_values.h"

#include "app/eq/eq_band.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// To a whole number of `parts` per unit.
double inspectorRoundTo(double value, double parts) { return std::round(value * parts) / parts; }

} // namespace

QString eqFreqText(double freq) {
    // The unit follows the value itself: 999.6 Hz reads "1000" with "Hz".
    if (freq < 1000) return QString::number(qint64(std::round(freq)));
    const double khz = freq / 1000;
    // The decimals follow the rounded value, so 9.996 kHz reads "10.0" and not "10.00".
    if (inspectorRoundTo(khz, 100) < 10) return QString::number(inspectorRoundTo(khz, 100), 'f', 2);
    return QString::number(inspectorRoundTo(khz, 10), 'f', 1);
}

QString eqFreqUnit(double freq) { return freq < 1000 ? QStringLiteral("Hz") : QStringLiteral("kHz"); }

QString eqFreqEditText(double freq) {
    return freq < 1000 ? eqFreqText(freq) : eqFreqText(freq) + QLatin1Char('k');
}

QString eqQText(double q) {
    const double hundredths = inspectorRoundTo(q, 100);
    return hundredths < 10 ? QString::number(hundredths, 'f', 2) : QString::number(inspectorRoundTo(q, 10), 'f', 1);
}

QString eqTimeText(double ms) {
    const double tenths = inspectorRoundTo(ms, 10);
    return tenths < 10 ? QString::number(tenths, 'f', 1) : QString::number(qint64(std::round(ms)));
}

double eqStoredFreq(double value) { return std::clamp(value, 20.0, 20000.0); }

double eqStoredGain(double value) { return std::clamp(inspectorRoundTo(value, 10), -24.0, 24.0); }

double eqStoredQ(double value) { return std::clamp(inspectorRoundTo(value, 100), 0.1, 18.0); }

double eqStoredAttack(double value) {
    const double rounded = value >= 10 ? std::round(value) : inspectorRoundTo(value, 10);
    return std::clamp(rounded, 0.5, 500.0);
}

double eqStoredRelease(double value) { return std::clamp(std::round(value), 10.0, 2000.0); }

qint64 eqNearestSlope(double value) {
    qint64 best = eqSlopes[0];
    double bestDistance = std::abs(std::log(value / double(best)));
    for (qint64 slope : eqSlopes) {
        const double distance = std::abs(std::log(value / double(slope)));
        // Strictly nearer only: the flatter slope keeps a tie.
        if (distance < bestDistance) {
            best = slope;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace app
