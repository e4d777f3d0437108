#pragma once

#include "app/state/turned_off.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

// The turned-off items as the panel lists them: artists, then albums, then tracks, each kind by
// its lower-cased name.
QList<OffItem> sortedOffItems(QList<OffItem> items);

// The line under an item's name: its kind's word ("Artist", "Album", "Track"), then " · " and
// its detail when it has one.
QString offItemLine(const OffItem& item);

// The panel of "library.turnedOff": every turned-off item with its turn-on action, live from the
// turned-off store. UI thread only.
class TurnedOffPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    // [{ name, line, icon }] in the panel's order
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)

public:
    explicit TurnedOffPanelModel(QObject* parent = nullptr);

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    // Works directly on a store, for a panel made without a store tree.
    void setStore(TurnedOff* store);
    QVariantList items() const;

    // Turns the item at that place of the list on again.
    Q_INVOKABLE void turnOn(int index);

Q_SIGNALS:
    void changed();

private:
    QPointer<QObject> stores_;
    QPointer<TurnedOff> store_;
};

} // namespace app
