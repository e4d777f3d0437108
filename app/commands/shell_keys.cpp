/*
 * Turns a key press into one shell action. A plain Escape outside text editing is handled first
 * and closes at most one thing; other presses become a key combination, which the user's key map
 * resolves to a command, whose action is then looked up in the shared table. A false result leaves
 * the event to others.
 */
#include "app/commands/shell_keys.h"

#include "app/commands/app_command.h"

#include <QKeyEvent>
#include <QQuickItem>

namespace app {

ShellKeys::ShellKeys(const CommandRunner::Actions& actions, const AppSettings& settings, Escape escape)
    : actions_(actions), settings_(settings), escape_(std::move(escape)) {}

bool ShellKeys::isTyping(const QQuickItem* focused) {
    // The walk goes up through the parents, since focus may sit on an item inside the editor.
    // Read-only text does not count, but an editable ancestor still does; a null item gives false.
    for (const QQuickItem* item = focused; item; item = item->parentItem()) {
        if (!item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit")) continue;
        if (!item->property("readOnly").toBool()) return true;
    }
    return false;
}

bool ShellKeys::onKey(const QKeyEvent& event, bool typing, bool consumedEscape) const {
    if (event.type() != QEvent::KeyPress) return false;
    if (event.key() == Qt::Key_Escape) {
        if (consumedEscape) return false;
        const Qt::KeyboardModifiers held =
            event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        // Escape with a modifier, or while typing, falls through to the key map like any other
        // key.
        if (!typing && held == Qt::NoModifier) {
            // One Escape closes one thing; it never reaches a command, even one assigned to it.
            if (escape_.compact && escape_.compact()) {
                if (escape_.compactBack) escape_.compactBack();
            } else if (escape_.floatingPanelOpen && escape_.floatingPanelOpen()) {
                if (escape_.slidePanelOut) escape_.slidePanelOut();
            } else if (escape_.closeVisualizer) {
                escape_.closeVisualizer();
            }
            // Handled even when nothing was open to close.
            return true;
        }
    }
    const std::optional<QString> combo = comboOf(event);
    if (!combo) return false;
    const AppCommand* command = commandFor(*combo, settings_.keymap());
    if (!command || command->ownKeys) return false;
    if (typing && !runsWhileTyping(*command, *combo)) return false;
    // A held key repeats only for commands that allow it; for others the repeats are passed on.
    if (event.isAutoRepeat() && !command->repeats) return false;
    for (const auto& [id, action] : actions_) {
        if (id != command->id || !action.run) continue;
        // The key runs the action without its test: a key that does nothing now is harmless.
        const std::function<void()> run = action.run;
        run();
        return true;
    }
    return false;
}

} // namespace app
