/*
 * Writes a date as day, English month and year, taking the month from a fixed table.
 */
#include "app/ui/settings/ks/ks_day.h"

#include <array>

namespace app {

QString ksDay(const QDateTime& time) {
    static const std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = time.date();
    // An invalid date has month 0, which would index before the table, so it gives an empty
    // string.
    if (!day.isValid()) return {};
    return QStringLiteral("%1 %2 %3").arg(day.day()).arg(QLatin1String(months[day.month() - 1])).arg(day.year());
}

} // namespace app
