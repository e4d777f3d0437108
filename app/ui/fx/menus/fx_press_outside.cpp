/*
 * Keeps an event filter on the window that currently holds the target item and signals a press
 * there that lands outside both items. setTarget() and the item's windowChanged both go through
 * watch(), which moves the filter from the old window to the new.
 */
#include "app/ui/fx/menus/fx_press_outside.h"

#include <QMouseEvent>
#include <QQuickWindow>

namespace app {

void FxPressOutside::setTarget(QQuickItem* target) {
    if (target_ == target) return;
    // Drops the windowChanged connection made below; otherwise the old target changing windows
    // would still move the filter.
    if (target_) disconnect(target_, nullptr, this, nullptr);
    target_ = target;
    watch(target_ ? target_->window() : nullptr);
    if (target_) connect(target_, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) { watch(window); });
    Q_EMIT targetChanged();
}

void FxPressOutside::watch(QQuickWindow* window) {
    if (window_ == window) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

bool FxPressOutside::holds(const QQuickItem* item, QPointF scenePoint) {
    // A hidden item holds nothing, so a press where a closed popup list would be counts as
    // outside.
    if (!item || !item->isVisible()) return false;
    return item->contains(item->mapFromScene(scenePoint));
}

bool FxPressOutside::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && enabled_ && event->type() == QEvent::MouseButtonPress && target_) {
        const QPointF at = static_cast<QMouseEvent*>(event)->scenePosition();
        if (!holds(target_, at) && !holds(alsoInside_, at)) Q_EMIT pressedOutside();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
