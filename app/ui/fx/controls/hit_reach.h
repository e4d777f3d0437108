#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace app {

// Where a press lands on a small control that can be hit a few pixels outside its box: a point
// inside the box grown by the reach is moved to the nearest point inside the box; any other point
// is no hit.
std::optional<QPointF> reachedPoint(const QPointF& point, const QSizeF& box, const QMarginsF& reach);

} // namespace app
