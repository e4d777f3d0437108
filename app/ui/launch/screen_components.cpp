/*
 * Builds QML components by type name at run time, each from a few lines of source made in memory,
 * and keeps the result in made_, so a name is compiled at most once.
 */
#include "app/ui/launch/screen_components.h"

#include "ks_core/base/log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QUrl>

namespace app {

ScreenComponents::ScreenComponents(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(&engine) {}

QQmlComponent* ScreenComponents::of(const QString& typeName) {
    const auto found = made_.constFind(typeName);
    if (found != made_.constEnd()) return found.value();
    QQmlComponent* component = nullptr;
    // The name is pasted into QML source below, so it has to look like a type name first: "Intro2"
    // matches, "intro" and "A {}" do not.
    static const QRegularExpression typeNamePattern(QStringLiteral("^[A-Z][A-Za-z0-9]*$"));
    if (engine_ && typeNamePattern.match(typeName).hasMatch()) {
        component = new QQmlComponent(engine_, this);
        const QByteArray text = "import QtQuick\nimport Kestrand\n" + typeName.toUtf8() + " {}\n";
        component->setData(text, QUrl(QStringLiteral("qrc:/Kestrand/ui/launch/") + typeName + QStringLiteral("Seam.qml")));
        if (component->isError()) {
            ks::debugLog(QStringLiteral("launch: this build has no %1").arg(typeName));
            delete component;
            component = nullptr;
        }
    }
    // A null is stored too, so a name that failed once is not compiled again on the next call.
    made_.insert(typeName, component);
    return component;
}

} // namespace app
