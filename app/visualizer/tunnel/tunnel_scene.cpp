/*
 * Lays out the rings of the tunnel and its side arms around the current distance, and measures
 * which ring corners fall inside a neighbouring tube. Music sets the width: band levels become a
 * cached presence, quiet passages add room, and widthAt combines both for the moment the flight
 * reaches a ring. layout rebuilds the ring lists and the radius table that tubeRadius
 * interpolates, then lays the arms, which read that table. The cut functions test ring corners
 * against those same radii.
 */
#include "app/visualizer/tunnel/tunnel_scene.h"

#include <cmath>
#include <random>

namespace app {

using namespace tunnel;

// The strongest beat in the span, or 0 when there is none or no features are loaded.
double FeaturesTimeline::beat(double from, double to) const {
    if (!features) return 0;
    double strongest = 0;
    for (const auto& [at, strength] : features->beatsBetween(from, to)) strongest = std::max(strongest, strength);
    return strongest;
}

// The path, junction and roll generators get seeds at different offsets, so extra draws in one
// don't shift the others.
TunnelScene::TunnelScene(std::int64_t seed_, double start)
    : seed(seed_), junctionRandom(seed_ + 53), path(seed_ + 16, start), distance(start), roll(seed_ + 34) {
    // Puts the first junction 180 to 380 units beyond the view, so it can't appear suddenly in
    // front of the camera.
    nextJunction = start + viewDepth + 180 + 200 * junctionRandom.nextDouble();
    SeededRandom specks(seed_);
    particles.reserve(90);
    for (int i = 0; i < 90; ++i) {
        TunnelParticle speck;
        speck.angle = 2 * pi * specks.nextDouble();
        // The square root spreads specks evenly over the disc: a draw of 0.25 gives radius 0.45,
        // half of the limit, which encloses a quarter of the area. The order of the draws in this
        // loop is part of what a seed produces.
        speck.radius = 0.9 * std::sqrt(specks.nextDouble());
        speck.depth = specks.nextDouble();
        speck.kind = specks.nextInt(3);
        speck.twinkle = specks.nextDouble();
        speck.size = 0.3 + 0.7 * specks.nextDouble();
        particles.push_back(speck);
    }
    layout();
}

// Draws a seed below 2³⁰ and a whole-number start from 0 to 200000; those two values determine the
// scene's random choices.
std::unique_ptr<TunnelScene> TunnelScene::fresh() {
    std::random_device device;
    SeededRandom random((std::int64_t(device()) << 16) ^ std::int64_t(device()));
    const std::int64_t seed = std::int64_t(random.nextDouble() * 1073741824.0);
    const double start = std::round(random.nextDouble() * 200000);
    return std::make_unique<TunnelScene>(seed, start);
}

// The path length of one beat when 11 units take bars[setting()] bars of four beats. Setting 2
// gives 11 / 2 = 5.5. The table is indexed directly, so setting() must be 0 to 5.
double TunnelScene::beatLength() const {
    static constexpr double bars[] = {2, 1, 0.5, 0.25, 0.125, 0.0625};
    return 11 / (4 * bars[setting()]);
}

// The speed that covers one beatLength per beat. At setting 1 and 120 bpm a bar lasts 2 seconds,
// giving 5.5 units per second. Setting 5 at 150 bpm would give 110 and is held at 100.
double TunnelScene::syncSpeed(int setting, double bpm) {
    static constexpr double bars[] = {2, 1, 0.5, 0.25, 0.125, 0.0625};
    const double perBar = bars[std::clamp(setting, 0, 5)];
    return std::clamp(11 / (perBar * 4 * 60 / bpm), 2.0, 100.0);
}

// ---- The music's width ----

double TunnelScene::presence(const FeaturesTimeline& timeline, double t) {
    // Averages four bands and maps 0.4 to 0.75 onto 0 to 1, so a mean of 0.575 gives 0.5. The
    // timeline must have features.
    double m = 0;
    for (int b = 0; b < 4; ++b) m += timeline.features->band(b, t);
    return clamp01((m / 4 - 0.4) / 0.35);
}

// Drops samples more than presenceKeep steps of 0.05 seconds from the play position, then records
// the frame so that presenceOn won't scan the cache again before the next one.
void TunnelScene::prunePresence() {
    const int here = int(std::round(musicTime() / 0.05));
    for (auto it = presenceCache.begin(); it != presenceCache.end();) {
        if (std::abs(it->first - here) > presenceKeep) it = presenceCache.erase(it);
        else ++it;
    }
    prunedFrame_ = frame_;
    ++presencePrunes;
}

double TunnelScene::presenceOn(const std::shared_ptr<const FeaturesTimeline>& timeline, int k) {
    // Cached samples belong to one timeline, so a different pointer empties the cache before any
    // lookup.
    if (timeline != presenceOf) {
        presenceCache.clear();
        presenceOf = timeline;
    }
    if (const auto found = presenceCache.find(k); found != presenceCache.end()) return found->second;
    const double value = presence(*timeline, k * 0.05);
    // Full: pruned once a frame around the play position; what still does not fit this frame
    // (a long scan after a seek) is computed without being kept.
    if (presenceCache.size() >= presenceCap && prunedFrame_ != frame_) prunePresence();
    if (presenceCache.size() < presenceCap) presenceCache.emplace(k, value);
    return value;
}

// Averages up to 41 samples within one second either side of t, leaving out those the timeline
// doesn't cover. For t = 10 these are steps 180 to 220. An empty result means nothing was covered,
// which callers must keep apart from silence.
std::optional<double> TunnelScene::presenceAround(const std::shared_ptr<const FeaturesTimeline>& timeline, double t) {
    const int k = int(std::round(t / 0.05));
    double sum = 0;
    int n = 0;
    for (int i = -20; i <= 20; ++i) {
        if (!timeline->covers((k + i) * 0.05)) continue;
        sum += presenceOn(timeline, k + i);
        ++n;
    }
    if (n == 0) return std::nullopt;
    return sum / n;
}

// Extends the list of quiet passages up to t in steps of 0.25 seconds, continuing where the last
// call stopped. A passage opens below 0.25 and closes above 0.5; the gap between the limits keeps
// small wobbles from splitting it.
void TunnelScene::findQuiet(const std::shared_ptr<const FeaturesTimeline>& timeline, double t) {
    if (timeline != quietsOf) {
        quiets.clear();
        quietsOf = timeline;
        quietStep = 0;
        inQuiet = false;
    }
    const auto last = std::int64_t(std::ceil(t / 0.25));
    for (std::int64_t j = quietStep; j <= last; ++j) {
        const std::optional<double> p = presenceAround(timeline, double(j) * 0.25);
        // Leaves quietStep unchanged, so a later call tries the same step again once the timeline
        // covers it.
        if (!p) break;
        if (inQuiet && *p > 0.5) {
            inQuiet = false;
            quiets.back().end = double(j) * 0.25;
        }
        if (!inQuiet && *p < 0.25) {
            inQuiet = true;
            // An open passage ends at infinity until its real end is found, so roomAt can already
            // count it. Hashing the step with the scene's seed flags about half the passages, with
            // the same outcome on a rescan.
            quiets.push_back({double(j) * 0.25, std::numeric_limits<double>::infinity(),
                              hash(j * 7919 + seed * 31 + 5) % 1000 < 500});
        }
        quietStep = j + 1;
    }
}

double TunnelScene::roomAt(double t) {
    if (!timeline || !synced) return 0;
    // The scan has to reach the far end of the window before the overlaps are summed.
    findQuiet(timeline, t + 1.5);
    double overlap = 0;
    for (const QuietPassage& quiet : quiets) {
        if (!quiet.flagged) continue;
        overlap += std::max(0.0, std::min(quiet.end, t + 1.5) - std::max(quiet.start, t - 1.5));
    }
    // The share of the three seconds around t spent in flagged passages. One that begins exactly
    // at t overlaps 1.5 seconds and gives 0.5, so the room grows and shrinks gradually.
    return clamp01(overlap / 3);
}

double TunnelScene::widthAt(double t) {
    if (!timeline || !synced) return 1.625;
    const std::optional<double> p = presenceAround(timeline, t);
    if (!p) return 1.625;
    const double w = 1.3 + 1.1 * roomAt(t);
    // Silence gives w, from 1.3 up to 2.4 in a flagged passage, and full presence narrows the tube
    // to 0.85. Without a synced timeline or coverage the width is the fixed 1.625.
    return w + (0.85 - w) * *p;
}

// ---- Radii ----

double TunnelScene::tubeRadius(double s) {
    // Reads between the radii laid by the last layout, so tests agree with the rings on show. It
    // uses the stored gap and phase, since the current ones may have moved on. With gap 5.5,
    // firstRing 8 and s 57.75 past the phase, a is 2.5, halfway between entries 2 and 3.
    const double a = (s - laidPhase) / laidGap - double(firstRing);
    const double fa = std::floor(a);
    if (fa >= 0 && fa + 1 < double(ringRadii.size())) {
        const size_t i = size_t(fa);
        return ringRadii[i] + (ringRadii[i + 1] - ringRadii[i]) * (a - fa);
    }
    // Beyond the table the radius comes from the same formula as in gridRing.
    const double width = timeline && synced ? widthAt(musicTime() + (s - distance) / speed) : 1.625;
    return radiusAt(s) * width;
}

double TunnelScene::armRadius(const TunnelArm& arm, double x) {
    // Width 0 marks an arm that continues with the tunnel's own radius.
    if (arm.width == 0) return tubeRadius(arm.start + x);
    const double r = tubeRadius(arm.start);
    const double v = clamp01(x / (0.9 * r));
    // Other arms open from 35% of their full radius at the mouth to all of it 0.9 tunnel radii in.
    return arm.width * r * (0.35 + 0.65 * smoothstep(v));
}

std::vector<std::shared_ptr<TunnelArm>> TunnelScene::armsAt(double s) const {
    std::vector<std::shared_ptr<TunnelArm>> out;
    for (const TunnelJunction& junction : junctions)
        for (const auto& arm : junction.arms)
            if (arm->from <= s && s <= arm->to) out.push_back(arm);
    return out;
}

// Relies on the rings being sorted by depth, which layout ensures by placing each half ring
// between its neighbours. Depths outside the list take the nearest end ring, and an empty list
// gives 3.
double TunnelScene::radiusAtZ(double z) const {
    if (rings.empty()) return 3;
    for (size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].depth < z) continue;
        if (i == 0) return rings[0].radius;
        const TunnelRing& a = rings[i - 1];
        const TunnelRing& b = rings[i];
        const double span = b.depth - a.depth;
        const double f = span > 0 ? (z - a.depth) / span : 1;
        return a.radius + (b.radius - a.radius) * f;
    }
    return rings.back().radius;
}

