#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QQmlComponent;
class QQmlEngine;

namespace app {

// The screens of other parts of the program that the launch shows (the splash and the intro,
// the sign-in screen, the server picker, the library shell, their headers, the update toast),
// found by their type name in the Kestrand module, so that the launch needs none of them to
// build. A type this build does not have gives no component, and the launch goes on without it.
class ScreenComponents : public QObject {
    Q_OBJECT

public:
    explicit ScreenComponents(QQmlEngine& engine, QObject* parent = nullptr);

    // The component that makes the type, or null when the module has no such type.
    Q_INVOKABLE QQmlComponent* of(const QString& typeName);
    Q_INVOKABLE bool has(const QString& typeName) { return of(typeName) != nullptr; }

private:
    QPointer<QQmlEngine> engine_;
    QHash<QString, QQmlComponent*> made_; // null for a type that is missing
};

} // namespace app
