#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace app {

// Where an item of a card's still picture lies over the card's live slot (ShellCard.live), so
// that a live drawing laid there in its stead changes without the picture being drawn again:
// `rect` is the item's box in the slot's coordinates and `seen` the part of it that lies within
// every ancestor that clips (a list's view). Both follow the item when it or any ancestor moves
// or is resized (a list scrolls by moving its content item). What moves on the render thread (an
// animator, as in a page transition) is not followed: the drawing goes back into its page while
// the page moves. UI thread only.
class LiveSpot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QQuickItem* live READ live WRITE setLive NOTIFY itemChanged)
    Q_PROPERTY(QRectF rect READ rect NOTIFY placeChanged)
    Q_PROPERTY(QRectF seen READ seen NOTIFY placeChanged)

public:
    explicit LiveSpot(QObject* parent = nullptr);

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    QQuickItem* live() const { return live_; }
    void setLive(QQuickItem* live);
    QRectF rect() const { return rect_; }
    QRectF seen() const { return seen_; }

    // The box of `item` in `live`'s coordinates, and the part of it within every clipping
    // ancestor of `item` (empty when they lie in different windows or none).
    static QRectF boxIn(const QQuickItem& item, const QQuickItem& live);
    static QRectF seenIn(const QQuickItem& item, const QQuickItem& live);

Q_SIGNALS:
    void itemChanged();
    void placeChanged();

private:
    void watch();
    void place();

    QPointer<QQuickItem> item_;
    QPointer<QQuickItem> live_;
    QList<QMetaObject::Connection> watching_;
    QRectF rect_;
    QRectF seen_;
};

} // namespace app
