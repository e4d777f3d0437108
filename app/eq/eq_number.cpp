#include "app/eq/eq_number.h"

#include <QRegularExpression>

#include <cmath>

namespace app {

std::optional<double> parseEqNumber(QString text, bool hz) {
    text.replace(QChar(0x2212), QLatin1Char('-'));
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace()) compact.append(c);
    double factor = 1;
    if (compact.endsWith(QLatin1Char('k')) || compact.endsWith(QLatin1Char('K'))) {
        compact.chop(1);
        factor = 1000;
    }
    if (compact.startsWith(QLatin1Char('+'))) compact.remove(0, 1);
    if (compact.contains(QLatin1Char(','))) {
        static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}(,\\d{3})+(\\.\\d+)?$"));
        // “1,234” is 1234 with hz and 1.234 without. In “1,234k” the comma is decimal even with
        // hz, and 1.234 times 1000 gives 1234.
        if (hz && factor == 1 && grouped.match(compact).hasMatch()) {
            compact.remove(QLatin1Char(','));
        } else {
            if (compact.contains(QLatin1Char('.')) || compact.count(QLatin1Char(',')) != 1) return std::nullopt;
            compact.replace(QLatin1Char(','), QLatin1Char('.'));
        }
    }
    static const QRegularExpression decimal(QStringLiteral("^-?(\\d+(\\.\\d+)?|\\.\\d+)$"));
    if (!decimal.match(compact).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = compact.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value * factor;
}

} // namespace app
