/*
 * Offers a LiveWindow as properties of the item it is laid over. Getters read straight from the
 * LiveWindow, so there is no second copy to keep in step; setters ignore an equal value, pass a
 * new one on and then emit framingChanged.
 */
#include "app/ui/fx/frames/live_window_place.h"

#include "app/ui/fx/frames/live_window.h"

namespace app {

LiveWindowPlace::LiveWindowPlace(QQuickItem* parent) : QQuickItem(parent), live_(std::make_unique<LiveWindow>(*this)) {
    connect(live_.get(), &LiveWindow::upChanged, this, &LiveWindowPlace::upChanged);
}

// live_ is destroyed before the QQuickItem base, so the LiveWindow's destructor still has a valid
// place.
LiveWindowPlace::~LiveWindowPlace() = default;

bool LiveWindowPlace::up() const { return live_->up(); }

QQuickItem* LiveWindowPlace::content() const { return &live_->content(); }

bool LiveWindowPlace::wanted() const { return live_->wanted(); }
QQuickItem* LiveWindowPlace::frame() const { return live_->frame(); }
qreal LiveWindowPlace::frameRadius() const { return live_->frameRadius(); }
qreal LiveWindowPlace::frameInset() const { return live_->frameInset(); }
QColor LiveWindowPlace::fill() const { return live_->color(); }
QQuickItem* LiveWindowPlace::coveredFrom() const { return live_->coveredFrom(); }

void LiveWindowPlace::setWanted(bool wanted) {
    if (wanted == live_->wanted()) return;
    // This can emit upChanged at once, when a window that is up has to be lowered, so listeners
    // may hear that before framingChanged.
    live_->setWanted(wanted);
    Q_EMIT framingChanged();
}

// LiveWindow takes the three together, so each setter fills in the other two as they stand: a new
// radius of 8 with an inset of 1 calls reframe(frame, 8, 1).
void LiveWindowPlace::setFrame(QQuickItem* frame) { reframe(frame, live_->frameRadius(), live_->frameInset()); }
void LiveWindowPlace::setFrameRadius(qreal radius) { reframe(live_->frame(), radius, live_->frameInset()); }
void LiveWindowPlace::setFrameInset(qreal inset) { reframe(live_->frame(), live_->frameRadius(), inset); }

void LiveWindowPlace::reframe(QQuickItem* frame, qreal radius, qreal inset) {
    if (frame == live_->frame() && radius == live_->frameRadius() && inset == live_->frameInset()) return;
    live_->setFrame(frame, radius, inset);
    Q_EMIT framingChanged();
}

void LiveWindowPlace::setFill(const QColor& fill) {
    if (fill == live_->color()) return;
    live_->setColor(fill);
    Q_EMIT framingChanged();
}

void LiveWindowPlace::setCoveredFrom(QQuickItem* from) {
    if (from == live_->coveredFrom()) return;
    live_->setCoveredFrom(from);
    Q_EMIT framingChanged();
}

} // namespace app
