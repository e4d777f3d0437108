#pragma once

#include "app/visualizer/tunnel_painter/tunnel_canvas.h"

#include <QColor>

#include <cstdint>
#include <span>
#include <vector>

namespace app {

// Gathers the thick lines, strips, loops and ribbons of one group of shapes as triangles with a
// colour per vertex, so that the group costs one draw call; `draw` lays them on the canvas with
// the group's paint and empties the batch. The buffers grow by doubling and are kept from frame
// to frame. Colours go in as QColor (`line`, `loop`) or as ARGB integers (`strip`, `ribbon`).
class LineBatch {
public:
    static constexpr int sealAt = 60000; // keeps every index within 16 bits

    LineBatch();

    void line(double x0, double y0, double x1, double y1, const QColor& colour, double width, bool round = true);
    void strip(std::span<const double> points, std::span<const std::int32_t> colours, int n, double width,
               double scale = 1);
    void loop(std::span<const double> points, int n, double width, const QColor& colour);
    void ribbon(std::span<const double> left, std::span<const double> right, std::span<const std::int32_t> colours,
                int n);
    void draw(TunnelCanvas& canvas, const TunnelPaint& paint);

    static std::int32_t argbOf(const QColor& colour);

    int vertexCount() const { return vertexCount_; }
    int indexCount() const { return indexCount_; }
    int sealedCount() const { return sealedCount_; }
    size_t xyCapacity() const { return xy_.size(); }
    size_t argbCapacity() const { return argb_.size(); }
    size_t indexCapacity() const { return indices_.size(); }
    // How often a buffer (open or sealed) had to grow: steady after the first frames.
    int growths() const { return growths_; }

private:
    // A finished triangle list; kept after drawing so that its storage serves the next frame.
    struct Sealed {
        std::vector<float> xy;
        std::vector<std::int32_t> argb;
        std::vector<std::uint16_t> indices;
    };

    void room(int vertices, int indices);
    void seal();
    int vertex(std::int32_t argb, double x, double y);
    void triangle(int a, int b, int c);
    void cap(int a, int b, std::int32_t argb, double px, double py, double nx, double ny, double tx, double ty,
             double width);

    std::vector<float> xy_;
    std::vector<std::int32_t> argb_;
    std::vector<std::uint16_t> indices_;
    int vertexCount_ = 0;
    int indexCount_ = 0;
    std::vector<Sealed> sealed_;
    int sealedCount_ = 0;
    int growths_ = 0;
};

} // namespace app
