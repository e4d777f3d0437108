#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ks::tag_values {

// The parsing rules shared by every tag format: how a tag's text becomes a value.

// NUL characters removed and trimmed; a blank text counts as absent.
std::optional<QString> clean(const QString& text);
// Every value cleaned, blank ones dropped, order kept.
QStringList cleanAll(const QStringList& values);

// The whole number at the start of the text ("3/12" gives 3, "2020-05-01" gives 2020); absent
// when the text does not start with a digit or the number is 0 or less.
std::optional<int> leadingPositiveInteger(const QString& text);
// What follows the first slash of "3/12" as a positive whole number.
std::optional<int> totalAfterSlash(const QString& text);
// The leading number after any white space: digits, optionally a point or comma and more digits.
// A number too large for a double is taken as the largest one.
std::optional<double> leadingNumber(const QString& text);
// A whole number read from a tag as an integer, clamped to the integer's range; absent when it has a
// fraction or is not finite.
std::optional<qint64> wholeNumberOf(double value);
// A year from the first four characters, which must be digits; "0000" counts as absent.
std::optional<int> leadingFourDigitYear(const QString& text);

// ReplayGain values: the first number anywhere in the text, a comma counting as the decimal point.
// Gains are kept when their magnitude is at most 60 dB, peaks when above 0 and at most 100.
std::optional<double> gainOf(const QString& text);
std::optional<double> peakOf(const QString& text);
// An R128 gain: the integer value divided by 256, plus 5 dB, then kept as a gain is.
std::optional<double> r128GainOf(const QString& text);

// A tempo rounded to a whole number, kept only when above 0.
std::optional<int> bpmOf(const QString& text);

} // namespace ks::tag_values
