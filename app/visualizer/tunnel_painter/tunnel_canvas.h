#pragma once

#include <QColor>
#include <QPointF>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace app {

// How a drawing is laid onto the picture: over what lies beneath, or added to it (light adds up).
enum class TunnelBlend { normal, plus };

// A radial gradient: colours (not premultiplied) at stops 0..1 from the centre to the radius.
struct TunnelGradient {
    QPointF centre;
    double radius = 0;
    std::vector<QColor> colours;
    std::vector<double> stops;
};

// What a fill or a stroke is drawn with: a plain colour or a gradient, the blending, and for
// strokes the width (round caps and round joins always).
struct TunnelPaint {
    TunnelBlend blend = TunnelBlend::normal;
    QColor colour;
    std::optional<TunnelGradient> gradient;
    double width = 1;
};

// A path of open or closed polylines, in the canvas's current coordinates.
struct TunnelPath {
    struct Piece {
        std::vector<QPointF> points;
        bool closed = false;
    };
    std::vector<Piece> pieces;

    void moveTo(QPointF p) { pieces.push_back({{p}, false}); }
    void lineTo(QPointF p) { pieces.back().points.push_back(p); }
    void close() { pieces.back().closed = true; }
    bool empty() const { return pieces.empty(); }
    void append(const TunnelPath& other) { pieces.insert(pieces.end(), other.pieces.begin(), other.pieces.end()); }
    // Every point moved away from (or towards) `centre` by `factor`.
    TunnelPath scaledAbout(QPointF centre, double factor) const;
};

// The drawing calls of the tunnel picture. Implemented by the scene graph (what is shown) and by
// a recording canvas (what the tests read). Transforms apply to everything drawn after them.
class TunnelCanvas {
public:
    virtual ~TunnelCanvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    // Radians, clockwise on the screen (y points down).
    virtual void rotate(double angle) = 0;
    virtual void scale(double sx, double sy) = 0;

    virtual void fillRect(double x, double y, double width, double height, QColor colour) = 0;
    virtual void fillCircle(QPointF centre, double radius, const TunnelPaint& paint) = 0;
    virtual void fillPath(const TunnelPath& path, const TunnelPaint& paint) = 0;
    virtual void strokePath(const TunnelPath& path, const TunnelPaint& paint) = 0;
    // An indexed triangle list with one ARGB colour (not premultiplied) per vertex, drawn as the
    // vertex colours are and laid on with the paint's blending.
    virtual void drawTriangles(std::span<const float> xy, std::span<const std::int32_t> argb,
                               std::span<const std::uint16_t> indices, const TunnelPaint& paint) = 0;
};

} // namespace app
