#pragma once

#include "app/visualizer/tunnel/vec3.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

class WormholePath;

// A quick nearest-point search over the tunnel's centre line, sampled every 2 units of a span;
// made while the arms of one junction are built.
class CourseNear {
public:
    CourseNear(WormholePath& path, double from, double to);

    // (path distance, distance apart) of the centre line's point nearest to p.
    std::pair<double, double> nearest(const Vec3& p) const;
    int count() const { return count_; }
    WormholePath& path() const { return *path_; }
    double firstDistance() const { return first_; }

private:
    WormholePath* path_;
    double first_ = 0;
    int count_ = 1;
    std::vector<double> xyz_;
};

// One branch of a fork (as wide as the tunnel, bending away from it) or one side tube of a join
// (narrower, coming in from outside): its own centre line at unit spacing from a point of the
// tunnel's path, with per sample the nearest tunnel distance and how far apart it is. Immutable
// once built, but for `twist`, which the ring layout sets for fork arms.
class TunnelArm {
public:
    // None when the branch never separates, never clears the tunnel or comes near another stretch.
    static std::optional<TunnelArm> fork(const CourseNear& near, const Vec3& direction, double at, double turn,
                                         double length, double turnLength);
    // None when the tube runs along the tunnel too long or comes near another stretch.
    static std::optional<TunnelArm> join(const CourseNear& near, double at, double tilt, double bendRate,
                                         double bendRoll, double hue, double length, double around, double origin,
                                         double width);

    PathFrame frameAt(double x) const;
    double nearestAt(double x) const;
    double apartAt(double x) const;
    // 1 over the first half of the arm, falling to 0 at its last sample.
    double fade(double x) const;
    int size() const { return int(points.size()); }

    double start = 0;
    std::vector<Vec3> points;
    std::vector<Vec3> tangents;
    std::vector<Vec3> rights;
    std::vector<Vec3> ups;
    double width = 0; // 0 for a fork arm, else the side tube's width relative to the tunnel
    double hue = 0;
    double origin = 0; // where the arm's patterns are read, plus the distance along it
    int begin = 0;     // the first sample of a fork arm that has left the tunnel's axis
    double from = 0;   // the tunnel distances the arm overlaps
    double to = 0;
    double twist = 0;

private:
    void grow(const Vec3& p, const Vec3& t, const Vec3& r, const std::function<double(double)>& rate,
              const Vec3& toward, double length);
    static Vec3 square(const Vec3& v, const Vec3& n);
    // Measures the samples against the tunnel in order. `test`(i, nearest distance, apart) says
    // whether a sample is clear of the tunnel and whether, not clear, it is still allowed before
    // the first clear one; every sample after that must be clear. Gives the first clear sample,
    // or none when the arm is turned down or never clears.
    std::optional<int> clearing(const CourseNear& near,
                                const std::function<std::pair<bool, bool>(int, double, double)>& test);
    std::pair<int, double> place(double x) const;
    double tableAt(const std::vector<double>& table, double x) const;

    std::vector<double> nearest_;
    std::vector<double> apart_;
};

// A fork or a join: where it meets the main path and its one or two arms.
struct TunnelJunction {
    double at = 0;
    std::vector<std::shared_ptr<TunnelArm>> arms;
};

} // namespace app
