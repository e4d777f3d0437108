#include "app/ui/search_palette/search_palette_host.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <utility>

namespace app {

namespace {

QPointer<QQuickItem>& openRoute() {
    static QPointer<QQuickItem> route;
    return route;
}

} // namespace

// A route that is fading out has closed already.
bool SearchPaletteHost::isOpen() const { return openRoute() && !openRoute()->property("done").toBool(); }

QQuickItem* SearchPaletteHost::show(QQuickItem* anchor, const QJSValue& options) {
    if (isOpen() || !anchor || !anchor->window()) return nullptr;
    QQmlEngine* engine = qmlEngine(anchor);
    if (!engine) return nullptr;
    QVariantMap properties;
    for (const char* name : {"pages", "navigator", "scope", "centered", "addTo", "here"}) {
        const QJSValue value = options.property(QString::fromLatin1(name));
        if (!value.isUndefined()) properties.insert(QString::fromLatin1(name), value.toVariant());
    }
    // The callbacks go by other names: a property named "on…" would be taken for a signal handler.
    for (const auto& [option, property] : {std::pair{"onOpen", "openWith"}, std::pair{"onAdded", "afterAdd"}}) {
        const QJSValue value = options.property(QString::fromLatin1(option));
        if (value.isCallable()) properties.insert(QString::fromLatin1(property), QVariant::fromValue(value));
    }
    // Where the keys went before: they go there again once the palette has closed.
    QPointer<QQuickItem> focused = anchor->window()->activeFocusItem();
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Kestrand/ui/search_palette/SearchPalette.qml")));
    QObject* launcher = component.createWithInitialProperties(properties, qmlContext(anchor));
    if (!launcher) {
        qWarning("The search palette could not be made: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(launcher, QQmlEngine::CppOwnership);
    QVariant shown;
    QMetaObject::invokeMethod(launcher, "open", Q_RETURN_ARG(QVariant, shown),
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(anchor)));
    auto* route = qobject_cast<QQuickItem*>(shown.value<QObject*>());
    if (!route) {
        delete launcher;
        return nullptr;
    }
    // The palette's content reads the launcher until the route has faded out.
    connect(route, &QObject::destroyed, launcher, &QObject::deleteLater);
    connect(route, &QObject::destroyed, anchor, [focused] {
        if (focused && focused->window()) focused->forceActiveFocus();
    });
    openRoute() = route;
    return route;
}

} // namespace app
