/*
 * Finds the lyrics service for an item by walking up its ancestors, then by looking in a table
 * that holds one scope per window. componentComplete() takes the parent item as host, and
 * placeInWindow() moves the table entry whenever the host changes windows.
 */
#include "app/ui/now_playing/lyrics/lyrics_scope.h"

#include "app/core/lyrics/lyrics_service.h"

#include <QHash>
#include <QQuickWindow>

namespace app {
namespace {

// The scope of each window, for views that are not under it (dialogs in the window's overlay).
QHash<const QQuickWindow*, QPointer<LyricsScope>>& windowScopes() {
    static QHash<const QQuickWindow*, QPointer<LyricsScope>> scopes;
    return scopes;
}

LyricsScope::ServiceGetter getterOf(LyricsScope* scope) {
    // The getter may outlive the scope; the guarded pointer makes it return null then.
    QPointer<LyricsScope> held = scope;
    return [held]() -> LyricsService* { return held ? held->serviceNow() : nullptr; };
}

} // namespace

LyricsScope::LyricsScope(QObject* parent) : QObject(parent) {}

LyricsScope::~LyricsScope() {
    // Another scope may have taken over this window's entry, so only an entry that is still this
    // scope's own is removed.
    if (window_ && windowScopes().value(window_) == this) windowScopes().remove(window_);
}

void LyricsScope::setService(const QJSValue& service) {
    service_ = service;
    Q_EMIT serviceChanged();
}

LyricsService* LyricsScope::serviceNow() const {
    if (!service_.isCallable()) return nullptr;
    // A result that is not a LyricsService, such as a script error, gives null.
    return qobject_cast<LyricsService*>(service_.call().toQObject());
}

void LyricsScope::componentComplete() {
    host_ = qobject_cast<QQuickItem*>(parent());
    if (!host_) return;
    connect(host_, &QQuickItem::windowChanged, this, &LyricsScope::placeInWindow);
    // The signal reports later changes only, and the host may already be in a window.
    placeInWindow();
}

void LyricsScope::placeInWindow() {
    if (window_ && windowScopes().value(window_) == this) windowScopes().remove(window_);
    window_ = host_ ? host_->window() : nullptr;
    if (window_) windowScopes().insert(window_, this);
}

LyricsScope::ServiceGetter LyricsScope::maybeOf(const QQuickItem* context) {
    for (const QQuickItem* item = context; item; item = item->parentItem()) {
        if (auto* scope = item->findChild<LyricsScope*>(QString(), Qt::FindDirectChildrenOnly)) return getterOf(scope);
    }
    if (context && context->window())
        if (LyricsScope* scope = windowScopes().value(context->window())) return getterOf(scope);
    return {};
}

} // namespace app
