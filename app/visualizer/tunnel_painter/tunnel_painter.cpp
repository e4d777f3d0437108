/*
 * Paints one frame of the tunnel, from the far haze to the near specks, on a canvas whose origin
 * is moved to the middle of the view. `setUp` first copies the camera and the frame's levels into
 * `f_`, which the other methods read. World points become camera points (x right, y down, z
 * depth), are clipped at `near`, and only then are divided by depth. Stars and streaks collect
 * their segments in `lines_` and draw them together at the end of their pass.
 */
#include "app/visualizer/tunnel_painter/tunnel_painter.h"

#include "app/visualizer/tunnel_painter/tunnel_look.h"
#include "app/visualizer/tunnel/tunnel_scene.h"

#include <algorithm>
#include <cmath>

namespace app {

using tunnel::clamp01;

// One painter serves every call, so its buffers are reused between frames; calls must not overlap,
// even for different canvases.
void paintTunnel(TunnelCanvas& canvas, QSizeF size, TunnelScene& scene) {
    static TunnelPainter painter;
    painter.paint(canvas, size, scene);
}

void TunnelPainter::setUp(QSizeF size, const TunnelScene& scene) {
    f_.width = size.width();
    f_.height = size.height();
    f_.m = std::min(f_.width, f_.height);
    // Scale of the projection: a point as far sideways as it is deep lands 0.62 of the short side
    // from the centre.
    f_.G = 0.62 * f_.m;
    // Line widths are given for a short side of 900 and scaled by this: 1 at 900, 2 at 1800.
    f_.H = f_.m / 900;
    f_.D = 0.5 * std::sqrt(f_.width * f_.width + f_.height * f_.height);
    f_.glow = look::glowShare(scene.detail);
    f_.n = look::vertsFor(scene.detail);
    f_.L = look::lineLevel(scene.presenceLevel, 0.3 * scene.room);
    f_.q = scene.hush;
    f_.t = scene.time;
    f_.inkSaturation = scene.inkSaturation;
    f_.position = scene.camera.position;
    f_.forward = scene.camera.forward;
    f_.right = scene.camera.right;
    f_.up = scene.camera.up;
    const Vec3 g = WormholePath::galaxy();
    // The galaxy is a direction, not a place, so the camera's position plays no part. The floor of
    // 0.12 avoids dividing by zero or a negative depth when the camera looks away from it.
    const double d = std::max(g.dot(f_.forward), 0.12);
    f_.galaxy = {g.dot(f_.right) * f_.G / d, -g.dot(f_.up) * f_.G / d};
}

void TunnelPainter::paint(TunnelCanvas& canvas, QSizeF size, TunnelScene& scene) {
    // Written as a negated test so that a NaN size is refused as well.
    if (!(size.width() > 0) || !(size.height() > 0)) return;
    canvas.fillRect(0, 0, size.width(), size.height(), QColor::fromRgba(background));
    setUp(size, scene);
    canvas.save();
    canvas.translate(f_.width / 2, f_.height / 2);
    // The order is the depth order of the picture, since later passes land on top. `haze` must
    // also precede `streaks`, which reads the `hazeFlash_` it sets.
    haze(canvas, scene);
    stars(canvas, scene);
    streaks(canvas, scene);
    if (!scene.armRings.empty() && f_.L > 0.01) arms(canvas, scene);
    walls(canvas, scene);
    rails(canvas, scene);
    rings(canvas, scene);
    beatRings(canvas, scene);
    if (!scene.rainbowBars.empty()) rainbowBars(canvas, scene);
    specks(canvas, scene);
    canvas.restore();
}

// The up component is negated because screen y grows downwards.
CamPoint TunnelPainter::camOf(const Vec3& p) const {
    const Vec3 r = p - f_.position;
    return {r.dot(f_.right), -r.dot(f_.up), r.dot(f_.forward)};
}

// Only the origin is moved by the camera's position; u and v are directions and are merely turned.
// Points on the plane can then be summed in camera space without converting each one.
CamPlane TunnelPainter::planeOf(const Vec3& origin, const Vec3& u, const Vec3& v) const {
    const auto turn = [this](const Vec3& a) { return CamPoint{a.dot(f_.right), -a.dot(f_.up), a.dot(f_.forward)}; };
    return {camOf(origin), turn(u), turn(v)};
}

// Writes n camera points as x, y, z triples, without repeating the first at the end. The angle is
// measured from `first` towards `second`, and `ringShape` scales the radius at each angle, with
// `rotation` turning the shape but not the sample points.
void TunnelPainter::corners(const CamPlane& plane, double radius, double sides, double rotation, int n,
                            std::vector<double>& out) const {
    out.resize(3 * size_t(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * tunnel::pi * i / n;
        const double k = TunnelPatterns::ringShape(sides, a - rotation, 0.02, 0.07);
        const double c = std::cos(a) * k * radius;
        const double s = std::sin(a) * k * radius;
        out[3 * size_t(i)] = plane.origin.x + plane.first.x * c + plane.second.x * s;
        out[3 * size_t(i) + 1] = plane.origin.y + plane.first.y * c + plane.second.y * s;
        out[3 * size_t(i) + 2] = plane.origin.z + plane.first.z * c + plane.second.z * s;
    }
}

// Appends the projected segment as four numbers, or nothing and returns false if both ends are
// nearer than `near`.
bool TunnelPainter::seg(std::vector<double>& out, double x0, double y0, double z0, double x1, double y1,
                        double z1) const {
    if (z0 < near && z1 < near) return false;
    // The end in front of `near` slides along the segment before any division, since a depth
    // around zero would throw the point far off or mirror it. With z0 one below `near` and z1
    // three above, t is 0.25.
    if (z0 < near) {
        const double t = (near - z0) / (z1 - z0);
        x0 += (x1 - x0) * t;
        y0 += (y1 - y0) * t;
        z0 = near;
    } else if (z1 < near) {
        const double t = (near - z1) / (z0 - z1);
        x1 += (x0 - x1) * t;
        y1 += (y0 - y1) * t;
        z1 = near;
    }
    out.push_back(x0 * f_.G / z0);
    out.push_back(y0 * f_.G / z0);
    out.push_back(x1 * f_.G / z1);
    out.push_back(y1 * f_.G / z1);
    return true;
}

// Cuts a closed ring of n camera points into its visible stretches. Each edge keeps the part from
// m to a, narrowed first by depth and then by the mask, where a negative value hides and zero
// still shows. Returns true only if the ring is uncut; its single run then ends on its starting
// point. With n of 0 it returns false and leaves `out` empty.
bool TunnelPainter::runs(const std::vector<double>& v, int n, const std::vector<double>* mask,
                         std::vector<Run>& out) const {
    out.clear();
    bool whole = true, fromZero = false, wraps = false, open = false;
    // Interpolates before projecting, as equal steps along an edge aren't equal steps on screen.
    const auto at = [&](int i, int j, double p) {
        const double x = v[3 * size_t(i)] + (v[3 * size_t(j)] - v[3 * size_t(i)]) * p;
        const double y = v[3 * size_t(i) + 1] + (v[3 * size_t(j) + 1] - v[3 * size_t(i) + 1]) * p;
        const double z = v[3 * size_t(i) + 2] + (v[3 * size_t(j) + 2] - v[3 * size_t(i) + 2]) * p;
        return project(x, y, z);
    };
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const double f = v[3 * size_t(i) + 2];
        const double l = v[3 * size_t(j) + 2];
        bool hidden = false;
        double m = 0, a = 1;
        if (f < near && l < near) {
            hidden = true;
        } else if (l < near) {
            a = (near - f) / (l - f);
        } else if (f < near) {
            m = (near - f) / (l - f);
        }
        // Mask values are taken as linear along the edge: 1 at the start and -3 at the end cross
        // zero at 1 / (1 + 3), so the first quarter stays.
        if (mask && !hidden) {
            const double o = (*mask)[size_t(i)];
            const double u = (*mask)[size_t(j)];
            if (o < 0 && u < 0) {
                hidden = true;
            } else if (o >= 0 && u < 0) {
                a = std::min(a, o / (o - u));
            } else if (o < 0 && u >= 0) {
                m = std::max(m, o / (o - u));
            }
        }
        // Depth may keep just the start of an edge and the mask just its end; if the two parts
        // don't overlap, nothing is left.
        if (hidden || a <= m) {
            open = false;
            whole = false;
            continue;
        }
        if (m > 0 || a < 1) whole = false;
        // A new run starts when this edge begins partway or the one before didn't reach the shared
        // corner. Otherwise the corner is already the last point of the open run.
        if (m > 0 || !open) {
            open = true;
            out.emplace_back();
            out.back().push_back(at(i, j, m));
            if (i == 0 && m == 0) fromZero = true;
        }
        out.back().push_back(at(i, j, a));
        if (a >= 1 && j == 0) wraps = true;
        if (a < 1) open = false;
    }
    // The walk starts at corner 0, so a visible stretch across that corner comes out as two runs.
    // The last is put before the first, without the doubled corner, so that the stroke has no seam
    // there.
    if (!whole && fromZero && wraps && out.size() >= 2) {
        Run joined = std::move(out.back());
        joined.insert(joined.end(), out.front().begin() + 1, out.front().end());
        out.front() = std::move(joined);
        out.pop_back();
    }
    return whole && out.size() == 1;
}

// Gives nothing if no part of the ring is visible. Overwrites `runs_`, so the previous outline's
// runs are gone after the call.
std::optional<TunnelPath> TunnelPainter::outline(const std::vector<double>& verts, int n,
                                                 const std::vector<double>* mask) {
    const bool whole = runs(verts, n, mask, runs_);
    if (runs_.empty()) return std::nullopt;
    TunnelPath path;
    for (const Run& run : runs_) {
        path.moveTo(run.front());
        for (size_t i = 1; i < run.size(); ++i) path.lineTo(run[i]);
    }
    // Closing a cut ring would draw a straight line across its hidden part.
    if (whole) path.close();
    return path;
}

// Raising p washes the colour out: at 1 the saturation falls to 0.75 of itself and the lightness
// rises by 0.12.
QColor TunnelPainter::tint(double hue, double lightness, double p) const {
    const auto [h, factor] = look::offGreen(hue);
    return look::hsl(h, std::clamp(f_.inkSaturation * factor * (1 - 0.25 * p), 0.0, 1.0),
                     std::clamp(lightness + 0.12 * p, 0.0, 1.0));
}

// Distance on screen from the view's centre to the nearest corner. A single corner before `near`
// gives 0, as it has no usable projection; n of 0 gives infinity.
double TunnelPainter::screenReach(const std::vector<double>& v, int n) const {
    double reach = std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i) {
        const double x = v[3 * size_t(i)], y = v[3 * size_t(i) + 1], z = v[3 * size_t(i) + 2];
        if (z < near) return 0;
        reach = std::min(reach, std::sqrt(x * x + y * y) * f_.G / z);
    }
    return reach;
}

