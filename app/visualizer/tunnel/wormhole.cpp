/*
 * Grows a centre line in half-unit steps by integrating turn rates, and answers queries by looking
 * up or blending the kept samples. A query first extends the line past its distance; when the
 * current stretch is used up, growing draws the next one and tries it against the galaxy
 * direction. Sample i lies at (firstIndex_ + i) * step, so whatever removes samples from the front
 * must advance firstIndex_ by the same number. Random numbers are drawn only when a stretch is
 * chosen, which ties their sequence to growth and not to the queries.
 */
#include "app/visualizer/tunnel/wormhole.h"

#include <cmath>

namespace app {

using namespace tunnel;

WormholePath::WormholePath(std::int64_t seed, double start)
    : random_(seed), firstIndex_(std::int64_t(std::round(start / step))) {
    // Must come before chooseStretch, which reads lastDistance() as the stretch's start; with no
    // sample that would be one step too low.
    samples_.push_back(Sample{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0, 0, 0, 0});
    chooseStretch(true);
}

Vec3 WormholePath::galaxy() {
    static const Vec3 direction = Vec3{0.28, 0.2, 0.94}.unit();
    return direction;
}

void WormholePath::extend(double s) {
    while (lastDistance() < s) grow();
}

void WormholePath::grow() {
    const double b = lastDistance();
    if (b - stretchStart_ >= stretchLength_) chooseStretch(false);
    // The rates are taken at the middle of the step. Multiplied by the step of 0.5 they become
    // angles, and the vectors are normalised again below so that errors do not build up over a
    // long flight.
    const Turning rates = ratesAt(b + 0.25);
    const Sample& last = samples_.back();
    const Vec3 tangent = (last.tangent + last.right * (rates.yaw * 0.5) + last.up * (rates.pitch * 0.5)).unit();
    const Vec3 right = orthogonalTo(last.right - last.tangent * (rates.yaw * 0.5) + last.up * (rates.roll * 0.5), tangent);
    const Vec3 up = tangent.cross(right);
    const Vec3 point = last.point + (last.tangent + tangent) * 0.25;
    const double twist = last.twist + rates.roll * 0.5;
    samples_.push_back(Sample{point, tangent, right, up, rates.yaw, rates.pitch, rates.roll, twist});
}

WormholePath::Turning WormholePath::ratesAt(double x) const {
    const double u = clamp01((x - stretchStart_) / stretchLength_);
    const double sinU = std::sin(pi * u);
    // This envelope is 0 at both ends, so shaped turns join without a jump. Times 2 / length it
    // integrates to 1, which makes yaw_ and pitch_ the total angles of a Turn: pi / 2 over 40
    // units peaks at 0.079 per unit.
    const double e = sinU * sinU;
    const double d = 2 / stretchLength_;
    switch (kind_) {
    case Kind::Drift:
        return {0.0025 * e * std::sin(1.3 * 2 * pi * u + phase_), 0.0018 * e * std::cos(1.1 * 2 * pi * u + phase_), 0};
    case Kind::Sweep: {
        const double g = smoothstep(clamp01(std::min(u, 1 - u) / 0.2));
        // The plateau g averages 0.8, and 0.625 * 0.8 = 0.5 is also the average of e, so any blend
        // keeps the total angle while wild_ flattens the peak.
        const double flat = e + (0.625 * g - e) * wild_;
        return {yaw_ * d * flat, pitch_ * d * flat, twist_ * d * flat};
    }
    case Kind::Turn:
        return {yaw_ * d * e, pitch_ * d * e, 0};
    case Kind::Swerve: {
        // The second half mirrors the first with the opposite sign, so the heading swings out by
        // about half of yaw_ or pitch_ and comes back.
        const double wave = std::sin(2 * pi * u);
        return {1.6 * yaw_ * d * e * wave, 1.6 * pitch_ * d * e * wave, 0};
    }
    case Kind::Corkscrew: {
        // Here twist_ counts turns, not radians: the direction of bending goes round that many
        // times while the frame itself does not roll.
        const double a = phase_ + 2 * spin_ * pi * twist_ * u;
        return {yaw_ * d * e * std::cos(a), yaw_ * d * e * std::sin(a), 0};
    }
    case Kind::Roll:
        return {0.0006 * std::sin(0.05 * x) + yaw_ * d * e, 0.0005 * std::cos(0.07 * x) + pitch_ * d * e, twist_ * d * e};
    }
    return {};
}

void WormholePath::chooseStretch(bool first) {
    drawStretch(first);
    if (first) return;
    // At most 16 draws are tried before steering takes over. Rejected draws use up random numbers
    // as well, so changing the test or the limit changes the whole path that follows.
    bool keeps = keepsToGalaxy();
    for (int drawn = 1; !keeps && drawn < 16; ++drawn) {
        drawStretch(false);
        keeps = keepsToGalaxy();
    }
    if (!keeps) steerToGalaxy();
}

void WormholePath::drawStretch(bool first) {
    const double c = random_.nextDouble();
    const double sign = random_.nextBool() ? 1 : -1;
    stretchStart_ = lastDistance();
    // 0 up to a scale of 2, 0.5 at 3 and 1 from 4 on.
    const double w = first ? 0 : clamp01((scale - 2) / 2);
    wild_ = w;
    spin_ = random_.nextBool() ? 1 : -1;
    phase_ = random_.nextDouble() * 2 * pi;
    yaw_ = pitch_ = twist_ = 0;
    steered_ = false;
    first_ = first;
    if (first) {
        kind_ = Kind::Drift;
        stretchLength_ = 40;
        return;
    }
    double power = 1;
    // As w goes from 0 to 1, the share of sweeps rises from 26 to 52 percent and that of turns
    // falls from 24 to 12.
    if (c < 0.08 - 0.04 * w) {
        kind_ = Kind::Drift;
        stretchLength_ = 20 + 40 * random_.nextDouble();
        power = 1 - 0.5 * w;
    } else if (c < 0.34 + 0.22 * w) {
        kind_ = Kind::Sweep;
        stretchLength_ = 260 + 200 * random_.nextDouble();
        const double h = (1 + 1.3 * random_.nextDouble()) * sign;
        if (random_.nextDouble() >= 0.7) {
            pitch_ = 0.7 * h;
            yaw_ = (random_.nextDouble() - 0.5) * 0.5;
        } else {
            yaw_ = h;
            pitch_ = (random_.nextDouble() - 0.5) * 0.5;
        }
        twist_ = (random_.nextDouble() - 0.5) * 0.8;
        power = 1 - 0.45 * w;
    } else if (c < 0.58 + 0.10 * w) {
        kind_ = Kind::Turn;
        stretchLength_ = 28 + 22 * random_.nextDouble();
        const double m = ((random_.nextDouble() - 0.5) * 0.24 + pi / 2) * sign;
        if (random_.nextDouble() >= 0.7) pitch_ = m;
        else yaw_ = m;
    } else if (c < 0.70 + 0.10 * w) {
        kind_ = Kind::Swerve;
        stretchLength_ = 90 + 80 * random_.nextDouble();
        const double m = (0.6 + 0.5 * random_.nextDouble()) * sign;
        if (random_.nextBool()) yaw_ = m;
        else pitch_ = m;
    } else if (c < 0.83 + 0.07 * w) {
        kind_ = Kind::Corkscrew;
        stretchLength_ = 160 + 140 * random_.nextDouble();
        // Dividing out the 2 / length of ratesAt sets the peak rate to 0.008 to 0.02 before the
        // length is scaled below.
        yaw_ = (0.008 + 0.012 * random_.nextDouble()) * stretchLength_ / 2;
        twist_ = 0.8 + 0.8 * random_.nextDouble();
    } else {
        kind_ = Kind::Roll;
        stretchLength_ = 70 + 80 * random_.nextDouble();
        twist_ = (0.4 + 0.8 * random_.nextDouble()) * 2 * pi * sign;
        if (w > 0) {
            const double r = random_.nextDouble();
            const double s = random_.nextBool() ? 1 : -1;
            const double k = random_.nextDouble();
            const double o = w * (0.5 + 0.7 * r) * s;
            if (k >= 0.7) pitch_ = o;
            else yaw_ = o;
        }
    }
    stretchLength_ *= std::pow(scale, power);
}

// Runs the same steps as grow() without storing them, so the two must change together. Each step
// is tested, not just the end: 0.47 is the cosine of about 62 degrees.
bool WormholePath::keepsToGalaxy() const {
    const Vec3 g = galaxy();
    Vec3 tangent = samples_.back().tangent;
    Vec3 right = samples_.back().right;
    Vec3 up = samples_.back().up;
    const int steps = int(std::ceil(stretchLength_ / step));
    for (int i = 0; i < steps; ++i) {
        const Turning rates = ratesAt(stretchStart_ + i * step + 0.25);
        const Vec3 nextTangent = (tangent + right * (rates.yaw * 0.5) + up * (rates.pitch * 0.5)).unit();
        right = orthogonalTo(right - tangent * (rates.yaw * 0.5) + up * (rates.roll * 0.5), nextTangent);
        up = nextTangent.cross(right);
        tangent = nextTangent;
        if (tangent.dot(g) < 0.47) return false;
    }
    return true;
}

void WormholePath::steerToGalaxy() {
    const Sample& last = samples_.back();
    const Vec3 g = galaxy();
    const double tg = last.tangent.dot(g);
    const double rg = last.right.dot(g);
    const double ug = last.up.dot(g);
    kind_ = Kind::Turn;
    stretchStart_ = lastDistance();
    stretchLength_ = (30 + 20 * random_.nextDouble()) * scale;
    // The angles towards the galaxy direction are measured in the last sample's own frame. The
    // limits of 90 and 60 degrees can leave part of a large correction undone, and this stretch is
    // not tested afterwards.
    yaw_ = std::clamp(std::atan2(rg, tg), -pi / 2, pi / 2);
    pitch_ = std::clamp(std::atan2(ug, std::sqrt(tg * tg + rg * rg)), -pi / 3, pi / 3);
    twist_ = 0;
    steered_ = true;
}

std::pair<int, double> WormholePath::place(double s) {
    const double firstDistance = double(firstIndex_) * step;
    // One extra unit guarantees a sample after the chosen one. Distances before the first kept
    // sample fall back to it. With firstIndex_ = 100, s = 50.6 gives index 1 and fraction 0.2.
    extend(std::max(s, firstDistance) + 1);
    const double c = std::max(s, firstDistance);
    const double q = c / step - double(firstIndex_);
    const int i = std::clamp(int(std::floor(q)), 0, count() - 2);
    return {i, clamp01(q - i)};
}

double WormholePath::twistedAt(double s) {
    const auto [i, f] = place(s);
    const double a = samples_[size_t(i)].twist;
    return a + (samples_[size_t(i) + 1].twist - a) * f;
}

double WormholePath::untwistAngle(double s) {
    if (untwist == 0) return 0;
    return untwist * (twistedAt(s) - untwistFrom);
}

PathFrame WormholePath::frameAt(double s) {
    const auto [i, f] = place(s);
    const Sample& a = samples_[size_t(i)];
    const Sample& b = samples_[size_t(i) + 1];
    PathFrame frame;
    // Blending two unit vectors shortens them, so the frame is made orthonormal again.
    frame.forward = a.tangent.lerp(b.tangent, f).unit();
    frame.right = orthogonalTo(a.right.lerp(b.right, f), frame.forward);
    frame.up = frame.forward.cross(frame.right);
    frame.position = a.point.lerp(b.point, f);
    const double h = untwistAngle(s);
    if (h != 0) {
        const double c = std::cos(h);
        const double sn = std::sin(h);
        // Turns against the direction of positive roll. The new right is held back because up
        // still needs the old one.
        const Vec3 right = frame.right * c - frame.up * sn;
        frame.up = frame.up * c + frame.right * sn;
        frame.right = right;
    }
    return frame;
}

WormholePath::Turning WormholePath::turningAt(double s) {
    extend(std::max(s, double(firstIndex_) * step) + 1);
    const int i = std::clamp(int(std::round(s / step - double(firstIndex_))), 0, count() - 1);
    const Sample& sample = samples_[size_t(i)];
    const double h = untwistAngle(s);
    const double c = std::cos(h);
    const double sn = std::sin(h);
    // Yaw and pitch are expressed in the untwisted frame that frameAt returns, and an untwist of
    // 0.25 leaves 0.75 of the roll.
    return {sample.yaw * c - sample.pitch * sn, sample.yaw * sn + sample.pitch * c, sample.roll * (1 - untwist)};
}

void WormholePath::trim(double distance, double reach) {
    extend(distance + 1);
    const std::int64_t k = std::int64_t(std::floor((distance - reach) / step)) - firstIndex_;
    // Waits for more than 8 samples so that erasing happens in batches; two samples must remain
    // for place() to blend.
    if (k <= 8) return;
    const std::int64_t drop = std::min<std::int64_t>(k, count() - 2);
    samples_.erase(samples_.begin(), samples_.begin() + drop);
    firstIndex_ += drop;
}

} // namespace app
