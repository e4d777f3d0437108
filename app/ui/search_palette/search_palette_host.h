#pragma once

#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// Opens the search palette, as QML sees it (the singleton `SearchPaletteHost`): `show` makes the
// palette over the window of `anchor` with the options of a JS object (pages, navigator,
// scope, centered, addTo, onAdded, onOpen, here) and returns its dialog route, or null when it
// could not be shown. At most one palette is open: a second call while one shows returns null.
class SearchPaletteHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SearchPaletteHost(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QQuickItem* show(QQuickItem* anchor, const QJSValue& options);
    // Whether a palette is open in the process.
    Q_INVOKABLE bool isOpen() const;
};

} // namespace app
