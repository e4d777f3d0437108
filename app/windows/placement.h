#pragma once

#include "app/windows/display_info.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace app {

// Where the small second windows go on a desktop of one or more displays, in logical pixels.
// Pure geometry: the displays come from the caller. A rectangle contains a point when
// left <= x < right and top <= y < bottom.
class Placement {
public:
    Placement() = delete;

    // Margin of a window in a screen corner, and the size of a hot corner's trigger square.
    static constexpr double cornerMargin = 16;
    static constexpr double hotSquareSide = 40;
    // Gap between the tray icon (and the work area's sides) and the window beside it.
    static constexpr double trayGap = 12;

    // The rectangle shrunk to the area and moved inside it.
    static QRectF fitInto(const QRectF& rect, const QRectF& area);
    // The display whose rectangle holds the rectangle's centre, else the one it overlaps most,
    // else the nearest; the earlier display on ties.
    static std::optional<DisplayInfo> holding(const QList<DisplayInfo>& displays, const QRectF& rect);
    // The rectangle fitted into the work area of the display holding it.
    static QRectF clampOnto(const QRectF& rect, const QList<DisplayInfo>& displays);
    // The remembered display, else the one holding `near`, else the primary one, else the first.
    static std::optional<DisplayInfo> pick(const QList<DisplayInfo>& displays, const std::optional<QString>& key = {},
                                           const std::optional<QRectF>& near = {});
    // The display stored under the key, or the first with the key's name when it has moved.
    static std::optional<DisplayInfo> matching(const QList<DisplayInfo>& displays, const std::optional<QString>& key);
    // A user-facing label per display key: the name, told apart by place when several share it.
    static QMap<QString, QString> labels(const QList<DisplayInfo>& displays);
    static QRectF inCorner(const QRectF& work, const QSizeF& size, ScreenCorner corner);
    // The point just outside the display from which a window at `target` slides in; none when
    // other displays block both ways.
    static std::optional<QPointF> slideStart(const QRectF& target, ScreenCorner corner, const DisplayInfo& display,
                                             const QList<DisplayInfo>& displays);
    // The offset on whole physical pixels.
    static QPointF snap(QPointF offset, double scale);
    static QRectF hotSquare(const QRectF& work, ScreenCorner corner);
    // The region between the window and the corner.
    static QRectF hotRegion(const QRectF& window, ScreenCorner corner, const QRectF& work);
    static std::optional<QRectF> besideTray(const QRectF& icon, const QSizeF& size, const QList<DisplayInfo>& displays);
    static TrayEdge trayEdge(const QRectF& icon, const DisplayInfo& display);
    static QPointF dragged(QPointF originAtStart, QPointF pointerAtStart, QPointF pointerNow);

    // Whether the rectangle holds the point (right and bottom edges excluded).
    static bool contains(const QRectF& rect, QPointF point);
    // Distance from the point to the rectangle; 0 inside and on its edges.
    static double distance(QPointF point, const QRectF& rect);
    // The area the two rectangles share; 0 when they only touch or are apart.
    static double intersectionArea(const QRectF& a, const QRectF& b);
};

} // namespace app
