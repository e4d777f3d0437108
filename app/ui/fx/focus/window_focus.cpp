/*
 * Keeps the keyboard focus of a window in the topmost open layer, or in the home when no layer is
 * open. Focus changes and the window's FocusIn queue one settle(), which judges where the focus
 * came to rest and moves it if needed; key events pass through eventFilter() first, so a key can
 * correct the focus before that pass has run. openLayer() and closeLayer() keep layers_ in opening
 * order, with the last living entry on top. Closed layers wait in closing_ until they are
 * destroyed, so that usable() refuses them as a place to return to.
 */
#include "app/ui/fx/focus/window_focus.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace app {
namespace {

bool focusTakesText(const QQuickItem* item) {
    // Both classes are declared in Qt's private headers, hence the check by name, which also
    // accepts types derived from them.
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
           !item->property("readOnly").toBool();
}

// A part drawn at no opacity is not shown (an editor's box kept behind its face), except the
// dialog's own content while it fades in.
bool focusHiddenByOpacity(const QQuickItem* item) {
    return item->opacity() <= 0 && item->objectName() != QLatin1String("dialogContent");
}

void collectFocusTabStops(QQuickItem* item, QList<QQuickItem*>& stops) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || !child->isEnabled() || focusHiddenByOpacity(child)) continue;
        if (child->activeFocusOnTab() || focusTakesText(child)) stops.append(child);
        // A parent is listed before its descendants, which moveInside() relies on; a child skipped
        // above takes its whole subtree with it.
        collectFocusTabStops(child, stops);
    }
}

// A toolkit popup (a system file dialog, a combo box's list) lives in the overlay beside the
// layers and keeps the focus it takes.
bool focusInsidePopup(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem")) return true;
    return false;
}

} // namespace

WindowFocus::WindowFocus(QQuickWindow& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
    connect(&window, &QQuickWindow::activeFocusItemChanged, this, &WindowFocus::settleLater);
}

WindowFocus& WindowFocus::of(QQuickWindow& window) {
    // The constructor makes the window its parent, so this search finds the same keeper on later
    // calls.
    if (auto* kept = window.findChild<WindowFocus*>(QString(), Qt::FindDirectChildrenOnly)) return *kept;
    return *new WindowFocus(window);
}

void WindowFocus::setHome(QQuickItem* home) {
    home_ = home;
    settleLater();
}

QQuickItem* WindowFocus::topLayer() const {
    for (qsizetype i = layers_.size() - 1; i >= 0; --i)
        if (layers_[i].item) return layers_[i].item;
    return nullptr;
}

bool WindowFocus::contains(const QQuickItem* ancestor, const QQuickItem* item) {
    if (!ancestor) return false;
    for (; item; item = item->parentItem())
        if (item == ancestor) return true;
    return false;
}

QList<QQuickItem*> WindowFocus::tabStops(QQuickItem* root) {
    QList<QQuickItem*> stops;
    if (root) collectFocusTabStops(root, stops);
    return stops;
}

Qt::FocusReason WindowFocus::reasonOf(const QQuickItem* item) {
    const QVariant reason = item ? item->property("focusReason") : QVariant();
    return reason.isValid() ? Qt::FocusReason(reason.toInt()) : Qt::OtherFocusReason;
}

void WindowFocus::openLayer(QQuickItem* layer, QQuickItem* before, Qt::FocusReason reason) {
    if (!layer) return;
    Layer opened{layer, before, before ? reason : Qt::OtherFocusReason};
    // With no useful holder, as when the focus sat on the bare content item, the last holder in
    // the home stands in.
    if (!before || before == window_.contentItem()) {
        opened.before = lastInHome_;
        opened.reason = lastReason_;
    }
    layers_.append(opened);
    enter(layer);
}

