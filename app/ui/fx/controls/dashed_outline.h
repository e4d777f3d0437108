#pragma once

#include <QPainterPath>

namespace app {

// A path cut into dashes 3 px long with 2.5 px gaps, starting again at the start of each of its
// contours, as open sub-paths to be stroked.
QPainterPath dashedPath(const QPainterPath& path, double dash = 3.0, double gap = 2.5);

} // namespace app
