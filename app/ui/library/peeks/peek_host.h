#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

// The peeks, as QML sees them (the singleton `PeekHost`): `showPeek` opens the card a component
// makes in a popover over the whole window, beside the control that was clicked with an arrow
// pointing at it, and returns the popover (null when nothing opened). A press anywhere outside
// the card closes it and still reaches what lies under it; Escape closes it too. The press that
// closed a peek on its own control does not open that peek again (for 600 ms). One peek is open
// at a time. `showAlbumPeek` opens the album peek of an album record for the library pages.
class PeekHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PeekHost(QObject* parent = nullptr) : QObject(parent) {}

    // `properties` are set on the card when it is made; the card may have a `popover` property,
    // which gets the popover (its `close()` closes it).
    Q_INVOKABLE QQuickItem* showPeek(QQuickItem* control, QQmlComponent* card, const QString& key,
                                     const QVariantMap& properties = {});
    // `pages` is the LibraryPages the card plays and opens pages with.
    Q_INVOKABLE QQuickItem* showAlbumPeek(QQuickItem* control, const QVariantMap& album, QObject* pages);

    // The placement of the card (PeekPlacement's fields) for an anchor in a window of that size.
    Q_INVOKABLE QVariantMap place(const QRectF& anchor, const QSizeF& window) const;
    // The popover of that key was closed by a press outside it.
    Q_INVOKABLE void closedByPress(const QString& key);

    // The open popover, or null.
    QQuickItem* openPeek() const { return open_; }

private:
    QQuickItem* make(QQuickItem* control, QQmlComponent* card, const QString& key, const QVariantMap& properties);

    QPointer<QQuickItem> open_;
    QPointer<QQmlComponent> albumPeek_;
};

} // namespace app
