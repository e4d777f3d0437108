/*
 * Toggles the equalizer when a key press that reaches this item matches the command's keys in the
 * user's keymap. The controller and the settings come from setSources() if given, otherwise from
 * the "stores" object of the item's QML context, looked up at each use. Key presses it does not
 * take are ignored, so that Qt passes them on to the parent item.
 */
#include "app/eq/ui/eq_shortcut.h"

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

// Null when the item has no QML context, or when "stores" is absent or not a StoreTree.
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
    if (eq_) return eq_;
    StoreTree* tree = storeTreeOf(this);
    return tree ? tree->reachAs<EqController>("EqController") : nullptr;
}

AppSettings* EqShortcut::settings() const {
    if (settings_) return settings_;
    StoreTree* tree = storeTreeOf(this);
    return tree ? tree->reachAs<AppSettings>("AppSettings") : nullptr;
}

// Auto-repeat is refused, because holding the key would otherwise switch the equalizer on and off
// repeatedly. While the user types, the combination must also be one that the command allows
// during typing.
bool EqShortcut::takes(const std::optional<QString>& combo, bool autoRepeat, bool typing, const Keymap& keymap) {
    if (!combo || autoRepeat) return false;
    const AppCommand& command = commandById(equalizerCommand);
    if (!keysOf(command, keymap).contains(*combo)) return false;
    return !typing || runsWhileTyping(command, *combo);
}

void EqShortcut::keyPressEvent(QKeyEvent* event) {
    const AppSettings* appSettings = settings();
    // Without settings, an empty Keymap is passed on to keysOf().
    const Keymap keymap = appSettings ? appSettings->keymap() : Keymap();
    const bool typing = window() && ShellKeys::isTyping(window()->activeFocusItem());
    const std::optional<QString> combo = comboOf(*event);
    if (!takes(combo, event->isAutoRepeat(), typing, keymap)) {
        event->ignore();
        return;
    }
    // Its keys are taken even without an equalizer, so that they do nothing else.
    if (EqController* eq = controller()) eq->toggle();
    event->accept();
}

} // namespace app
