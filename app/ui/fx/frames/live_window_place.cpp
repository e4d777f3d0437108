#include "app/ui/fx/frames/live_window_place.h"

#include "app/ui/fx/frames/live_window.h"

namespace app {

LiveWindowPlace::LiveWindowPlace(QQuickItem* parent) : QQuickItem(parent), live_(std::make_unique<LiveWindow>(*this)) {
    connect(live_.get(), &LiveWindow::upChanged, this, &LiveWindowPlace::upChanged);
}

LiveWindowPlace::~LiveWindowPlace() = default;

bool LiveWindowPlace::up() const { return live_->up(); }

QQuickItem* LiveWindowPlace::content() const { return &live_->content(); }

void LiveWindowPlace::setWanted(bool wanted) {
    if (wanted == wanted_) return;
    wanted_ = wanted;
    live_->setWanted(wanted);
    Q_EMIT framingChanged();
}

void LiveWindowPlace::setFrame(QQuickItem* frame) {
    if (frame == frame_) return;
    frame_ = frame;
    reframe();
}

void LiveWindowPlace::setFrameRadius(qreal radius) {
    if (radius == frameRadius_) return;
    frameRadius_ = radius;
    reframe();
}

void LiveWindowPlace::setFrameInset(qreal inset) {
    if (inset == frameInset_) return;
    frameInset_ = inset;
    reframe();
}

void LiveWindowPlace::setFill(const QColor& fill) {
    if (fill == fill_) return;
    fill_ = fill;
    live_->setColor(fill);
    Q_EMIT framingChanged();
}

void LiveWindowPlace::setCoveredFrom(QQuickItem* from) {
    if (from == coveredFrom_) return;
    coveredFrom_ = from;
    live_->setCoveredFrom(from);
    Q_EMIT framingChanged();
}

void LiveWindowPlace::reframe() {
    live_->setFrame(frame_, frameRadius_, frameInset_);
    Q_EMIT framingChanged();
}

} // namespace app
