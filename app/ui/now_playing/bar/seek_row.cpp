/*
 * Builds the time texts with formatDuration, the same formatter for shown and measured text, so a
 * slot's width follows the real format.
 */
#include "app/ui/now_playing/bar/seek_row.h"

#include "app/ui/fx/text/credit_lines.h"

#include <algorithm>

namespace app {

QString SeekRow::elapsed(ks::Duration position) {
    return formatDuration(position);
}

QString SeekRow::remaining(ks::Duration position, ks::Duration duration) {
    if (duration <= ks::Duration::zero()) return {};
    // A position past the duration counts as zero left.
    return QStringLiteral("-") + formatDuration(std::max(ks::Duration::zero(), duration - position));
}

QString SeekRow::slotText(ks::Duration duration) {
    QString text = QStringLiteral("-") + formatDuration(duration);
    for (QChar& c : text)
        if (c.isDigit()) c = QLatin1Char('0');
    return text;
}

} // namespace app