QColor TunnelPainter::bandColour(int band) {
    const auto found = bands_.find(band);
    if (found != bands_.end()) return found->second;
    const QColor colour = tint(look::strutHue(band), 0.6, f_.q);
    bands_.emplace(band, colour);
    return colour;
}

void TunnelPainter::haze(TunnelCanvas& canvas, TunnelScene& scene) {
    const double f = look::hazeFlash(scene.beatFlash, scene.volume);
    // Kept for `streaks`, so that both flash together on the beat.
    hazeFlash_ = f;
    const double r0 = look::hazeRadius(f_.m) * (1 + 0.05 * f);
    TunnelPaint paint{TunnelBlend::plus, {}, TunnelGradient{f_.galaxy, r0, {}, {0, 0.35, 1}}, 1};
    paint.gradient->colours = {look::withAlpha(tint(scene.inkHue + 10, 0.55, 0.5), 0.27 + 0.22 * f),
                               look::withAlpha(tint(scene.inkHue, 0.4, 0.5), 0.14 + 0.1 * f),
                               QColor(0, 0, 0, 0)};
    canvas.fillCircle(f_.galaxy, r0, paint);

    const double k = look::leakLevel(f);
    const double r1 = 0.9 * r0;
    for (const look::FogLobe& lobe : look::fogLobes()) {
        auto [colours, stops] = look::fogFalloff(QColor::fromRgba(lobe.colour), lobe.level * k);
        canvas.save();
        // Move, turn, then scale: the circle is stretched along its own axes before it is tilted
        // and placed, giving a slanted ellipse. Each lobe starts from the saved transform, so they
        // don't add up.
        canvas.translate(f_.galaxy.x() + lobe.dx * r1, f_.galaxy.y() + lobe.dy * r1);
        canvas.rotate(lobe.rot);
        canvas.scale(lobe.sx, lobe.sy);
        TunnelPaint fog{TunnelBlend::normal, {}, TunnelGradient{{0, 0}, r1, std::move(colours), std::move(stops)}, 1};
        canvas.fillCircle({0, 0}, r1, fog);
        canvas.restore();
    }
}

