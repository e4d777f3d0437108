/*
 * Draws the moving parts of the signal path: a vertical rail with dots flowing down it, and the
 * sound waves or cross at the output. Setters emit lookChanged, which the constructors tie to
 * update(), so a changed property leads to a repaint. The rail's paint measures the nodes afresh,
 * passes their centres and the phase to eqFlowDots, and colours each dot by the segment it gets
 * back. Nothing here keeps time: the phase and t are set from outside and drive the motion.
 */
#include "app/eq/ui/signal_path/eq_signal_flow.h"

#include "app/eq/ui/eq_tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace app {

// Centres at heights 10, 40 and 80 with phase 0.5 give dots at 17, 31, 45, 59 and 73, on segments
// 0, 0, 1, 1 and 1. Phase 1 gives the dots of phase 0 without the topmost, so a phase that wraps
// from 1 to 0 shows no jump further down.
QList<EqFlowDot> eqFlowDots(const QList<QPointF>& centres, double phase) {
    QList<EqFlowDot> dots;
    if (centres.size() < 2) return dots;
    const double last = centres.last().y();
    int segment = 0;
    // Heights only grow, so the segment only moves forward; the bound keeps it on the last
    // segment, which has a node below it.
    for (double y = centres.first().y() + phase * EqFlowPainter::spacing; y < last; y += EqFlowPainter::spacing) {
        while (segment + 1 < centres.size() - 1 && y >= centres[segment + 1].y()) ++segment;
        dots.append({y, segment});
    }
    return dots;
}

EqFlowPainter::EqFlowPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &EqFlowPainter::lookChanged, this, [this] { update(); });
}

QVariantList EqFlowPainter::nodes() const {
    QVariantList list;
    for (const QPointer<QQuickItem>& node : nodes_) list.append(QVariant::fromValue(node.data()));
    return list;
}

void EqFlowPainter::setNodes(const QVariantList& nodes) {
    // Drops the old nodes' connections first, or items no longer on the rail would go on causing
    // repaints.
    for (const QPointer<QQuickItem>& node : nodes_)
        if (node) disconnect(node, nullptr, this, nullptr);
    nodes_.clear();
    for (const QVariant& value : nodes) {
        QQuickItem* node = value.value<QQuickItem*>();
        // A null entry keeps its place, since colourOf goes by the position in this list.
        nodes_.append(node);
        if (!node) continue;
        // A node that moves or changes size moves the rail.
        for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                            &QQuickItem::heightChanged, &QQuickItem::visibleChanged})
            connect(node, signal, this, [this] { update(); });
    }
    Q_EMIT lookChanged();
}

void EqFlowPainter::setColors(const QVariantList& colors) {
    if (colors == colors_) return;
    colors_ = colors;
    Q_EMIT lookChanged();
}

void EqFlowPainter::setPhase(double phase) {
    if (phase == phase_) return;
    phase_ = phase;
    Q_EMIT lookChanged();
}

QList<std::pair<int, QPointF>> EqFlowPainter::centres() const {
    QList<std::pair<int, QPointF>> list;
    for (int i = 0; i < nodes_.size(); ++i) {
        QQuickItem* node = nodes_[i];
        // Skipped nodes leave gaps in the indexes: with node 1 hidden, the list holds 0, 2, 3, and
        // each node keeps its own colour.
        if (!node || !node->isVisible() || node->width() <= 0 || node->height() <= 0) continue;
        list.append({i, node->mapToItem(this, QPointF(node->width() / 2, node->height() / 2))});
    }
    return list;
}

// Node 0 takes the first colour and the others the second. With a single colour in the list, the
// clamp gives it to them all.
QColor EqFlowPainter::colourOf(int node) const {
    if (colors_.isEmpty()) return EqColors::standard().mutedGrey;
    return colors_.at(std::min<int>(node == 0 ? 0 : 1, int(colors_.size()) - 1)).value<QColor>();
}

void EqFlowPainter::paint(QPainter* painter) {
    const QList<std::pair<int, QPointF>> laidOut = centres();
    if (laidOut.size() < 3) return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The first node's x serves for all points, so the rail stays vertical even if the nodes'
    // widths differ.
    const double x = laidOut.first().second.x();
    QList<QPointF> points;
    for (const auto& [index, centre] : laidOut) points.append(QPointF(x, centre.y()));
    for (int i = 0; i + 1 < points.size(); ++i) {
        QColor colour = colourOf(laidOut[i].first);
        colour.setAlphaF(0.35);
        painter->setPen(QPen(colour, 1.5));
        painter->drawLine(points[i], points[i + 1]);
    }
    painter->setPen(Qt::NoPen);
    for (const EqFlowDot& dot : eqFlowDots(points, phase_)) {
        // A dot's segment counts laid-out nodes, so it is turned back into the node's own index
        // before the colour is chosen.
        painter->setBrush(colourOf(laidOut[dot.segment].first));
        painter->drawEllipse(QPointF(x, dot.y), 1.6, 1.6);
    }
}

EqWavesPainter::EqWavesPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &EqWavesPainter::lookChanged, this, [this] { update(); });
}

void EqWavesPainter::setMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    Q_EMIT lookChanged();
}

void EqWavesPainter::setReduced(bool reduced) {
    if (reduced == reduced_) return;
    reduced_ = reduced;
    Q_EMIT lookChanged();
}

void EqWavesPainter::setT(double t) {
    if (t == t_) return;
    t_ = t;
    Q_EMIT lookChanged();
}

// One cycle per unit of t, between 0 and 1, the outer arc 0.18 behind the inner. At t = 0.25 the
// inner arc is at 1 and the outer at about 0.71, which paint turns into opacities of 0.9 and about
// 0.73.
double EqWavesPainter::pulse(int arc, double t, bool reduced) {
    if (reduced) return 0.6;
    return 0.5 + 0.5 * std::sin(2 * std::numbers::pi * (t - 0.18 * arc));
}

void EqWavesPainter::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const EqColors& colours = EqColors::standard();
    if (muted_) {
        painter->setPen(QPen(colours.red, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QPointF(1.9, h / 2 - 2.6), QPointF(7.1, h / 2 + 2.6));
        painter->drawLine(QPointF(1.9, h / 2 + 2.6), QPointF(7.1, h / 2 - 2.6));
        return;
    }
    constexpr double toDegrees = 180.0 / std::numbers::pi;
    for (int arc = 0; arc < 2; ++arc) {
        const double radius = arc == 0 ? 3.5 : 7;
        QColor colour = colours.green;
        colour.setAlphaF(0.3 + 0.6 * pulse(arc, t_, reduced_));
        painter->setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        // Both arcs share the centre x = -1, just left of the item, and reach furthest right at x
        // = 2.5 and x = 6.
        const QRectF box(-1 - radius, h / 2 - radius, 2 * radius, 2 * radius);
        // From −0.85 rad sweeping 1.7 rad (screen angles run clockwise, Qt's counter-clockwise).
        QPainterPath path;
        path.arcMoveTo(box, 0.85 * toDegrees);
        path.arcTo(box, 0.85 * toDegrees, -1.7 * toDegrees);
        painter->drawPath(path);
    }
}

} // namespace app
