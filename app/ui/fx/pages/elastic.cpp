/*
 * Runs the stretch and thickness animations of a slider track and works out the geometry to draw
 * from them. Pointer calls set the targets: hover and press start a grow animation, drag sets the
 * stretch directly, and release hands the stretch to a damped spring. One repeating timer advances
 * both animations from the clock's time rather than by counting ticks, and stops when neither is
 * left. The free functions at the end use no animation state, only the values passed in.
 */
#include "app/ui/fx/pages/elastic.h"

#include "app/ui/fx/pages/wheel_glide.h"
#include "ks_core/base/clock.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
ks::Clock* elasticClock = nullptr;
constexpr qint64 frameMs = 16;
} // namespace

// Closed-form motion of an underdamped spring, so a late or skipped tick causes no drift. The
// damping ratio must stay below 1, otherwise omegaD is zero or not a number.
double ElasticSpring::at(double t) const {
    const double omega = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * t);
    const double b = (velocity + zeta * omega * start) / omegaD;
    return decay * (start * std::cos(omegaD * t) + b * std::sin(omegaD * t));
}

// The derivative of at, built from the same terms; change the two together. At t = 0 it reduces to
// the starting velocity.
double ElasticSpring::velocityAt(double t) const {
    const double omega = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * t);
    const double b = (velocity + zeta * omega * start) / omegaD;
    const double c = std::cos(omegaD * t), s = std::sin(omegaD * t);
    return decay * ((b * omegaD - zeta * omega * start) * c - (start * omegaD + zeta * omega * b) * s);
}

bool ElasticSpring::doneAt(double t) const {
    // Both tests are needed: the spring passes through rest at speed, and stands still for an
    // instant at its farthest swing.
    return std::abs(at(t)) < tolerance && std::abs(velocityAt(t)) < tolerance;
}

void Elastic::setClock(ks::Clock& clock) {
    elasticClock = &clock;
}

// The clock is bound for the object's lifetime, so a later setClock does not affect it, and the
// clock must outlive it.
Elastic::Elastic(QObject* parent) : QObject(parent), clock_(elasticClock ? *elasticClock : ks::Clock::system()) {}

Elastic::~Elastic() = default;

double Elastic::nowMs() const {
    return double(clock_.monotonicUs()) / 1000.0;
}

void Elastic::setMaxStretch(double value) {
    if (value == maxStretch_) return;
    maxStretch_ = value;
    Q_EMIT repaint();
}

void Elastic::setAnimationsOff(bool off) {
    if (off == animationsOff_) return;
    animationsOff_ = off;
    Q_EMIT repaint();
}

void Elastic::hover(bool on) {
    hovering_ = on;
    syncGrow();
}

void Elastic::press(bool down) {
    if (down == pressed_) return;
    pressed_ = down;
    if (!down) springBack();
    syncGrow();
}

void Elastic::drag(double position, double length) {
    if (animationsOff_ || length <= 0) return;
    limit_ = std::min(maxStretch_, 0.4 * length);
    const double overshoot = position < 0 ? -position : position > length ? position - length : 0;
    direction_ = position >= length / 2 ? 1 : -1;
    // limit × tanh(overshoot ÷ (2 × limit)): half the pointer's speed at first, never the limit.
    stretch_ = limit_ > 0 ? limit_ * (2 / (1 + std::exp(-overshoot / limit_)) - 1) : 0;
    spring_.reset(); // the track follows the pointer
    Q_EMIT repaint();
}

void Elastic::reset() {
    hovering_ = false;
    pressed_ = false;
    spring_.reset();
    stretch_ = 0;
    // The thickness eases back, unless animations are off, while the stretch is dropped at once.
    syncGrow();
    Q_EMIT repaint();
}

void Elastic::dispose() {
    growAnimation_.reset();
    spring_.reset();
    if (ticker_) ticker_->stop();
}

double Elastic::stretchVelocity() const {
    if (!spring_) return 0;
    return spring_->spring.velocityAt((nowMs() - spring_->startMs) / 1000.0);
}

void Elastic::springBack() {
    if (stretch_ == 0) return;
    // stretchVelocity reads the spring being replaced, so a press and release without a drag in
    // mid-swing continues at the present speed.
    spring_ = SpringRun{ElasticSpring{stretch_, stretchVelocity()}, nowMs()};
    ensureTicking();
}

