#pragma once

#include "app/visualizer/tunnel_painter/tunnel_canvas.h"

#include <QTransform>

#include <string>
#include <vector>

namespace app {

// A canvas that draws nothing and writes down every call with the transform in force: what the
// checks of the tunnel's geometry and layer order read, and what the painter's benchmark paints
// into to time the UI thread's share of a frame.
class RecordingCanvas final : public TunnelCanvas {
public:
    enum class Kind { fillRect, fillCircle, fillPath, strokePath, triangles };

    struct Call {
        Kind kind = Kind::fillRect;
        QTransform transform;
        TunnelPaint paint;
        QPointF centre;          // circles
        double radius = 0;       // circles
        QRectF rect;             // rectangles
        TunnelPath path;         // paths
        std::vector<float> xy;   // triangles
        std::vector<std::int32_t> argb;
        std::vector<std::uint16_t> indices;
        int vertexCount = 0; // triangles, kept also without geometry
        int indexCount = 0;
    };

    // Without `keepGeometry` only the kind, paint and counts are kept (cheap enough for a benchmark).
    explicit RecordingCanvas(bool keepGeometry = true) : keepGeometry_(keepGeometry) {}

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void rotate(double angle) override;
    void scale(double sx, double sy) override;
    void fillRect(double x, double y, double width, double height, QColor colour) override;
    void fillCircle(QPointF centre, double radius, const TunnelPaint& paint) override;
    void fillPath(const TunnelPath& path, const TunnelPaint& paint) override;
    void strokePath(const TunnelPath& path, const TunnelPaint& paint) override;
    void drawTriangles(std::span<const float> xy, std::span<const std::int32_t> argb,
                       std::span<const std::uint16_t> indices, const TunnelPaint& paint) override;

    const std::vector<Call>& calls() const { return calls_; }
    int saveDepth() const { return int(stack_.size()); }
    long long vertices() const { return vertices_; }
    void clear();

private:
    Call& add(Kind kind, const TunnelPaint& paint);

    bool keepGeometry_;
    QTransform transform_;
    std::vector<QTransform> stack_;
    std::vector<Call> calls_;
    long long vertices_ = 0;
};

} // namespace app
