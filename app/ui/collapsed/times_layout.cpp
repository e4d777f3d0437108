/*
 * Computes the rectangles of the two times and the tag from their measured sizes, and the texts of
 * the times. The QML singleton passes its calls on to these static functions, so no state is kept
 * between them.
 */
#include "app/ui/collapsed/times_layout.h"

#include "app/ui/fx/text/credit_lines.h"

#include <algorithm>

namespace app {

namespace {

QSizeF within(QSizeF size, QSizeF room) {
    // std::clamp needs an upper bound no lower than its lower one, hence the floor of 0 for a
    // negative room.
    return QSizeF(std::clamp(size.width(), 0.0, std::max(0.0, room.width())),
                  std::clamp(size.height(), 0.0, std::max(0.0, room.height())));
}

} // namespace

double TimesLayout::roomFor(double stripWidth, double playedWidth, double lengthWidth) {
    const double widest = std::max(playedWidth, lengthWidth);
    // The wider time counts on both sides to keep the tag centred. In a strip of 300 with times of
    // 40 and 50 the room is 300 - 2 * 58 = 184.
    return std::max(0.0, stripWidth - 2 * (widest + spare));
}

TimesLayout TimesLayout::place(QSizeF strip, QSizeF played, QSizeF length, std::optional<QSizeF> tag) {
    TimesLayout l;
    const double w = strip.width();
    const double h = strip.height();
    const QSizeF p = within(played, strip);
    const QSizeF n = within(length, strip);
    l.played = QRectF(0, (h - p.height()) / 2, p.width(), p.height());
    l.length = QRectF(w - n.width(), (h - n.height()) / 2, n.width(), n.height());
    l.tagRoom = roomFor(w, p.width(), n.width());
    if (tag) {
        const QSizeF t = within(*tag, QSizeF(l.tagRoom, h));
        l.tag = QRectF((w - t.width()) / 2, (h - t.height()) / 2, t.width(), t.height());
    }
    return l;
}

QString TimesLayout::playedText(qint64 positionMs, qint64 durationMs) {
    // A negative position counts as 0.
    return formatDuration(ks::Duration(durationMs > 0 ? std::max<qint64>(0, positionMs) * 1000 : 0));
}

QString TimesLayout::lengthText(qint64 durationMs) {
    return durationMs > 0 ? formatDuration(ks::Duration(durationMs * 1000)) : QString();
}

QVariantMap CompactTimes::place(QSizeF strip, QSizeF played, QSizeF length, QSizeF tag) const {
    // QSizeF::isEmpty is true when either side is zero or less, so a tag with width but no height
    // is left out as well.
    const TimesLayout l = TimesLayout::place(strip, played, length, tag.isEmpty() ? std::nullopt : std::optional(tag));
    return {{QStringLiteral("played"), l.played},
            {QStringLiteral("length"), l.length},
            {QStringLiteral("tagRoom"), l.tagRoom},
            {QStringLiteral("tag"), l.tag}};
}

} // namespace app
