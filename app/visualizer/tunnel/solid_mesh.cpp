/*
 * Builds a table of ten polyhedra from simple convex parts. The part functions list vertices and
 * index faces without caring about winding, and at and turned return placed copies that the solid
 * functions chain. SolidMesh::of joins the parts into one vertex list, centres and scales it, then
 * winds each face away from the centre of its own part. The finished meshes sit in a static array
 * that SolidMesh::all fills on its first call.
 */
#include "app/visualizer/tunnel/solid_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

constexpr double solidDegrees = tunnel::pi / 180;

// Angle j of a ring of n vertices, from +x towards +y.
double solidRingAngle(int j, int n) { return 2 * tunnel::pi * j / n; }

} // namespace

using Part = SolidMesh::Part;

// Takes half extents, so box(0.1, 0.4, 0.9) measures 0.2 by 0.8 by 1.8. Bit-like corner order: 0
// to 3 go round the −z side and 4 to 7 lie above them.
Part Part::box(double hx, double hy, double hz) {
    return {{{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, hy, -hz}, {-hx, hy, -hz},
             {-hx, -hy, hz}, {hx, -hy, hz}, {hx, hy, hz}, {-hx, hy, hz}},
            {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}};
}

// Vertex 0 is the apex at za and 1 to n are the rim at zr. The apex may lie below the rim, as in
// the dishes of the probe and the satellite, because winding is settled later in of.
Part Part::pyramid(int n, double r, double zr, double za) {
    Part part;
    part.verts.push_back({0, 0, za});
    for (int j = 0; j < n; ++j)
        part.verts.push_back({r * std::cos(solidRingAngle(j, n)), r * std::sin(solidRingAngle(j, n)), zr});
    std::vector<int> rim;
    for (int j = 1; j <= n; ++j) rim.push_back(j);
    part.faces.push_back(rim);
    // The modulo closes the fan: with n = 8 the last side is {0, 8, 1}.
    for (int j = 1; j <= n; ++j) part.faces.push_back({0, j, (j % n) + 1});
    return part;
}

// Vertices 0 and 1 are the tips, 2 to 9 the ring at z = 0.55 and 10 to 17 the ring at −0.55. The
// face indices below rely on that order.
Part Part::capsule() {
    Part part;
    part.verts = {{0, 0, 1}, {0, 0, -1}};
    for (const double z : {0.55, -0.55})
        for (int j = 0; j < 8; ++j)
            part.verts.push_back({0.42 * std::cos(solidRingAngle(j, 8)), 0.42 * std::sin(solidRingAngle(j, 8)), z});
    for (int k = 0; k < 8; ++k) {
        const int next = (k + 1) % 8;
        part.faces.push_back({0, 2 + k, 2 + next});
        part.faces.push_back({1, 10 + k, 10 + next});
        part.faces.push_back({2 + k, 2 + next, 10 + next, 10 + k});
    }
    return part;
}

// h is half the height, since the rings lie at h and −h. Top corner j sits directly over bottom
// corner n + j, which lets the sides be plain quads.
Part Part::prism(int n, double r, double h) {
    Part part;
    for (const double z : {h, -h})
        for (int j = 0; j < n; ++j)
            part.verts.push_back({r * std::cos(solidRingAngle(j, n)), r * std::sin(solidRingAngle(j, n)), z});
    std::vector<int> top, bottom;
    for (int j = 0; j < n; ++j) {
        top.push_back(j);
        bottom.push_back(n + j);
    }
    part.faces.push_back(top);
    part.faces.push_back(bottom);
    for (int j = 0; j < n; ++j) part.faces.push_back({j, (j + 1) % n, n + (j + 1) % n, n + j});
    return part;
}

Part Part::bipyramid(double r, double h) {
    Part part;
    part.verts = {{0, 0, h}, {0, 0, -h}};
    for (int j = 0; j < 6; ++j)
        part.verts.push_back({r * std::cos(solidRingAngle(j, 6)), r * std::sin(solidRingAngle(j, 6)), 0});
    for (int i = 0; i < 6; ++i) part.faces.push_back({0, 2 + i, 2 + (i + 1) % 6});
    for (int i = 0; i < 6; ++i) part.faces.push_back({1, 2 + i, 2 + (i + 1) % 6});
    return part;
}

