/*
 * Picks the singular for exactly 1 and the plural for any other count, 0 and -1 included.
 */
#include "ks_core/base/count_text.h"

namespace ks {

QString countWord(qint64 count, const QString& one, const QString& many) { return count == 1 ? one : many; }

QString countText(qint64 count, const QString& one, const QString& many) {
    return QString::number(count) + QLatin1Char(' ') + countWord(count, one, many);
}

} // namespace ks
