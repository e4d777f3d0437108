/*
 * Paints a key cap from one Look value, which holds its state, its own light and the light of its
 * two neighbours. The property setters copy the stored look, alter one part and hand it to
 * change(), which drops equal looks, stores new ones, signals and asks for a repaint. paint() then
 * passes the item's size and look to the static paintCap, which builds the cap from back to front.
 * The face geometry comes from faceIn for both the drawing and the faceRect property, so the two
 * agree.
 */
#include "app/eq/ui/kit/eq_keycap_painter.h"

#include "app/eq/ui/kit/eq_key_lights.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace app {
namespace {

QColor capAlpha(QColor colour, double share) {
    // Multiplies the alpha the colour already has. The clamp matters for an intensity above 1: a
    // share of 0.7 × 2 = 1.4 becomes 1.
    colour.setAlphaF(float(std::clamp(colour.alphaF() * share, 0.0, 1.0)));
    return colour;
}

QColor capWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, float(std::clamp(opacity, 0.0, 1.0))); }

QColor capColourOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    return value.value<QColor>();
}

QVariant capVariantOf(const QColor& colour) { return colour.isValid() ? QVariant(colour) : QVariant(); }

QPainterPath capRounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A radial gradient over `face` centred at (cx, cy) in the face's own −1 … 1 coordinates.
QRadialGradient capFaceGlow(const QRectF& face, double cx, double cy, double radiusShare) {
    // On a 32 × 32 face at the origin, (0.18, −0.3) gives the centre (18.88, 11.2), and a radius
    // share of 0.75 gives 24. The shorter side sets the radius, so a wide cap does not get a wider
    // glow.
    const QPointF centre(face.center().x() + cx * face.width() / 2, face.center().y() + cy * face.height() / 2);
    return QRadialGradient(centre, radiusShare * std::min(face.width(), face.height()));
}

} // namespace

EqKeycapPainter::EqKeycapPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    // The face rectangle is computed from the item's size, so bindings to faceRect must hear of
    // each resize as well as of latching.
    connect(this, &QQuickItem::widthChanged, this, &EqKeycapPainter::faceChanged);
    connect(this, &QQuickItem::heightChanged, this, &EqKeycapPainter::faceChanged);
}

void EqKeycapPainter::change(const Look& look) {
    if (look == look_) return;
    // Of the parts of the look, only latched moves the face, because insets() depends on nothing
    // else. It is compared before look_ is overwritten; the signals follow the store so that their
    // handlers read the new look.
    const bool face = look.latched != look_.latched;
    look_ = look;
    Q_EMIT lookChanged();
    if (face) Q_EMIT faceChanged();
    update();
}

void EqKeycapPainter::setLatched(bool latched) {
    changePart(&Look::latched, latched);
}

void EqKeycapPainter::setHovered(bool hovered) {
    changePart(&Look::hovered, hovered);
}

QVariant EqKeycapPainter::light() const { return capVariantOf(look_.light); }

void EqKeycapPainter::setLight(const QVariant& light) {
    changePart(&Look::light, capColourOf(light));
}

void EqKeycapPainter::setIntensity(double intensity) {
    changePart(&Look::intensity, intensity);
}

QVariant EqKeycapPainter::leftLight() const { return capVariantOf(look_.leftLight); }

void EqKeycapPainter::setLeftLight(const QVariant& light) {
    changePart(&Look::leftLight, capColourOf(light));
}

QVariant EqKeycapPainter::rightLight() const { return capVariantOf(look_.rightLight); }

void EqKeycapPainter::setRightLight(const QVariant& light) {
    changePart(&Look::rightLight, capColourOf(light));
}

// In a 40 × 40 box the latched face spans y 3 to 37 and the unlatched one y 2 to 34. The sides
// stay at 4, so latching moves the face only vertically.
QMarginsF EqKeycapPainter::insets(bool latched) { return latched ? QMarginsF(4, 3, 4, 3) : QMarginsF(4, 2, 4, 6); }

