/*
 * Opens the settings dialog from QML by creating a launcher object in the window of the calling
 * item, and lets panels inside the dialog find it again. Opening and availability both depend on
 * the settings registry having pages. The lookup walks up the item tree and shares no state with
 * the launcher.
 */
#include "app/ui/settings_dialog/settings_dialog_host.h"

#include "app/ui/settings/settings_registry.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace app {

bool SettingsDialogHost::available() const { return SettingsRegistry::available(); }

QObject* SettingsDialogHost::showSettingsDialog(QQuickItem* context, const QString& page, const QString& row) {
    if (!context || !context->window() || !SettingsRegistry::available()) return nullptr;
    QQmlEngine* engine = qmlEngine(context);
    if (!engine) return nullptr;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Kestrand/ui/settings_dialog/SettingsDialogLauncher.qml")));
    QObject* launcher = component.beginCreate(qmlContext(context));
    if (!launcher) {
        qWarning("The settings dialog could not be made: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    // The properties go in between beginCreate and completeCreate, so they are set before the
    // launcher's completion handlers run.
    component.setInitialProperties(launcher, {{QStringLiteral("context"), QVariant::fromValue(context)},
                                              {QStringLiteral("page"), page},
                                              {QStringLiteral("row"), row}});
    QQmlEngine::setObjectOwnership(launcher, QQmlEngine::CppOwnership);
    launcher->setParent(context->window()); // goes with its window at the latest
    // The string form of connect is needed because finished() is looked up by name at run time.
    connect(launcher, SIGNAL(finished()), launcher, SLOT(deleteLater()));
    component.completeCreate();
    return launcher->property("route").value<QObject*>();
}

QObject* SettingsNav::maybeOf(QQuickItem* item) const {
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        const QVariant nav = at->property("settingsNav");
        // The nearest holder wins, starting with the item itself.
        if (nav.isValid()) return nav.value<QObject*>();
    }
    return nullptr;
}

} // namespace app
