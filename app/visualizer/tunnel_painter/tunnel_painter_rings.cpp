// The tunnel's figure and its nearest layers: the neon rings and the solids far to near, the beat
// rings, the rainbow bars and the specks.
#include "app/visualizer/tunnel/solid_mesh.h"
#include "app/visualizer/tunnel_painter/tunnel_look.h"
#include "app/visualizer/tunnel_painter/tunnel_painter.h"
#include "app/visualizer/tunnel/tunnel_scene.h"

#include <algorithm>
#include <cmath>

namespace app {

using tunnel::clamp01;

namespace {

// Turns the scene's rings, solids, pulses, bars and specks into additive strokes and fills in
// camera space, where a point lands on screen at x·G/z. Outlines go straight to the canvas through
// neon, which layers a glow, a body and a core. Bars and specks instead gather in the shared line
// batch, sent once at the end of their layer. The methods read the frame values in f_, so setUp
// has to run first, and they reuse the same scratch lists, so one layer must finish with them
// before the next begins.
const QColor ringsWhite(255, 255, 255);

TunnelPaint ringsPaint(TunnelBlend blend, const QColor& colour, double width = 1) {
    return {blend, colour, std::nullopt, width};
}

} // namespace

// Strokes the path up to three times, wide to narrow, so the additive layers build a bright centre
// inside a soft edge. Raising `hot` moves light outward: from 0 to 1 the glow widens from 4 to 14
// widths and its alpha factor rises from 0.2 to 0.45, while the core's drops from 0.95 to 0.076.
// `glowScale` touches the widest stroke alone.
void TunnelPainter::neon(TunnelCanvas& canvas, const TunnelPath& path, const QColor& colour, double level,
                         double width, double hot, bool keepHue, double glowScale) {
    if (f_.glowsOn())
        canvas.strokePath(path, ringsPaint(TunnelBlend::plus, look::withAlpha(colour, (0.25 * hot + 0.2) * level * f_.glow),
                                           width * (10 * hot + 4) * glowScale));
    canvas.strokePath(path, ringsPaint(TunnelBlend::plus, look::withAlpha(colour, (1 - 0.45 * hot) * 0.45 * level),
                                       (3 * hot + 2) * width));
    // The core is skipped once it is too faint to matter. With hot 0.25 and level 1, k is 0.77 *
    // 0.95 = 0.7315; with hot 1 it is 0.076, so a level under about 0.26 drops the core
    // altogether.
    const double k = (1 - 0.92 * hot) * 0.95 * level;
    if (k > 0.02)
        canvas.strokePath(path, ringsPaint(TunnelBlend::plus,
                                           look::withAlpha(keepHue ? colour : look::mix(colour, ringsWhite, 0.6), k),
                                           width * (1 - 0.35 * hot)));
}

// Tints the inside of a path in two fills: a flat one, then a radial one that is clear at the
// centre and brightest at the rim. At hot 0.25 the flat fill has 0.875 of `level`, and the radial
// one adds 0.375 of it at 0.6 of the radius and the full level at the edge, both times the frame's
// glow.
void TunnelPainter::wash(TunnelCanvas& canvas, const TunnelPath& path, QPointF centre, double radius,
                         const QColor& colour, double level, double hot) {
    canvas.fillPath(path, ringsPaint(TunnelBlend::plus, look::withAlpha(colour, (1 - 0.5 * hot) * level)));
    if (hot > 0.2 && f_.glowsOn()) {
        // The gradient radius is held at 1 pixel or more, so a tiny far ring does not give a
        // gradient of no size. The three colours set next must match the three stops 0, 0.6 and 1
        // in number and order.
        TunnelPaint glow{TunnelBlend::plus, {}, TunnelGradient{centre, std::max(radius, 1.0), {}, {0, 0.6, 1}}, 1};
        glow.gradient->colours = {look::withAlpha(colour, 0), look::withAlpha(colour, 1.5 * level * hot * f_.glow),
                                  look::withAlpha(colour, 4 * level * hot * f_.glow)};
        canvas.fillPath(path, glow);
    }
}

namespace {

// One drawable of the combined depth list. `isSolid` tells which group of fields is filled in;
// `ring` and `solid` are indices into the scene's own lists, so those lists must not change
// between the gathering and the drawing.
struct RingEntry {
    double depth = 0;
    bool isSolid = false;
    // Rings.
    size_t ring = 0;
    // The divisor for projection, the ring's depth held at `near` or more. A solid's entry stores
    // the tunnel radius at its place here instead, which later scales its size.
    double d = 0;
    // Screen distance in pixels to the full ring before it, infinite when there is none to compare
    // with. It sets how far a crowded ring is dimmed.
    double gap = 0;
    double shown = 0;
    TunnelPath path;
    bool cut = false;
    QPointF centre;
    std::vector<look::BlurCopy> echoes;
    // Solids.
    size_t solid = 0;
    CamPoint at;
    double visibility = 0;
};

} // namespace

// Works in two passes: first it measures and filters the rings and solids into one list, then it
// sorts the list by depth and draws it. Rings must be visited in scene order in the first pass,
// because each one's gap is taken from the full ring before it and a half ring borrows the values
// of its predecessor.
void TunnelPainter::rings(TunnelCanvas& canvas, TunnelScene& scene) {
    const int n = f_.n;
    const double inf = std::numeric_limits<double>::infinity();
    double previousRadius = inf, lastGap = inf, previousShown = 1;
    int echoCount = 0;
    // Rings and solids share a list because their drawing order matters: a solid's faces use
    // normal blending and cover what was drawn before them, while a nearer ring has to be added on
    // top afterwards.
    std::vector<RingEntry> entries;
    for (size_t i = 0; i < scene.rings.size(); ++i) {
        const TunnelRing& ring = scene.rings[i];
        const CamPlane plane = planeOf(ring.centre, ring.right, ring.up);
        const double zc = plane.origin.z;
        const double d = std::max(zc, near);
        double gap, shown;
        if (!ring.half) {
            const double rho = ring.radius * f_.G / d;
            // Up to depth 1 the projected radius grows so fast that the gap is taken as infinite.
            // Further away, 0.001 is the least gap, so two rings of equal screen radius do not
            // give zero.
            gap = zc > 1 ? std::max(std::abs(previousRadius - rho), 0.001) : inf;
            shown = look::ringShown(ring.index, gap, 6 * f_.H);
            // Odd rings fade out as slowLevel rises, leaving every second ring at level 1. The
            // arms' rings follow the same rule, so both thin out together.
            if (ring.index % 2 != 0) shown *= 1 - scene.slowLevel;
            // These three are stored before the visibility test, so a full ring too faint to draw
            // still counts as the neighbour of the next one and still governs the half ring that
            // follows it.
            lastGap = gap;
            previousShown = shown;
            previousRadius = rho;
        } else {
            // A half ring sits between two full ones, so it gets half their gap and appears with
            // the rainbow level. The last factor opens it between gaps of 3H and 6H: a gap of 4.5H
            // gives (0.75 - 0.5) / 0.5 = 0.5.
            gap = lastGap / 2;
            shown = scene.rainbow * previousShown * clamp01((gap / (6 * f_.H) - 0.5) / 0.5);
        }
        if (shown < 0.01) continue;
        corners(plane, ring.radius, ring.sides, ring.rotation, n, verts_);
        // The mask is shared scratch and still holds the previous ring's marks, so it is zeroed
        // first. It is handed to outline just when cutRing reports a cut.
        mask_.assign(size_t(n), 0);
        const bool cut = scene.cutRing(ring, n, mask_);
        auto path = outline(verts_, n, cut ? &mask_ : nullptr);
        const double reach = screenReach(verts_, n);
        // Testing `!(x > limit)` rather than `x <= limit` also rejects a value that is not a
        // number. The path is checked first because outline may return none, and it is moved out
        // of the optional further down.
        if (!path || !(ring.fog > 0.01) || reach > 1.2 * f_.D || !(f_.L > 0.01)) continue;
        RingEntry entry;
        entry.depth = zc;
        entry.ring = i;
        entry.d = d;
        entry.gap = gap;
        entry.shown = shown;
        entry.path = std::move(*path);
        entry.cut = cut;
        entry.centre = {plane.origin.x * f_.G / d, plane.origin.y * f_.G / d};
        if (zc > near) {
            // Blur copies go to the first three accepted rings ahead of the near plane, in scene
            // order. The counter rises even when the list of copies comes back empty, so the limit
            // counts rings and not copies.
            if (echoCount < 3) entry.echoes = look::motionBlurCopies(scene.fastestLevel);
            ++echoCount;
        }
        entries.push_back(std::move(entry));
    }
    for (size_t i = 0; i < scene.solids.size(); ++i) {
        const TunnelSolid& solid = scene.solids[i];
        const double age = scene.time - solid.birth;
        // A solid is fixed by the scene time at which the tunnel reaches it. Times the speed this
        // becomes a distance: 2 time units ahead at speed 22 is 44 units, used for both the radius
        // and the fog.
        const double ahead = solid.sceneTime - scene.clock;
        const double r = scene.radiusAtZ(scene.speed * ahead);
        const PathFrame frame = scene.frameAtTau(solid.sceneTime);
        const Vec3 direction = frame.right * std::cos(solid.angle) + frame.up * std::sin(solid.angle);
        // `radial` is a fraction of the tunnel's radius at that place, so a solid keeps its
        // relative distance from the wall where the tube narrows. Just the origin of the resulting
        // plane is used.
        const CamPlane plane = planeOf(frame.position + direction * (solid.radial * r), frame.right, frame.up);
        if (plane.origin.z < 0.5) continue;
        RingEntry entry;
        entry.isSolid = true;
        entry.depth = plane.origin.z;
        entry.solid = i;
        entry.at = plane.origin;
        entry.d = r;
        entry.visibility = look::solidVisibility(age, plane.origin.z, TunnelPatterns::fogAt(ahead * scene.speed));
        entries.push_back(std::move(entry));
    }
    // Farthest first; at equal depth a ring keeps its place before a solid, so the solid covers it.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RingEntry& a, const RingEntry& b) { return a.depth > b.depth; });

    for (const RingEntry& entry : entries) {
        if (entry.isSolid) {
            const TunnelSolid& solid = scene.solids[entry.solid];
            const double age = scene.time - solid.birth;
            const double spin = age * solid.spin;
            // Folds any kind into 0..9, negative ones too, since % keeps the sign in C++: -3
            // becomes -3, then 7, then 7. The mesh list has to hold at least ten entries.
            const int kind = ((solid.kind % 10) + 10) % 10;
            // The three turning rates differ (1, 1.3 and 0.6 of the spin), so the solid tumbles
            // instead of turning about one fixed axis. `entry.d` is the tunnel radius here, which
            // makes `size` relative to the tube.
            this->solid(canvas, SolidMesh::all()[size_t(kind)], entry.at.x, entry.at.y, entry.at.z,
                        solid.size * entry.d, spin, 1.3 * spin + solid.angle, 0.6 * spin, scene.inkHue + solid.hue,
                        0.9, entry.visibility, scene.hush);
            continue;
        }
        const TunnelRing& ring = scene.rings[entry.ring];
        const double H = f_.H;
        // Line width falls with depth and is capped at 3.6H. With weight 1, depth 5.5 gives 7/7 +
        // 0.9 = 1.9H, while depth 0.2 would give about 5H and is held at the cap.
        const double w = std::min((7 / (1.5 + entry.d) + 0.9) * H * ring.weight, 3.6 * H);
        // Dims rings that crowd each other, since their additive glows overlap. With w = 1.9H a
        // gap of 6H or less gives 6 / 10.7, about 0.56, and a gap of 10.7H or more leaves the ring
        // at full level.
        const double sp = std::max(clamp01(std::max(entry.gap, 6 * H) / (5 * H + 3 * w)), 0.14);
        QColor c = tint(ring.hue, 0.58, 0.25);
        // Full and half rings take alternate colour numbers: full ring 4 uses 8, its half ring 9
        // and full ring 5 uses 10, so the colours run on without a jump when the half rings
        // appear.
        if (scene.rainbow > 0.01)
            c = look::mix(c, QColor::fromRgba(look::rainbowRingColour(2 * ring.index + (ring.half ? 1 : 0))),
                          scene.rainbow);
        const double screenRadius = ring.radius * f_.G / entry.d;
        // A cut ring has open pieces instead of one closed curve, so it gets no fill. The hot
        // value of 0.25 is above the limit of 0.2 in wash, so the radial part is drawn as well
        // when glows are on.
        if (!entry.cut)
            wash(canvas, entry.path, entry.centre, screenRadius, c, 0.0176 * ring.fog * sp * entry.shown * f_.L, 0.25);
        const double v = ring.fog * sp * entry.shown * 0.8;
        const double sigma = look::ringSplit(scene.speedTier, entry.d);
        if (sigma >= 0.0005) {
            for (int ch = 0; ch < 3; ++ch) {
                // Each channel is drawn at its own scale about the ring's centre. With sigma 0.01
                // and a screen radius of 300 pixels the three land at 303, 300 and 297. keepHue is
                // set because whitening the core would put the other channels back into it.
                const double factor = ch == 0 ? 1 + sigma : ch == 1 ? 1 : 1 - sigma;
                neon(canvas, entry.path.scaledAbout(entry.centre, factor), look::channelOf(c, ch), v * f_.L, w, 0.25,
                     true);
            }
        } else {
            neon(canvas, entry.path, c, v * f_.L, w, 0.25);
        }
        if (!entry.echoes.empty()) {
            // The echoes are stroked in two batches, each with the mean alpha of its members,
            // which costs two strokes instead of one per echo. Five echoes split into 0..1 and
            // 2..4; a single echo leaves the first batch empty, and the check below skips it
            // before the division by its size.
            const size_t half = entry.echoes.size() / 2;
            for (int part = 0; part < 2; ++part) {
                TunnelPath echoes;
                double alphas = 0;
                const size_t from = part == 0 ? 0 : half, to = part == 0 ? half : entry.echoes.size();
                for (size_t e = from; e < to; ++e) {
                    echoes.append(entry.path.scaledAbout(entry.centre, entry.echoes[e].scale));
                    alphas += entry.echoes[e].alpha;
                }
                if (to == from) continue;
                // The echo stroke widens with the ring's size on screen and the speed level so
                // that neighbouring copies merge into a smear. A radius of 640 pixels at level 1
                // gives 10 * 1.7 = 17 pixels.
                const double width = std::max(2.2 * w, screenRadius / 64 * scene.fastestLevel * 1.7);
                canvas.strokePath(echoes, ringsPaint(TunnelBlend::plus,
                                                     look::withAlpha(c, v * f_.L * alphas / double(to - from)), width));
            }
        }
    }
}

// Draws each pulse as a ring of the tunnel's own shape at the pulse's position. Radius, sides,
// rotation and junction cuts are all taken at that position, so the ring fits the wall there while
// it travels.
void TunnelPainter::beatRings(TunnelCanvas& canvas, TunnelScene& scene) {
    const int n = f_.n;
    for (const TravelPulse& pulse : scene.ringPulses) {
        const double a = pulse.position - scene.distance;
        if (a < 0.5) continue;
        const PathFrame frame = scene.path.frameAt(pulse.position);
        const CamPlane plane = planeOf(frame.position, frame.right, frame.up);
        const double r = scene.radiusAtZ(a);
        const double sides = TunnelPatterns::sidesAt(pulse.position);
        const double rotation = TunnelPatterns::rotAt(pulse.position);
        corners(plane, r, sides, rotation, n, verts_);
        mask_.assign(size_t(n), 0);
        const bool cut = scene.cutAt(scene.armsAt(pulse.position), frame.position, frame.right, frame.up, n,
                                     pulse.position, r, sides, rotation, mask_);
        const auto path = outline(verts_, n, cut ? &mask_ : nullptr);
        if (!path) continue;
        // Brightness falls steeply with distance: 1 at the viewer, about 0.11 at 41.8 and 0 from
        // 83.6 on. The 0.025 added to it below keeps a far pulse faintly lit, and `e` fades the
        // ring out over the last 3 units before it reaches 0.5.
        const double far = std::pow(clamp01(1 - a / 83.6), 3.2);
        const double e = look::easeRaw(clamp01((a - 0.5) / 3));
        const double v = (0.975 * far + 0.025) * e * look::pulseBrightness(pulse.strength) * (pulse.head ? 0.7 : 1);
        if (v < 0.012) continue;
        // The cap of 5H applies before the thickness factor, so the final width can exceed it. At
        // strength 1 and 3 units ahead the width is (9/4.5 + 1.4)H = 3.4H before that factor.
        const double w = std::min((9 / (a + 1.5) + 1.4) * f_.H * (0.4 * pulse.strength + 0.6), 5 * f_.H) *
                         look::pulseThickness(scene.speed);
        const QColor colour = look::mix(
            tint(scene.inkHue + TunnelPatterns::hueAt(pulse.position) + (pulse.head ? 70 : 40), 0.72, 0), ringsWhite,
            0.35);
        // The glow flickers by 8 percent either way. The pulse's own glow value shifts the phase,
        // so pulses with different glow do not flicker in step. The last factor shrinks the halo
        // from 2.15 near the viewer to 0.55 far off.
        const double glowScale = pulse.glow * (1 + 0.08 * std::sin(17 * f_.t + 40 * pulse.glow)) * (1.6 * far + 0.55);
        neon(canvas, *path, colour, v, w, 0, false, glowScale);
    }
}

// Builds each bar as a ribbon swept along the tunnel from its head back to its launch point, then
// lays the bright bar itself on top. The point lists hold one unbroken visible piece at a time and
// are flushed whenever the sweep passes out of sight.
void TunnelPainter::rainbowBars(TunnelCanvas& canvas, TunnelScene& scene) {
    const double G = f_.G;
    points_.clear();
    points2_.clear();
    colours_.clear();
    colours2_.clear();
    for (const RainbowBar& bar : scene.rainbowBars) {
        // Gives both ends of the bar where it was when at position P. The quarter turn in alpha2
        // lays the bar across the radius, along the wall, and twist and wobble grow out of the
        // distance from the launch point, so a given P yields the same place in each frame.
        const auto endsAt = [&](double P) {
            const PathFrame frame = scene.path.frameAt(P);
            const double back = bar.launch - P;
            const double wob = std::sin(0.07 * back + bar.wobblePhase);
            const double r = scene.radiusAtZ(P - scene.distance);
            const double alpha = bar.angle + bar.twist * back;
            const Vec3 centre = frame.position + (frame.right * std::cos(alpha) + frame.up * std::sin(alpha)) * (r * bar.radial);
            const double alpha2 = tunnel::pi / 2 + alpha + bar.wobble * wob;
            const Vec3 half = (frame.right * std::cos(alpha2) + frame.up * std::sin(alpha2)) * (bar.length / 2);
            return std::pair{camOf(centre + half), camOf(centre - half)};
        };
        // The lists must grow in step: one point per edge plus a fill colour and an edge colour
        // per sample. It divides by z, so callers pass points at or beyond barNear.
        const auto add = [&](const CamPoint& e1, const CamPoint& e2, const QColor& colour, double level) {
            points_.push_back(e1.x * G / e1.z);
            points_.push_back(e1.y * G / e1.z);
            points2_.push_back(e2.x * G / e2.z);
            points2_.push_back(e2.y * G / e2.z);
            colours_.push_back(LineBatch::argbOf(look::withAlpha(colour, 0.6 * level)));
            colours2_.push_back(LineBatch::argbOf(look::withAlpha(look::mix(colour, ringsWhite, 0.2), level)));
        };
        const auto flush = [&] {
            const int count = int(colours_.size());
            // A piece needs two samples to have any area. A lone sample is thrown away by the
            // clearing below, which happens in either case so that it cannot join the next piece.
            if (count >= 2) {
                lines_.ribbon(points_, points2_, colours_, count);
                lines_.strip(points_, colours2_, count, 1.8 * f_.H);
                lines_.strip(points2_, colours2_, count, 1.8 * f_.H);
            }
            points_.clear();
            points2_.clear();
            colours_.clear();
            colours2_.clear();
        };
        constexpr double barNear = 0.25;
        bool hasPrevious = false;
        std::pair<CamPoint, CamPoint> previous;
        // Sampling begins at most 4 units behind the viewer, which normally gives a hidden sample
        // to cut against, so the visible ribbon starts at the near plane and not at the next step
        // of 1.5.
        for (double P = std::max(bar.head, scene.distance - 4); P <= bar.launch; P += 1.5) {
            const auto ends = endsAt(P);
            // The hue turns 30 degrees per unit from the launch point, a full circle each 12
            // units. Because it counts from there and not from the head, the colours stay in place
            // while the bar moves on.
            const QColor colour = look::hsl(tunnel::positiveMod((bar.launch - P) * 30 + bar.hue, 360), 1, 0.58);
            // The exponent is the travel time since the head passed P, divided by 2.5, so the
            // trail is down to about 37 percent after 2.5 time units. Samples behind the viewer
            // take the fog of distance 0.
            const double v = std::exp(-std::max((P - bar.head) / bar.speed, 0.0) / 2.5) *
                             TunnelPatterns::fogAt(std::max(P - scene.distance, 0.0));
            const bool visible = ends.first.z >= barNear && ends.second.z >= barNear;
            if (hasPrevious) {
                const bool previousVisible = previous.first.z >= barNear && previous.second.z >= barNear;
                if (visible != previousVisible) {
                    const auto cutAt = [](const CamPoint& from, const CamPoint& to) {
                        // The share of the step at which this end meets barNear: from z 0.05 to z
                        // 0.45 it is 0.2 / 0.4 = 0.5. The clamp serves the other end, which may
                        // lie ahead at both samples and would otherwise be pushed beyond the step.
                        const double t = clamp01((barNear - from.z) / (to.z - from.z));
                        return CamPoint{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                                        from.z + (to.z - from.z) * t};
                    };
                    // The cut point is added before the visibility decision below: when the ribbon
                    // goes out of sight it closes the current piece, which is flushed at once, and
                    // when it comes into sight it opens a new one.
                    add(cutAt(previous.first, ends.first), cutAt(previous.second, ends.second), colour, v);
                    if (!visible) flush();
                }
            }
            if (visible && v >= 0.01) add(ends.first, ends.second, colour, v);
            else if (visible) flush();
            previous = ends;
            hasPrevious = true;
        }
        flush();
        const auto head = endsAt(bar.head);
        const double F = TunnelPatterns::fogAt(bar.head - scene.distance);
        if (head.first.z >= 0.5 && head.second.z >= 0.5 && F > 0.02) {
            const QColor c = look::rainbowBarColour(bar.hue, bar.launch - bar.head);
            const double w = std::min(bar.width * 0.12 * G / ((head.first.z + head.second.z) / 2), 60 * f_.H);
            const QPointF a = project(head.first.x, head.first.y, head.first.z);
            const QPointF b = project(head.second.x, head.second.y, head.second.z);
            lines_.line(a.x(), a.y(), b.x(), b.y(), look::withAlpha(c, 0.35 * F), 3.5 * w);
            lines_.line(a.x(), a.y(), b.x(), b.y(), look::withAlpha(look::mix(c, ringsWhite, 0.3), F), w);
        }
    }
    lines_.draw(canvas, plus_);
}

// Draws each speck as a short streak along the tunnel. Cheap tests come first and drop faint, near
// or fogged specks before the path frame is looked up.
void TunnelPainter::specks(TunnelCanvas& canvas, TunnelScene& scene) {
    for (const TunnelParticle& speck : scene.particles) {
        const double p = look::speckPresence(scene.presenceLevel, speck.angle / (2 * tunnel::pi)) *
                         look::speckKeep(speck.twinkle, scene.fastLevel);
        if (p < 0.02) continue;
        // The twinkle swings between 0.6 and 1 times the presence. The same random value sets both
        // rate and phase, so specks drift out of step with each other.
        const double w = (0.8 + 0.2 * std::sin(f_.t * (3 * speck.twinkle + 1.5) + 40 * speck.twinkle)) * p;
        // Wraps the specks around a stretch of 83.6 units, so one that is passed returns at the
        // far end and a fixed set fills the endless tunnel. Depth 0.25 at distance 30 gives 20.9 -
        // 30 = -9.1, which wraps to 74.5.
        const double z = tunnel::positiveMod(speck.depth * 83.6 - scene.distance, 83.6);
        if (z < 0.35) continue;
        const double F = TunnelPatterns::fogAt(z);
        if (F < 0.03) continue;
        const double e = look::easeRaw(clamp01((z - 0.35) / 2));
        if (e < 0.01) continue;
        const double P = scene.distance + z;
        const double u = P / 22;
        const double beta = 0.55 * u + 0.5 * std::sin(0.27 * u) + speck.angle;
        const PathFrame frame = scene.path.frameAt(P);
        const Vec3 at = frame.position + (frame.right * std::cos(beta) + frame.up * std::sin(beta)) *
                                             (speck.radius * scene.radiusAtZ(z));
        // The streak is as long as 0.9/22 time units of travel: 0.9 units at speed 22, or 0.45 at
        // full hush.
        const Vec3 tail = at + frame.forward * (scene.speed / 22 * 0.9 * (1 - 0.5 * f_.q));
        const CamPoint a = camOf(at), b = camOf(tail);
        segment_.clear();
        if (!seg(segment_, a.x, a.y, a.z, b.x, b.y, b.z)) continue;
        const double width = std::max((2.4 * F + 1.6) * f_.H * look::speckSize(scene.presenceLevel) * speck.size, 1.0);
        static constexpr std::array<double, 3> offsets{0, 55, -55};
        const QColor colour = look::withAlpha(
            look::mix(tint(scene.inkHue + offsets[size_t(std::clamp(speck.kind, 0, 2))], 0.7, f_.q), ringsWhite, 0.2),
            (0.45 * F + 0.3) * w * e);
        lines_.line(segment_[0], segment_[1], segment_[2], segment_[3], colour, width);
    }
    lines_.draw(canvas, plus_);
}

// Draws a mesh by painter's order: place the vertices, drop the faces turned away, fill the rest
// from far to near and outline them. Nothing reaches the canvas until all the vertices have passed
// the near test, so a solid is drawn whole or not at all.
void TunnelPainter::solid(TunnelCanvas& canvas, const SolidMesh& mesh, double x, double y, double z, double size,
                          double ax, double ay, double az, double hue, double glow, double visibility,
                          double paleness) {
    if (visibility < 0.02) return;
    const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
                 sz = std::sin(az);
    // Row-major matrix that turns about x first, then y, then z. It holds no scaling, so the same
    // function serves for vertices and for unit normals.
    const std::array<double, 9> R{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
                                  sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,
                                  -sy,     cy * sx,                cy * cx};
    const auto rotate = [&R](const Vec3& v) {
        return Vec3{R[0] * v.x + R[1] * v.y + R[2] * v.z, R[3] * v.x + R[4] * v.y + R[5] * v.z,
                    R[6] * v.x + R[7] * v.y + R[8] * v.z};
    };
    std::vector<Vec3> placed;
    std::vector<QPointF> screen;
    placed.reserve(mesh.verts.size());
    screen.reserve(mesh.verts.size());
    for (const Vec3& v : mesh.verts) {
        const Vec3 p = rotate(v * size) + Vec3{x, y, z};
        // One vertex nearer than 0.3 drops the solid. Faces are not clipped here, and projecting a
        // point at or behind the viewer would divide by zero or mirror it.
        if (p.z < 0.3) return;
        placed.push_back(p);
        screen.push_back(project(p.x, p.y, p.z));
    }
    struct Kept {
        size_t face;
        double depth;
        double light;
    };
    std::vector<Kept> kept;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const Vec3 n = rotate(mesh.normals[f]);
        Vec3 c;
        for (const int i : mesh.faces[f]) c = c + placed[size_t(i)];
        c = c * (1.0 / double(mesh.faces[f].size()));
        // The viewer is at the origin, so the vector to the face's middle against its outward
        // normal tells which way it looks: a middle at (0, 0, 5) with normal (0, 0, -1) gives -5
        // and is kept. Edge-on faces are dropped too.
        if (c.dot(n) >= 0) continue;
        // Light comes from the upper left on the viewer's side, as y runs down the screen. A face
        // looking straight at the viewer gets 0.68, and one turned from the light gets 0 instead
        // of a negative value.
        kept.push_back({f, c.z, std::max(0.0, -0.42 * n.x - 0.6 * n.y - 0.68 * n.z)});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.depth > b.depth; });
    const QPointF centre = project(x, y, z);
    // The halo goes down before the faces so that they cover its middle and the light appears to
    // come from behind. Its radius is 2 to 3.2 times the projected size, growing with paleness.
    if (f_.glowsOn() && visibility * glow > 0.05) {
        const double radius = size * f_.G / z * (1.2 * paleness + 2);
        TunnelPaint halo{TunnelBlend::plus, {}, TunnelGradient{centre, radius, {}, {0, 1}}, 1};
        halo.gradient->colours = {look::withAlpha(tint(hue, 0.6, paleness), glow * 0.22 * visibility * f_.glow),
                                  QColor(0, 0, 0, 0)};
        canvas.fillCircle(centre, radius, halo);
    }
    const QColor edgeColour = tint(hue, 0.62, paleness);
    const QColor faceColour = tint(hue, 0.4, paleness);
    // Faces become fully opaque at a visibility of one third, well before the edges reach full
    // strength, so a solid fading in soon hides the rings behind it.
    const double faceAlpha = clamp01(3 * visibility);
    const double edgeWidth = f_.H * (6 / (z + 1) + 1.5);
    const double edgeLevel = (0.5 * glow + 0.95) * visibility;
    const auto facePath = [&](size_t f) {
        TunnelPath path;
        const auto& face = mesh.faces[f];
        path.moveTo(screen[size_t(face[0])]);
        for (size_t i = 1; i < face.size(); ++i) path.lineTo(screen[size_t(face[i])]);
        path.close();
        return path;
    };
    TunnelPath combined;
    for (const Kept& face : kept) {
        const TunnelPath path = facePath(face.face);
        // The fill is the background colour with 4 to 13 percent of the face colour at full
        // visibility. The solid thus looks dark and nearly hollow yet still blocks what lies
        // behind it.
        const QColor fill = look::withAlpha(
            look::mix(QColor::fromRgba(background), faceColour, (0.09 * face.light + 0.04) * visibility), faceAlpha);
        canvas.fillPath(path, ringsPaint(TunnelBlend::normal, fill));
        // Outlines of a one-part mesh are collected and stroked once after all the fills, so no
        // fill covers them. For other meshes each face is outlined right after its fill, and a
        // nearer face then hides the edges behind it.
        if (mesh.onePart) combined.append(path);
        else neon(canvas, path, edgeColour, edgeLevel, edgeWidth, paleness);
    }
    if (mesh.onePart && !combined.empty()) neon(canvas, combined, edgeColour, edgeLevel, edgeWidth, paleness);
}

} // namespace app
