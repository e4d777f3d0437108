/*
 * Turns the scene's stars and markers into screen positions for one camera and one view size, so
 * drawing and pointer tests work from the same numbers. The constructor fixes the scale and centre
 * first, then projects the stars, sorts them by depth and pins the markers, which need that scale
 * and centre. The hit tests then only read these results.
 */
#include "app/ui/genre_map/map_projection.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace app::genre_map {

Projection::Projection(const Scene& scene, const Camera& camera, QSizeF size, double top)
    : cy(std::cos(camera.yaw)), sy(std::sin(camera.yaw)), cp(std::cos(camera.pitch)), sp(std::sin(camera.pitch)),
      tx(camera.tx), ty(camera.ty), tz(camera.tz), dist(camera.distance) {
    const double w = size.width();
    const double h = size.height();
    // The header band takes height away from both scale and centre. A 1000 by 800 view with top
    // 100 gives f = 1.1 * 700 = 770 and mid = (500, 450).
    f = 1.1 * std::min(w, h - top);
    mid = QPointF(w / 2, top + (h - top) / 2);
    const int n = scene.count();
    p.resize(n);
    d.resize(n);
    depth.resize(n);
    fog.resize(n);
    for (int i = 0; i < n; ++i) {
        const double dx = scene.xs[i] - tx, dy = scene.ys[i] - ty, dz = scene.zs[i] - tz;
        const double g = dx * sy + dz * cy;
        const double e = dy * sp + g * cp + dist;
        depth[i] = e;
        // A star this near or behind the camera keeps diameter 0, which is how shown() recognises
        // it; a projected one has at least 14.
        if (e < 0.5) continue;
        p[i] = QPointF(mid.x() + (dx * cy - dz * sy) * f / e, mid.y() - (dy * cp - g * sp) * f / e);
        d[i] = std::clamp((scene.sizes[i] * 0.5 + 0.16) * f / e, 14.0, 300.0);
        // Fog runs from 0 at 1.1 in front of the camera's target to 1 at 1.1 behind it, so the
        // target's own depth gives 0.5.
        fog[i] = std::clamp((e - (dist - 1.1)) / 2.2, 0.0, 1.0);
    }
    farToNear.resize(n);
    std::iota(farToNear.begin(), farToNear.end(), 0);
    std::stable_sort(farToNear.begin(), farToNear.end(), [this](int a, int b) { return depth[a] > depth[b]; });
    for (const Marker& marker : scene.markers)
        markers.append(pinned(point(marker.x, marker.y, marker.z, true), int(marker.label.size()), size, top));
}

std::optional<QPointF> Projection::point(double x, double y, double z, bool behindToo) const {
    const double dx = x - tx, dy = y - ty, dz = z - tz;
    const double g = dx * sy + dz * cy;
    const double a = dx * cy - dz * sy;
    const double b = dy * cp - g * sp;
    const double e = dy * sp + g * cp + dist;
    if (e >= 0.5) return mid + QPointF(a * f / e, -b * f / e);
    // Dividing by a negative depth would mirror the point, so only its direction is kept and it is
    // thrown far out for pinned() to pull back to the rim. A point exactly on the axis has no
    // direction and gives none.
    if (behindToo && (a != 0 || b != 0)) {
        const double length = std::hypot(a, b);
        return mid + QPointF(a, -b) * (100000 / length);
    }
    return std::nullopt;
}

std::optional<QPointF> Projection::pinned(std::optional<QPointF> at, int labelLength, QSizeF size, double top) const {
    const double left = 24;
    const double boxTop = top + 64;
    const double right = size.width() - 34 - markerCharWidth * labelLength;
    const double bottom = size.height() - 80;
    if (!at || right <= left || boxTop >= bottom) return std::nullopt;
    if (at->x() >= left && at->x() < right && at->y() >= boxTop && at->y() < bottom) return at;
    const QPointF v = *at - mid;
    // s is the largest share of the way from mid that stays in the box. With right at 890, mid at
    // x 500 and a marker at x 1280, s = 390 / 780 = 0.5. A mid outside the box can make s
    // negative, and the clamp then leaves the marker at mid.
    double s = 1;
    if (v.x() > 0) s = std::min(s, (right - mid.x()) / v.x());
    if (v.x() < 0) s = std::min(s, (left - mid.x()) / v.x());
    if (v.y() > 0) s = std::min(s, (bottom - mid.y()) / v.y());
    if (v.y() < 0) s = std::min(s, (boxTop - mid.y()) / v.y());
    return mid + v * std::clamp(s, 0.0, 1.0);
}

std::optional<int> Projection::hit(QPointF pointer) const {
    // Walked from near to far, so the star in front wins where several overlap. The reach is at
    // least 4 + 6 = 10 px.
    for (auto it = farToNear.crbegin(); it != farToNear.crend(); ++it) {
        const int i = *it;
        if (!shown(i)) continue;
        const QPointF gap = p[i] - pointer;
        if (std::hypot(gap.x(), gap.y()) <= body(i) + 6) return i;
    }
    return std::nullopt;
}

std::optional<int> Projection::hitMarker(const Scene& scene, QPointF pointer) const {
    for (int i = 0; i < markers.size() && i < scene.markers.size(); ++i) {
        const std::optional<QRectF> box = markerBox(scene, i);
        if (box && pointer.x() >= box->left() && pointer.x() < box->right() && pointer.y() >= box->top() &&
            pointer.y() < box->bottom())
            return i;
    }
    return std::nullopt;
}

std::optional<QRectF> Projection::markerBox(const Scene& scene, int i) const {
    if (i < 0 || i >= markers.size() || i >= scene.markers.size() || !markers[i]) return std::nullopt;
    const QPointF m = *markers[i];
    // A ten-character label ends 22 + 76 = 98 px right of the marker's point. The 34 px that
    // pinned() keeps free leave 12 px between this box and the view's edge.
    const double right = m.x() + 22 + markerCharWidth * scene.markers[i].label.size();
    return QRectF(QPointF(m.x() - 10, m.y() - 10), QPointF(right, m.y() + 10));
}

} // namespace app::genre_map
