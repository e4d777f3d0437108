#pragma once

#include <QPainterPath>
#include <QString>

namespace app {

// SVG path data ("M5 5a2 2 0 0 1 3-1.7l12 7z") as a painter path: every command of the SVG path
// grammar, absolute and relative, with implicit repeats and elliptical arcs turned into cubic
// curves. Data after the first error is dropped, as SVG renderers do; what came before stays.
QPainterPath parseSvgPath(const QString& data);

} // namespace app
