/*
 * Eases the camera and the highlight of stars and links toward their goals, one time step at a
 * time. Camera methods change values, goals or both, and step closes the gaps between them. Glow
 * holds one value per star and link, so its step first calls of to fit the lists to the scene.
 * Both step methods return whether something is still moving.
 */
#include "app/ui/genre_map/map_camera.h"

#include <QSet>

#include <cmath>

namespace app::genre_map {

namespace {

// Reports rest below 0.0001 but keeps closing the gap down to 0.00001, where the value lands
// exactly on its goal.
bool ease(double& value, double goal, double e) {
    const double gap = goal - value;
    const bool moving = std::abs(gap) > 0.0001;
    if (std::abs(gap) > 0.00001) value += gap * e;
    else value = goal;
    return moving;
}

} // namespace

bool Camera::step(double dt) {
    // The exponential makes the result independent of the frame rate: one step of 0.1 closes 39%
    // of a gap, as do two of 0.05.
    const double e = 1 - std::exp(-5 * dt);
    yawGoal += dt * spin;
    spin *= std::exp(-2.5 * dt);
    // Decay alone would never reach zero, and step would go on reporting movement.
    if (std::abs(spin) < 0.002) spin = 0;
    bool moving = spin != 0;
    moving |= ease(yaw, yawGoal, e);
    moving |= ease(pitch, pitchGoal, e);
    moving |= ease(distance, distanceGoal, e);
    moving |= ease(tx, txGoal, e);
    moving |= ease(ty, tyGoal, e);
    moving |= ease(tz, tzGoal, e);
    return moving;
}

void Camera::turn(double angle) {
    // Shifting value and goal alike leaves the gap between them, and so any easing under way,
    // unchanged.
    yaw += angle;
    yawGoal += angle;
}

void Camera::jump() {
    yaw = yawGoal;
    pitch = pitchGoal;
    distance = distanceGoal;
    tx = txGoal;
    ty = tyGoal;
    tz = tzGoal;
    spin = 0;
}

void Camera::place(double x, double y, double z, double distanceNow, double distanceTo) {
    tx = txGoal = x;
    ty = tyGoal = y;
    tz = tzGoal = z;
    distance = distanceNow;
    distanceGoal = distanceTo;
    spin = 0;
}

void Camera::aim(double x, double y, double z) {
    txGoal = x;
    tyGoal = y;
    tzGoal = z;
}

Glow& Glow::of(const Scene& next) {
    if (scene == &next && lit.size() == next.count()) return *this;
    scene = &next;
    focus.reset();
    settled = true;
    const int n = next.count();
    const int links = int(next.links.size());
    lit = QList<double>(n, 1.0);
    near = QList<double>(n, 0.0);
    hot = QList<double>(n, 0.0);
    linkHot = QList<double>(links, 0.0);
    linkLit = QList<double>(links, 1.0);
    return *this;
}

bool Glow::step(const Scene& next, std::optional<int> wanted, std::optional<double> dt) {
    of(next);
    // An index outside the scene counts as no focus, which keeps the neighbour lookup below in
    // range.
    if (wanted && (*wanted < 0 || *wanted >= next.count())) wanted.reset();
    if (wanted == focus && settled) return false;
    focus = wanted;
    // After 0.09 about 63% of the gap is closed. Without dt the factor is 1, so all values arrive
    // in this call and it returns false.
    const double k = dt ? 1 - std::exp(-*dt / 0.09) : 1.0;
    QSet<int> around;
    if (focus) {
        around.insert(*focus);
        for (const auto& [star, weight] : next.neighbours[*focus]) around.insert(star);
    }
    bool moving = false;
    auto move = [&](double& value, double target) {
        if (value == target) return;
        value += (target - value) * k;
        if (std::abs(target - value) >= 0.004) moving = true;
        else value = target;
    };
    for (int i = 0; i < next.count(); ++i) {
        // The sun stays lit whichever star has the focus.
        move(lit[i], !focus || around.contains(i) || next.sun == i ? 1.0 : 0.0);
        move(near[i], around.contains(i) ? 1.0 : 0.0);
        move(hot[i], focus == i ? 1.0 : 0.0);
    }
    for (int l = 0; l < next.links.size(); ++l) {
        const ks::GenreLink& link = next.links[l];
        const bool touches = focus && (link.a == *focus || link.b == *focus);
        move(linkHot[l], touches ? 1.0 : 0.0);
        move(linkLit[l], !focus || touches ? 1.0 : 0.0);
    }
    settled = !moving;
    return moving;
}

} // namespace app::genre_map
