#pragma once

#include "app/visualizer/tunnel_painter/tunnel_canvas.h"

#include <QSGGeometry>
#include <QTransform>

#include <cstdint>
#include <vector>

class QSGNode;

namespace app {

// The canvas of the tunnel view: every call becomes vertex-coloured triangles (fans for circles
// and gradients, strips with round caps for strokes), gathered on the UI thread into runs of one
// blending each; `update` then hands them to the scene graph as one geometry node per run, laid
// over (source-over) or added (one plus one), in the order drawn.
class TunnelGraphCanvas final : public TunnelCanvas {
public:
    void begin();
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

    // Makes the children of `root` show what was gathered since `begin`. Render thread, while the
    // UI thread waits (the scene graph's sync).
    void update(QSGNode* root);

    int runCount() const { return int(runs_.size()); }
    long long vertexCount() const;

private:
    struct Run {
        TunnelBlend blend = TunnelBlend::normal;
        std::vector<QSGGeometry::ColoredPoint2D> vertices;
        std::vector<std::uint16_t> indices;
    };

    // The run to add `vertices` more to, with the base index of the first.
    Run& runFor(TunnelBlend blend, size_t vertices);
    int vertex(Run& run, QPointF p, const QColor& colour);
    QColor colourAt(const TunnelPaint& paint, QPointF p) const;
    void polyline(const std::vector<QPointF>& points, bool closed, const TunnelPaint& paint);

    QTransform transform_;
    std::vector<QTransform> stack_;
    std::vector<Run> runs_;
    size_t used_ = 0; // runs in use this frame; the rest keep their storage
};

} // namespace app
