/*
 * Works out where one item lies in another's coordinates and keeps the answer current. A change of
 * either end leads to watch(), which connects to both chains of ancestors and then calls place();
 * a move or resize calls place() alone. place() recomputes both rectangles and signals only when
 * one differs.
 */
#include "app/ui/fx/frames/live_spot.h"

namespace app {

LiveSpot::LiveSpot(QObject* parent) : QObject(parent) {}

void LiveSpot::setItem(QQuickItem* item) {
    if (item == item_) return;
    item_ = item;
    watch();
    Q_EMIT itemChanged();
}

void LiveSpot::setLive(QQuickItem* live) {
    if (live == live_) return;
    live_ = live;
    watch();
    Q_EMIT itemChanged();
}

void LiveSpot::watch() {
    // Either end moves when it or any ancestor moves or is resized, and its chain changes when one
    // of them is given another parent.
    for (const QMetaObject::Connection& connection : std::as_const(watching_)) disconnect(connection);
    watching_.clear();
    for (QQuickItem* end : {item_.data(), live_.data()}) {
        // An ancestor common to both ends is connected twice; the second place() finds nothing
        // changed and emits nothing.
        for (QQuickItem* at = end; at; at = at->parentItem()) {
            watching_.append(connect(at, &QQuickItem::xChanged, this, &LiveSpot::place));
            watching_.append(connect(at, &QQuickItem::yChanged, this, &LiveSpot::place));
            watching_.append(connect(at, &QQuickItem::widthChanged, this, &LiveSpot::place));
            watching_.append(connect(at, &QQuickItem::heightChanged, this, &LiveSpot::place));
            watching_.append(connect(at, &QQuickItem::clipChanged, this, &LiveSpot::place));
            watching_.append(connect(at, &QQuickItem::windowChanged, this, &LiveSpot::place));
            watching_.append(connect(at, &QQuickItem::parentChanged, this, &LiveSpot::watch));
            // Queued, so the chains are walked again once the dying item's destructor is done, not
            // from inside it.
            watching_.append(connect(at, &QObject::destroyed, this, &LiveSpot::watch, Qt::QueuedConnection));
        }
    }
    place();
}

QRectF LiveSpot::boxIn(const QQuickItem& item, const QQuickItem& live) {
    if (!item.window() || item.window() != live.window()) return {};
    return item.mapRectToItem(&live, QRectF(0, 0, item.width(), item.height()));
}

QRectF LiveSpot::seenIn(const QQuickItem& item, const QQuickItem& live) {
    if (!item.window() || item.window() != live.window()) return {};
    QRectF seen = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    // The item's own clip does not count, as the walk starts at its parent. An item from y 80 to
    // 120 in a clipping view from 0 to 100 keeps 80 to 100.
    for (const QQuickItem* at = item.parentItem(); at && !seen.isEmpty(); at = at->parentItem())
        if (at->clip()) seen &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    return seen.isEmpty() ? QRectF() : live.mapRectFromScene(seen);
}

void LiveSpot::place() {
    // An end that is unset or destroyed leaves both rectangles empty.
    const QRectF rect = item_ && live_ ? boxIn(*item_, *live_) : QRectF();
    const QRectF seen = item_ && live_ ? seenIn(*item_, *live_) : QRectF();
    if (rect == rect_ && seen == seen_) return;
    rect_ = rect;
    seen_ = seen;
    Q_EMIT placeChanged();
}

} // namespace app
