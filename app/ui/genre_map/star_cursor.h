#pragma once

#include "app/ui/genre_map/map_projection.h"

#include <QRectF>
#include <Qt>

#include <optional>

namespace app::genre_map {

// Where the arrow keys move the map's current star, among the stars drawn inside the view (all
// but `skip`, a system's sun) and, in a system, its rim markers: an arrow goes to the nearest
// place on its side, preferring those within 45 degrees of its direction and, among them, those
// nearest its line. With no current star the keys start at the selected star, else at the drawn
// star nearest the view's middle.
struct StarCursor {
    static std::optional<int> start(const Projection& seen, QRectF view, std::optional<int> selected,
                                    std::optional<int> skip);
    // The star `key` (an arrow) moves to from `from`, or none when no star lies that way.
    static std::optional<int> step(const Projection& seen, QRectF view, int from, int key, std::optional<int> skip);
    // The same over the stars and then the rim markers: a place at or past the stars' count is
    // the marker that far past them.
    static std::optional<int> stepWithMarkers(const Projection& seen, QRectF view, int from, int key,
                                              std::optional<int> skip);
    // The same over any places (none: not a place to go to).
    static std::optional<int> stepAmong(const QList<std::optional<QPointF>>& places, int from, int key);
    static bool isArrow(int key) {
        return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    }
};

} // namespace app::genre_map
