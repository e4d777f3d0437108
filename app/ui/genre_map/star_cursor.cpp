/*
 * Chooses the next star or marker for an arrow key from projected screen positions alone. Both
 * step functions build a list of places whose indices match the stars, with none for those that
 * cannot be reached, and hand it to stepAmong, which scores the candidates. Nothing is kept
 * between calls, so the caller holds the current place.
 */
#include "app/ui/genre_map/star_cursor.h"

#include <QLineF>

#include <cmath>
#include <limits>

namespace app::genre_map {
namespace {

// The index is checked before the projection's lists are read, so a stale star number is simply
// refused. An empty skip equals no star.
bool drawnInside(const Projection& seen, QRectF view, int star, std::optional<int> skip) {
    return star != skip && star >= 0 && star < seen.p.size() && seen.shown(star) && view.contains(seen.p[star]);
}

} // namespace

std::optional<int> StarCursor::start(const Projection& seen, QRectF view, std::optional<int> selected,
                                     std::optional<int> skip) {
    if (selected && drawnInside(seen, view, *selected, skip)) return selected;
    std::optional<int> nearest;
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < seen.p.size(); ++i) {
        if (!drawnInside(seen, view, i, skip)) continue;
        const double distance = QLineF(seen.p[i], view.center()).length();
        // The strict comparison gives a tie to the lower index.
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

std::optional<int> StarCursor::step(const Projection& seen, QRectF view, int from, int key, std::optional<int> skip) {
    QList<std::optional<QPointF>> places;
    // The starting star stays in the list even when it is outside the view or skipped, since the
    // step is measured from it.
    for (int i = 0; i < seen.p.size(); ++i)
        places.append(drawnInside(seen, view, i, skip) || i == from ? std::optional<QPointF>(seen.p[i]) : std::nullopt);
    return stepAmong(places, from, key);
}

std::optional<int> StarCursor::stepWithMarkers(const Projection& seen, QRectF view, int from, int key,
                                               std::optional<int> skip) {
    QList<std::optional<QPointF>> places;
    for (int i = 0; i < seen.p.size(); ++i)
        places.append(drawnInside(seen, view, i, skip) || i == from ? std::optional<QPointF>(seen.p[i]) : std::nullopt);
    // Markers follow the stars, so with 40 stars place 42 is marker 2. Markers without a position
    // keep their slot, which preserves that numbering.
    places.append(seen.markers);
    return stepAmong(places, from, key);
}

std::optional<int> StarCursor::stepAmong(const QList<std::optional<QPointF>>& places, int from, int key) {
    if (!isArrow(key) || from < 0 || from >= places.size() || !places[from]) return std::nullopt;
    const QPointF direction = key == Qt::Key_Left ? QPointF(-1, 0) : key == Qt::Key_Right ? QPointF(1, 0)
                            : key == Qt::Key_Up   ? QPointF(0, -1)
                                                  : QPointF(0, 1);
    std::optional<int> inCone, inHalf;
    double bestCone = std::numeric_limits<double>::infinity(), bestHalf = bestCone;
    for (int i = 0; i < places.size(); ++i) {
        if (i == from || !places[i]) continue;
        const QPointF gap = *places[i] - *places[from];
        const double along = gap.x() * direction.x() + gap.y() * direction.y();
        // The half pixel also rules out places that coincide with the start.
        if (along <= 0.5) continue; // not on that side
        const double across = std::abs(gap.x() * direction.y() - gap.y() * direction.x());
        // Sideways distance counts double. For Right, a gap of (100, 20) scores 140 and (60, 50)
        // scores 160, so the first wins. A gap of (30, 40) scores only 110 but lies outside the
        // cone, so it is taken only when the cone is empty.
        const double score = along + 2 * across;
        if (across <= along && score < bestCone) {
            bestCone = score;
            inCone = i;
        }
        if (score < bestHalf) {
            bestHalf = score;
            inHalf = i;
        }
    }
    return inCone ? inCone : inHalf;
}

} // namespace app::genre_map