void TunnelPainter::stars(TunnelCanvas& canvas, TunnelScene& scene) {
    static const std::array<QColor, 6> palette{QColor(255, 255, 255), QColor::fromRgba(0xFF7DB4FF),
                                               QColor::fromRgba(0xFFB48CFF), QColor::fromRgba(0xFFFFA048),
                                               QColor::fromRgba(0xFFFFE36E), QColor::fromRgba(0xFFFF78C0)};
    static constexpr std::array<double, 5> widths{0, 1.4, 2.6, 2.6, 6.0};
    // The tails follow the path's heading, not the view, so they stay right when the camera looks
    // aside. Each tail is the star shifted by 0.045 times the speed: 0.9 units at speed 20.
    const Vec3 v = scene.path.frameAt(scene.distance).forward;
    const double k = 0.045 * scene.speed;
    const double mx = v.dot(f_.right) * k, my = -v.dot(f_.up) * k, mz = v.dot(f_.forward) * k;
    const double sigma = 0.02 * scene.fastLevel;
    const double bx = 1.04 * f_.width / 2, by = 1.04 * f_.height / 2;
    int glows = 0;
    for (int j = 0; j < scene.starCount; ++j) {
        const double* attributes = &scene.starAttributes[4 * size_t(j)];
        // The clamps keep both values inside `widths` and `palette`; entry 0 of `widths` is never
        // read.
        const int kind = std::clamp(int(attributes[0]), 1, 4);
        const int code = std::clamp(int(attributes[1]), 0, 5);
        const double r = attributes[2];
        const double reach = attributes[3];
        // Kind 3 is exempt from thinning; the others obey the stricter of detail and loudness.
        const double w = kind == 3 ? 1
                                   : std::min(look::starShare(r, scene.detail),
                                              look::starsForLoudness(r, scene.presenceLevel));
        if (w <= 0) continue;
        const double* xyz = &scene.starPositions[3 * size_t(j)];
        const CamPoint c = camOf({xyz[0], xyz[1], xyz[2]});
        // The ease below starts from 0 at this same depth and is full at 6.5, so stars fade out
        // before they are dropped.
        if (c.z < 1.5) continue;
        const double zt = c.z + mz;
        if (zt < near) continue;
        const double hx = c.x * f_.G / c.z, hy = c.y * f_.G / c.z;
        double tx = (c.x + mx) * f_.G / zt, ty = (c.y + my) * f_.G / zt;
        if ((std::abs(hx) > bx && std::abs(tx) > bx) || (std::abs(hy) > by && std::abs(ty) > by)) continue;
        // A trail under 0.6 long would hardly show, so it becomes a stub of 0.8 pointing away from
        // the centre. Within 0.5 of the centre that direction is unreliable, and at 0 it would
        // divide by zero.
        if ((hx - tx) * (hx - tx) + (hy - ty) * (hy - ty) < 0.36) {
            const double l = std::sqrt(hx * hx + hy * hy);
            if (l < 0.5) continue;
            tx = hx + hx / l * 0.8;
            ty = hy + hy / l * 0.8;
        }
        const double d = c.z / reach;
        const double a = std::pow(clamp01(1 - d), 1.3);
        const double e = look::easeRaw(clamp01((c.z - 1.5) / 5));
        // Twinkles between 0.7 and 1; r sets both pace and phase, so the stars don't blink in
        // step.
        const double u = 0.85 + 0.15 * std::sin(f_.t * (2 * r + 1.2) + 30 * r);
        const double size = look::starSize(a * e * u * w);
        const double width = widths[size_t(kind)] * f_.H * size;
        if (width < 0.2) continue;
        // Draws a second spread-out number from the same r, so it stays fixed for the star from
        // frame to frame: 0.5 gives 0.655.
        const double frac7 = 7.31 * r - std::floor(7.31 * r);
        const QColor colour = look::withAlpha(look::starTint(palette[size_t(code)], d), look::starOpacity(d, frac7));
        // At most ten halos a frame, which bounds the cost of these large gradients; further stars
        // of this kind still get their line.
        if (kind == 3 && glows < 10) {
            ++glows;
            const double frac13 = 13.7 * r - std::floor(13.7 * r);
            const double radius = (26 * size + 8) * f_.H * look::glowSize(frac13);
            auto [colours, stops] = look::fogFalloff(colour, 0.55 * size);
            TunnelPaint glow{TunnelBlend::plus, {}, TunnelGradient{{hx, hy}, radius, std::move(colours), std::move(stops)},
                             1};
            canvas.fillCircle({hx, hy}, radius, glow);
        }
        // Splits the colour at speed: red is pushed outwards, blue inwards, and the three add up
        // again where they overlap. The gap grows with distance from the centre: at `fastLevel` 1
        // and 400 out, red moves by 8. The alpha is put back because `channelOf` drops it.
        if (sigma >= 0.0005) {
            for (int i = 0; i < 3; ++i) {
                const double s = i == 0 ? 1 + sigma : i == 1 ? 1 : 1 - sigma;
                lines_.line(hx * s, hy * s, tx * s, ty * s, look::withAlpha(look::channelOf(colour, i), colour.alphaF()),
                            width);
            }
        } else {
            lines_.line(hx, hy, tx, ty, colour, width);
        }
    }
    lines_.draw(canvas, plus_);
}

