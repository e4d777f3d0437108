/*
 * Keeps one object per window that tells when the window starts or stops being seen and when its
 * list of covering layers changes. Both go out as the same signal, so a listener has to ask seen()
 * and hides() again. The object is a child of the window and filters its events.
 */
#include "app/ui/fx/frames/window_sight.h"

#include <QEvent>

namespace app {

WindowSight::WindowSight(QQuickWindow& window) : QObject(&window), window_(window) {
    seen_ = seen();
    window.installEventFilter(this);
    connect(&window, &QWindow::visibilityChanged, this, &WindowSight::tell);
    connect(&window, &QWindow::visibleChanged, this, &WindowSight::tell);
}

WindowSight& WindowSight::of(QQuickWindow& window) {
    if (auto* kept = window.findChild<WindowSight*>(QString(), Qt::FindDirectChildrenOnly)) return *kept;
    return *new WindowSight(window);
}

bool WindowSight::seen() const {
    return window_.isVisible() && window_.visibility() != QWindow::Minimized && window_.isExposed();
}

// An item is spared by a layer only if it is that layer or lies under it. With two layers open, an
// item inside one is still hidden by the other unless that one holds it too.
bool WindowSight::hides(const QQuickItem* item) const {
    for (const QPointer<QQuickItem>& layer : layers_) {
        if (!layer) continue;
        bool inside = false;
        for (const QQuickItem* at = item; at && !inside; at = at->parentItem()) inside = at == layer;
        if (!inside) return true;
    }
    return false;
}

void WindowSight::setCovering(QQuickItem* layer, bool covering) {
    // A layer that went away uncovers what it hid.
    bool moved = layers_.removeAll(nullptr) > 0;
    if (layer && covering && !layers_.contains(layer)) {
        layers_.append(layer);
        // The list's pointer to the layer is null by then, so a call with no layer clears it out.
        connect(layer, &QObject::destroyed, this, [this] { setCovering(nullptr, false); });
        moved = true;
    } else if (layer && !covering && layers_.removeAll(layer) > 0) {
        disconnect(layer, &QObject::destroyed, this, nullptr);
        moved = true;
    }
    if (moved) Q_EMIT changed();
}

bool WindowSight::eventFilter(QObject* watched, QEvent* event) {
    // The platform marks the window exposed or not before the event arrives.
    if (watched == &window_ && (event->type() == QEvent::Expose || event->type() == QEvent::Show ||
                                event->type() == QEvent::Hide))
        tell();
    return false;
}

void WindowSight::tell() {
    const bool now = seen();
    if (now == seen_) return;
    seen_ = now;
    Q_EMIT changed();
}

} // namespace app
