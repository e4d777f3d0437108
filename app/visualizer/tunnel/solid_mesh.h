#pragma once

#include "app/visualizer/tunnel/vec3.h"

#include <array>
#include <string>
#include <vector>

namespace app {

// A fixed polyhedron of a floating object of the tunnel, centred on its bounding box and scaled
// to unit radius, every face wound so that its unit normal points out of the part it came from.
// Built once on first use and never changed.
class SolidMesh {
public:
    // A primitive in model units before assembly.
    struct Part {
        std::vector<Vec3> verts;
        std::vector<std::vector<int>> faces;

        static Part box(double hx, double hy, double hz);
        static Part pyramid(int n, double r, double zr, double za);
        static Part capsule();
        static Part prism(int n, double r, double h);
        static Part bipyramid(double r, double h);
        static Part slab(const std::vector<std::pair<double, double>>& outline, double y);
        Part at(double dx, double dy, double dz) const;
        Part turned(double ax, double ay, double az) const;
    };

    static SolidMesh of(std::string name, const std::vector<Part>& parts);
    static Vec3 newell(const std::vector<Vec3>& verts, const std::vector<int>& face);
    static Vec3 centreOf(const std::vector<Vec3>& verts, const std::vector<int>& face);
    // Turned first about x, then y, then z (the order of a solid's spin too).
    static Vec3 turn(const Vec3& v, double ax, double ay, double az);

    // Monolith, satellite, wheel station, hab stack, fighter, crystals, reactor, ring gate, pod, probe.
    static const std::array<SolidMesh, 10>& all();

    std::string name;
    bool onePart = false;
    std::vector<Vec3> verts;
    std::vector<std::vector<int>> faces;
    std::vector<Vec3> normals;
    // Before centring and scaling, for the checks of assembly.
    Vec3 centre;
    double radius = 1;
};

} // namespace app
