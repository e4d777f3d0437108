/*
 * Maps a knob's value to a position on its scale and draws the dial from that position.
 * EqKnobScale does the arithmetic, and the dial, its QML calls and its painting share the one
 * scale_ member. Setters that affect the mapping note the value and origin positions, store the
 * new part and call changed(), which signals and repaints only if a position moved.
 */
#include "app/eq/ui/kit/eq_knob_dial.h"

#include "app/eq/ui/eq_tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

// std::clamp requires its upper bound not to be below the lower one. With min 5 and max 3, as can
// happen while bounds are set one after the other, the result is 5.
double EqKnobScale::limited(double x) const { return std::clamp(x, min, std::max(min, max)); }

double EqKnobScale::t(double x) const {
    const double v = limited(x);
    // An empty or reversed range would divide by zero or run backwards, so everything sits at the
    // low end.
    if (max <= min) return 0;
    // On 20 … 20000, 200 sits at ln 10 / ln 1000 = 1/3; valueAt(1/3) leads back to 200.
    if (log) return min > 0 ? std::log(v / min) / std::log(max / min) : 0;
    return (v - min) / (max - min);
}

double EqKnobScale::valueAt(double t) const {
    const double at = std::clamp(t, 0.0, 1.0);
    if (log) return min * std::pow(max / min, at);
    return min + at * (max - min);
}

double EqKnobScale::stepped(double value, int n) const {
    // A negative n steps down: on a logarithmic scale with step 2, 100 and n = −1 give 50.
    return limited(log ? value * std::pow(step, n) : value + n * step);
}

QString eqKnobSay(double x, const QString& unit) {
    const double size = std::abs(x);
    const int decimals = size >= 100 ? 0 : size >= 10 ? 1 : 2;
    QString text = QString::number(x, 'f', decimals);
    // Rounding can leave a bare minus sign: −0.004 prints as "-0.00" and is spoken as "0.00".
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0) text.remove(0, 1);
    if (unit.isEmpty() || unit == QStringLiteral("kHz")) return text;
    return text + QLatin1Char(' ') + unit;
}

EqKnobDial::EqKnobDial(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(38, 38);
}

double EqKnobDial::originPosition() const { return origin_.isValid() ? scale_.t(origin_.toDouble()) : 0; }

void EqKnobDial::changed(double positionBefore, double originBefore) {
    Q_EMIT scaleChanged();
    if (position() != positionBefore || originPosition() != originBefore) update();
}

void EqKnobDial::setValue(double value) {
    if (value_ == value) return;
    // Both positions must be read before the store, or changed() would compare the new state with
    // itself.
    const double p = position(), o = originPosition();
    value_ = value;
    changed(p, o);
}

void EqKnobDial::setMin(double min) {
    if (scale_.min == min) return;
    const double p = position(), o = originPosition();
    scale_.min = min;
    changed(p, o);
}

void EqKnobDial::setMax(double max) {
    if (scale_.max == max) return;
    const double p = position(), o = originPosition();
    scale_.max = max;
    changed(p, o);
}

void EqKnobDial::setLog(bool log) {
    if (scale_.log == log) return;
    const double p = position(), o = originPosition();
    scale_.log = log;
    changed(p, o);
}

void EqKnobDial::setStep(double step) {
    if (scale_.step == step) return;
    scale_.step = step;
    // The step has no part in the drawing, so no repaint is needed.
    Q_EMIT scaleChanged();
}

void EqKnobDial::setOrigin(const QVariant& origin) {
    // Null is turned into an invalid variant because originPosition() tests only isValid(); a null
    // kept as it is would be converted to a number.
    const QVariant given = origin.isNull() ? QVariant() : origin;
    if (origin_ == given) return;
    const double p = position(), o = originPosition();
    origin_ = given;
    changed(p, o);
}

void EqKnobDial::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    Q_EMIT lookChanged();
    update();
}

void EqKnobDial::setFocused(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    Q_EMIT lookChanged();
    update();
}

void EqKnobDial::paint(QPainter* painter) {
    const EqColors& colours = EqColors::standard();
    // Lengths are in thirtieths of the width, so the face, with radius 9, and the arcs, with
    // radius 12, grow with the item. The outline of the face stays 1 wide.
    const double s = width() / 30;
    const QPointF c(width() / 2, height() / 2);
    const double t = position();
    painter->setRenderHint(QPainter::Antialiasing, true);

    painter->setPen(Qt::NoPen);
    painter->setBrush(active_ ? colours.raisedHigh : colours.raised);
    painter->drawEllipse(c, 9 * s, 9 * s);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(focused_ ? colours.lightViolet : colours.dimGrey, 1));
    painter->drawEllipse(c, 9 * s, 9 * s);

    // QPainter's arcs run counter-clockwise in sixteenths of a degree; the dial's angles run
    // clockwise with y down, hence the minus signs.
    const QRectF square(c.x() - 12 * s, c.y() - 12 * s, 24 * s, 24 * s);
    const auto arc = [&](double from, double sweep, const QColor& colour) {
        QPen pen(colour, 2 * s);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->drawArc(square, int(std::lround(-from * 16)), int(std::lround(-sweep * 16)));
    };
    // The track starts at the lower left (135°) and ends at the lower right (405°); position 0.5
    // points straight up at 270°.
    arc(135, 270, colours.border);
    const double lo = std::min(t, originPosition());
    const double hi = std::max(t, originPosition());
    // Origin 0.5 and value 0.75 give a start of 270° and a sweep of 67.5°. Taking the lower
    // position first lets the arc grow either way from the origin, and below 0.27° it is left out.
    if (hi - lo > 0.001) arc(135 + lo * 270, (hi - lo) * 270, colours.lightViolet);

    const double angle = (135 + t * 270) * std::numbers::pi / 180;
    // The pointer is 7.44 units long, and with its round cap it ends at 8.44, inside the face's
    // radius of 9.
    const double length = 12 * s * 0.62;
    QPen pointer(colours.nearWhite, 2 * s);
    pointer.setCapStyle(Qt::RoundCap);
    painter->setPen(pointer);
    painter->drawLine(c, c + QPointF(std::cos(angle) * length, std::sin(angle) * length));
}

} // namespace app
