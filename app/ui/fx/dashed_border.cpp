/*
 * Strokes a dashed rounded rectangle along the item's bounds, and a changed colour or radius
 * requests a repaint through update().
 */
#include "app/ui/fx/dashed_border.h"

#include "app/ui/fx/dashed_outline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace app {

DashedBorder::DashedBorder(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void DashedBorder::setColor(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    emit colorChanged();
    update();
}

void DashedBorder::setRadius(double radius) {
    if (qFuzzyCompare(radius_, radius)) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void DashedBorder::paint(QPainter* painter) {
    QPainterPath outline;
    // The radius is held to half the shorter side: 20 on a 100 by 24 item becomes 12.
    const double r = std::min({radius_, width() / 2, height() / 2});
    outline.addRoundedRect(QRectF(0, 0, width(), height()), r, r);
    painter->setRenderHint(QPainter::Antialiasing);
    // The pen is solid because the dashes are already in the path.
    painter->strokePath(dashedPath(outline), QPen(colour_, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

} // namespace app
