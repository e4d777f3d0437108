/*
 * Paints one key of a joined group from a small value that describes its look. Each setter copies
 * that value, changes one field and passes it to change, which signals and repaints only on a real
 * difference. The outline and the painting are static and take all they need as arguments, so a
 * key can be drawn without an item.
 */
#include "app/eq/ui/kit/eq_group_key_painter.h"

#include "app/eq/ui/eq_tokens.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace app {
namespace {

QColor groupAlpha(QColor colour, double share) {
    // Scales the colour's own alpha, so a light that is already translucent stays proportionally
    // fainter.
    colour.setAlphaF(float(colour.alphaF() * share));
    return colour;
}

} // namespace

EqGroupKeyPainter::EqGroupKeyPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void EqGroupKeyPainter::change(const Look& look) {
    if (look == look_) return;
    look_ = look;
    Q_EMIT lookChanged();
    update();
}

void EqGroupKeyPainter::setLatched(bool latched) {
    changePart(&Look::latched, latched);
}

void EqGroupKeyPainter::setHovered(bool hovered) {
    changePart(&Look::hovered, hovered);
}

void EqGroupKeyPainter::setLit(const QVariant& lit) {
    // Undefined or null from QML becomes an invalid colour, which stands for no light.
    changePart(&Look::lit, lit.isValid() && !lit.isNull() ? lit.value<QColor>() : QColor());
}

void EqGroupKeyPainter::setRoundLeft(bool round) {
    changePart(&Look::roundLeft, round);
}

void EqGroupKeyPainter::setRoundRight(bool round) {
    changePart(&Look::roundRight, round);
}

// Runs clockwise from the top left. arcTo counts angles counter-clockwise, hence the sweeps of
// -90. For a square corner the radius is 0 and the two lines simply meet.
QPainterPath EqGroupKeyPainter::outline(const QRectF& box, bool roundLeft, bool roundRight) {
    const double l = roundLeft ? radius : 0;
    const double r = roundRight ? radius : 0;
    QPainterPath path;
    path.moveTo(box.left() + l, box.top());
    path.lineTo(box.right() - r, box.top());
    if (r > 0) path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(box.right(), box.bottom() - r);
    if (r > 0) path.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(box.left() + l, box.bottom());
    if (l > 0) path.arcTo(QRectF(box.left(), box.bottom() - 2 * l, 2 * l, 2 * l), 270, -90);
    path.lineTo(box.left(), box.top() + l);
    if (l > 0) path.arcTo(QRectF(box.left(), box.top(), 2 * l, 2 * l), 180, -90);
    path.closeSubpath();
    return path;
}

void EqGroupKeyPainter::paint(QPainter* painter) { paintKey(*painter, QRectF(0, 0, width(), height()), look_); }

void EqGroupKeyPainter::paintKey(QPainter& p, const QRectF& box, const Look& look) {
    if (box.isEmpty()) return;
    const EqColors& c = EqColors::standard();
    p.setRenderHint(QPainter::Antialiasing);
    // Without this the indicator bar below would get an outline.
    p.setPen(Qt::NoPen);
    const QPainterPath shape = outline(box, look.roundLeft, look.roundRight);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    if (look.latched) {
        fill.setColorAt(0, c.nearBlack);
        fill.setColorAt(1, c.panel);
    } else if (look.hovered) {
        fill.setColorAt(0, c.raisedHigh);
        fill.setColorAt(1, c.raised.lighter(125));
    } else {
        fill.setColorAt(0, c.raised);
        fill.setColorAt(1, c.plot);
    }
    p.fillPath(shape, fill);
    // A light shows only on a latched key; otherwise the background is all there is.
    if (!look.latched || !look.lit.isValid()) return;
    // The smaller side sets the glow's reach: 0.9 * 28 = 25.2 for a key of 40 by 28.
    QRadialGradient glow(box.center(), 0.9 * std::min(box.width(), box.height()));
    glow.setColorAt(0, groupAlpha(look.lit, 0.24));
    glow.setColorAt(1, groupAlpha(look.lit, 0));
    p.fillPath(shape, glow);
    p.setBrush(groupAlpha(look.lit, 0.8));
    // The bar is 2 high and ends 2 above the bottom, inset by 6 at each side: in a key of 40 by 28
    // at the origin it covers x 6 to 34 and y 24 to 26.
    p.drawRoundedRect(QRectF(box.left() + 6, box.bottom() - 2 - 2, box.width() - 12, 2), 1, 1);
}

} // namespace app
