/*
 * Tests a press against the box grown by its reach, then clamps a hit into the box itself.
 */
#include "app/ui/fx/controls/hit_reach.h"

#include <algorithm>

namespace app {

std::optional<QPointF> reachedPoint(const QPointF& point, const QSizeF& box, const QMarginsF& reach) {
    if (point.x() < -reach.left() || point.x() > box.width() + reach.right() || point.y() < -reach.top() ||
        point.y() > box.height() + reach.bottom())
        return std::nullopt;
    // Stops 0.01 short of the far edges: in a box 20 wide with a right reach of 4, x = 23 becomes
    // 19.99. The max keeps the upper bound at 0 or more, as std::clamp requires.
    return QPointF(std::clamp(point.x(), 0.0, std::max(0.0, box.width() - 0.01)),
                   std::clamp(point.y(), 0.0, std::max(0.0, box.height() - 0.01)));
}

} // namespace app
