#include "app/ui/library/radios/radio_seams.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace app {

RadioSeams::RadioSeams(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

RadioSeams::Lines RadioSeams::linesFor(QSizeF box) {
    const double w = box.width();
    const double h = box.height();
    Lines made;
    made.width = std::min(w, h) >= 64 ? 2 : 1;
    for (const double t : {2.0 / 3.0, 4.0 / 3.0}) {
        const double a = t * (w + h) / 2;
        // From where the line leaves the left or bottom edge to where it meets the top or right one.
        const QPointF from = a > h ? QPointF(a - h, h) : QPointF(0, a);
        const QPointF to = a > w ? QPointF(w, a - w) : QPointF(a, 0);
        made.lines.append(QLineF(from, to));
    }
    return made;
}

void RadioSeams::paint(QPainter* painter) {
    const Lines seams = linesFor(size());
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0, 0, 0, int(0.55 * 255 + 0.5)));
    pen.setWidthF(seams.width);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    for (const QLineF& line : seams.lines) painter->drawLine(line);
}

} // namespace app
