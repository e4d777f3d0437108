// The sky around the tunnel: dust stars along the path, dense patches further out and streaks at
// the angles of the rails, all recomputed from hashes of their blocks, so a stretch of path always
// shows the same sky.

#include "app/visualizer/tunnel/tunnel_scene.h"

#include <cmath>

namespace app {

using namespace tunnel;

namespace {
// For a non-negative x this runs from 0 to 0.999 in steps of a thousandth; the ranges given
// further down rest on that.
double starFraction(int x) { return (x % 1000) / 1000.0; }
double starBits(int x, int shift) { return ((x >> shift) % 1000) / 1000.0; }
} // namespace

// The second colour lies one to four places after the first in a ring of five, so the two never
// match. With p = 4 and (g >> 8) % 4 = 0 the pair is 5 and 1.
std::pair<int, int> TunnelScene::stretchColours(std::int64_t a) {
    const int g = hash(7907 * a + 13);
    const int p = g % 5;
    return {p + 1, ((p + 1 + ((g >> 8) % 4)) % 5) + 1};
}

int TunnelScene::starColour(std::int64_t x, double at) {
    const double q = at / 500;
    const double a = std::floor(q);
    // Over the last third of a 500-unit stretch the stars go over to the next stretch's pair one
    // by one, each at its own threshold. At 917.5, q is 1.835 and s is 0.5, so about half have
    // changed. At the boundary s reaches 1 and all have changed, so no colour jumps there.
    const double s = eased((q - a - 0.67) / 0.33);
    const auto stretch = std::int64_t(a) + (s > (x % 1000) / 1000.0 ? 1 : 0);
    const auto [c1, c2] = stretchColours(stretch);
    const std::int64_t m = (x >> 10) % 100;
    if (m < 40) return 0;
    return m >= 70 ? c2 : c1;
}

void TunnelScene::layoutStars() {
    int j = 0;
    const auto put = [this, &j](const Vec3& p, double kind, double colour, double phase, double reach) {
        // There is no check for room here, so both loops below must compare j with starRoom before
        // they call this.
        double* position = &starPositions[size_t(j) * 3];
        position[0] = p.x;
        position[1] = p.y;
        position[2] = p.z;
        double* attributes = &starAttributes[size_t(j) * 4];
        attributes[0] = kind;
        attributes[1] = colour;
        attributes[2] = phase;
        attributes[3] = reach;
        ++j;
    };

    // Dust, twelve stars per 2.5-unit slice from 14 units behind to 230 ahead.
    const auto firstSlice = std::int64_t(std::floor((distance - 14) / 2.5));
    const auto lastSlice = std::int64_t(std::floor((distance + 230) / 2.5));
    for (std::int64_t i = firstSlice; i <= lastSlice && j + 12 <= starRoom; ++i) {
        const double d = (double(i) + 0.5) * 2.5;
        const PathFrame f = path.frameAt(d);
        const double size = std::max(1.0, sizeAt(d));
        for (int k = 0; k < 12; ++k) {
            const int p = hash(8191 * i + 131 * k + 1013);
            const int q = hash(std::int64_t(p) + 77);
            const double along = ((p % 1024) / 1024.0 - 0.5) * 2.5;
            const double angle = 2 * pi * starBits(p, 10);
            // The exponent is spread evenly, so radii run from 5.5 to about 137 times size with
            // half of the stars within 27.5, and the dust thins out with distance from the path.
            const double r = std::pow(25.0, starFraction(q)) * 5.5 * size;
            const Vec3 position = f.position + f.forward * along + (f.right * std::cos(angle) + f.up * std::sin(angle)) * r;
            const int m = (q >> 10) % 20;
            const int w = q >> 24;
            // A star with m of 0 or 1 that misses its extra condition falls through to kind 2, not
            // to kind 1.
            const int kind = m == 0 && r > 60 && w % 2 == 0 ? 3 : (m == 1 && w % 3 == 0 ? 4 : (m < 5 ? 2 : 1));
            put(position, kind, starColour(q >> 7, d + along), starBits(q, 4), 230);
        }
    }

    // Patches in 420-unit blocks, most of them well off the path.
    const auto firstBlock = std::int64_t(std::floor((distance - 40) / 420));
    const auto lastBlock = std::int64_t(std::floor((distance + 400) / 420));
    for (std::int64_t k = firstBlock; k <= lastBlock && j < starRoom; ++k) {
        const int g = hash(7919 * k + 5);
        if (g % 100 >= 78) continue;
        const int s = hash(std::int64_t(g) + 11);
        const int c = hash(std::int64_t(s) + 13);
        // Keeps the centre between 0.15 and 0.85 of the block: for k = 2 that is 903 to 1197.
        const double at = (double(k) + 0.15 + 0.7 * starBits(g, 8)) * 420;
        const PathFrame f = path.frameAt(at);
        const double offset = s % 100 < 42 ? 3 * starBits(s, 8) : 15 + 55 * starBits(s, 8);
        const double angle = 2 * pi * starFraction(c);
        const Vec3 centre = f.position + (f.right * std::cos(angle) + f.up * std::sin(angle)) * offset;
        const double radius = 28 + 27 * starBits(c, 10);
        const int n = ((c >> 20) % 100) + 140;
        // Adding three parts gives a bell-like spread from -1 to just under 1, so a patch is
        // densest at its centre and has no hard edge.
        const auto spread = [](int x) { return ((x % 1000) + ((x >> 10) % 1000) + ((x >> 20) % 1000)) / 1500.0 - 1; };
        for (int l = 0; l < n && j < starRoom; ++l) {
            const int a = hash(100003 * k + 31 * l + 7);
            const int b = hash(std::int64_t(a) + 3);
            const int e = hash(std::int64_t(b) + 9);
            const Vec3 position =
                centre + f.right * (spread(a) * radius) + f.up * (spread(b) * radius) + f.forward * (spread(e) * radius);
            put(position, l % 6 == 0 ? 2 : 1, starColour(e >> 6, at), starBits(b, 4), 400);
        }
    }
    // Entries past this count are left as they were, so only the first starCount stars belong to
    // this layout.
    starCount = j;
}

// The minimum of 2 matters because makeStreaks divides by the count less one. A length of 5 gives
// 3 points, 2.5 units apart.
int TunnelScene::streakPointCount(double length) { return std::max(2, int(std::ceil(length / 3)) + 1); }

std::vector<TunnelStreak> TunnelScene::makeStreaks(std::int64_t a) {
    const int g = hash(3571 * a + 91);
    if (g % 100 >= 58) return {};
    const int g2 = hash(std::int64_t(g) + 7);
    const int g3 = hash(std::int64_t(g2) + 11);
    const double centre = (double(a) + 0.1 + 0.8 * starBits(g, 8)) * 110;
    const int rail = pickRail(a, 0, centre);
    const double base = 2 * pi * rail / 16 + (starFraction(g2) - 0.5) * 0.5;
    const int count = ((g3 >> 20) % 6) + 3;
    const double spacing = 0.02 + 0.04 * starBits(g, 18);
    const double scale = 2.6 + 5 * starBits(g2, 10);
    const double hueShift = (((g2 >> 20) % 5) - 2) * 25.0;
    std::vector<TunnelStreak> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int s = hash(100003 * a + 37 * i + 5);
        const int t = hash(std::int64_t(s) + 3);
        // The power favours short streaks: a fraction of 0.25 gives 11.9 units, while the longest
        // come close to 60.
        const double length = std::pow(starFraction(s), 1.5) * 55 + 5;
        const double start = centre + (starBits(s, 10) - 0.5) * 30 - length / 2;
        const double factor = (0.95 + 0.1 * starFraction(t)) * scale;
        // Fans the group evenly to both sides of base: four streaks sit at -1.5, -0.5, 0.5 and 1.5
        // spacings.
        const double offset = base + (i - (count - 1) / 2.0) * spacing;
        const int n = streakPointCount(length);
        TunnelStreak streak;
        streak.segment = a;
        streak.index = i;
        streak.points.reserve(size_t(n));
        for (int p = 0; p < n; ++p) {
            const double k = start + p * length / (n - 1);
            const PathFrame f = path.frameAt(k);
            const RailPattern pattern = railPattern(k);
            const double phi = pattern.swing * std::sin(0.0035 * k + 1) + pattern.wave * std::sin(0.021 * k + 0.55 * rail) +
                               pattern.ripple * std::sin(0.06 * k + 1.3 * rail) + offset;
            streak.points.push_back(f.position + (f.right * std::cos(phi) + f.up * std::sin(phi)) * (radiusAt(k) * factor));
        }
        streak.width = 0.8 + 1.8 * starBits(t, 10);
        streak.hueShift = hueShift;
        out.push_back(std::move(streak));
    }
    return out;
}

void TunnelScene::layoutStreaks() {
    streaks.clear();
    const auto first = std::int64_t(std::floor((distance - 30) / 110));
    const auto last = std::int64_t(std::floor((distance + 300) / 110));
    // The three blocks before the first one in view stay cached, so a small step back does not
    // compute them again.
    streakCache.erase(streakCache.begin(), streakCache.lower_bound(first - 3));
    for (std::int64_t block = first; block <= last; ++block) {
        auto found = streakCache.find(block);
        // A block without streaks is cached as an empty list too. Cached points are those of the
        // first computation, so later changes to the path's untwist or the radius do not reach
        // them.
        if (found == streakCache.end()) found = streakCache.emplace(block, makeStreaks(block)).first;
        streaks.insert(streaks.end(), found->second.begin(), found->second.end());
    }
}

} // namespace app
