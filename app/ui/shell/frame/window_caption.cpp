/*
 * Performs the caption actions on whatever window the item is in: `setItem` follows the item from
 * window to window, and `useWindow` follows that window's state. Without a window the actions do
 * nothing.
 */
#include "app/ui/shell/frame/window_caption.h"

#include <QQuickWindow>

namespace app {

void WindowCaption::setItem(QQuickItem* item) {
    if (item_ == item) return;
    if (item_) disconnect(item_, nullptr, this, nullptr);
    item_ = item;
    if (item_) connect(item_, &QQuickItem::windowChanged, this, &WindowCaption::useWindow);
    // `windowChanged` reports later moves only, so the window the item already has is taken here.
    useWindow(item_ ? item_->window() : nullptr);
    Q_EMIT itemChanged();
}

void WindowCaption::useWindow(QQuickWindow* window) {
    if (window_ == window) return;
    if (window_) disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    const auto follow = [this] {
        const bool now = maximised();
        if (now == maximised_) return;
        maximised_ = now;
        Q_EMIT maximisedChanged();
    };
    if (window_) connect(window_, &QWindow::windowStateChanged, this, follow);
    // Run once by hand, since the new window's state may differ from the old one's; no window
    // counts as not maximised.
    follow();
}

bool WindowCaption::maximised() const { return window_ && window_->windowStates().testFlag(Qt::WindowMaximized); }

void WindowCaption::minimise() {
    if (window_) window_->showMinimized();
}

void WindowCaption::toggleMaximised() {
    if (!window_) return;
    if (maximised()) window_->showNormal();
    else window_->showMaximized();
}

void WindowCaption::close() {
    // The window state's close handler sees the close and chooses between the tray and quitting.
    if (window_) window_->close();
}

bool WindowCaption::startMove() {
    if (!window_ || window_->windowStates().testFlag(Qt::WindowFullScreen)) return false;
    return window_->startSystemMove();
}

} // namespace app