Part Part::slab(const std::vector<std::pair<double, double>>& outline, double y) {
    Part part;
    const int k = int(outline.size());
    for (const auto& [x, z] : outline) part.verts.push_back({x, y, z});
    for (const auto& [x, z] : outline) part.verts.push_back({x, 0.03, z});
    std::vector<int> first, second;
    for (int j = 0; j < k; ++j) {
        first.push_back(j);
        second.push_back(k + j);
    }
    part.faces.push_back(first);
    part.faces.push_back(second);
    for (int j = 0; j < k; ++j) part.faces.push_back({j, (j + 1) % k, k + (j + 1) % k, k + j});
    return part;
}

// Returns a moved copy, so the order of a chain matters: turned before at spins a part in place,
// while at before turned swings it around the origin.
Part Part::at(double dx, double dy, double dz) const {
    Part moved = *this;
    for (Vec3& v : moved.verts) v = v + Vec3{dx, dy, dz};
    return moved;
}

// Positive angles carry +y to +z, +z to +x and +x to +y. Each step uses the result of the one
// before, so swapping them gives another orientation.
Vec3 SolidMesh::turn(const Vec3& v, double ax, double ay, double az) {
    const double y1 = v.y * std::cos(ax) - v.z * std::sin(ax);
    const double z1 = v.y * std::sin(ax) + v.z * std::cos(ax);
    const double x2 = v.x * std::cos(ay) + z1 * std::sin(ay);
    const double z2 = -v.x * std::sin(ay) + z1 * std::cos(ay);
    return {x2 * std::cos(az) - y1 * std::sin(az), x2 * std::sin(az) + y1 * std::cos(az), z2};
}

Part Part::turned(double ax, double ay, double az) const {
    Part result = *this;
    for (Vec3& v : result.verts) v = SolidMesh::turn(v, ax, ay, az);
    return result;
}

// Sums over the edges, which gives a vector of twice the face's area whose sign follows the
// winding. The square (0,0), (1,0), (1,1), (0,1) at z = 0 sums to (0, 0, 2) and returns +z. It
// works for any corner count; a face without area returns +z instead of dividing by zero.
Vec3 SolidMesh::newell(const std::vector<Vec3>& verts, const std::vector<int>& face) {
    Vec3 n;
    const size_t k = face.size();
    for (size_t i = 0; i < k; ++i) {
        const Vec3& a = verts[size_t(face[i])];
        const Vec3& b = verts[size_t(face[(i + 1) % k])];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const double l = n.length();
    if (l == 0) return {0, 0, 1};
    return n * (1 / l);
}

// The mean of the corners, not the centroid of the area. The face must have at least one corner.
Vec3 SolidMesh::centreOf(const std::vector<Vec3>& verts, const std::vector<int>& face) {
    Vec3 c;
    for (const int i : face) c = c + verts[size_t(i)];
    return c * (1.0 / double(face.size()));
}

// Parts need at least one vertex each, and the whole must have some extent, because the code
// divides by the vertex count and by the radius.
SolidMesh SolidMesh::of(std::string name, const std::vector<Part>& parts) {
    SolidMesh mesh;
    mesh.name = std::move(name);
    std::vector<Vec3> partCentres;
    std::vector<size_t> faceParts;
    for (const Part& part : parts) {
        // Part indices start at 0, so they are shifted by the vertices already stored: after one
        // box, index 2 of the next part becomes 10.
        const int base = int(mesh.verts.size());
        Vec3 centre;
        for (const Vec3& v : part.verts) {
            mesh.verts.push_back(v);
            centre = centre + v;
        }
        partCentres.push_back(centre * (1.0 / double(part.verts.size())));
        for (const auto& face : part.faces) {
            std::vector<int> moved;
            for (const int i : face) moved.push_back(i + base);
            mesh.faces.push_back(std::move(moved));
            // Remembers which part each face came from, for the winding test once all parts are
            // merged.
            faceParts.push_back(partCentres.size() - 1);
        }
    }
    constexpr double big = std::numeric_limits<double>::infinity();
    Vec3 low{big, big, big}, high{-big, -big, -big};
    for (const Vec3& v : mesh.verts) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    // The middle of the bounding box, which need not equal the mean of the vertices. The radius is
    // then the distance to the farthest vertex, so the scaled mesh fits the unit sphere and
    // touches it.
    const Vec3 c = (low + high) * 0.5;
    double radius = 0;
    for (const Vec3& v : mesh.verts) radius = std::max(radius, (v - c).length());
    mesh.centre = c;
    mesh.radius = radius;
    for (Vec3& v : mesh.verts) v = (v - c) * (1 / radius);
    // The part centres take the same transform as the vertices; otherwise the test below would
    // compare points in two different spaces.
    for (Vec3& v : partCentres) v = (v - c) * (1 / radius);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        auto& face = mesh.faces[f];
        Vec3 n = newell(mesh.verts, face);
        const Vec3 m = centreOf(mesh.verts, face);
        // A convex part has its centre behind each of its faces, so a negative dot product means
        // the normal points inwards. Reversing the corners flips it, and the normal is computed
        // again to match the stored order. Testing against the mesh centre would fail for parts
        // placed off to one side.
        if (n.dot(m - partCentres[faceParts[f]]) < 0) {
            std::reverse(face.begin(), face.end());
            n = newell(mesh.verts, face);
        }
        mesh.normals.push_back(n);
    }
    mesh.onePart = parts.size() == 1;
    return mesh;
}

