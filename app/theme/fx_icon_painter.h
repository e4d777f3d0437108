#pragma once

#include "app/theme/fx_icon_data.h"

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace app {

// Draws an icon with its top-left corner at the painter's origin, scaled from the 24-unit grid to
// `size` pixels; the outline's width is in grid units, so it scales with the icon.
void paintFxIcon(QPainter& painter, const FxIconData& icon, const QColor& colour, double size,
                 double strokeWidth = 1.75);

// The parsed form of one path string, parsed on first use and kept for the life of the process.
QPainterPath fxIconPath(const QString& data);

} // namespace app
