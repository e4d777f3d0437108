#pragma once

#include "app/windows/display_info.h"

#include <QList>
#include <QRectF>

namespace app {

// Turns rectangles in physical pixels of a desktop whose monitors have their own scales into one
// logical layout: every monitor keeps its own logical size, and monitors that touch in physical
// pixels touch in logical pixels.
class ScreenLayout {
public:
    ScreenLayout() = delete;

    // One logical rectangle per monitor, in the monitors' order.
    static QList<QRectF> arrange(const QList<PhysicalMonitor>& monitors);
    // The physical rectangle in logical pixels of that layout; unchanged without monitors.
    static QRectF toLogical(const QRectF& rect, const QList<PhysicalMonitor>& monitors);
};

} // namespace app
