/*
 * Turns drags, wheel steps and keys into a position from 0 to count - 1, and paints the dial that
 * shows it. User input ends in `SpeedKnobState::set`, which clamps it, moves `current_` and emits
 * `chosen`; the owner's answer comes back through `setValue`, which does not emit `chosen`, so the
 * two cannot loop. A drag runs from `dragStarted` through `dragMoved` to `dragEnded`, and moves
 * outside it are ignored. `KnobPainter` keeps its own values, repaints when one changes and takes
 * its geometry from the static `dial`.
 */
#include "app/visualizer/panel/speed_knob.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

void SpeedKnobState::setValue(int value) {
    // Every pass of the owner's value sets the knob's own position back to it.
    current_ = value;
    Q_EMIT currentChanged();
    // This return must stay below the reset of `current_`. If the knob has run ahead to 4 and the
    // owner passes 2 again, `value_` is unchanged but the knob still goes back to 2.
    if (value == value_) return;
    value_ = value;
    Q_EMIT valueChanged();
}

void SpeedKnobState::setCount(int count) {
    // At least one position keeps the upper bound in `set` from falling below 0, which std::clamp
    // does not allow.
    count = std::max(count, 1);
    if (count == count_) return;
    count_ = count;
    Q_EMIT countChanged();
}

void SpeedKnobState::setDefaultValue(int value) {
    if (value == defaultValue_) return;
    defaultValue_ = value;
    Q_EMIT defaultValueChanged();
}

void SpeedKnobState::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    reportActivity();
}

void SpeedKnobState::set(int position) {
    position = std::clamp(position, 0, count_ - 1);
    // Pushing on against either end emits nothing more.
    if (position == current_) return;
    current_ = position;
    // `current_` is already new when `chosen` is emitted, so an owner that calls `setValue` from
    // its handler is not overwritten afterwards.
    Q_EMIT currentChanged();
    Q_EMIT chosen(position);
}

void SpeedKnobState::dragStarted() {
    dragStart_ = current_;
    dragDistance_ = 0;
    dragging_ = true;
    reportActivity();
}

void SpeedKnobState::dragMoved(double dy) {
    if (!dragging_) return;
    // The position comes from the start and the whole distance, so small moves add up instead of
    // being rounded away. From position 2, 12 pixels up give 2.46 and stay at 2; 13 give 2.5 and
    // move to 3.
    dragDistance_ -= dy;
    // std::round rounds halves away from zero.
    set(int(std::round(dragStart_ + dragDistance_ / dragPerPosition)));
}

void SpeedKnobState::dragEnded() {
    if (!dragging_) return;
    dragging_ = false;
    reportActivity();
}

void SpeedKnobState::wheel(double dy) {
    // The size of the delta is ignored: one event is one position, and 0 does nothing.
    if (dy < 0) step(1);
    else if (dy > 0) step(-1);
}

// An arrow or Home and End count as taken even when the knob is already at its end.
bool SpeedKnobState::key(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Right: step(1); return true;
    case Qt::Key_Down:
    case Qt::Key_Left: step(-1); return true;
    case Qt::Key_Home: set(0); return true;
    case Qt::Key_End: set(count_ - 1); return true;
    default: return false;
    }
}

void SpeedKnobState::reportActivity() {
    Q_EMIT activeChanged();
    // The two causes are joined, so ending a drag while the knob has focus still reports true.
    Q_EMIT activity(dragging_ || focused_);
}

KnobPainter::KnobPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &KnobPainter::changed, this, [this] { update(); });
}

QPointF KnobPainter::direction(double position, int count) {
    // A single position would divide by zero, so it gets one step. With 5 positions, 0 lies at
    // -135 degrees from the top, 2 at the top and 4 at +135.
    const double steps = std::max(count - 1, 1);
    const double theta = position * (3 * std::numbers::pi / 2) / steps - 3 * std::numbers::pi / 4;
    return {std::sin(theta), -std::cos(theta)};
}

KnobPainter::Dial KnobPainter::dial(double side, double value, int selected, int count, bool focused) {
    Dial d;
    const double c = side / 2;
    d.centre = QPointF(c, c);
    const QPointF m = d.centre;
    for (int i = 0; i < count; ++i) {
        const QPointF dir = direction(i, count);
        const bool chosen = i == selected;
        Tick tick;
        // Lengths are shares of half the side: for a side of 100, ticks run from 36 to 45 and the
        // chosen one to 49.5.
        tick.line = QLineF(m + 0.72 * c * dir, m + (chosen ? 0.99 : 0.9) * c * dir);
        tick.width = chosen ? 2.6 : 1.8;
        tick.colour = chosen ? QColor::fromRgba(0xFF7C4DFF) : QColor(0x8C, 0x89, 0x95, 150);
        d.ticks.push_back(tick);
    }
    d.faceRadius = 0.6 * c;
    d.ringWidth = focused ? 1.6 : 1.0;
    d.ringColour = focused ? QColor::fromRgba(0xFF7C4DFF) : QColor::fromRgba(0xFF35333C);
    // The pointer follows the drawn value and the long tick the selected position, so at 1.5 the
    // pointer stands between two ticks.
    const QPointF dir = direction(value, count);
    d.pointer = QLineF(m + 0.14 * c * dir, m + 0.52 * c * dir);
    return d;
}

void KnobPainter::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    Q_EMIT changed();
}

void KnobPainter::setSelected(int selected) {
    if (selected == selected_) return;
    selected_ = selected;
    Q_EMIT changed();
}

void KnobPainter::setCount(int count) {
    count = std::max(count, 1);
    if (count == count_) return;
    count_ = count;
    Q_EMIT changed();
}

void KnobPainter::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    Q_EMIT changed();
}

void KnobPainter::paint(QPainter* painter) {
    // The largest square that fits is used, placed at the item's top left corner.
    const double side = std::min(width(), height());
    const Dial d = dial(side, value_, selected_, count_, focused_);
    painter->setRenderHint(QPainter::Antialiasing);
    for (const Tick& tick : d.ticks) {
        painter->setPen(QPen(tick.colour, tick.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawLine(tick.line);
    }
    // The face's light falls from the upper left: the gradient's centre sits at (-0.35, -0.4) of
    // the face's square, its radius half the square's side.
    const double r = d.faceRadius;
    const QPointF lit = d.centre + QPointF(-0.35 * r, -0.4 * r);
    QRadialGradient face(lit, r);
    face.setColorAt(0, QColor::fromRgba(0xFF28262E));
    face.setColorAt(1, QColor::fromRgba(0xFF16151A));
    // Without this the face would be outlined with the last tick's pen.
    painter->setPen(Qt::NoPen);
    painter->setBrush(face);
    painter->drawEllipse(d.centre, r, r);
    // The ring is an outline only; the brush left from the face would fill it again. The pointer
    // is drawn last, or the face would cover it.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(d.ringColour, d.ringWidth));
    painter->drawEllipse(d.centre, r, r);
    painter->setPen(QPen(QColor::fromRgba(0xFFEFEDF3), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawLine(d.pointer);
}

} // namespace app