void WindowFocus::closeLayer(QQuickItem* layer) {
    qsizetype index = -1;
    for (qsizetype i = 0; i < layers_.size(); ++i)
        if (layers_[i].item == layer) index = i;
    if (index < 0) return;
    const Layer closed = layers_.takeAt(index);
    // A closed layer can stay visible for a while, and without this entry its items could still
    // pass usable().
    closing_.append(layer);
    QQuickItem* focused = window_.activeFocusItem();
    const bool heldIt = !focused || focused == window_.contentItem() || contains(layer, focused);
    if (!heldIt) return;
    if (QQuickItem* top = topLayer()) {
        // Say dialog B was opened from a button in dialog A: closing B returns the focus to that
        // button, or to A itself if the button is hidden or disabled by then.
        if (usable(closed.before)) giveBack(closed.before, closed.reason);
        else top->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    if (usable(closed.before)) giveBack(closed.before, closed.reason);
    else if (usable(lastInHome_)) giveBack(lastInHome_, lastReason_);
    else if (home_) home_->forceActiveFocus(Qt::OtherFocusReason);
}

void WindowFocus::senderClosed() {
    closeLayer(qobject_cast<QQuickItem*>(sender()));
}

void WindowFocus::enter(QQuickItem* layer) {
    layer->forceActiveFocus(Qt::OtherFocusReason);
    const QQuickItem* focused = window_.activeFocusItem();
    if (!contains(layer, focused)) return;
    // A dialog that gave the focus to one of its own items keeps that choice; else the first field.
    for (const QQuickItem* at = focused; at && at != layer; at = at->parentItem())
        if (at->objectName() == QLatin1String("dialogContent") && at != focused &&
            at->property("item").value<QQuickItem*>() != focused)
            return;
    // A layer without an editable field keeps the focus where the first call put it.
    for (QQuickItem* stop : tabStops(layer)) {
        if (!focusTakesText(stop)) continue;
        stop->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
}

void WindowFocus::moveInside(QQuickItem* layer, bool forward) {
    const QList<QQuickItem*> stops = tabStops(layer);
    if (stops.isEmpty()) return;
    const QQuickItem* focused = window_.activeFocusItem();
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size(); ++i)
        if (contains(stops[i], focused)) at = i; // the innermost stop that holds the focus
    const qsizetype count = stops.size();
    // Adding count - 1 steps back without a negative remainder: of 3 stops, back from 0 gives (0 +
    // 2) % 3 = 2 and forward from 2 gives 3 % 3 = 0. With the focus on no stop, Tab starts at the
    // first and Shift+Tab at the last.
    const qsizetype next = at < 0 ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
    stops[next]->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool WindowFocus::insideClosing(const QQuickItem* item) const {
    for (const QPointer<QQuickItem>& layer : closing_)
        if (layer && contains(layer, item)) return true;
    return false;
}

bool WindowFocus::usable(const QQuickItem* item) const {
    if (!item || item->window() != &window_ || !item->isVisible() || !item->isEnabled()) return false;
    if (insideClosing(item)) return false;
    const QQuickItem* top = topLayer();
    return !top || contains(top, item);
}

void WindowFocus::giveBack(QQuickItem* item, Qt::FocusReason reason) {
    item->forceActiveFocus(reason);
}

void WindowFocus::settleLater() {
    if (settlePending_) return;
    settlePending_ = true;
    QMetaObject::invokeMethod(this, &WindowFocus::settle, Qt::QueuedConnection);
}

void WindowFocus::settle() {
    // Cleared first, so that a focus change made below queues a fresh pass.
    settlePending_ = false;
    layers_.removeIf([](const Layer& layer) { return layer.item.isNull(); });
    closing_.removeIf([](const QPointer<QQuickItem>& layer) { return layer.isNull(); });
    // An inactive window is left alone; the FocusIn it gets on activation queues another pass.
    if (!window_.isActive()) return;
    QQuickItem* focused = window_.activeFocusItem();
    if (focused && contains(home_, focused)) {
        lastInHome_ = focused;
        lastReason_ = reasonOf(focused);
    }
    if (focused && focusInsidePopup(focused)) return;
    if (QQuickItem* top = topLayer()) {
        if (!contains(top, focused)) enter(top);
        return;
    }
    // An item outside the home may hold the focus too; only an empty focus, or the bare content
    // item, is sent home.
    if (focused && focused != window_.contentItem()) return;
    if (usable(lastInHome_)) giveBack(lastInHome_, lastReason_);
    else if (home_ && home_->isVisible()) home_->forceActiveFocus(Qt::OtherFocusReason);
}

bool WindowFocus::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    if (event->type() == QEvent::FocusIn) {
        settleLater();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    QQuickItem* layer = topLayer();
    if (!layer) return false;
    QQuickItem* focused = window_.activeFocusItem();
    if (focused && focusInsidePopup(focused)) return false;
    // A key never reaches what lies behind the layer: it goes to the layer's field instead.
    if (!contains(layer, focused)) enter(layer);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // Shift is not in this list, since Shift+Tab cycles backwards; Ctrl+Tab and the like go on to
    // the window.
    if (!tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
    // The sendEvent() below comes through this filter again; letting it pass here hands the key to
    // the focused item and stops endless recursion.
    if (redelivering_) return false;
    if (event->type() != QEvent::KeyPress) return true;
    // Fields that move on Tab themselves (the palette's scopes, the sheet's cells, the editor's
    // rows) take it first; what nobody takes, or what the window's own chain would carry out of
    // the layer, cycles inside it.
    const QPointer<QQuickItem> before = window_.activeFocusItem();
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    event->setAccepted(false);
    redelivering_ = true;
    QCoreApplication::sendEvent(&window_, event);
    redelivering_ = false;
    if (event->isAccepted() && contains(layer, window_.activeFocusItem())) return true;
    // The window's own chain may have carried the focus out, so it goes back to where it was and
    // the cycle counts from there.
    if (before && contains(layer, before)) before->forceActiveFocus(Qt::OtherFocusReason);
    moveInside(layer, forward);
    return true;
}

} // namespace app
