/*
 * Inserts commas from the right end, so positions still to visit do not shift: 1234567 takes them
 * at 4, then 1.
 */
#include "ks_core/base/thousands.h"

namespace ks {

QString thousands(qint64 number) {
    const bool negative = number < 0;
    QString digits = QString::number(negative ? -number : number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace ks