void Elastic::syncGrow() {
    const double target = hovering_ || pressed_ ? 1 : 0;
    if (animationsOff_) {
        growAnimation_.reset();
        if (grow_ != target) {
            grow_ = target;
            Q_EMIT repaint();
        }
        return;
    }
    // A running animation is judged by its target, not its present value; otherwise repeated hover
    // calls would restart it.
    if (growAnimation_ ? growAnimation_->to == target : grow_ == target) return;
    // Starts from the present thickness, so leaving at 0.4 shrinks from 0.4 to 0 without a jump,
    // over the full growMs.
    growAnimation_ = GrowAnimation{grow_, target, nowMs()};
    ensureTicking();
}

void Elastic::ensureTicking() {
    if (!ticker_) {
        ticker_ = clock_.makeTimer();
        ticker_->setRepeating(true);
        ticker_->onTimeout = [this] { tick(); };
    }
    if (!ticker_->isActive()) ticker_->start(frameMs);
}

void Elastic::tick() {
    const double now = nowMs();
    if (growAnimation_) {
        const double t = (now - growAnimation_->startMs) / growMs;
        grow_ = growAnimation_->from + (growAnimation_->to - growAnimation_->from) * WheelGlide::easeOutCubic(t);
        if (t >= 1) {
            // The last tick usually lands past the end, so the exact target is set; syncGrow
            // compares with it by equality.
            grow_ = growAnimation_->to;
            growAnimation_.reset();
        }
    }
    if (spring_) {
        const double t = (now - spring_->startMs) / 1000.0;
        if (spring_->spring.doneAt(t)) {
            // An exact 0 lets springBack see that there is nothing to release.
            stretch_ = 0;
            spring_.reset();
        } else {
            stretch_ = spring_->spring.at(t);
        }
    }
    if (!animating() && ticker_) ticker_->stop();
    Q_EMIT repaint();
}

ElasticTrackShape elasticTrackShape(double length, double thickness, double value, double stretch, double limit,
                                    double maxStretch, double grow, int direction, bool thumbAlways) {
    const double v = std::clamp(value, 0.0, 1.0);
    const double k = length > 0 ? std::max(1 + stretch / length, 0.5) : 1;
    const double c = limit != 0 ? limit : maxStretch;
    // The anchor is the end that stays put, opposite the pull. With length 100, stretch 10 and
    // direction -1 it is 100 and k is 1.1, so the track runs from -10 to 100 and a value of 0.5
    // ends the fill at 45.
    const double a = direction >= 0 ? 0 : length;
    // Half the track's thickness, which is 4 at rest and 8 when grown and thins by a fifth at full
    // stretch: 8 × 0.8 / 2 = 3.2. The test of c covers a track without stretch, where both limits
    // are 0.
    const double r = (4 + 4 * grow) * (1 - (c != 0 ? 0.2 * stretch / c : 0)) / 2;
    ElasticTrackShape shape;
    const double from = a + (0 - a) * k, to = a + (length - a) * k;
    shape.track = QRectF(QPointF(from, thickness / 2 - r), QPointF(to, thickness / 2 + r));
    shape.radius = r;
    shape.fillStart = from;
    shape.fillEnd = a + (length * v - a) * k;
    shape.thumbRadius = 6 * (thumbAlways ? 1 : grow);
    shape.thumbCentre = QPointF(shape.fillEnd, thickness / 2);
    return shape;
}

bool sameElasticPixels(const ElasticTrackShape& a, const ElasticTrackShape& b, double devicePixelRatio) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // Edges are compared after rounding to device pixels, so spring movements too small to shift
    // one count as equal.
    const auto pixel = [ratio](double at) { return std::lround(at * ratio); };
    const auto same = [&](double x, double y) { return pixel(x) == pixel(y); };
    const bool thumbA = a.thumbRadius > 0.1, thumbB = b.thumbRadius > 0.1;
    if (thumbA != thumbB) return false;
    if (thumbA && !(same(a.thumbRadius, b.thumbRadius) && same(a.thumbCentre.x(), b.thumbCentre.x()) &&
                    same(a.thumbCentre.y(), b.thumbCentre.y())))
        return false;
    return same(a.track.left(), b.track.left()) && same(a.track.right(), b.track.right()) &&
           same(a.track.top(), b.track.top()) && same(a.track.bottom(), b.track.bottom()) && same(a.radius, b.radius) &&
           same(a.fillStart, b.fillStart) && same(a.fillEnd, b.fillEnd);
}

} // namespace app
