#include "app/windows/screen_layout.h"

#include "app/windows/placement.h"

#include <optional>

namespace app {
namespace {

QRectF alone(const PhysicalMonitor& monitor) {
    const double s = monitor.effectiveScale();
    const QRectF& r = monitor.rect;
    return QRectF(QPointF(r.left() / s, r.top() / s), QPointF(r.right() / s, r.bottom() / s));
}

// Monitor b placed against the placed monitor a (logical rectangle placed): only where their
// edges meet exactly in physical pixels.
std::optional<QRectF> against(const PhysicalMonitor& b, const PhysicalMonitor& a, const QRectF& placed) {
    const QRectF& B = b.rect;
    const QRectF& A = a.rect;
    const double sa = a.effectiveScale();
    const double sb = b.effectiveScale();
    const double w = B.width() / sb;
    const double h = B.height() / sb;
    const bool vertical = B.top() < A.bottom() && B.bottom() > A.top();
    const bool horizontal = B.left() < A.right() && B.right() > A.left();
    if (vertical && B.left() == A.right()) return QRectF(placed.right(), placed.top() + (B.top() - A.top()) / sa, w, h);
    if (vertical && B.right() == A.left()) return QRectF(placed.left() - w, placed.top() + (B.top() - A.top()) / sa, w, h);
    if (horizontal && B.top() == A.bottom()) return QRectF(placed.left() + (B.left() - A.left()) / sa, placed.bottom(), w, h);
    if (horizontal && B.bottom() == A.top()) return QRectF(placed.left() + (B.left() - A.left()) / sa, placed.top() - h, w, h);
    return std::nullopt;
}

// The monitor at the point: the first holding it, else the nearest (the first of equals).
qsizetype monitorAt(QPointF point, const QList<PhysicalMonitor>& monitors) {
    for (qsizetype i = 0; i < monitors.size(); ++i)
        if (Placement::contains(monitors.at(i).rect, point)) return i;
    qsizetype nearest = 0;
    double best = -1;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const double d = Placement::distance(point, monitors.at(i).rect);
        if (best < 0 || d * d < best) {
            best = d * d;
            nearest = i;
        }
    }
    return nearest;
}

} // namespace

QList<QRectF> ScreenLayout::arrange(const QList<PhysicalMonitor>& monitors) {
    QList<std::optional<QRectF>> placed(monitors.size());
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        if (monitors.at(i).primary) {
            placed[i] = alone(monitors.at(i));
            break;
        }
    }
    while (true) {
        bool any = false;
        for (qsizetype i = 0; i < monitors.size(); ++i) {
            if (placed.at(i)) continue;
            for (qsizetype j = 0; j < monitors.size(); ++j) {
                if (!placed.at(j)) continue;
                if (std::optional<QRectF> rect = against(monitors.at(i), monitors.at(j), *placed.at(j))) {
                    placed[i] = rect;
                    any = true;
                    break;
                }
            }
        }
        if (any) continue;
        qsizetype unplaced = -1;
        for (qsizetype i = 0; i < monitors.size() && unplaced < 0; ++i)
            if (!placed.at(i)) unplaced = i;
        if (unplaced < 0) break;
        placed[unplaced] = alone(monitors.at(unplaced));
    }
    QList<QRectF> result;
    for (const std::optional<QRectF>& rect : placed) result.append(*rect);
    return result;
}

QRectF ScreenLayout::toLogical(const QRectF& rect, const QList<PhysicalMonitor>& monitors) {
    if (monitors.isEmpty()) return rect;
    const QList<QRectF> arranged = arrange(monitors);
    const qsizetype i = monitorAt(rect.topLeft(), monitors);
    const PhysicalMonitor& at = monitors.at(i);
    const QPointF topLeft = arranged.at(i).topLeft() + (rect.topLeft() - at.rect.topLeft()) / at.effectiveScale();
    qsizetype k = i;
    double bestArea = 0;
    for (qsizetype m = 0; m < monitors.size(); ++m) {
        const double area = Placement::intersectionArea(monitors.at(m).rect, rect);
        if (area > bestArea) {
            bestArea = area;
            k = m;
        }
    }
    const double s = monitors.at(k).effectiveScale();
    return QRectF(topLeft, rect.size() / s);
}

} // namespace app