// ---- Layout ----

TunnelRing TunnelScene::gridRing(std::int64_t i, double d, bool half) {
    const double z = d - distance;
    const double f = clamp01((z - nearPlane) / 83.25);
    const PathFrame frame = path.frameAt(d);
    TunnelRing ring;
    // Width is taken at the time the flight arrives: a ring 20 units ahead at speed 10 uses the
    // music two seconds from now.
    const double width = timeline && synced ? widthAt(musicTime() + z / speed) : 1.625;
    ring.radius = radiusAt(d) * width;
    ring.centre = frame.position;
    ring.right = frame.right;
    ring.up = frame.up;
    ring.rotation = rotAt(d);
    ring.sides = sidesAt(d);
    ring.hue = inkHue + hueAt(d) - 55 * f;
    ring.fog = fogAt(z);
    // About one full ring in nine is drawn heavier, chosen by its index, so it keeps its weight
    // while it approaches.
    ring.weight = !half && hash(i) % 9 == 0 ? 1.4 : 1;
    ring.arms = armsAt(d);
    ring.index = i;
    ring.half = half;
    ring.depth = z;
    return ring;
}

void TunnelScene::layout() {
    // Pulses are dropped once passed; rail pulses last until they are 13.8 units behind.
    std::erase_if(ringPulses, [this](const TravelPulse& p) { return p.position < distance + 0.2; });
    std::erase_if(railPulses, [this](const TravelPulse& p) { return p.position < distance - 13.8; });

    rings.clear();
    ringRadii.clear();
    const double g = ringGap();
    // Rings sit at whole multiples of the gap plus the phase. If the near limit is 100 with gap
    // 5.5 and phase 0, the first index is 19, at 104.5.
    const auto first = std::int64_t(std::ceil((distance - behind() - ringPhase) / g));
    const auto last = std::int64_t(std::floor((distance + viewDepth - ringPhase) / g));
    firstRing = first;
    laidGap = g;
    laidPhase = ringPhase;
    for (std::int64_t i = first; i <= last; ++i) {
        const double d = double(i) * g + ringPhase;
        rings.push_back(gridRing(i, d, false));
        // Half rings are left out of this table, because tubeRadius assumes one entry per full
        // gap.
        ringRadii.push_back(rings.back().radius);
        if (rainbow > 0.01 && d + g / 2 - distance <= viewDepth) rings.push_back(gridRing(i, d + g / 2, true));
    }
    // Must come after the loop, since armRadius reads the radii just laid.
    layoutArms();
}

