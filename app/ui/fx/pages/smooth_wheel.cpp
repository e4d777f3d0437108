#include "app/ui/fx/pages/smooth_wheel.h"

#include "ks_core/base/clock.h"

#include <QWheelEvent>

#include <algorithm>

namespace app {

namespace {
ks::Clock* wheelClock = nullptr;
ks::Clock& clock() {
    return wheelClock ? *wheelClock : ks::Clock::system();
}
constexpr qint64 wheelFrameMs = 16;
} // namespace

void SmoothWheel::setClock(ks::Clock& c) {
    wheelClock = &c;
}

SmoothWheel::SmoothWheel(QObject* parent) : QObject(parent) {}

SmoothWheel::~SmoothWheel() = default;

void SmoothWheel::setFlickable(QQuickItem* flickable) {
    if (flickable_ == flickable) return;
    if (flickable_) {
        flickable_->removeEventFilter(this);
        QObject::disconnect(flickable_, nullptr, this, nullptr);
    }
    stopTicking();
    glide_.interrupt();
    flickable_ = flickable;
    if (flickable_) {
        flickable_->installEventFilter(this);
        QObject::connect(flickable_, &QObject::destroyed, this, [this] { stopTicking(); });
    }
    Q_EMIT flickableChanged();
}

bool SmoothWheel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != flickable_ || event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Fine input gives pixels: the view's own handling follows the fingers.
    if (!wheel->pixelDelta().isNull() || wheel->angleDelta().y() == 0) return false;
    const double delta = -double(wheel->angleDelta().y()) / 120.0 * notchStep;
    const bool taken = pointerScroll(delta);
    if (taken) wheel->accept();
    return taken;
}

bool SmoothWheel::pointerScroll(double delta) {
    if (!flickable_) return false;
    const bool wasGliding = glide_.gliding();
    const WheelGlide::Step step =
        glide_.pointerScroll(delta, offset(), minExtent(), maxExtent(), double(clock().monotonicUs()) / 1000.0);
    switch (step.outcome) {
    case WheelGlide::Outcome::passOn:
        return false;
    case WheelGlide::Outcome::jump:
        stopTicking();
        setOffset(step.jumpTo);
        break;
    case WheelGlide::Outcome::glide:
        if (!ticker_) {
            ticker_ = clock().makeTimer();
            ticker_->setRepeating(true);
            ticker_->onTimeout = [this] { tick(); };
        }
        if (!ticker_->isActive()) ticker_->start(wheelFrameMs);
        break;
    }
    if (wasGliding != glide_.gliding()) Q_EMIT glidingChanged();
    return true;
}

void SmoothWheel::tick() {
    if (!flickable_) return stopTicking();
    // The view was dragged or flung meanwhile: its own motion wins.
    if (flickable_->property("moving").toBool()) {
        glide_.interrupt();
        stopTicking();
        Q_EMIT glidingChanged();
        return;
    }
    const std::optional<double> y = glide_.offsetAt(double(clock().monotonicUs()) / 1000.0);
    if (y) setOffset(std::clamp(*y, std::min(minExtent(), maxExtent()), std::max(minExtent(), maxExtent())));
    if (!glide_.gliding()) {
        stopTicking();
        Q_EMIT glidingChanged();
    }
}

void SmoothWheel::stopTicking() {
    if (ticker_) ticker_->stop();
}

double SmoothWheel::minExtent() const {
    return flickable_->property("originY").toDouble() - flickable_->property("topMargin").toDouble();
}

double SmoothWheel::maxExtent() const {
    const double end = flickable_->property("originY").toDouble() + flickable_->property("contentHeight").toDouble() +
                       flickable_->property("bottomMargin").toDouble() - flickable_->height();
    return std::max(minExtent(), end);
}

double SmoothWheel::offset() const {
    return flickable_->property("contentY").toDouble();
}

void SmoothWheel::setOffset(double y) {
    flickable_->setProperty("contentY", y);
}

} // namespace app
