// The ten solid meshes: their sizes as assembled, the monolith's vertices and faces, and outward
// unit normals everywhere.

#include "app/visualizer/tunnel/solid_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app::SolidMesh;
using app::Vec3;

// Centre and radius are checked in the units from before scaling, while the vertices are checked
// as stored, scaled so that the farthest lies at distance 1 from the origin.
TEST(SolidMesh, MeshesHaveTheirCountsCentresAndRadii) {
    struct Row {
        const char* name;
        size_t verts;
        size_t faces;
        Vec3 centre;
        double radius;
    };
    // In the order of the list.
    const Row rows[] = {
        {"monolith", 8, 6, {0, 0, 0}, 0.9899},      {"satellite", 55, 43, {0, 0, 0.25}, 2.8214},
        {"wheel station", 128, 94, {0, 0, 0}, 1.1595}, {"hab stack", 89, 61, {0, 0, 0.165}, 1.7318},
        {"fighter", 61, 45, {0, 0.1666, 0.1}, 1.6221}, {"crystals", 40, 60, {0, 0, 0}, 1},
        {"reactor", 82, 62, {0, 0, 0}, 1.1727},      {"ring gate", 96, 72, {0, 0, 0}, 1.4010},
        {"pod", 18, 24, {0, 0, 0}, 1},               {"probe", 41, 33, {0.11, 0, -0.65}, 1.5306},
    };
    const auto& all = SolidMesh::all();
    for (size_t i = 0; i < 10; ++i) {
        const SolidMesh& mesh = all[i];
        // Names the mesh in each failure message, since one loop body checks all the rows.
        SCOPED_TRACE(mesh.name);
        EXPECT_EQ(mesh.name, rows[i].name);
        EXPECT_EQ(mesh.verts.size(), rows[i].verts);
        EXPECT_EQ(mesh.faces.size(), rows[i].faces);
        EXPECT_NEAR(mesh.centre.x, rows[i].centre.x, 1e-3);
        EXPECT_NEAR(mesh.centre.y, rows[i].centre.y, 1e-3);
        EXPECT_NEAR(mesh.centre.z, rows[i].centre.z, 1e-3);
        EXPECT_NEAR(mesh.radius, rows[i].radius, 1e-4);
        EXPECT_EQ(mesh.onePart, mesh.name == "pod" || mesh.name == "monolith");
        // The bound is far tighter than the table's because 1 is the exact result of the scaling,
        // not a rounded figure.
        double farthest = 0;
        for (const Vec3& v : mesh.verts) farthest = std::max(farthest, v.length());
        EXPECT_NEAR(farthest, 1, 1e-12);
        for (const Vec3& n : mesh.normals) EXPECT_NEAR(n.length(), 1, 1e-12);
    }
}

TEST(SolidMesh, TheMonolithIsAScaledBoxWithItsFirstFaceTurnedOut) {
    const SolidMesh& m = SolidMesh::all()[0];
    // The radius before scaling: half extents 0.1, 0.4 and 0.9 give 0.01 + 0.16 + 0.81 = 0.98,
    // whose root is 0.98995, the table's 0.9899. Dividing by it puts every corner at distance 1.
    const double k = std::sqrt(0.98);
    for (const Vec3& v : m.verts) {
        EXPECT_NEAR(std::abs(v.x), 0.1 / k, 1e-12);
        EXPECT_NEAR(std::abs(v.y), 0.4 / k, 1e-12);
        EXPECT_NEAR(std::abs(v.z), 0.9 / k, 1e-12);
    }
    EXPECT_EQ(m.faces[0], (std::vector<int>{3, 2, 1, 0}));
    // One normal per face in face order, so reordering the faces of the monolith means reordering
    // this list.
    const Vec3 normals[] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (size_t f = 0; f < 6; ++f) {
        EXPECT_NEAR((m.normals[f] - normals[f]).length(), 0, 1e-12) << f;
        if (f > 0) {
            EXPECT_NE(m.faces[f], (std::vector<int>{3, 2, 1, 0}));
        }
    }
    // Outward: every face's normal points away from the box's centre.
    for (size_t f = 0; f < 6; ++f) EXPECT_GT(m.normals[f].dot(SolidMesh::centreOf(m.verts, m.faces[f])), 0);
    // A face whose points coincide gets (0, 0, 1).
    EXPECT_EQ(SolidMesh::newell({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 1, 2}), (Vec3{0, 0, 1}));
}

} // namespace
