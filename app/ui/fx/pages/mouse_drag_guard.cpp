/*
 * Filters the events of the view's window, so a press is seen before any item gets it. A mouse
 * press over the view turns its `interactive` off, and the release of the last button puts back
 * the value it had. The filter follows the view from window to window and never consumes an event.
 */
#include "app/ui/fx/pages/mouse_drag_guard.h"

#include <QMouseEvent>
#include <QPointingDevice>

namespace app {

void MouseDragGuard::guard(QQuickItem& view) {
    if (!view.findChild<MouseDragGuard*>(QString(), Qt::FindDirectChildrenOnly)) new MouseDragGuard(view);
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
        wasInteractive_ = view_.property("interactive").toBool();
        view_.setProperty("interactive", false);
    } else if (event->type() == QEvent::MouseButtonRelease && held_) {
        // With left and right both held, releasing one still leaves the other in buttons(), so the
        // view stays locked until neither is down.
        if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) return false;
        held_ = false;
        view_.setProperty("interactive", wasInteractive_);
    }
    return false;
}

} // namespace app
