/*
 * Takes coarse wheel events from the attached view and hands them as pixel steps to `glide_`,
 * which answers whether to pass on, jump or glide. During a glide a repeating timer asks `glide_`
 * for the offset at the current time and writes it to the view's `contentY`. The timer stops when
 * the glide ends, when a step jumps, or when the view moves by itself. Attaching a view also gives
 * it a mouse guard and, a little later, a scroll bar if it has none.
 */
#include "app/ui/fx/pages/smooth_wheel.h"

#include "ks_core/base/clock.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QWheelEvent>

#include <algorithm>

namespace app {

namespace {
// Not owned: a clock given to setClock has to stay alive for as long as wheel views use it.
ks::Clock* wheelClock = nullptr;
ks::Clock& clock() {
    return wheelClock ? *wheelClock : ks::Clock::system();
}
constexpr qint64 wheelFrameMs = 16;

// Looks at direct children only. inherits() walks up the class chain, so a styled type derived
// from the toolkit's bar counts too.
bool wheelViewHasScrollBar(const QQuickItem* flickable) {
    for (const QQuickItem* child : flickable->childItems())
        if (child->inherits("QQuickScrollBar")) return true;
    return false;
}

// The toolkit's scroll bar for a view that has none of its own (made once the view's own
// declarations are complete).
void giveWheelViewScrollBar(QQuickItem* flickable) {
    QQmlEngine* engine = qmlEngine(flickable);
    if (!engine || wheelViewHasScrollBar(flickable)) return;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Kestrand/ui/fx/pages/FxScrollBar.qml")));
    // Creation is split in two so that `flickable` is set before completeCreate finishes the
    // object; set later, the bar's bindings would first run without a view.
    QObject* made = component.beginCreate(qmlContext(flickable));
    if (!made) {
        qWarning("The scroll bar could not be made: %s", qPrintable(component.errorString()));
        return;
    }
    // The view becomes the owner, so the bar is deleted along with it.
    made->setParent(flickable);
    component.setInitialProperties(made, {{QStringLiteral("flickable"), QVariant::fromValue(flickable)}});
    component.completeCreate();
}
} // namespace

namespace {

// Keeps a mouse drag from scrolling or flinging a view, as on the desktop, where the wheel, the
// scroll bar and the keys move it; a touch still drags it. While a mouse button is held down over
// the view, the view takes no drag (it is not interactive); it is as it was once the button is up.
class MouseDragGuard : public QObject {
public:
    // Made once for a view, as its child.
    static void guard(QQuickItem& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MouseDragGuard(QQuickItem& view);
    void watch(QQuickWindow* window);

    QQuickItem& view_;
    QPointer<QQuickWindow> window_;
    bool held_ = false;
    bool wasInteractive_ = true;
};

void MouseDragGuard::guard(QQuickItem& view) {
    // This class has no Q_OBJECT, so findChild could not tell a guard from other child objects.
    // The mark on the view does, and keeps a second attachment from adding another guard.
    if (view.property("ksMouseDragGuarded").toBool()) return;
    view.setProperty("ksMouseDragGuarded", true);
    new MouseDragGuard(view);
}

MouseDragGuard::MouseDragGuard(QQuickItem& view) : QObject(&view), view_(view) {
    connect(&view, &QQuickItem::windowChanged, this, &MouseDragGuard::watch);
    watch(view.window());
}

void MouseDragGuard::watch(QQuickWindow* window) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window) window->installEventFilter(this);
}

bool MouseDragGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    if (event->type() == QEvent::MouseButtonPress && !held_) {
        auto* press = static_cast<QMouseEvent*>(event);
        const QPointingDevice* device = press->pointingDevice();
        const bool mouse = press->source() == Qt::MouseEventNotSynthesized &&
                           (!device || device->type() == QInputDevice::DeviceType::Mouse);
        if (!mouse || !view_.isVisible() || !view_.contains(view_.mapFromScene(press->scenePosition()))) return false;
        held_ = true;
        // Remembered so that a view that was not interactive before the press is not made so by
        // the release.
        wasInteractive_ = view_.property("interactive").toBool();
        view_.setProperty("interactive", false);
    } else if (event->type() == QEvent::MouseButtonRelease && held_) {
        if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) return false;
        held_ = false;
        view_.setProperty("interactive", wasInteractive_);
    }
    return false;
}

} // namespace

// Has to come before a view's first glide: its ticker is made once, from the clock in force then,
// and would keep running on the old one.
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
    // A running glide holds offsets of the old view, so it ends before the new view is taken;
    // otherwise the next tick would write them there.
    stopTicking();
    glide_.interrupt();
    flickable_ = flickable;
    motion_.watch(flickable_);
    if (flickable_) {
        flickable_->installEventFilter(this);
        QObject::connect(flickable_, &QObject::destroyed, this, [this] { stopTicking(); });
        MouseDragGuard::guard(*flickable_);
        // Queued, because a view still being built may yet declare its own scroll bar; checked
        // now, it could end up with two.
        QMetaObject::invokeMethod(
            flickable_, [view = QPointer<QQuickItem>(flickable_)] { if (view) giveWheelViewScrollBar(view); }, Qt::QueuedConnection);
    }
    Q_EMIT flickableChanged();
}

bool SmoothWheel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != flickable_ || event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Fine input gives pixels: the view's own handling follows the fingers.
    if (!wheel->pixelDelta().isNull() || wheel->angleDelta().y() == 0) return false;
    // A notch toward the user has an angle of -120 and gives +100, toward the end. A finer wheel's
    // -30 gives +25.
    const double delta = -double(wheel->angleDelta().y()) / 120.0 * notchStep;
    const bool taken = pointerScroll(delta);
    if (taken) wheel->accept();
    // True keeps the event from the view, which would otherwise scroll a second time; false leaves
    // it to the view's own handling.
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
        // A notch during a glide leaves the ticker running: `glide_` holds the new start time, so
        // the timer needs no restart.
        if (!ticker_->isActive()) ticker_->start(wheelFrameMs);
        break;
    }
    // Sent only when the state flips; notches that extend a running glide send nothing.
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
    // The extents are read again at each tick, as the content may have become shorter since the
    // glide began.
    if (y) setOffset(std::clamp(*y, std::min(minExtent(), maxExtent()), std::max(minExtent(), maxExtent())));
    // offsetAt drops the glide when it returns the final offset, so the end position is written
    // before the ticker stops.
    if (!glide_.gliding()) {
        stopTicking();
        Q_EMIT glidingChanged();
    }
}

void SmoothWheel::stopTicking() {
    if (ticker_) ticker_->stop();
}

// The top margin lies before the origin: an origin of 0 and a margin of 10 give -10. Like the
// three helpers below, it needs a view, which callers check first.
double SmoothWheel::minExtent() const {
    return flickable_->property("originY").toDouble() - flickable_->property("topMargin").toDouble();
}

// With the origin at 0, a content height of 1000, a bottom margin of 20 and a view 400 high, this
// gives 620. Content shorter than the view would put the end before the start, so the start is
// used and nothing scrolls.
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