void TunnelScene::layoutArms() {
    armRings.clear();
    if (junctions.empty()) return;
    const double a = std::min(beatLength(), 5.5);
    for (const TunnelJunction& junction : junctions) {
        for (const auto& arm : junction.arms) {
            const double last = double(arm->size() - 1);
            if (arm->width != 0) {
                // Arms with their own width get rings at fixed steps of 5.5 from the mouth,
                // starting at 1 so that none lies in the opening itself.
                for (int k = 1; 5.5 * k <= last; ++k) armRing(junction, arm, k, std::nullopt, false, 5.5 * k);
                continue;
            }
            const Vec3 r = path.frameAt(junction.at).right;
            // The angle of the tunnel's right vector in the arm's first frame. Added to the
            // rotation it lines up the corners of both tubes at the junction. armRing and
            // outsideArm read it, so it is set before the rings are laid.
            arm->twist = std::atan2(r.dot(arm->ups[0]), r.dot(arm->rights[0]));
            const double m = std::max(arm->begin + junction.at, distance - 40);
            // These arms use the same phase as the main rings, so their rings move with the beat.
            const auto from = std::int64_t(std::ceil((m - ringPhase) / a));
            const auto to = std::int64_t(std::floor((last + junction.at - ringPhase) / a));
            for (std::int64_t k = from; k <= to; ++k) {
                const double t = double(k) * a + ringPhase;
                armRing(junction, arm, k, t - distance, false, t - junction.at);
                if (rainbow > 0.01 && t + a / 2 <= last + junction.at)
                    armRing(junction, arm, k, t + a / 2 - distance, true, t + a / 2 - junction.at);
            }
        }
    }
}

