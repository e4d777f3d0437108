/*
 * Turns a list of rectangle and colour maps into typed spills and paints each one as a radial
 * gradient inside an ellipse. The setter parses and compares, and asks for a repaint only when the
 * parsed spills differ. paint() hands the stored list to a static function that needs no item, so
 * the same glow can be drawn on another painter.
 */
#include "app/eq/ui/kit/eq_spill_painter.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVariantMap>

#include <algorithm>

namespace app {
namespace {

QColor spillFaded(QColor colour, double share) {
    colour.setAlphaF(float(colour.alphaF() * share));
    return colour;
}

} // namespace

EqSpillPainter::EqSpillPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void EqSpillPainter::setSpills(const QVariantList& spills) {
    QList<Spill> list;
    for (const QVariant& value : spills) {
        const QVariantMap fields = value.toMap();
        const QColor colour = fields.value(QStringLiteral("colour")).value<QColor>();
        if (colour.isValid()) list << Spill{fields.value(QStringLiteral("rect")).toRectF(), colour};
    }
    // Kept as given even when nothing visible changes, so the getter also returns entries dropped
    // for an invalid colour.
    given_ = spills;
    if (list == spills_) return;
    spills_ = list;
    Q_EMIT spillsChanged();
    update();
}

void EqSpillPainter::paint(QPainter* painter) { paintSpills(*painter, spills_); }

void EqSpillPainter::paintSpills(QPainter& painter, const QList<Spill>& spills) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Spill& spill : spills) {
        const QPointF centre = spill.rect.center() + QPointF(0, 5);
        const QSizeF size(spill.rect.width() + 40, spill.rect.height() + 30);
        const QRectF oval(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
        // The radius is half the shorter side: a 60 by 40 rectangle gives a 100 by 70 oval and a
        // radius of 35, so the glow has faded out before the oval's left and right ends.
        QRadialGradient glow(centre, std::min(size.width(), size.height()) / 2);
        glow.setColorAt(0, spillFaded(spill.colour, 0.26));
        glow.setColorAt(0.5, spillFaded(spill.colour, 0.10));
        glow.setColorAt(1, spillFaded(spill.colour, 0));
        painter.setBrush(glow);
        painter.drawEllipse(oval);
    }
}

} // namespace app
