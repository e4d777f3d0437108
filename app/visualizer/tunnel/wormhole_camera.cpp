/*
 * Steers a camera along the centre line of a path and draws up a slow random roll. Each call of
 * `follow` reads the path at and ahead of the given distance, builds a sideways target from the
 * racing line, sway and pointer, and eases the offset, view and up direction towards their targets
 * through two stages each, kept in members between calls. Drift measured from the smoothed offset
 * feeds the look skew and the bank, so the steps have to stay in this order. `CameraRoll` runs on
 * its own clock and gives only a rate; `follow` takes a finished roll angle from its caller.
 */
#include "app/visualizer/tunnel/wormhole_camera.h"

#include "app/visualizer/tunnel/wormhole.h"

#include <cmath>

namespace app {

using namespace tunnel;

// `racingLine` looks back 3 · 18 = 54 units per unit of clamped scale; the 20 is spare. Scale 1
// gives 74, scale 3 and above 182.
double WormholeCamera::reach(double scale) { return std::clamp(scale, 1.0, 3.0) * 54 + 20; }

// Leans by 0.8 of the angle at which gravity would balance the sideways pull, within ±1 radian.
// Speed 20 and turn 0.0245 give a pull of 9.8, so atan(1) · 0.8 ≈ 0.63.
double WormholeCamera::bankFor(double turn, double speed, double sideways) {
    return std::clamp(0.8 * std::atan((speed * speed * turn + sideways) / 9.8), -1.0, 1.0);
}

namespace {
// Without the clamp `exp` overflows for y above about 355 and the quotient becomes NaN; at 20 the
// result is already 1 in double precision.
double wormholeTanh(double y) {
    const double c = std::clamp(y, -20.0, 20.0);
    const double e = std::exp(2 * c);
    return (e - 1) / (e + 1);
}
} // namespace

// Sums the bends at 55 samples from 3h behind s to 3h ahead, once under a wide and once under a
// narrow bell curve, and compares the two. The result is in the axes of the frame at s.
std::pair<double, double> WormholeCamera::racingLine(WormholePath& path, double s) {
    const double v = std::clamp(path.scale, 1.0, 3.0);
    const double h = 18 * v;
    const double t = 2 * v;
    const PathFrame here = path.frameAt(s);
    double wx = 0, wy = 0, nx = 0, ny = 0, peak = 0;
    const double first = double(path.firstIndex()) * WormholePath::step;
    for (int j = 0; j <= 54; ++j) {
        const double m = -3 * h + j * t;
        const double r = s + m;
        if (r < first) continue;
        const WormholePath::Turning turning = path.turningAt(r);
        const double a = turning.yaw;
        const double b = turning.pitch;
        if (a == 0 && b == 0) continue;
        const PathFrame there = path.frameAt(r);
        // The bend is made a world vector first, since the frame at r is turned against the one at
        // s and their components can't be added directly.
        const Vec3 k = there.right * a + there.up * b;
        const double kx = k.dot(here.right) * t;
        const double ky = k.dot(here.up) * t;
        const double wide = std::exp(-m * m / (2 * h * h));
        const double narrow = std::exp(-m * m / (2 * (10 * v) * (10 * v)));
        wx += kx * wide;
        wy += ky * wide;
        nx += kx * narrow;
        ny += ky * narrow;
        // A maximum, not a sum, so that opposite bends can't cancel in it.
        peak = std::max(peak, std::sqrt(a * a + b * b) * std::exp(-m * m / (2.88 * h * h)));
    }
    // In a long even bend the sums stand as the curve widths, 10v to 18v, and 0.56 · 18v ≈ 10v, so
    // the difference nearly vanishes. What remains shows where the bend tightens or eases.
    double dx = nx - 0.56 * wx;
    double dy = ny - 0.56 * wy;
    const double wl = std::sqrt(wx * wx + wy * wy);
    if (wl > 1e-9) {
        const double q = (dx * wx + dy * wy) / wl;
        // Strengthens an offset that points against the wide sum. The pieces meet at q = -0.1 with
        // value -0.05 and slope 1, so there is no kink; with a strong bend q = -0.2 gives bent =
        // -0.15 and ends near -0.5.
        const double bent = q >= 0 ? 0 : (q > -0.1 ? -q * q / 0.2 : q + 0.05);
        const double push = 2 * bent * wl * wl / (0.0009 + wl * wl);
        dx += wx / wl * push;
        dy += wy / wl * push;
    }
    const double dl = std::sqrt(dx * dx + dy * dy);
    if (dl < 1e-9) return {0, 0};
    const double size = wormholeTanh(dl / 0.19) * wormholeTanh(peak / 0.04);
    return {dx / dl * size, dy / dl * size};
}

void WormholeCamera::follow(WormholePath& path, double distance, double speed, double dt, double rollAngle,
                            double lineRoom, double swayRoom, double pointerWeight, double steerX, double steerY,
                            double limit, double swayX, double swayY) {
    const PathFrame f = path.frameAt(distance);
    const double look = std::clamp(0.3 * speed, 3.0, 30.0);
    const PathFrame f2 = path.frameAt(distance + look);
    const double turn = path.turningAt(distance + look / 2).yaw;
    const double g = pointerWeight;

    // 1. The sideways target.
    double x = 0, y = 0;
    if (swayRoom > 0) {
        // Keeps the soft limit below from falling under the sway's room.
        lineRoom = std::max(lineRoom, swayRoom);
        // The two offset stages lag about 0.4 s each without the pointer, so the line is read 0.8
        // s ahead.
        const auto [rx, ry] = racingLine(path, distance + 0.8 * speed);
        const double a = std::sqrt(rx * rx + ry * ry);
        x = rx * lineRoom + swayX * (1 - a) * swayRoom;
        y = ry * lineRoom + swayY * (1 - a) * swayRoom;
        if (g > 0) {
            // `right` and `up` still hold the previous call's axes, roll included, so the pointer
            // steers along the axes of the camera, not of the path.
            const Vec3 p = right * steerX + up * steerY;
            x = x * (1 - g) + p.dot(f.right) * 0.9 * swayRoom * g;
            y = y * (1 - g) + p.dot(f.up) * 0.9 * swayRoom * g;
        }
        const double l = 1.6 * (swayRoom + (lineRoom - swayRoom) * a);
        const double m = std::sqrt(x * x + y * y) / l;
        // A soft limit: small offsets pass almost unchanged, m = 1 comes out as 0.84, and the
        // length approaches l without reaching a hard edge.
        const double soft = std::pow(m * m * m * m + 1, 0.25);
        x /= soft;
        y /= soft;
    }

    // 2. Two smoothing stages, the limit, the drift and the skew.
    if (dt > 1e-6) {
        // The exponential makes the easing independent of the frame rate. A tiny or zero dt skips
        // this block, because the drift divides by dt.
        const double k = 1 - std::exp(-dt / (0.4 - 0.2 * clamp01(g)));
        aimX += (x - aimX) * k;
        aimY += (y - aimY) * k;
        const double oldX = offsetX;
        const double oldY = offsetY;
        offsetX += (aimX - offsetX) * k;
        offsetY += (aimY - offsetY) * k;
        const double length = std::sqrt(offsetX * offsetX + offsetY * offsetY);
        if (length > limit) {
            // Both stages shrink together; otherwise the aim would stay outside and keep pushing
            // the offset against the limit. The drift below then measures the limited movement.
            const double back = limit / length;
            aimX *= back;
            aimY *= back;
            offsetX *= back;
            offsetY *= back;
        }
        const double k2 = 1 - std::exp(-dt / 0.2);
        const double oldDriftX = driftX;
        driftX += ((offsetX - oldX) / dt - driftX) * k2;
        driftY += ((offsetY - oldY) / dt - driftY) * k2;
        driftAccel += ((driftX - oldDriftX) / dt - driftAccel) * k2;
        // The floor of 5 keeps the skew finite when the camera stands still.
        const double n = std::max(speed, 5.0);
        skewX = std::clamp(driftX / n, -0.6, 0.6);
        skewY = std::clamp(driftY / n, -0.6, 0.6);
    }

    // 3. and 4. Where to look and which way is up.
    const Vec3 view = (f2.forward + f.right * skewX + f.up * skewY + right * (steerX * g * 0.16) +
                       up * (steerY * g * 0.12)).unit();
    const double bank = bankFor(turn, speed, driftAccel);
    const Vec3 wantedUp = f2.up.turned(view, -bank);

    // 5. Smoothing of the view and the up direction.
    if (!started_) {
        // The first call takes the targets as they are, so the camera doesn't swing in from its
        // default axes.
        look1_ = look2_ = view;
        up1_ = up2_ = wantedUp;
        started_ = true;
    } else {
        const double k3 = 1 - std::exp(-dt / 0.17);
        const double k4 = 1 - std::exp(-dt / 0.38);
        look1_ = look1_.lerp(view, k3).unit();
        look2_ = look2_.lerp(look1_, k3).unit();
        up1_ = up1_.lerp(wantedUp, k4).unit();
        up2_ = up2_.lerp(up1_, k4).unit();
    }

    // 6. The camera's axes and place.
    forward = look2_;
    // The roll is applied after the smoothing and so isn't delayed by it. View and up are eased at
    // different rates, hence the new right angle between them.
    up = orthogonalTo(up2_, forward).turned(forward, rollAngle);
    right = up.cross(forward);
    position = f.position + f.right * offsetX + f.up * offsetY;
}

CameraRoll::CameraRoll(std::int64_t seed) : random_(seed) {}

void CameraRoll::advance(double dt) {
    if (!(dt > 0)) return;
    elapsed_ += dt;
    sinceQuick_ += dt;
    // A long dt may cross several segments. The excess carries over: 12.5 s into a segment of 12 s
    // starts the next one at 0.5 s.
    while (elapsed_ >= duration_) {
        const double over = elapsed_ - duration_;
        next();
        elapsed_ = over;
    }
    // The squared sine is zero at both ends, so segments join without a jump in the rate.
    const double wave = std::sin(pi * elapsed_ / duration_);
    rate = direction_ * peak_ * wave * wave;
}

void CameraRoll::next() {
    const Kind previous = kind_;
    const double c = random_.nextDouble();
    // A quick roll is followed by calm whatever c is. Otherwise c splits at 0.25, 0.52 and 0.94,
    // and the top share becomes a barrel roll until 90 s have passed since the last quick one.
    if (previous == Kind::Quick || c < 0.25) kind_ = Kind::Calm;
    else if (c < 0.52) kind_ = Kind::Partial;
    else if (c < 0.94) kind_ = Kind::Barrel;
    else kind_ = sinceQuick_ > 90 ? Kind::Quick : Kind::Barrel;
    direction_ = random_.nextBool() ? 1 : -1;
    double angle = 2 * pi;
    switch (kind_) {
    case Kind::Calm:
        duration_ = previous == Kind::Quick ? 22 + 8 * random_.nextDouble() : 10 + 15 * random_.nextDouble();
        angle = 0.15 * random_.nextDouble();
        break;
    case Kind::Partial:
        duration_ = 12 + 12 * random_.nextDouble();
        angle = 0.8 + 2.2 * random_.nextDouble();
        break;
    case Kind::Barrel:
        duration_ = 28 + 24 * random_.nextDouble();
        break;
    case Kind::Quick:
        duration_ = 8 + 4 * random_.nextDouble();
        sinceQuick_ = 0;
        break;
    }
    // A squared sine averages one half, so this peak turns the camera by exactly `angle` over the
    // segment: 2π in 31.4 s needs a peak of 0.4.
    peak_ = 2 * angle / duration_;
}

} // namespace app
