/*
 * Offers each key press that reaches this focus scope to the shell commands' keys, along with
 * whether the focused item is taking text and whether a menu has used the Escape, and accepts the
 * event by their answer.
 */
#include "app/ui/shell/frame/shell_key_handler.h"

#include "app/commands/shell_commands.h"
#include "app/ui/fx/focus/window_focus.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/shell/frame/shell_controls.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace app {

ShellKeyHandler::ShellKeyHandler(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(false);
}

void ShellKeyHandler::setControls(ShellControls* controls) {
    if (controls_ == controls) return;
    controls_ = controls;
    Q_EMIT controlsChanged();
}

void ShellKeyHandler::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // This change also arrives with a null window when the item leaves one, so the window is
    // checked first.
    if (change == ItemSceneChange && value.window) WindowFocus::of(*value.window).setHome(this);
}

void ShellKeyHandler::keyPressEvent(QKeyEvent* event) {
    ShellCommands* commands = controls_ ? controls_->commands() : nullptr;
    if (!commands) {
        // Key events arrive accepted, so a bare return would keep the key from the items above.
        event->ignore();
        return;
    }
    const QQuickItem* focused = window() ? window()->activeFocusItem() : nullptr;
    const bool consumed =
        event->key() == Qt::Key_Escape && FxMenuHost::instance().escapeConsumed(event->timestamp());
    event->setAccepted(commands->keys().onKey(*event, ShellKeys::isTyping(focused), consumed));
}

} // namespace app
