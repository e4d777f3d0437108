#pragma once

#include <QObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

// Modal dialogs and top toasts, as QML sees them (the singleton `FxDialogHost`).
// `showDialog` opens the dialog a component makes over a frosted, blurred backdrop in the window
// of `context` and returns its route, which emits `closedWith(value)` once (undefined when the
// backdrop dismissed it); the dialog's content closes it through `route.close(value)`.
// `showToast` shows a transient message card 58 px from the window's top (or `top`) for
// `durationMs`; a message given as text is plain text.
class FxDialogHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FxDialogHost(QObject* parent = nullptr) : QObject(parent) {}

    // options: barrierDismissible (default true); top, the dialog's distance from the window's top
    // edge, centred across (default: centred both ways).
    Q_INVOKABLE QQuickItem* showDialog(QQuickItem* context, QQmlComponent* content, const QVariantMap& options = {});
    // options: durationMs (default 4000), top (default 58), busy (a spinner before the text).
    Q_INVOKABLE QQuickItem* showToast(QQuickItem* context, const QString& text, const QVariantMap& options = {});
    // Where the platform has no file dialogs of its own, the system's file and folder pickers are
    // popups in the same window overlay as the dialogs, menus and routes: from now on each one is
    // lifted above all of them as it appears in `overlay`, and works from the keyboard (its list
    // a Tab stop, Tab going round the list, the buttons and the path).
    Q_INVOKABLE static void keepSystemDialogsOnTop(QQuickItem* overlay);
    // The next picker to open in `overlay` (in a folder holding `folder`) highlights `folder`, so
    // that its Open takes it; the picker alone would highlight its first row.
    Q_INVOKABLE static void highlightInPicker(QQuickItem* overlay, const QUrl& folder);
    static constexpr double systemDialogZ = 20000;

private:
    QQuickItem* make(QQuickItem* context, const QString& file, const QVariantMap& properties);
};

} // namespace app
