#pragma once

#include <QString>
#include <QtGlobal>

namespace app {

// How the band inspector shows its knobs' values and what it stores of each value a knob gives.
// The stored values are rounded halves away from zero and kept within the band's limits.

// Below 1000 Hz the whole hertz ("999", and "1000" for 999.6), then kilohertz: "1.00" to "9.99", "10.0" upwards.
QString eqFreqText(double freq);
// "Hz" below 1000 Hz, "kHz" from there.
QString eqFreqUnit(double freq);
// What typing starts with: the kilohertz text and "k" from 1000 Hz ("1.20k"), else the shown text.
QString eqFreqEditText(double freq);
// Two decimals below 10, one from 10.
QString eqQText(double q);
// One decimal below 10 ms, whole milliseconds from 10.
QString eqTimeText(double ms);

double eqStoredFreq(double value);
double eqStoredGain(double value);  // also the range
double eqStoredQ(double value);
double eqStoredAttack(double value);
double eqStoredRelease(double value);
// The cut slope nearest to the value by ratio; a tie goes to the flatter slope.
qint64 eqNearestSlope(double value);

} // namespace app