void TunnelScene::armRing(const TunnelJunction& junction, const std::shared_ptr<TunnelArm>& arm, std::int64_t k,
                          std::optional<double> givenDepth, bool half, double along) {
    const PathFrame f = arm->frameAt(along);
    // Without a given depth the straight distance to the camera is used, but at least the path
    // distance left to the junction minus the way along the arm.
    const double depth =
        givenDepth ? *givenDepth : std::max((f.position - camera.position).length(), junction.at - distance - along);
    const double v = fogAt(depth) * arm->fade(along);
    // Rings too faint to see or more than 40 behind are left out before the costlier work.
    if (v < 0.005 || depth < -40) return;
    const double e = clamp01((depth - nearPlane) / 83.25);
    const double d = arm->origin + along;
    TunnelRing ring;
    ring.radius = armRadius(*arm, along);
    ring.rotation = rotAt(d) + arm->twist;
    ring.sides = sidesAt(d);
    ring.hue = inkHue + hueAt(d) + arm->hue - 55 * e;
    // A different hash key keeps the heavy rings of side arms from copying the pattern of the main
    // tunnel.
    const std::int64_t n = arm->width != 0 ? 31 * k + 7 : k;
    ring.weight = !half && hash(n) % 9 == 0 ? 1.4 : 1;
    ring.strength = arm->width != 0 ? 0.9 : 1;
    ring.fog = v;
    ring.arm = arm;
    ring.along = along;
    ring.half = half;
    ring.index = k;
    ring.depth = depth;
    ring.centre = f.position;
    ring.right = f.right;
    ring.up = f.up;
    armRings.push_back(std::move(ring));
}

// ---- Containment and cuts ----

double TunnelScene::outsideTunnel(const Vec3& p, double s) {
    // Finds the path distance level with p by stepping along the forward direction, at most three
    // times and 8 units each, starting from the guess s. A poor guess can therefore end short of
    // the right place.
    PathFrame f = path.frameAt(s);
    for (int i = 0; i < 3; ++i) {
        const double o = std::clamp((p - f.position).dot(f.forward), -8.0, 8.0);
        s += o;
        f = path.frameAt(s);
        if (std::abs(o) < 0.001) break;
    }
    const Vec3 w = p - f.position;
    const double x = w.dot(f.right);
    const double y = w.dot(f.up);
    const double theta = std::atan2(y, x);
    // The result is relative to the wall in that direction: −1 on the axis, 0 on the wall and 0.5
    // half a radius outside.
    return std::sqrt(x * x + y * y) / (tubeRadius(s) * ringShape(sidesAt(s), theta - rotAt(s), 0.02, 0.07)) - 1;
}