void TunnelPainter::streaks(TunnelCanvas& canvas, TunnelScene& scene) {
    const double b = 0.16 + 0.12 * f_.L;
    for (const TunnelStreak& streak : scene.streaks) {
        const double fl = TunnelPatterns::streakActive(scene.beats, streak.segment, streak.index) ? hazeFlash_ : 0;
        const QColor c = look::mix(tint(scene.inkHue + streak.hueShift + 30, 0.7, f_.q), QColor(255, 255, 255),
                                   0.2 + 0.5 * fl);
        const double w0 = f_.H * streak.width;
        for (size_t i = 1; i < streak.points.size(); ++i) {
            const CamPoint p0 = camOf(streak.points[i - 1]);
            const CamPoint p1 = camOf(streak.points[i]);
            if (p0.z < near && p1.z < near) continue;
            const double kz = std::max((p0.z + p1.z) / 2, near);
            // Fades a segment in from depth 3 to 17 and out towards 300, using the depth of its
            // middle.
            const double g = std::pow(clamp01(1 - kz / 300), 1.3) * tunnel::eased((kz - 3) / 14);
            if (g < 0.02) continue;
            segment_.clear();
            if (!seg(segment_, p0.x, p0.y, p0.z, p1.x, p1.y, p1.z)) continue;
            // A wide, faint line for the halo goes with the core line below, only while the streak
            // flashes and glows are on.
            if (fl > 0.1 && f_.glowsOn())
                lines_.line(segment_[0], segment_[1], segment_[2], segment_[3],
                            look::withAlpha(c, 0.25 * fl * g * f_.glow), 3.5 * w0, false);
            // The core keeps a width of at least 1, so thin streaks don't vanish in small views.
            // Without a flash its alpha is g times b, with b between 0.16 and 0.28 as the line
            // level goes from 0 to 1.
            lines_.line(segment_[0], segment_[1], segment_[2], segment_[3], look::withAlpha(c, g * (0.7 * fl + b)),
                        std::max(1.0, (1 + 0.25 * fl) * w0), false);
        }
    }
    lines_.draw(canvas, plus_);
}

} // namespace app
