#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace app {

// The pages of a page stack in the order they were pushed, for back navigation. The page stack
// tells it what it did; `changed` is sent once per change after the current frame (never inside
// the stack's own update). UI thread only.
class RouteStack : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList routes READ routes NOTIFY changed)
    Q_PROPERTY(QVariant top READ top NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)

public:
    explicit RouteStack(QObject* parent = nullptr);

    QVariantList routes() const { return routes_; }
    QVariant top() const { return routes_.isEmpty() ? QVariant() : routes_.last(); }
    // Back is allowed while the stack holds two or more routes.
    bool canGoBack() const { return routes_.size() >= 2; }

    Q_INVOKABLE void pushed(const QVariant& route);
    Q_INVOKABLE void popped(const QVariant& route);
    Q_INVOKABLE void removed(const QVariant& route);
    Q_INVOKABLE void replaced(const QVariant& oldRoute, const QVariant& newRoute);

    // Called at every push, before the change is sent.
    std::function<void()> onPush;

signals:
    void changed();

private:
    void take(const QVariant& route);
    void emitAfterFrame();

    QVariantList routes_;
};

} // namespace app
