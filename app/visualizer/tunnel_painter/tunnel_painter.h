#pragma once

#include "app/visualizer/tunnel_painter/line_batch.h"
#include "app/visualizer/tunnel_painter/tunnel_canvas.h"
#include "app/visualizer/tunnel/vec3.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace app {

class TunnelScene;
struct TunnelRing;
class SolidMesh;

// A point in camera coordinates: x right, y down the screen, z the depth ahead.
struct CamPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

// A frame in camera coordinates: an origin and two axes (directions, turned but not moved).
struct CamPlane {
    CamPoint origin;
    CamPoint first;
    CamPoint second;
};

// Draws one frame of a tunnel scene onto a canvas, layer by layer from the far haze to the nearest
// specks. It only reads the scene and keeps nothing from frame to frame but its scratch storage
// (the line batch and the lists it refills), so a steady scene allocates little once warmed up.
// UI thread only, one paint at a time.
class TunnelPainter {
public:
    static constexpr double near = 0.2;
    static constexpr std::uint32_t background = 0xFF03030A;

    // The values every layer reads, worked out at the start of a frame.
    struct Frame {
        double width = 0;
        double height = 0;
        double m = 0; // the shorter side
        double G = 0; // focal length in pixels
        double H = 0; // pixel unit
        double D = 0; // half the diagonal
        double glow = 0;
        int n = 96;   // points around a ring
        double L = 0; // line level
        double q = 0; // hush
        double t = 0;
        double inkSaturation = 0.85;
        QPointF galaxy;
        Vec3 position;
        Vec3 forward{0, 0, 1};
        Vec3 right{1, 0, 0};
        Vec3 up{0, 1, 0};
        bool glowsOn() const { return glow > 0.02; }
    };
    using Run = std::vector<QPointF>;

    void paint(TunnelCanvas& canvas, QSizeF size, TunnelScene& scene);

    // The frame values of a scene on a canvas of this size (what `paint` starts with).
    void setUp(QSizeF size, const TunnelScene& scene);
    const Frame& frame() const { return f_; }

    CamPoint camOf(const Vec3& p) const;
    CamPlane planeOf(const Vec3& origin, const Vec3& u, const Vec3& v) const;
    // The n points of a ring of the tunnel's shape, three numbers each.
    void corners(const CamPlane& plane, double radius, double sides, double rotation, int n,
                 std::vector<double>& out) const;
    // Appends the projected segment (four numbers) cut at the near plane; false when wholly behind.
    bool seg(std::vector<double>& out, double x0, double y0, double z0, double x1, double y1, double z1) const;
    // The visible pieces of a ring as screen polylines; true when it is whole, one closed run.
    bool runs(const std::vector<double>& verts, int n, const std::vector<double>* mask, std::vector<Run>& out) const;
    std::optional<TunnelPath> outline(const std::vector<double>& verts, int n, const std::vector<double>* mask);
    QColor tint(double hue, double lightness, double paleness = 0) const;
    QPointF project(double x, double y, double z) const { return {x * f_.G / z, y * f_.G / z}; }

    LineBatch& lines() { return lines_; }
    // The opening threshold 0..1 of wall panel `panel` after the ring numbered `previousIndex`.
    static double wallThresholdOf(std::int64_t previousIndex, int panel);

    // One solid in camera coordinates (the solid drawing of the rings' layer).
    void solid(TunnelCanvas& canvas, const SolidMesh& mesh, double x, double y, double z, double size, double ax,
               double ay, double az, double hue, double glow, double visibility, double paleness);
    void neon(TunnelCanvas& canvas, const TunnelPath& path, const QColor& colour, double level, double width,
              double hot = 0, bool keepHue = false, double glowScale = 1);

private:
    void haze(TunnelCanvas& canvas, TunnelScene& scene);
    void stars(TunnelCanvas& canvas, TunnelScene& scene);
    void streaks(TunnelCanvas& canvas, TunnelScene& scene);
    void arms(TunnelCanvas& canvas, TunnelScene& scene);
    void walls(TunnelCanvas& canvas, TunnelScene& scene);
    void rails(TunnelCanvas& canvas, TunnelScene& scene);
    void rings(TunnelCanvas& canvas, TunnelScene& scene);
    void beatRings(TunnelCanvas& canvas, TunnelScene& scene);
    void rainbowBars(TunnelCanvas& canvas, TunnelScene& scene);
    void specks(TunnelCanvas& canvas, TunnelScene& scene);

    void wash(TunnelCanvas& canvas, const TunnelPath& path, QPointF centre, double radius, const QColor& colour,
              double level, double hot);
    double screenReach(const std::vector<double>& verts, int n) const;
    QColor bandColour(int band);

    Frame f_;
    double hazeFlash_ = 0;
    LineBatch lines_;
    TunnelPaint plus_{TunnelBlend::plus, {}, {}, 1};
    TunnelPaint over_{TunnelBlend::normal, {}, {}, 1};

    // Scratch, emptied after each use and never shrunk.
    std::vector<double> verts_;
    std::vector<double> prevVerts_;
    std::vector<double> mask_;
    std::vector<double> segment_;
    std::vector<Run> runs_;
    std::vector<double> points_;
    std::vector<std::int32_t> colours_;
    std::vector<std::int32_t> colours2_;
    std::vector<double> points2_;
    std::vector<double> railGrid_;
    std::vector<double> railPresence_;
    std::vector<double> stepHue_;
    std::vector<double> stepFog_;
    std::vector<double> railXY_;
    std::vector<double> railA_;
    std::vector<QColor> railHue_;
    std::vector<std::int32_t> railArgb_;
    std::map<int, QColor> bands_;
};

// Draws one frame with the process's one painter.
void paintTunnel(TunnelCanvas& canvas, QSizeF size, TunnelScene& scene);

} // namespace app
