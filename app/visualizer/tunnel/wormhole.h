#pragma once

#include "app/visualizer/tunnel/seeded_random.h"
#include "app/visualizer/tunnel/vec3.h"

#include <cstdint>
#include <deque>

namespace app {

// The endless centre line of the tunnel: grown sample by sample (0.5 units apart) ahead of any
// query from randomly drawn stretches (drifts, sweeps, turns, S-bends, corkscrews and rolls) that
// keep the direction of travel near the galaxy direction, and trimmed behind the camera, so its
// memory stays bounded however long the flight. The same seed, start and scale give the same path
// whatever the order and reach of the queries.
class WormholePath {
public:
    static constexpr double step = 0.5;

    // Turn rates at a distance, radians per unit: towards right, towards up, and the roll.
    struct Turning {
        double yaw = 0;
        double pitch = 0;
        double roll = 0;
    };
    enum class Kind { Drift = 0, Sweep, Turn, Swerve, Corkscrew, Roll };

    WormholePath(std::int64_t seed, double start);

    static Vec3 galaxy();

    PathFrame frameAt(double s);
    double twistedAt(double s);
    Turning turningAt(double s);
    // Keeps at least `reach` units behind `distance`.
    void trim(double distance, double reach);

    std::int64_t firstIndex() const { return firstIndex_; }
    int count() const { return int(samples_.size()); }
    double lastDistance() const { return double(firstIndex_ + count() - 1) * step; }
    Vec3 tangentOf(int kept) const { return samples_[size_t(kept)].tangent; }

    // The stretch that grew the last sample.
    Kind stretchKind() const { return kind_; }
    double stretchStart() const { return stretchStart_; }
    double stretchLength() const { return stretchLength_; }
    bool steered() const { return steered_; }
    bool firstStretch() const { return first_; }

    double scale = 1;       // set by the scene each frame
    double untwist = 0;     // 0..1, weight of the untwist
    double untwistFrom = 0; // the accumulated roll the untwist is measured from

private:
    struct Sample {
        Vec3 point;
        Vec3 tangent;
        Vec3 right;
        Vec3 up;
        double yaw = 0;
        double pitch = 0;
        double roll = 0;
        double twist = 0;
    };

    void extend(double s);
    void grow();
    Turning ratesAt(double x) const;
    void chooseStretch(bool first);
    void drawStretch(bool first);
    bool keepsToGalaxy() const;
    void steerToGalaxy();
    // The kept sample below s and the fraction towards the next one.
    std::pair<int, double> place(double s);
    double untwistAngle(double s);

    SeededRandom random_;
    std::deque<Sample> samples_;
    std::int64_t firstIndex_ = 0;

    Kind kind_ = Kind::Drift;
    double stretchStart_ = 0;
    double stretchLength_ = 40;
    double yaw_ = 0;
    double pitch_ = 0;
    double twist_ = 0;
    double phase_ = 0;
    int spin_ = 1;
    double wild_ = 0;
    bool steered_ = false;
    bool first_ = true;
};

} // namespace app
