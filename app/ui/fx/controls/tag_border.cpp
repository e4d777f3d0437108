/*
 * Strokes a frame that is rounded on its right side only, whole or cut into dashes. A setter that
 * gets a new value stores it, signals it and calls update(), which has Qt schedule paint().
 */
#include "app/ui/fx/controls/tag_border.h"

#include "app/ui/fx/controls/dashed_outline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace app {

TagBorder::TagBorder(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void TagBorder::setColor(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    emit colorChanged();
    update();
}

void TagBorder::setDashed(bool on) {
    if (dashed_ == on) return;
    dashed_ = on;
    emit dashedChanged();
    update();
}

void TagBorder::paint(QPainter* painter) {
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (box.width() <= 0 || box.height() <= 0) return;
    // Small boxes reduce the radius so that the two arcs never overlap: a box 6 high gets 3.
    const double r = std::min({4.0, box.width() / 2, box.height() / 2});
    QPainterPath outline;
    outline.moveTo(box.left(), box.top());
    outline.lineTo(box.right() - r, box.top());
    // Qt measures angles counter-clockwise from three o'clock, so the negative sweep runs
    // clockwise from the top edge into the right one.
    outline.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    outline.lineTo(box.right(), box.bottom() - r);
    outline.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    outline.lineTo(box.left(), box.bottom());
    outline.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(QRectF(1, 0, width() - 1, height()));
    const QPen pen(colour_, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter->strokePath(dashed_ ? dashedPath(outline) : outline, pen);
}

} // namespace app
