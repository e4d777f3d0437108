/*
 * Paints a small triangle in one of four directions. The direction string drives both the implicit
 * size, through sizeFor, and the transform in paint, so the two must agree on which strings lie
 * sideways. The setters ignore an unchanged value; otherwise they store it, signal and ask for a
 * repaint.
 */
#include "app/ui/fx/menus/peek_arrow.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace app {

PeekArrow::PeekArrow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    const QSizeF size = sizeFor(direction_);
    setImplicitSize(size.width(), size.height());
}

void PeekArrow::setDirection(const QString& direction) {
    if (direction_ == direction) return;
    direction_ = direction;
    const QSizeF size = sizeFor(direction_);
    // Set before the signal, so that handlers of directionChanged already see the new implicit
    // size.
    setImplicitSize(size.width(), size.height());
    emit directionChanged();
    update();
}

void PeekArrow::setFill(const QColor& colour) {
    if (fill_ == colour) return;
    fill_ = colour;
    emit fillChanged();
    update();
}

void PeekArrow::setEdge(const QColor& colour) {
    if (edge_ == colour) return;
    edge_ = colour;
    emit edgeChanged();
    update();
}

QSizeF PeekArrow::sizeFor(const QString& direction) {
    if (direction == QLatin1String("left") || direction == QLatin1String("right")) return {10, 18};
    // Any other string gets the upright size too, and paint then leaves the arrow pointing down.
    return {18, 10};
}

void PeekArrow::paint(QPainter* painter) {
    // Drawn pointing down in a frame whose base runs along the top, then turned to its direction.
    const double w = 18, d = 10;
    QTransform turn;
    // The tip at (9, 10) lands on (9, 0) for up, (10, 9) for right and (0, 9) for left.
    if (direction_ == QLatin1String("up")) turn = QTransform(1, 0, 0, -1, 0, d);
    else if (direction_ == QLatin1String("right")) turn = QTransform(0, 1, 1, 0, 0, 0);
    else if (direction_ == QLatin1String("left")) turn = QTransform(0, 1, -1, 0, d, 0);
    painter->setRenderHint(QPainter::Antialiasing);
    // Combined with the painter's present transform; replacing it would drop any scaling already
    // set there.
    painter->setTransform(turn, true);
    QPainterPath triangle;
    triangle.moveTo(0, 0);
    triangle.lineTo(w / 2, d);
    triangle.lineTo(w, 0);
    triangle.closeSubpath();
    painter->fillPath(triangle, fill_);
    QPainterPath sides;
    sides.moveTo(0, 0.5);
    sides.lineTo(w / 2, d - 0.5);
    sides.lineTo(w, 0.5);
    painter->strokePath(sides, QPen(edge_, 1));
}

} // namespace app