double TunnelScene::outsideArm(const TunnelArm& arm, const Vec3& p, double s) {
    const double last = double(arm.size() - 1);
    const double begin = arm.begin;
    // A side arm leaves the path at an angle, so the guess projects p onto its first tangent
    // instead of using the path distance.
    const double guess = arm.width != 0 ? (p - arm.points[0]).dot(arm.tangents[0]) : s - arm.start;
    double along = std::clamp(guess, begin, last);
    PathFrame f = arm.frameAt(along);
    for (int i = 0; i < 3; ++i) {
        const double next = std::clamp(along + std::clamp((p - f.position).dot(f.forward), -8.0, 8.0), begin, last);
        if (std::abs(next - along) < 0.001) break;
        f = arm.frameAt(next);
        along = next;
    }
    const Vec3 w = p - f.position;
    const double t = w.dot(f.forward);
    // The arm is a tube of finite length. A point past either end counts as outside, although its
    // distance from the axis might be small.
    if ((t < -0.05 && along <= begin) || (t > 0.05 && along >= last)) return 1;
    const double x = w.dot(f.right);
    const double y = w.dot(f.up);
    const double theta = std::atan2(y, x);
    const double d = arm.origin + along;
    return std::sqrt(x * x + y * y) /
               (armRadius(arm, along) * ringShape(sidesAt(d), theta - rotAt(d) - arm.twist, 0.02, 0.07)) -
           1;
}

bool TunnelScene::cutAt(const std::vector<std::shared_ptr<TunnelArm>>& arms, const Vec3& centre, const Vec3& right,
                        const Vec3& up, int n, double s, double radius, double sides, double rotation,
                        std::span<double> out) {
    // Without arms nothing is written to out, so callers must check the result before reading it.
    if (arms.empty()) return false;
    bool cut = false;
    for (int i = 0; i < n; ++i) {
        const Vec3 c = ringCorner(centre, right, up, i, n, radius, sides, rotation);
        double e = std::numeric_limits<double>::infinity();
        // The smallest value wins, as being inside one arm is enough to cut the corner.
        for (const auto& arm : arms) e = std::min(e, outsideArm(*arm, c, s));
        // Negative entries mark corners to remove. The margin of 0.01 keeps corners that lie on
        // the shared wall or barely inside it. out needs room for n values.
        out[size_t(i)] = e + 0.01;
        cut = cut || out[size_t(i)] < 0;
    }
    return cut;
}

bool TunnelScene::cutRing(const TunnelRing& ring, int n, std::span<double> out) {
    if (!ring.arm)
        return cutAt(ring.arms, ring.centre, ring.right, ring.up, n, distance + ring.depth, ring.radius, ring.sides,
                     ring.rotation, out);
    const TunnelArm& arm = *ring.arm;
    const double b = arm.nearestAt(ring.along);
    // Skips the corner tests when the tubes are clearly apart, with 10% to spare on both radii. A
    // ring of radius 3 near a tunnel of radius 4 is skipped beyond 7.7. out stays unwritten then.
    if (arm.apartAt(ring.along) - 1.1 * ring.radius > 1.1 * tubeRadius(b)) return false;
    bool cut = false;
    for (int i = 0; i < n; ++i) {
        const Vec3 c = ringCorner(ring.centre, ring.right, ring.up, i, n, ring.radius, ring.sides, ring.rotation);
        out[size_t(i)] = outsideTunnel(c, b) + 0.01;
        cut = cut || out[size_t(i)] < 0;
    }
    return cut;
}

// Gives 0 along the stretch an arm occupies and rises to 1 at 30 units from it; the nearest arm
// decides, and with no arms it is 1.
double TunnelScene::wallOpen(double s) const {
    double open = 1;
    for (const TunnelJunction& junction : junctions) {
        for (const auto& arm : junction.arms) {
            const double g = s < arm->from ? arm->from - s : (s > arm->to ? s - arm->to : 0);
            open = std::min(open, smoothstep(clamp01(g / 30)));
        }
    }
    return open;
}

// Keeps the position within −1 to 1 on both axes and restarts the count since the last pointer
// input.
void TunnelScene::pointer(double x, double y) {
    pointerX = std::clamp(x, -1.0, 1.0);
    pointerY = std::clamp(y, -1.0, 1.0);
    sincePointer = 0;
}

} // namespace app
