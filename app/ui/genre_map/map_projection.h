#pragma once

#include "app/ui/genre_map/genre_scene.h"
#include "app/ui/genre_map/map_camera.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>

#include <optional>

namespace app::genre_map {

// A scene seen through the camera in a view of one size whose top band is covered by the page
// header: each star's screen point, diameter, depth and fog, the far-to-near order and where the
// rim markers sit. Made in one go for each frame and each pointer event.
class Projection {
public:
    Projection(const Scene& scene, const Camera& camera, QSizeF size, double top);

    std::optional<QPointF> point(double x, double y, double z, bool behindToo = false) const;
    double body(int i) const { return std::max(0.09 * d[i], 4.0); }
    bool shown(int i) const { return d[i] > 0; }
    double nearFade(int i) const { return std::clamp((depth[i] - 0.5) / 0.4, 0.0, 1.0); }
    std::optional<int> hit(QPointF pointer) const;
    std::optional<int> hitMarker(const Scene& scene, QPointF pointer) const;
    // Where marker i takes the pointer: its diamond and its label; none when it is not placed.
    std::optional<QRectF> markerBox(const Scene& scene, int i) const;

    // The horizontal room a marker's label takes, per character.
    static constexpr double markerCharWidth = 7.6;

    QList<QPointF> p;
    QList<double> d;
    QList<double> depth;
    QList<double> fog;
    QList<int> farToNear;
    QList<std::optional<QPointF>> markers;
    double f = 0;
    QPointF mid;
    double cy = 1, sy = 0, cp = 1, sp = 0;
    double tx = 0, ty = 0, tz = 0;
    double dist = 0;

private:
    std::optional<QPointF> pinned(std::optional<QPointF> at, int labelLength, QSizeF size, double top) const;
};

} // namespace app::genre_map
