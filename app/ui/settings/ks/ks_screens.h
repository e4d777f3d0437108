#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

// What the openers of the KS Server screens need to know before a screen exists (the singleton
// `KsScreens`).
class KsScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KsScreens(QObject* parent = nullptr) : QObject(parent) {}

    // "People on " and the server's display name, or empty for anything but a KS Server backend.
    Q_INVOKABLE QString peopleTitle(QObject* server) const;
    // The settings sub-page of the people panel: title, back, desc, source and properties.
    Q_INVOKABLE QVariantMap peopleSubpage(QObject* server) const;
};

} // namespace app
