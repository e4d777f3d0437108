/*
 * Mirrors what a page stack did in one list of routes. Each call edits the list at once but queues
 * `changed`, so the getters can already give the new state before the signal arrives.
 */
#include "app/ui/fx/pages/route_stack.h"

#include <QMetaObject>

namespace app {

RouteStack::RouteStack(QObject* parent) : QObject(parent) {}

void RouteStack::pushed(const QVariant& route) {
    routes_.append(route);
    if (onPush) onPush();
    emitAfterFrame();
}

void RouteStack::popped(const QVariant& route) {
    take(route);
    emitAfterFrame();
}

void RouteStack::removed(const QVariant& route) {
    take(route);
    emitAfterFrame();
}

void RouteStack::replaced(const QVariant& oldRoute, const QVariant& newRoute) {
    // An invalid old route means there is nothing to take out, and the new one just goes on top.
    if (oldRoute.isValid()) take(oldRoute);
    routes_.append(newRoute);
    emitAfterFrame();
}

void RouteStack::take(const QVariant& route) {
    // The last match: a page pushed twice leaves from the top first.
    for (qsizetype i = routes_.size() - 1; i >= 0; --i) {
        if (routes_[i] == route) {
            routes_.removeAt(i);
            return;
        }
    }
}

void RouteStack::emitAfterFrame() {
    QMetaObject::invokeMethod(this, &RouteStack::changed, Qt::QueuedConnection);
}

} // namespace app
