#pragma once

#include "app/visualizer/tunnel/seeded_random.h"
#include "app/visualizer/tunnel/vec3.h"

#include <cstdint>
#include <utility>

namespace app {

class WormholePath;

// The camera that rides the tunnel's centre line: it keeps a racing line through the bends, sways,
// leans towards the pointer, looks where it drifts, banks into turns and rolls by the angle it is
// given. Every motion is smoothed, so it never jerks when its inputs jump.
class WormholeCamera {
public:
    // How much path the scene keeps behind the camera.
    static double reach(double scale);
    static double bankFor(double turn, double speed, double sideways);
    // Where in the cross-section at s the camera should sit: (right, up), of length below 1.
    static std::pair<double, double> racingLine(WormholePath& path, double s);

    void follow(WormholePath& path, double distance, double speed, double dt, double rollAngle, double lineRoom,
                double swayRoom, double pointerWeight, double steerX, double steerY, double limit, double swayX,
                double swayY);

    Vec3 position;
    Vec3 forward{0, 0, 1};
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};

    // The two smoothing stages of the sideways offset, its drift and the look skew it gives.
    double aimX = 0;
    double aimY = 0;
    double offsetX = 0;
    double offsetY = 0;
    double driftX = 0;
    double driftY = 0;
    double driftAccel = 0;
    double skewX = 0;
    double skewY = 0;

private:
    Vec3 look1_{0, 0, 1};
    Vec3 look2_{0, 0, 1};
    Vec3 up1_{0, 1, 0};
    Vec3 up2_{0, 1, 0};
    bool started_ = false;
};

// The scene's source of slow random camera rolls: calm stretches, partial rolls, barrel rolls
// and, at most every 90 s, a quick roll followed by calm.
class CameraRoll {
public:
    enum class Kind { Calm = 0, Partial, Barrel, Quick };

    explicit CameraRoll(std::int64_t seed);

    // Moves the roll clock; nothing for dt ≤ 0.
    void advance(double dt);

    double rate = 0; // radians per second
    Kind kind() const { return kind_; }
    double duration() const { return duration_; }
    double elapsed() const { return elapsed_; }

private:
    void next();

    SeededRandom random_;
    Kind kind_ = Kind::Calm;
    double duration_ = 12;
    double elapsed_ = 0;
    double peak_ = 0;
    int direction_ = 1;
    double sinceQuick_ = 1e9;
};

} // namespace app
