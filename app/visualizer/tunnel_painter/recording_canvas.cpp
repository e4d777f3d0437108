/*
 * Writes drawing calls into a list in the order they come, each with a copy of the transform in
 * force, and also holds the scaling of a path about a point. The transform calls add no entry;
 * they change the current matrix, which `save` and `restore` keep on a stack.
 */
#include "app/visualizer/tunnel_painter/recording_canvas.h"

#include <cmath>

namespace app {

TunnelPath TunnelPath::scaledAbout(QPointF centre, double factor) const {
    // Works on a copy, leaving this path as it was. With centre 10 and factor 2, a coordinate of
    // 13 becomes 16.
    TunnelPath scaled = *this;
    for (Piece& piece : scaled.pieces)
        for (QPointF& p : piece.points) p = centre + (p - centre) * factor;
    return scaled;
}

// The reference is good only until the next call is added, since the vector may move its elements.
RecordingCanvas::Call& RecordingCanvas::add(Kind kind, const TunnelPaint& paint) {
    Call& call = calls_.emplace_back();
    call.kind = kind;
    call.transform = transform_;
    call.paint = paint;
    return call;
}

void RecordingCanvas::save() { stack_.push_back(transform_); }

void RecordingCanvas::restore() {
    // A restore without a matching save leaves the transform alone.
    if (stack_.empty()) return;
    transform_ = stack_.back();
    stack_.pop_back();
}

// Qt multiplies points from the left, so the newest step acts first: after translate(10, 0) and
// scale(2, 2), x = 1 lands at 12.
void RecordingCanvas::translate(double dx, double dy) { transform_ = QTransform::fromTranslate(dx, dy) * transform_; }

void RecordingCanvas::rotate(double angle) {
    transform_ = QTransform().rotateRadians(angle) * transform_;
}

void RecordingCanvas::scale(double sx, double sy) { transform_ = QTransform::fromScale(sx, sy) * transform_; }

void RecordingCanvas::fillRect(double x, double y, double width, double height, QColor colour) {
    TunnelPaint paint;
    paint.colour = colour;
    add(Kind::fillRect, paint).rect = QRectF(x, y, width, height);
}

void RecordingCanvas::fillCircle(QPointF centre, double radius, const TunnelPaint& paint) {
    Call& call = add(Kind::fillCircle, paint);
    call.centre = centre;
    call.radius = radius;
}

void RecordingCanvas::fillPath(const TunnelPath& path, const TunnelPaint& paint) {
    Call& call = add(Kind::fillPath, paint);
    if (keepGeometry_) call.path = path;
}

void RecordingCanvas::strokePath(const TunnelPath& path, const TunnelPaint& paint) {
    Call& call = add(Kind::strokePath, paint);
    if (keepGeometry_) call.path = path;
}

void RecordingCanvas::drawTriangles(std::span<const float> xy, std::span<const std::int32_t> argb,
                                    std::span<const std::uint16_t> indices, const TunnelPaint& paint) {
    Call& call = add(Kind::triangles, paint);
    // Counted with or without geometry; only triangle lists add to this total.
    vertices_ += (long long)(argb.size());
    call.vertexCount = int(argb.size());
    call.indexCount = int(indices.size());
    if (keepGeometry_) {
        call.xy.assign(xy.begin(), xy.end());
        call.argb.assign(argb.begin(), argb.end());
        call.indices.assign(indices.begin(), indices.end());
    }
}

// The current transform and the saved ones stay in force.
void RecordingCanvas::clear() {
    calls_.clear();
    vertices_ = 0;
}

} // namespace app
