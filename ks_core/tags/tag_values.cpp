/*
 * Reads numbers, years and plain text out of the text of tags, with an empty optional standing for
 * anything unusable, so nothing here throws. Gains, peaks and tempos pass through firstNumberIn,
 * which tolerates text around the number, and are then checked against a range. Track numbers,
 * totals and years must instead begin with their digits. The functions keep no state besides the
 * compiled patterns.
 */
#include "ks_core/tags/tag_values.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace ks::tag_values {
namespace {

// A unit or label around the number is skipped: "-7,25 dB" matches "-7,25", which becomes -7.25.
std::optional<double> firstNumberIn(const QString& text) {
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+(?:[.,]\\d*)?|[.,]\\d+)"));
    const auto match = number.match(text);
    if (!match.hasMatch()) return std::nullopt;
    QString digits = match.captured(0);
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> keptGain(std::optional<double> gain) {
    if (gain && std::abs(*gain) <= 60.0) return gain;
    return std::nullopt;
}

} // namespace

std::optional<QString> clean(const QString& text) {
    QString cleaned = text;
    cleaned.remove(QChar(u'\0'));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty()) return std::nullopt;
    return cleaned;
}

QStringList cleanAll(const QStringList& values) {
    QStringList kept;
    for (const auto& value : values) {
        if (auto cleaned = clean(value)) kept.append(*cleaned);
    }
    return kept;
}

std::optional<int> leadingPositiveInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && trimmed.at(end).isDigit() && trimmed.at(end).unicode() < 128) ++end;
    // Nine digits at most (999999999) fit an int, so toInt cannot overflow; ten or more count as
    // absent.
    if (end == 0 || end > 9) return std::nullopt;
    const int value = trimmed.left(end).toInt();
    if (value <= 0) return std::nullopt;
    return value;
}

std::optional<int> totalAfterSlash(const QString& text) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0) return std::nullopt;
    return leadingPositiveInteger(text.mid(slash + 1));
}

std::optional<double> leadingNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+(?:[.,]\\d+)?)"));
    const auto match = number.match(text);
    if (!match.hasMatch()) return std::nullopt;
    QString digits = match.captured(1);
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = digits.toDouble();
    // Overflow gives infinity, and the pattern admits no sign, so the largest positive double is
    // the right bound.
    return std::isfinite(value) ? value : std::numeric_limits<double>::max();
}

std::optional<qint64> wholeNumberOf(double value) {
    if (!std::isfinite(value) || value != std::trunc(value)) return std::nullopt;
    // 2^63 is the first double beyond the range; the conversion of anything from there is undefined.
    constexpr double beyond = 9223372036854775808.0;
    if (value >= beyond) return std::numeric_limits<qint64>::max();
    // -2^63 itself is a valid qint64 and exact as a double, hence the strict comparison here and
    // ">=" above.
    if (value < -beyond) return std::numeric_limits<qint64>::min();
    return qint64(value);
}

std::optional<int> leadingFourDigitYear(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 4) return std::nullopt;
    for (int i = 0; i < 4; ++i) {
        const QChar c = trimmed.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    const int year = trimmed.left(4).toInt();
    if (year == 0) return std::nullopt;
    return year;
}

std::optional<double> gainOf(const QString& text) { return keptGain(firstNumberIn(text)); }

std::optional<double> peakOf(const QString& text) {
    const auto peak = firstNumberIn(text);
    if (peak && *peak > 0.0 && *peak <= 100.0) return peak;
    return std::nullopt;
}

std::optional<double> r128GainOf(const QString& text) {
    const auto value = firstNumberIn(text);
    if (!value) return std::nullopt;
    // "-512" gives -2 + 5 = 3 dB. The limit applies to the sum, so values from -16640 to 14080 are
    // kept.
    return keptGain(std::trunc(*value) / 256.0 + 5.0);
}

std::optional<int> bpmOf(const QString& text) {
    const auto value = firstNumberIn(text);
    if (!value) return std::nullopt;
    // Halves round away from zero: "127,5" gives 128, while "0.4" rounds to 0 and is dropped.
    const auto rounded = std::lround(*value);
    if (rounded <= 0 || rounded > 100000) return std::nullopt;
    return int(rounded);
}

} // namespace ks::tag_values