QRectF EqKeycapPainter::faceIn(const QRectF& box, bool latched) { return box.marginsRemoved(insets(latched)); }

void EqKeycapPainter::paint(QPainter* painter) { paintCap(*painter, QRectF(0, 0, width(), height()), look_); }

void EqKeycapPainter::paintCap(QPainter& p, const QRectF& box, const Look& look) {
    if (box.isEmpty()) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPainterPath outer = capRounded(box, radius);
    const QRectF faceRect = faceIn(box, look.latched);
    const QPainterPath face = capRounded(faceRect, faceRadius);
    // With the odd-even rule, points inside the face are enclosed by both outlines and drop out,
    // which leaves only the band between cap and face for the bezel.
    QPainterPath ring = outer;
    ring.addPath(face);
    ring.setFillRule(Qt::OddEvenFill);
    // Hovering lifts the white layers of body, plain bezel and plain face edge by 0.03, and only
    // on an unlatched cap.
    const double h = look.hovered && !look.latched ? 0.03 : 0;
    const double i = look.intensity;
    const bool lit = look.light.isValid();
    const QColor light = look.light;
    // Keeps the layers inside the rounded cap. The corner glints need it: the face ends 4 from the
    // side, so a glint of radius 6 would reach 2 beyond the box. This replaces any clip the
    // painter had.
    p.setClipPath(outer);

    if (!look.latched) p.fillPath(outer, capWhite(0.03 + h));                  // body
    if (lit) p.fillPath(outer, capAlpha(light, 0.08 * i));                     // wash
    // An unlatched cap with a light gets both bezels, the lit one over the plain one; a latched
    // cap with a light gets only the lit one.
    if (!look.latched || !lit) {                                            // bezel, plain
        QLinearGradient bezel(box.topLeft(), box.bottomLeft());
        bezel.setColorAt(0, capWhite(0.06 + h));
        bezel.setColorAt(1, capWhite(0.12 + h));
        p.fillPath(ring, bezel);
    }
    if (lit) {                                                              // bezel, lit
        QLinearGradient bezel(box.topLeft(), box.bottomRight());
        bezel.setColorAt(0, capAlpha(light, 0.08 * i));
        bezel.setColorAt(0.55, capAlpha(light, 0.26 * i));
        bezel.setColorAt(1, capAlpha(light, 0.55 * i));
        p.fillPath(ring, bezel);
    }
    // The spill starts at the edge next to the neighbour and is gone at the middle: on a cap 50
    // wide its share is 0.3 at the edge, 0.12 at 6 and 0 at 25. Light from the left and the right
    // therefore never overlaps. This cap's own intensity does not scale it.
    const auto side = [&](const QColor& neighbour, bool fromLeft) {         // neighbours
        if (!neighbour.isValid()) return;
        QLinearGradient spill(fromLeft ? box.topLeft() : box.topRight(), fromLeft ? box.topRight() : box.topLeft());
        spill.setColorAt(0, capAlpha(neighbour, 0.3));
        spill.setColorAt(0.12, capAlpha(neighbour, 0.12));
        spill.setColorAt(0.5, capAlpha(neighbour, 0));
        spill.setColorAt(1, capAlpha(neighbour, 0));
        p.fillPath(outer, spill);
    };
    side(look.leftLight, true);
    side(look.rightLight, false);
    {                                                                       // well
        QLinearGradient well(faceRect.topLeft(), faceRect.bottomLeft());
        well.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.12f));
        well.setColorAt(1, capWhite(0.02));
        p.fillPath(face, well);
    }
    if (lit) {
        // The centre of the glow is mixed 65 % towards white, so it reads as a hot spot above and
        // right of the middle, while the outer stops keep the pure colour.
        QRadialGradient glow = capFaceGlow(faceRect, 0.18, -0.3, 0.75);        // glow
        glow.setColorAt(0, capAlpha(eqMix(light, Qt::white, 0.65), 0.7 * i));
        glow.setColorAt(0.1, capAlpha(light, 0.45 * i));
        glow.setColorAt(0.35, capAlpha(light, 0.12 * i));
        glow.setColorAt(1, capAlpha(light, 0));
        p.fillPath(face, glow);
        QRadialGradient under = capFaceGlow(faceRect, -0.65, 0.75, 0.5);       // under-glow
        under.setColorAt(0, capAlpha(light, 0.28 * i));
        under.setColorAt(1, capAlpha(light, 0));
        p.fillPath(face, under);
        struct Glint {
            QPointF at;
            double share;
            double radius;
        };
        // Shares and radii differ by corner, with the bottom right strongest, in line with the lit
        // bezel that brightens towards the same corner.
        for (const Glint& glint : {Glint{faceRect.topLeft(), 0.14, 3.5}, Glint{faceRect.topRight(), 0.5, 5},
                                   Glint{faceRect.bottomLeft(), 0.32, 4.5}, Glint{faceRect.bottomRight(), 0.6, 6}}) {
            QRadialGradient shine(glint.at, glint.radius);                  // glints
            shine.setColorAt(0, capAlpha(light, glint.share * i));
            shine.setColorAt(1, capAlpha(light, 0));
            p.setBrush(shine);
            p.drawEllipse(glint.at, glint.radius, glint.radius);
        }
        // The strip runs from 12 % to 92 % of the face's width, and its peak lies at 0.12 + 0.8 ×
        // 0.65 = 64 %.
        const QRectF lip(faceRect.left() + faceRect.width() * 0.12, faceRect.bottom() - 1.5, faceRect.width() * 0.8, 1.5);
        QLinearGradient lipLight(lip.topLeft(), lip.topRight());            // lip
        lipLight.setColorAt(0, capAlpha(light, 0));
        lipLight.setColorAt(0.65, capAlpha(light, 0.7 * i));
        lipLight.setColorAt(1, capAlpha(light, 0));
        p.fillRect(lip, lipLight);
    }
    // drawPath also fills with the current brush; without this reset the last glint's gradient
    // would be laid over the face.
    p.setBrush(Qt::NoBrush);
    if (!look.latched || !lit) {                                            // face edge, plain
        p.setPen(QPen(capWhite(0.14 + h), 1));
        p.drawPath(face);
    }
    if (lit) {                                                              // face edge, lit
        p.setPen(QPen(capAlpha(light, 0.32 * i), 1));
        p.drawPath(face);
    }
    // Takes off the pen of the face edge, which would otherwise outline the highlight oval.
    p.setPen(Qt::NoPen);
    {                                                                       // highlight
        const QRectF oval(faceRect.left() + faceRect.width() * 0.08, faceRect.top() + 1, faceRect.width() * 0.84,
                          faceRect.height() * 0.38);
        // The longer side sets the radius, so on a square face the shine fades out fully only at
        // the oval's left and right ends and is cut off softly above and below.
        QRadialGradient shine(oval.center(), std::max(oval.width(), oval.height()) / 2);
        shine.setColorAt(0, capWhite(look.latched ? 0.06 : 0.09));
        shine.setColorAt(1, capWhite(0));
        p.setBrush(shine);
        p.drawEllipse(oval);
    }
    {                                                                       // rim
        // A pen 1 wide covers half a unit on each side of its line. The half-unit inset keeps the
        // whole rim inside the clip, and the radius shrinks by the same half to stay parallel to
        // the cap's outline.
        const QRectF rim = box.adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient edge(box.topLeft(), box.bottomLeft());
        edge.setColorAt(0, capWhite(look.latched ? 0.26 : 0.42));
        edge.setColorAt(0.35, capWhite(0.07));
        edge.setColorAt(1, capWhite(look.latched ? 0.10 : 0.18));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QBrush(edge), 1));
        p.drawRoundedRect(rim, radius - 0.5, radius - 0.5);
    }
    // The painter is left without a clip and with the rim's pen set, so a caller that draws on
    // sets its own state.
    p.setClipping(false);
}

} // namespace app
