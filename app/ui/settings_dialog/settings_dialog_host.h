#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

// The one way into the settings dialog, as QML sees it (the singleton `SettingsDialogHost`):
// `showSettingsDialog` opens it through FxDialogHost over the window of `context`, at a page
// (its name, or empty) or at a row (its id, or empty), and returns the dialog's route. The
// dialog reads the store tree of the context's QML context. None when no pages are registered.
class SettingsDialogHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SettingsDialogHost(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QObject* showSettingsDialog(QQuickItem* context, const QString& page = {}, const QString& row = {});
    // Whether there are pages to show, so that what offers the dialog can say so.
    Q_INVOKABLE bool available() const;
};

// What a panel inside the settings dialog's content pane reaches the dialog through (the
// singleton `SettingsNav`): `maybeOf` gives the dialog that holds the item, whose `openSub`
// shows a sub-page in place, or none outside the dialog.
class SettingsNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SettingsNav(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QObject* maybeOf(QQuickItem* item) const;
};

} // namespace app
