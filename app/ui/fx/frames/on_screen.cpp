#include "app/ui/fx/frames/on_screen.h"

#include "app/ui/fx/frames/window_sight.h"

#include <QQuickWindow>

namespace app {

OnScreen::OnScreen(QObject* parent) : QObject(parent) {}

void OnScreen::setItem(QQuickItem* item) {
    if (item == item_) return;
    for (const QMetaObject::Connection& connection : std::as_const(itemWatch_)) disconnect(connection);
    itemWatch_.clear();
    item_ = item;
    if (item_) {
        // `visibleChanged` follows the effective visibility: an ancestor hidden hides the item too.
        itemWatch_.append(connect(item_, &QQuickItem::visibleChanged, this, &OnScreen::check));
        itemWatch_.append(connect(item_, &QQuickItem::windowChanged, this, &OnScreen::watchWindow));
        itemWatch_.append(connect(item_, &QObject::destroyed, this, &OnScreen::check));
    }
    watchWindow();
    Q_EMIT itemChanged();
}

void OnScreen::watchWindow() {
    disconnect(windowWatch_);
    if (QQuickWindow* window = item_ ? item_->window() : nullptr)
        windowWatch_ = connect(&WindowSight::of(*window), &WindowSight::changed, this, &OnScreen::check);
    check();
}

void OnScreen::check() {
    QQuickWindow* window = item_ ? item_->window() : nullptr;
    bool now = false;
    if (window && item_->isVisible()) {
        const WindowSight& sight = WindowSight::of(*window);
        now = sight.seen() && !sight.hides(item_);
    }
    if (now == shown_) return;
    shown_ = now;
    Q_EMIT shownChanged();
}

WindowCover::WindowCover(QObject* parent) : QObject(parent) {}

WindowCover::~WindowCover() { apply(false); }

void WindowCover::setLayer(QQuickItem* layer) {
    if (layer == layer_) return;
    apply(false);
    disconnect(windowWatch_);
    layer_ = layer;
    if (layer_)
        windowWatch_ = connect(layer_, &QQuickItem::windowChanged, this, [this] {
            apply(false);
            apply(active_);
        });
    apply(active_);
    Q_EMIT changed();
}

void WindowCover::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    apply(active_);
    Q_EMIT changed();
}

void WindowCover::apply(bool covering) {
    if (window_ && (!covering || window_ != (layer_ ? layer_->window() : nullptr))) {
        WindowSight::of(*window_).setCovering(layer_, false);
        window_ = nullptr;
    }
    if (!covering || !layer_ || !layer_->window()) return;
    window_ = layer_->window();
    WindowSight::of(*window_).setCovering(layer_, true);
}

} // namespace app
