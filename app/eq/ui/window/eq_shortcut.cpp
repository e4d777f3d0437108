/*
 * Catches unhandled key presses from two sides: keyPressEvent() gets those that bubble up through
 * the wrapped content, eventFilter() those that reach the window's root item. Both ask take(),
 * which gathers the key map and the focus, lets takes() decide and then toggles the equalizer.
 * itemChange() moves the filter along when the item changes windows.
 */
#include "app/eq/ui/window/eq_shortcut.h"

#include "app/commands/shell_keys.h"
#include "app/eq/eq_controller.h"
#include "app/start/store_tree.h"
#include "app/state/app_settings.h"

#include <QKeyEvent>
#include <QQmlContext>
#include <QQuickWindow>

namespace app {

namespace {

const QString equalizerCommand = QStringLiteral("playback.equalizer");

StoreTree* storeTreeOf(const QObject* item) {
    const QQmlContext* context = qmlContext(item);
    if (!context) return nullptr;
    return qobject_cast<StoreTree*>(context->contextProperty(QStringLiteral("stores")).value<QObject*>());
}

} // namespace

EqShortcut::EqShortcut(QQuickItem* parent) : QQuickItem(parent) {
    setActiveFocusOnTab(false);
    setFlag(ItemIsFocusScope, false);
}

void EqShortcut::setSources(EqController* eq, AppSettings* settings) {
    eq_ = eq;
    settings_ = settings;
}

EqController* EqShortcut::controller() const {
    // Sources that were set come before the store tree, which is asked only while they are null or
    // deleted.
    if (eq_) return eq_;
    StoreTree* tree = storeTreeOf(this);
    return tree ? tree->reachAs<EqController>("EqController") : nullptr;
}

AppSettings* EqShortcut::settings() const {
    if (settings_) return settings_;
    StoreTree* tree = storeTreeOf(this);
    return tree ? tree->reachAs<AppSettings>("AppSettings") : nullptr;
}

bool EqShortcut::takes(const std::optional<QString>& combo, bool autoRepeat, bool typing, const Keymap& keymap) {
    // Repeats are refused, since a held key would otherwise switch the equalizer on and off in
    // quick turn.
    if (!combo || autoRepeat) return false;
    const AppCommand& command = commandById(equalizerCommand);
    if (!keysOf(command, keymap).contains(*combo)) return false;
    return !typing || runsWhileTyping(command, *combo);
}

bool EqShortcut::take(QKeyEvent& event) {
    const AppSettings* appSettings = settings();
    // Without settings a default-constructed key map decides.
    const Keymap keymap = appSettings ? appSettings->keymap() : Keymap();
    const bool typing = window() && ShellKeys::isTyping(window()->activeFocusItem());
    if (!takes(comboOf(event), event.isAutoRepeat(), typing, keymap)) return false;
    // Its keys are taken even without an equalizer, so that they do nothing else.
    if (EqController* eq = controller()) eq->toggle();
    return true;
}

void EqShortcut::keyPressEvent(QKeyEvent* event) {
    // An ignored key event goes on to the parent item, so other keys keep working.
    if (take(*event)) event->accept();
    else event->ignore();
}

void EqShortcut::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) {
        // The old root is released first, or this item would go on filtering a window it has left.
        // `value.window` is null when it leaves a scene without entering another.
        if (root_) root_->removeEventFilter(this);
        root_ = value.window ? value.window->contentItem() : nullptr;
        if (root_) root_->installEventFilter(this);
    }
    QQuickItem::itemChange(change, value);
}

bool EqShortcut::eventFilter(QObject* watched, QEvent* event) {
    // The root sees a key only when nothing under it took it: the content (this item included)
    // and the overlay's popovers alike.
    if (watched == root_ && event->type() == QEvent::KeyPress && take(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QQuickItem::eventFilter(watched, event);
}

} // namespace app
