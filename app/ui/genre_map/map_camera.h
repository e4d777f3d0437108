#pragma once

#include "app/ui/genre_map/genre_scene.h"

#include <QList>

#include <optional>

namespace app::genre_map {

// The camera of the map: it orbits a target point and eases every value toward its goal; a
// fling's spin carries the yaw on and decays.
struct Camera {
    double yaw = 0.7, yawGoal = 0.7;
    double pitch = -0.28, pitchGoal = -0.28;
    double distance = 4.7, distanceGoal = 3.1;
    double tx = 0, ty = 0, tz = 0;
    double txGoal = 0, tyGoal = 0, tzGoal = 0;
    double spin = 0;
    double clock = 0;

    static constexpr double minDistance = 1.2;
    static constexpr double maxDistance = 6.0;
    static constexpr double maxPitch = 1.35;

    // True while anything still moves.
    bool step(double dt);
    // Turns at once, without counting as movement.
    void turn(double angle);
    // Every value at its goal, no spin.
    void jump();
    void place(double x, double y, double z, double distanceNow, double distanceTo);
    void aim(double x, double y, double z);
};

// Which stars of a scene are lit around the focused one, eased over 90 ms.
struct Glow {
    const Scene* scene = nullptr;
    std::optional<int> focus;
    bool settled = true;
    QList<double> lit, near, hot;
    QList<double> linkHot, linkLit;

    // The glow, reset for the scene when it belongs to another.
    Glow& of(const Scene& scene);
    // True while a value still moves; no dt jumps every value to its target.
    bool step(const Scene& scene, std::optional<int> focus, std::optional<double> dt);
};

} // namespace app::genre_map
