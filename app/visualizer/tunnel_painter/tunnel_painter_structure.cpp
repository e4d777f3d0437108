// The tunnel's structure behind the rings: the rings and lines of junction arms, the wall panels
// between rings, and the sixteen rails with their pulses.
#include "app/visualizer/tunnel_painter/tunnel_look.h"
#include "app/visualizer/tunnel_painter/tunnel_painter.h"
#include "app/visualizer/tunnel/tunnel_scene.h"

#include <algorithm>
#include <cmath>

namespace app {

using tunnel::clamp01;
using tunnel::eased;

namespace {

// Builds the geometry that follows the tunnel's walls and sends it through the shared line batch
// instead of stroking paths. Each method samples the path at intervals, turns the samples into
// camera coordinates, breaks them into visible pieces at the near plane and queues strips, ribbons
// or lines. The pieces collect in the painter's scratch lists, which have to be empty before a new
// piece begins. Arms and rails finish with one additive draw; walls need two, since their fills
// use normal blending and their edges do not.
const QColor structureWhite(255, 255, 255);

std::int32_t structureArgb(const QColor& colour, double alpha) {
    return LineBatch::argbOf(look::withAlpha(colour, alpha));
}

} // namespace

// Draws two things into one batch: the rings of the junction arms, then the lines along their side
// tubes. Both share the point and colour lists, so these are cleared in between.
void TunnelPainter::arms(TunnelCanvas& canvas, TunnelScene& scene) {
    const int n = f_.n;
    const double s = f_.glow;
    for (const TunnelRing& ring : scene.armRings) {
        // Half rings follow the rainbow level and odd rings fade with slowLevel, as for the main
        // tunnel's rings, so an arm thins out in step with the tube it leaves.
        const double k = ring.half ? scene.rainbow : (ring.index % 2 != 0 ? 1 - scene.slowLevel : 1);
        const double A = ring.fog * 0.8 * f_.L * ring.strength * k;
        if (A < 0.005) continue;
        const CamPlane plane = planeOf(ring.centre, ring.right, ring.up);
        corners(plane, ring.radius, ring.sides, ring.rotation, n, verts_);
        if (screenReach(verts_, n) > 1.2 * f_.D) continue;
        mask_.assign(size_t(n), 0);
        const bool cut = scene.cutRing(ring, n, mask_);
        // Unlike the main rings, these are taken as runs of points and not as a path, because the
        // line batch works on plain point lists. A mask or the near plane can split a ring into
        // several runs, or leave none.
        const bool whole = runs(verts_, n, cut ? &mask_ : nullptr, runs_);
        if (runs_.empty()) continue;
        const double w = std::min((7 / (std::max(plane.origin.z, near) + 1.5) + 0.9) * f_.H * ring.weight, 3.6 * f_.H);
        QColor c = tint(ring.hue, 0.58, 0.25);
        // The arm pointer may be null, so it is tested before its width. Of the arms' rings, those
        // of an arm with width 0 take part in the rainbow, numbered by the same rule as the main
        // rings.
        if (ring.arm && ring.arm->width == 0 && scene.rainbow > 0.01)
            c = look::mix(c, QColor::fromRgba(look::rainbowRingColour(2 * ring.index + (ring.half ? 1 : 0))),
                          scene.rainbow);
        struct Pass {
            double width;
            QColor colour;
        };
        // These are the three strokes of neon worked out for hot 0.25: widths 4 + 2.5, 2 + 0.75
        // and 1 - 0.0875, alphas 0.2625, 0.399375 and 0.7315. A change to neon's formula has to be
        // repeated here, or arms and main rings will no longer match.
        std::array<Pass, 3> passes{Pass{6.5 * w, look::withAlpha(c, 0.2625 * A * s)},
                                   Pass{2.75 * w, look::withAlpha(c, 0.399375 * A)},
                                   Pass{0.9125 * w, look::withAlpha(look::mix(c, structureWhite, 0.6), 0.7315 * A)}};
        for (const Run& run : runs_) {
            points_.clear();
            for (const QPointF& p : run) {
                points_.push_back(p.x());
                points_.push_back(p.y());
            }
            // Starting at index 1 leaves out the glow stroke, which stands first in the array for
            // this reason.
            for (size_t pass = f_.glowsOn() ? 0 : 1; pass < passes.size(); ++pass) {
                if (whole) {
                    // The loop call closes the ring itself, so it gets one point fewer than the
                    // closed run holds. An open run goes to strip with all its points and a colour
                    // for each.
                    lines_.loop(points_, int(run.size()) - 1, passes[pass].width, passes[pass].colour);
                } else {
                    colours_.assign(run.size(), LineBatch::argbOf(passes[pass].colour));
                    lines_.strip(points_, colours_, int(run.size()), passes[pass].width);
                }
            }
        }
    }

    // The last ring's points are still in the lists. Left there, they would become the beginning
    // of the first wall line, as the code below takes a non-empty list for a piece in progress.
    points_.clear();
    colours_.clear();
    colours2_.clear();

    // The lines along the walls of the side tubes of joins.
    const auto finish = [&] {
        const int count = int(points_.size() / 2);
        if (count >= 2) {
            if (f_.glowsOn()) lines_.strip(points_, colours2_, count, 5 * f_.H);
            lines_.strip(points_, colours_, count, 1.2 * f_.H);
        }
        points_.clear();
        colours_.clear();
        colours2_.clear();
    };
    for (const TunnelJunction& junction : scene.junctions) {
        for (const auto& arm : junction.arms) {
            if (arm->width == 0) continue;
            // Samples lie 2 units apart, and K keeps the last one inside the arm's length: a size
            // of 8 gives K = 3 and offsets 2, 4 and 6. Offset 0, at the junction itself, is not
            // sampled.
            const int K = (arm->size() - 1) / 2;
            const double d0 = arm->origin;
            // One line for each side of the tube's shape at the arm's start, and at least three.
            // The count stays fixed along the arm even where the number of sides changes, so no
            // line begins or ends midway.
            const int N = std::max(3, int(std::lround(TunnelPatterns::sidesAt(d0))));
            const QColor c = look::mix(tint(scene.inkHue + TunnelPatterns::hueAt(d0) + arm->hue, 0.58, 0.25),
                                       structureWhite, 0.3);
            const auto add = [&](double x, double y, double z, double level) {
                points_.push_back(x * f_.G / z);
                points_.push_back(y * f_.G / z);
                colours_.push_back(structureArgb(c, level));
                colours2_.push_back(structureArgb(c, 0.3 * level * s));
            };
            for (int j = 0; j < N; ++j) {
                const double alpha = 2 * tunnel::pi * j / N;
                bool hasPrevious = false, previousVisible = false;
                CamPoint previous;
                double previousA = 0;
                for (int step = 1; step <= K; ++step) {
                    const double o = 2.0 * step;
                    const PathFrame frame = arm->frameAt(o);
                    const double tau = 0.0145 * (d0 + o) + 0.3 * std::sin(0.0123 * (d0 + o));
                    const double beta = arm->twist + tau + alpha;
                    // The shape is read at `alpha`, before the twist, while the point is placed at
                    // `beta`. This turns the cross-section and its lines together.
                    const double r = scene.armRadius(*arm, o) *
                                     TunnelPatterns::ringShape(TunnelPatterns::sidesAt(d0 + o), alpha, 0.02, 0.07);
                    const Vec3 p = frame.position + frame.right * (std::cos(beta) * r) + frame.up * (std::sin(beta) * r);
                    // The fog uses the larger of two distances: the straight line to the viewer,
                    // and the way to the junction less the offset. A stretch that bends close to
                    // the viewer therefore does not light up too early.
                    const double e = std::max((p - f_.position).length(), junction.at - scene.distance - o);
                    double A = TunnelPatterns::fogAt(e) * arm->fade(o) * 0.8 * f_.L * 0.9 * 0.55;
                    // Near the main tube the line is faded by how far it lies outside it, so it
                    // does not show inside the tunnel. The fade's argument runs from 0 at -0.01 to
                    // 1 at 0.03 outside. The first comparison skips this test where the arm is
                    // already well apart.
                    if (A > 0.005 && arm->apartAt(o) - r < 1.2 * scene.tubeRadius(arm->nearestAt(o)))
                        A *= eased((scene.outsideTunnel(p, arm->nearestAt(o)) + 0.01) / 0.04);
                    const CamPoint cp = camOf(p);
                    const bool visible = A >= 0.005 && cp.z >= near;
                    // When a step crosses the near plane, a point is added exactly on it. The two
                    // depths lie on opposite sides, so the divisor below is not zero: from 0.1 to
                    // 0.5 the crossing is at (0.2 - 0.1) / 0.4 = 0.25.
                    if (hasPrevious && ((cp.z < near) != (previous.z < near))) {
                        // The cut point takes the fainter level of the two samples. If either end
                        // is too dim to show, no cut point is made and the piece just ends.
                        const double am = std::min(A, previousA);
                        if (am >= 0.005) {
                            const double t = (near - previous.z) / (cp.z - previous.z);
                            add(previous.x + (cp.x - previous.x) * t, previous.y + (cp.y - previous.y) * t, near, am);
                        }
                    }
                    // This comes after the cut so that the order along the line is kept: a line
                    // going behind the viewer gets its cut point and is then closed, and one
                    // coming forward begins with it.
                    if (visible) {
                        add(cp.x, cp.y, cp.z, A);
                    } else if (previousVisible || !points_.empty()) {
                        finish();
                    }
                    hasPrevious = true;
                    previousVisible = visible;
                    previous = cp;
                    previousA = A;
                }
                finish();
            }
        }
    }
    lines_.draw(canvas, plus_);
}

namespace {

// Mixes ring index and panel number into a repeatable value from 0 to 0.999 in steps of 0.001. The
// same panel gets the same threshold in each frame, so panels open in a scattered order without
// flickering. The arithmetic is unsigned, so a negative index wraps around in a defined way.
double wallThreshold(std::int64_t previousIndex, int panel) {
    std::uint64_t u = ((std::uint64_t(104729) * std::uint64_t(panel) + std::uint64_t(7919) * std::uint64_t(previousIndex) + 3) *
                       0x9e3779b1ull) & 0x7fffffffull;
    u = ((u ^ (u >> 15)) * 739982445ull) & 0x7fffffffull;
    u = u ^ (u >> 13);
    return double(u % 1000) / 1000;
}

// A panel's side line in screen pixels. Such lines are set aside while the fills are queued,
// because they are drawn in a later pass with another blend.
struct WallEdge {
    double x0, y0, x1, y1;
    QColor colour;
};

} // namespace

double TunnelPainter::wallThresholdOf(std::int64_t previousIndex, int panel) { return wallThreshold(previousIndex, panel); }

// Fills panels between each full ring and the full ring before it, 16 around the tube, each a
// ribbon from one ring's points to the other's. Both rings are walked with the same point index,
// so they need the same n.
void TunnelPainter::walls(TunnelCanvas& canvas, TunnelScene& scene) {
    const int n = f_.n;
    // Points per panel, 6 when n is 96. The panels close the circle without a gap when n is a
    // multiple of 16.
    const int span = n / 16;
    // Kept between calls to save allocations, and shared by all painters, which relies on painting
    // one at a time. It is emptied first because it still holds the last call's edges.
    static std::vector<WallEdge> edges;
    edges.clear();
    bool havePrevious = false;
    std::int64_t previousIndex = 0;
    double previousFog = 0, previousDepth = 0;
    for (const TunnelRing& ring : scene.rings) {
        // Half rings come and go with the rainbow, so panels reach from full ring to full ring and
        // are not split by them.
        if (ring.half) continue;
        corners(planeOf(ring.centre, ring.right, ring.up), ring.radius, ring.sides, ring.rotation, n, verts_);
        if (havePrevious) {
            const double mid = scene.distance + (ring.depth + previousDepth) / 2;
            const auto pattern = TunnelPatterns::wallAt(mid);
            double open = pattern.edge * scene.wallOpen(mid);
            const double e = 0.5 * std::min(ring.fog, previousFog);
            if (open > 0 && e > 0.01) {
                // Each panel fades in over 0.12 above its threshold, so the opening has to go past
                // 1 for the last ones to fill. At open = 1 the highest threshold, 0.999, gives
                // (1.12 - 0.999) / 0.12, just over 1.
                open *= 1.12;
                const QColor dark = tint(ring.hue, 0.28, f_.q);
                const QColor light = tint(ring.hue, 0.62, f_.q);
                for (int i = 0; i < 16; ++i) {
                    // With threshold 0.5 the panel starts once the scaled opening passes 0.5 and
                    // is full at 0.62. The factor `e` then limits it to half of the fainter fog of
                    // its two rings.
                    const double dp = clamp01((open - wallThreshold(previousIndex, i)) / 0.12) * e;
                    if (!TunnelPatterns::wallPanel(pattern.kind, previousIndex, i) || !(dp > 0.01)) continue;
                    const std::int32_t fill = structureArgb(dark, 1.1 * dp);
                    const QColor edge = look::withAlpha(light, 0.9 * dp);
                    const int a = i * span, b = (i + 1) * span;
                    int first = -1;
                    points_.clear();
                    points2_.clear();
                    colours_.clear();
                    // Ends a piece whose last point is k. Side lines are added where the piece
                    // truly begins at a or ends at b; a border made by the near plane is not a
                    // side of the panel and stays bare.
                    const auto flush = [&](int k) {
                        const int count = int(points_.size() / 2);
                        if (count >= 2) {
                            lines_.ribbon(points_, points2_, colours_, count);
                            if (first == a) edges.push_back({points_[0], points_[1], points2_[0], points2_[1], edge});
                            if (k == b)
                                edges.push_back({points_[2 * size_t(count) - 2], points_[2 * size_t(count) - 1],
                                                 points2_[2 * size_t(count) - 2], points2_[2 * size_t(count) - 1], edge});
                        }
                        points_.clear();
                        points2_.clear();
                        colours_.clear();
                        first = -1;
                    };
                    // Both borders are included, so neighbouring panels share a point and leave no
                    // crack. For the last panel j reaches n, and the remainder brings it back to
                    // point 0.
                    for (int j = a; j <= b; ++j) {
                        const size_t v = 3 * size_t(j % n);
                        double x0 = prevVerts_[v], y0 = prevVerts_[v + 1], z0 = prevVerts_[v + 2];
                        double x1 = verts_[v], y1 = verts_[v + 1], z1 = verts_[v + 2];
                        constexpr double wallNear = 0.02;
                        // Both ends of this strut are behind the plane, so nothing of it can be
                        // seen. The piece up to the point before is closed, and a later visible
                        // point starts a new one.
                        if (z0 < wallNear && z1 < wallNear) {
                            flush(j - 1);
                            continue;
                        }
                        // One end is behind, so it slides along the strut to the plane: with z0 =
                        // -0.18 and z1 = 0.22, t is 0.2 / 0.4 = 0.5. The depths are on opposite
                        // sides of the plane, so they cannot be equal.
                        if (z0 < wallNear) {
                            const double t = (wallNear - z0) / (z1 - z0);
                            x0 += (x1 - x0) * t;
                            y0 += (y1 - y0) * t;
                            z0 = wallNear;
                        } else if (z1 < wallNear) {
                            const double t = (wallNear - z1) / (z0 - z1);
                            x1 += (x0 - x1) * t;
                            y1 += (y0 - y1) * t;
                            z1 = wallNear;
                        }
                        if (first < 0) first = j;
                        points_.push_back(x0 * f_.G / z0);
                        points_.push_back(y0 * f_.G / z0);
                        points2_.push_back(x1 * f_.G / z1);
                        points2_.push_back(y1 * f_.G / z1);
                        colours_.push_back(fill);
                    }
                    flush(b);
                }
            }
        }
        // Hands this ring's points on without copying. It runs for each full ring, even one that
        // drew no panel, as the next panels have to start from the ring directly before them. The
        // old points left in verts_ are overwritten by the next call of corners.
        std::swap(prevVerts_, verts_);
        havePrevious = true;
        previousIndex = ring.index;
        previousFog = ring.fog;
        previousDepth = ring.depth;
    }
    // The fills are drawn first with normal blending, so they darken what is behind. The edges are
    // queued after this draw so that they go out in the second, additive one and stay bright on
    // top.
    lines_.draw(canvas, over_);
    for (const WallEdge& edge : edges)
        lines_.line(edge.x0, edge.y0, edge.x1, edge.y1, edge.colour, std::max(1.4 * f_.H, 1.0));
    lines_.draw(canvas, plus_);
}

// Fills a grid of points first, one row per unit of depth with 16 rails each, then draws twice
// from it: the rails themselves and the pulses running along them. The pulses are drawn even when
// the rails are too faint to show, so the grid is built if either is needed.
void TunnelPainter::rails(TunnelCanvas& canvas, TunnelScene& scene) {
    const double c = std::min(1.2 * scene.railsLevel, 1.3);
    // The ring count is tested before front and back are used below, which an empty list would not
    // allow.
    if (scene.rings.size() <= 3 || !(c > 0.01 || !scene.railPulses.empty())) return;
    bands_.clear();
    const double z0 = scene.rings.front().depth;
    // Number of whole steps from the first ring's depth to the last one's. Depths 0.4 and 83.9
    // give K = 83 and so 84 rows, the last at 83.4.
    const int K = std::max(0, int(std::floor(scene.rings.back().depth - z0)));
    const size_t steps = size_t(K) + 1;
    // Each row holds 16 rails of four numbers: camera x, y, z and a light level. Rail j of row e
    // begins at 4 * (16e + j).
    railGrid_.resize(64 * steps);
    railPresence_.resize(16 * steps);
    stepHue_.resize(steps);
    stepFog_.resize(steps);
    for (int e = 0; e <= K; ++e) {
        const double ze = z0 + e;
        const double P = scene.distance + ze;
        const PathFrame frame = scene.path.frameAt(P);
        const CamPlane plane = planeOf(frame.position, frame.right, frame.up);
        const double r = scene.radiusAtZ(ze);
        const double sides = TunnelPatterns::sidesAt(P);
        const double rotation = TunnelPatterns::rotAt(P);
        stepFog_[size_t(e)] = TunnelPatterns::fogAt(ze);
        stepHue_[size_t(e)] = scene.inkHue + TunnelPatterns::hueAt(P) - 55 * clamp01((ze - 0.35) / 83.25);
        const auto pattern = TunnelPatterns::railPattern(P);
        const auto armsHere = scene.armsAt(P);
        const double block = std::floor(P / 150);
        // Which rails are lit is decided per stretch of 150 units, and the last 40 percent of a
        // stretch blends into the next. P = 240 is 1.6 stretches and gives 0, P = 270 gives 0.5,
        // and near 300 the value nears 1, so nothing jumps at the border.
        const double blend = clamp01((P / 150 - block - 0.6) / 0.4);
        for (int j = 0; j < 16; ++j) {
            // Even spacing plus three offsets: the swing moves all the rails alike, while wave and
            // ripple depend on j and push neighbours by different amounts.
            const double gamma = 2 * tunnel::pi * j / 16 + pattern.swing * std::sin(0.0035 * P + 1) +
                                 pattern.wave * std::sin(0.55 * j + 0.021 * P) +
                                 pattern.ripple * std::sin(1.3 * j + 0.06 * P);
            const double k = TunnelPatterns::ringShape(sides, gamma - rotation, 0.02, 0.07);
            const double cc = std::cos(gamma) * k * r, ss = std::sin(gamma) * k * r;
            const double a0 = TunnelPatterns::railOn(std::int64_t(block), j);
            const double a1 = TunnelPatterns::railOn(std::int64_t(block) + 1, j);
            double on = a0 + tunnel::smootherstep(blend) * (a1 - a0);
            // Where a junction arm opens, the rail fades out by its distance outside the nearest
            // arm, since there is no wall there to run along. Rails that are off skip this test.
            if (!armsHere.empty() && on > 0) {
                const Vec3 p = frame.position + frame.right * cc + frame.up * ss;
                double o = std::numeric_limits<double>::infinity();
                for (const auto& arm : armsHere) o = std::min(o, scene.outsideArm(*arm, p, P));
                on *= eased((o + 0.01) / 0.04);
            }
            // The presence is stored apart from the level because the pulses need it without the
            // dashes, and with a fog curve of their own.
            railPresence_[16 * size_t(e) + size_t(j)] = on;
            double* point = &railGrid_[4 * (16 * size_t(e) + size_t(j))];
            // The row's axes are already in camera coordinates, so each point is a sum of scaled
            // axes and needs no transform of its own.
            point[0] = plane.origin.x + plane.first.x * cc + plane.second.x * ss;
            point[1] = plane.origin.y + plane.first.y * cc + plane.second.y * ss;
            point[2] = plane.origin.z + plane.first.z * cc + plane.second.z * ss;
            point[3] = on * stepFog_[size_t(e)] * TunnelPatterns::railDash(j, P);
        }
    }
    const auto gridAt = [this](int e, int j) { return &railGrid_[4 * (16 * size_t(e) + size_t(j))]; };
    const auto stepColour = [this](int e) { return bandColour(look::strutHueBand(stepHue_[size_t(e)])); };
    const double s = f_.glow;

    if (c > 0.01) {
        // At high speed each rail is drawn once per colour channel, scaled by 1 + sigma, 1 and 1 -
        // sigma about the projection's origin, so the split grows towards the screen's edge. It
        // sets in at a fastestLevel of 0.025 and reaches 2 percent at 1.
        const double sigma = 0.02 * scene.fastestLevel;
        const bool split = sigma >= 0.0005;
        const int channels = split ? 3 : 1;
        const auto factor = [&](int ch) { return !split ? 1.0 : ch == 0 ? 1 + sigma : ch == 1 ? 1.0 : 1 - sigma; };
        const auto colourOf = [&](const QColor& colour, int ch) { return split ? look::channelOf(colour, ch) : colour; };
        const double wg = (6 * f_.q + 5) * f_.H;
        const double wc = 1.2 * f_.H;
        const auto point = [&](int e, int j) {
            const double* p = gridAt(e, j);
            railXY_.push_back(p[0] * f_.G / p[2]);
            railXY_.push_back(p[1] * f_.G / p[2]);
            railA_.push_back(p[3] * c);
            railHue_.push_back(stepColour(e));
        };
        // Queues the collected piece for each channel, first the glow and then the whitened core,
        // with a colour per point so that hue and level change smoothly along the rail. The glow
        // is left out when glows are off.
        const auto finish = [&] {
            const int count = int(railA_.size());
            if (count >= 2) {
                for (int ch = 0; ch < channels; ++ch) {
                    if (f_.glowsOn()) {
                        railArgb_.clear();
                        for (int i = 0; i < count; ++i)
                            railArgb_.push_back(structureArgb(colourOf(railHue_[size_t(i)], ch), 0.14 * railA_[size_t(i)] * s));
                        lines_.strip(railXY_, railArgb_, count, wg, factor(ch));
                    }
                    railArgb_.clear();
                    for (int i = 0; i < count; ++i)
                        railArgb_.push_back(structureArgb(
                            colourOf(look::mix(railHue_[size_t(i)], structureWhite, 0.35), ch), 0.75 * railA_[size_t(i)]));
                    lines_.strip(railXY_, railArgb_, count, wc, factor(ch));
                }
            }
            railXY_.clear();
            railA_.clear();
            railHue_.clear();
        };
        for (int j = 0; j < 16; ++j) {
            for (int e = 0; e < K; ++e) {
                const double* p0 = gridAt(e, j);
                const double* p1 = gridAt(e + 1, j);
                const double A = std::min(p0[3], p1[3]);
                // Steps lit and ahead at both ends are joined into one strip. The first step of a
                // piece adds its starting point as well; later ones add just their far end, since
                // the near one is already there.
                if (A >= 0.03 && p0[2] >= near && p1[2] >= near) {
                    if (railA_.empty()) point(e, j);
                    point(e + 1, j);
                    continue;
                }
                // The strip ends at a dash gap, a fade or the near plane. A step that is still lit
                // was stopped by the near plane, so it is cut by seg and drawn as a single line in
                // one colour.
                finish();
                if (A < 0.03) continue;
                segment_.clear();
                if (!seg(segment_, p0[0], p0[1], p0[2], p1[0], p1[1], p1[2])) continue;
                const QColor band = stepColour(e);
                const QColor core = look::mix(band, structureWhite, 0.35);
                for (int ch = 0; ch < channels; ++ch) {
                    const double u = factor(ch);
                    if (f_.glowsOn())
                        lines_.line(segment_[0] * u, segment_[1] * u, segment_[2] * u, segment_[3] * u,
                                    look::withAlpha(colourOf(band, ch), 0.14 * A * c * s), wg);
                    lines_.line(segment_[0] * u, segment_[1] * u, segment_[2] * u, segment_[3] * u,
                                look::withAlpha(colourOf(core, ch), 0.75 * A * c), wc);
                }
            }
            finish();
        }
    }

    for (const TravelPulse& pulse : scene.railPulses) {
        const double d = pulse.position - scene.distance;
        // The trail covers 14 units deeper than the pulse. With d = 5 and z0 = 0.4 it takes steps
        // 4 to 18. Both ends are clamped to the grid, so row e + 1 exists, and a pulse beyond the
        // last row gives an empty loop.
        const int first = std::clamp(int(std::floor(d - z0)), 0, K);
        const int end = std::clamp(int(std::ceil(d + 14 - z0)), 0, K);
        // Pulses keep 55 percent of their strength when the rails are dark and reach full strength
        // at a railsLevel of 0.5.
        const double w = (0.45 * std::min(2 * scene.railsLevel, 1.0) + 0.55) * look::pulseBrightness(pulse.strength);
        const double wp = 7 * f_.H * pulse.glow;
        const double phi = 40 * pulse.glow;
        const int rail = std::clamp(pulse.rail, 0, 15);
        for (int e = first; e < end; ++e) {
            const double u = clamp01((e + z0 - d) / 14);
            // The trail is brightest at the pulse and fades to nothing 14 units on: halfway, 0.5
            // to the power 1.6 leaves about a third. The fog's exponent of 0.6 weakens its effect,
            // so pulses show from further away than the rails.
            const double A = std::pow(1 - u, 1.6) * std::pow(stepFog_[size_t(e)], 0.6) *
                             railPresence_[16 * size_t(e) + size_t(rail)] * w;
            if (A < 0.02) continue;
            const double* p0 = gridAt(e, rail);
            const double* p1 = gridAt(e + 1, rail);
            segment_.clear();
            if (!seg(segment_, p0[0], p0[1], p0[2], p1[0], p1[1], p1[2])) continue;
            // The hue is turned by half a circle from the rail's own, then whitened, so a pulse
            // stands out against the rail it runs on.
            const QColor colour = look::mix(tint(stepHue_[size_t(e)] + 180, 0.78, f_.q), structureWhite, 0.6);
            if (f_.glowsOn())
                lines_.line(segment_[0], segment_[1], segment_[2], segment_[3], look::withAlpha(colour, 0.3 * A * s),
                            (1 + 0.08 * std::sin(17 * f_.t + phi)) * wp);
            lines_.line(segment_[0], segment_[1], segment_[2], segment_[3], look::withAlpha(colour, A),
                        std::max(2.4 * f_.H, 1.2));
        }
    }
    lines_.draw(canvas, plus_);
}

} // namespace app
