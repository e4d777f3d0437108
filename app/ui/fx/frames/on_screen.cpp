/*
 * Turns the many signals that can change whether an item is seen into one boolean, and lets a
 * layer declare that it hides what lies behind it. OnScreen keeps separate connections for the
 * item, its window and its chain of ancestors; a new item or window rebuilds the later ones and
 * ends in check(), which works the answer out afresh. WindowCover reports to the window's
 * WindowSight, whose change signal brings an OnScreen watching that window back to check().
 */
#include "app/ui/fx/frames/on_screen.h"

#include "app/ui/fx/frames/window_sight.h"

#include <QQuickWindow>

#include <algorithm>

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
        // The QPointer is already null when this signal arrives, so check() finds no item and
        // `shown` turns false.
        itemWatch_.append(connect(item_, &QObject::destroyed, this, &OnScreen::check));
    }
    // Runs for a null item too: the old window and place connections are dropped and `shown` falls
    // to false before itemChanged goes out.
    watchWindow();
    Q_EMIT itemChanged();
}

void OnScreen::watchWindow() {
    for (const QMetaObject::Connection& connection : std::as_const(windowWatch_)) disconnect(connection);
    windowWatch_.clear();
    if (QQuickWindow* window = item_ ? item_->window() : nullptr) {
        windowWatch_.append(connect(&WindowSight::of(*window), &WindowSight::changed, this, &OnScreen::check));
        windowWatch_.append(connect(window, &QWindow::widthChanged, this, &OnScreen::check));
        windowWatch_.append(connect(window, &QWindow::heightChanged, this, &OnScreen::check));
    }
    watchPlace();
}

void OnScreen::watchPlace() {
    // The item moves in its window when it or any ancestor moves or is resized (a list scrolls by
    // moving its content item), and the chain changes when one of them is given another parent.
    for (const QMetaObject::Connection& connection : std::as_const(placeWatch_)) disconnect(connection);
    placeWatch_.clear();
    for (QQuickItem* at = item_; at; at = at->parentItem()) {
        placeWatch_.append(connect(at, &QQuickItem::xChanged, this, &OnScreen::check));
        placeWatch_.append(connect(at, &QQuickItem::yChanged, this, &OnScreen::check));
        placeWatch_.append(connect(at, &QQuickItem::widthChanged, this, &OnScreen::check));
        placeWatch_.append(connect(at, &QQuickItem::heightChanged, this, &OnScreen::check));
        placeWatch_.append(connect(at, &QQuickItem::clipChanged, this, &OnScreen::check));
        placeWatch_.append(connect(at, &QQuickItem::parentChanged, this, &OnScreen::watchPlace));
    }
    check();
}

bool OnScreen::inView(const QQuickItem& item) {
    const QQuickWindow* window = item.window();
    if (!window) return false;
    // An item of no size still shows what it holds at its place.
    QRectF shown = item.mapRectToScene(QRectF(0, 0, std::max(1.0, item.width()), std::max(1.0, item.height())));
    shown &= QRectF(0, 0, window->width(), window->height());
    // Starts at the parent, as an item's own clip does not cut the item itself. A row at y 450 in
    // a clipping list 400 high leaves an empty intersection, even if the window is 600 high.
    for (const QQuickItem* at = item.parentItem(); at && !shown.isEmpty(); at = at->parentItem())
        if (at->clip()) shown &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    return !shown.isEmpty();
}

void OnScreen::check() {
    QQuickWindow* window = item_ ? item_->window() : nullptr;
    bool now = false;
    if (window && item_->isVisible()) {
        const WindowSight& sight = WindowSight::of(*window);
        now = sight.seen() && !sight.hides(item_) && inView(*item_);
    }
    if (now == shown_) return;
    shown_ = now;
    Q_EMIT shownChanged();
}

WindowCover::WindowCover(QObject* parent) : QObject(parent) {}

WindowCover::~WindowCover() { apply(false); }

void WindowCover::setLayer(QQuickItem* layer) {
    if (layer == layer_) return;
    // Withdrawn while layer_ still names the old layer, since apply() passes layer_ on to the
    // sight.
    apply(false);
    disconnect(windowWatch_);
    layer_ = layer;
    if (layer_)
        windowWatch_ = connect(layer_, &QQuickItem::windowChanged, this, [this] {
            // The layer already reports its new window here, so the old one is reached through
            // window_.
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
    // Withdraws from the window covered so far, either on request or because the layer now sits in
    // another one; window_ is set only while a covering is registered.
    if (window_ && (!covering || window_ != (layer_ ? layer_->window() : nullptr))) {
        WindowSight::of(*window_).setCovering(layer_, false);
        window_ = nullptr;
    }
    if (!covering || !layer_ || !layer_->window()) return;
    window_ = layer_->window();
    WindowSight::of(*window_).setCovering(layer_, true);
}

} // namespace app