namespace {

// The first pyramid has its apex at 0.15 and its rim at 0.5, which makes a dish facing +z.
SolidMesh solidProbe() {
    return SolidMesh::of("probe", {Part::pyramid(8, 0.9, 0.5, 0.15), Part::box(0.35, 0.35, 0.3).at(0, 0, -0.1),
                                   Part::box(0.03, 0.03, 0.7).at(0, 0, -1.1),
                                   Part::box(0.5, 0.035, 0.035).at(0.5, 0, -0.3),
                                   Part::box(0.07, 0.07, 0.07).at(1.05, 0, -0.3)});
}

// Eight boxes stand on the unit circle, turned 90 degrees past their angle so that the long side
// follows the tangent. The half length 0.42 slightly exceeds tan 22.5° = 0.414, so neighbours meet
// without a gap.
SolidMesh solidRingGate() {
    std::vector<Part> parts;
    for (int k = 0; k < 8; ++k) {
        const double a = k * 45 * solidDegrees;
        parts.push_back(Part::box(0.42, 0.14, 0.12).turned(0, 0, a + 90 * solidDegrees).at(std::cos(a), std::sin(a), 0));
    }
    // Moved out first and turned second, so the four blocks orbit to 22.5, 112.5, 202.5 and 292.5
    // degrees, over joints between segments.
    for (int k = 0; k < 4; ++k)
        parts.push_back(Part::box(0.1, 0.1, 0.22).at(1.28, 0, 0).turned(0, 0, (k * 90 + 22.5) * solidDegrees));
    return SolidMesh::of("ring gate", parts);
}

// The pieces stack flush along z: the core ends at 0.2, the next prism runs from 0.2 to 0.7 and
// the cone from 0.7 to 1.05, mirrored below.
SolidMesh solidReactor() {
    return SolidMesh::of("reactor",
                         {Part::prism(6, 0.7, 0.2), Part::prism(6, 0.45, 0.25).at(0, 0, 0.45),
                          Part::prism(6, 0.45, 0.25).at(0, 0, -0.45), Part::pyramid(6, 0.45, 0.7, 1.05),
                          Part::pyramid(6, 0.45, -0.7, -1.05), Part::box(0.04, 0.04, 0.7).at(0.9, 0, 0),
                          Part::box(0.04, 0.04, 0.7).at(-0.9, 0, 0), Part::box(0.04, 0.04, 0.7).at(0, 0.9, 0),
                          Part::box(0.04, 0.04, 0.7).at(0, -0.9, 0)});
}

SolidMesh solidCrystals() {
    return SolidMesh::of("crystals", {Part::bipyramid(0.22, 1), Part::bipyramid(0.18, 0.8).turned(0.5, 0.2, 0),
                                      Part::bipyramid(0.2, 0.85).turned(-0.4, 0, 0.7),
                                      Part::bipyramid(0.14, 0.55).turned(0.9, 0.6, 0.3),
                                      Part::bipyramid(0.12, 0.5).turned(-0.8, -0.5, 0)});
}

// The 45 degree turn puts the body's four corners on the diagonals, so its sides face x and y. The
// mirrored wing lists its outline the other way round, which of evens out.
SolidMesh solidFighter() {
    return SolidMesh::of(
        "fighter",
        {Part::pyramid(4, 0.28, -0.6, 1.1).turned(0, 0, 45 * solidDegrees),
         Part::slab({{0.15, 0.45}, {1.3, -0.65}, {1.3, -0.85}, {0.15, -0.65}}, -0.03),
         Part::slab({{-0.15, 0.45}, {-1.3, -0.65}, {-1.3, -0.85}, {-0.15, -0.65}}, -0.03),
         Part::box(0.02, 0.26, 0.3).turned(0, 0, 0.35).at(0.22, 0.28, -0.6),
         Part::box(0.02, 0.26, 0.3).turned(0, 0, -0.35).at(-0.22, 0.28, -0.6),
         Part::prism(6, 0.09, 0.17).at(0.16, -0.04, -0.7), Part::prism(6, 0.09, 0.17).at(-0.16, -0.04, -0.7)});
}

// The large prisms leave gaps from 0.42 to 0.68 on either side of the middle; the small ones span
// 0.40 to 0.70 and overlap both neighbours by 0.02.
SolidMesh solidHabStack() {
    return SolidMesh::of("hab stack",
                         {Part::prism(8, 0.4, 0.42).at(0, 0, -1.1), Part::prism(8, 0.4, 0.42),
                          Part::prism(8, 0.4, 0.42).at(0, 0, 1.1), Part::prism(6, 0.13, 0.15).at(0, 0, -0.55),
                          Part::prism(6, 0.13, 0.15).at(0, 0, 0.55), Part::box(0.02, 0.8, 0.42),
                          Part::pyramid(8, 0.4, 1.52, 1.85)});
}

// Ten segments need a half length of at least tan 18° = 0.325 to close, hence 0.33. The spokes
// reach from 0.05 to 0.95, from inside the hub into the rim, whose inner side is at 0.9.
SolidMesh solidWheelStation() {
    std::vector<Part> parts;
    for (int k = 0; k < 10; ++k) {
        const double a = k * 36 * solidDegrees;
        parts.push_back(Part::box(0.33, 0.1, 0.16).turned(0, 0, a + 90 * solidDegrees).at(std::cos(a), std::sin(a), 0));
    }
    parts.push_back(Part::prism(8, 0.22, 0.4));
    for (int k = 0; k < 4; ++k)
        parts.push_back(Part::box(0.45, 0.035, 0.035).at(0.5, 0, 0).turned(0, 0, k * 90 * solidDegrees));
    return SolidMesh::of("wheel station", parts);
}

// The struts run from 0.28 to 0.92 in x, joining the body's side at 0.45 to the panels that begin
// at 0.75.
SolidMesh solidSatellite() {
    return SolidMesh::of("satellite",
                         {Part::box(0.45, 0.4, 0.55), Part::box(1, 0.03, 0.38).at(-1.75, 0, 0),
                          Part::box(1, 0.03, 0.38).at(1.75, 0, 0), Part::box(0.32, 0.035, 0.035).at(-0.6, 0, 0),
                          Part::box(0.32, 0.035, 0.035).at(0.6, 0, 0), Part::box(0.04, 0.04, 0.12).at(0, 0, 0.67),
                          Part::pyramid(6, 0.5, 1.05, 0.78)});
}

} // namespace

// The first call builds the meshes, and C++ makes that initialisation happen once even with
// several threads. The array size has to match the list, since missing entries would become empty
// meshes.
const std::array<SolidMesh, 10>& SolidMesh::all() {
    static const std::array<SolidMesh, 10> meshes{
        SolidMesh::of("monolith", {Part::box(0.1, 0.4, 0.9)}),
        solidSatellite(),
        solidWheelStation(),
        solidHabStack(),
        solidFighter(),
        solidCrystals(),
        solidReactor(),
        solidRingGate(),
        SolidMesh::of("pod", {Part::capsule()}),
        solidProbe(),
    };
    return meshes;
}

} // namespace app
