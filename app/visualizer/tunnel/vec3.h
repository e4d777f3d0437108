#pragma once

#include <algorithm>
#include <cmath>

namespace app {

// A 3-vector of the tunnel's world. Every operation returns a new value and evaluates its formula
// in the written order, so results are the same bit for bit wherever they are computed.
struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr Vec3 operator+(const Vec3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    constexpr Vec3 operator-(const Vec3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;

    constexpr double dot(const Vec3& b) const { return x * b.x + y * b.y + z * b.z; }
    constexpr Vec3 cross(const Vec3& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    double length() const { return std::sqrt(dot(*this)); }
    // A vector of length exactly 0 stays as it is.
    Vec3 unit() const {
        const double l = length();
        if (l == 0) return *this;
        return {x / l, y / l, z / l};
    }
    constexpr Vec3 lerp(const Vec3& b, double t) const { return *this + (b - *this) * t; }
    // Rotated about the unit vector `axis` by `angle`, right-handed.
    Vec3 turned(const Vec3& axis, double angle) const {
        const double c = std::cos(angle);
        return *this * c + axis.cross(*this) * std::sin(angle) + axis * (axis.dot(*this) * (1 - c));
    }
};

// Where a centre line is at one distance and how it is turned: `up` = `forward` × `right`.
struct PathFrame {
    Vec3 position;
    Vec3 forward{0, 0, 1};
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};
};

// The small curves and rules that the tunnel's steps share.
namespace tunnel {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double viewDepth = 83.6; // how far ahead the view reaches
inline constexpr double nearPlane = 0.35;

inline double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Of a value already limited to 0..1.
inline double smoothstep(double v) { return v * v * (3 - 2 * v); }
inline double smootherstep(double v) { return v * v * v * (v * (6 * v - 15) + 10); }
// Smoothstep of a value that is clamped first.
inline double eased(double v) {
    const double c = clamp01(v);
    return c * c * (3 - 2 * c);
}
// One frame of exponential easing towards a target at a rate (1 / time constant).
inline double easeAt(double value, double target, double rate, double dt) {
    return value + (target - value) * (1 - std::exp(-rate * dt));
}
// The floating remainder made non-negative (for a positive divisor).
inline double positiveMod(double v, double m) {
    const double r = std::fmod(v, m);
    return r < 0 ? r + m : r;
}
// The axis made perpendicular to the unit tangent and normalised.
inline Vec3 orthogonalTo(const Vec3& v, const Vec3& tangent) { return (v - tangent * v.dot(tangent)).unit(); }

} // namespace tunnel

} // namespace app
