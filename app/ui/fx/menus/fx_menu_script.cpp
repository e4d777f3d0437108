/*
 * Converts C++ menu entries into plain script objects whose actions and submenus call back into
 * C++. Each conversion makes one holder that stores the functions in two lists, and the script
 * closures carry the holder and an index into one of them. Calling a submenu closure converts the
 * flyout's entries in the same way, with a new holder.
 */
#include "app/ui/fx/menus/fx_menu_script.h"

#include <QJSEngine>

namespace app {

QJSValue FxMenuScript::toScript(QJSEngine& engine, const QList<FxMenuEntry>& entries) {
    auto* holder = new FxMenuScript(engine);
    // The holder has no parent, so garbage collection can delete it once no closure refers to it.
    QJSEngine::setObjectOwnership(holder, QJSEngine::JavaScriptOwnership);
    const QJSValue scriptHolder = engine.newQObject(holder);
    // Closures keep the holder (and with it the C++ actions) alive as long as the entries live.
    QJSValue makeAction = engine.evaluate(QStringLiteral("(function(o, i) { return function() { o.run(i) } })"));
    // The holder and the index are passed as arguments so that every closure keeps its own pair.
    QJSValue makeSubmenu = engine.evaluate(QStringLiteral("(function(o, i) { return function() { return o.submenu(i) } })"));
    QJSValue list = engine.newArray(quint32(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const FxMenuEntry& entry = entries[i];
        QJSValue object = engine.newObject();
        object.setProperty(QStringLiteral("divider"), entry.divider);
        object.setProperty(QStringLiteral("header"), entry.header);
        object.setProperty(QStringLiteral("label"), entry.label);
        // Optional fields are set only when they have a value, so a reader sees undefined for the
        // rest.
        if (!entry.icon.isEmpty()) object.setProperty(QStringLiteral("icon"), entry.icon);
        if (!entry.shortcut.isEmpty()) object.setProperty(QStringLiteral("shortcut"), entry.shortcut);
        object.setProperty(QStringLiteral("destructive"), entry.destructive);
        object.setProperty(QStringLiteral("checked"), entry.checked);
        object.setProperty(QStringLiteral("keepOpen"), entry.keepOpen);
        object.setProperty(QStringLiteral("muted"), entry.muted);
        if (!entry.trailingText.isEmpty()) object.setProperty(QStringLiteral("trailingText"), entry.trailingText);
        if (entry.trailingBusy) object.setProperty(QStringLiteral("trailingBusy"), true);
        if (entry.trailingStars) object.setProperty(QStringLiteral("trailingStars"), *entry.trailingStars);
        if (!entry.trailingSource.isEmpty()) {
            object.setProperty(QStringLiteral("trailingSource"), entry.trailingSource.toString());
            object.setProperty(QStringLiteral("trailingProperties"), engine.toScriptValue(entry.trailingProperties));
        }
        if (entry.radio) object.setProperty(QStringLiteral("radio"), *entry.radio);
        if (entry.led) {
            QJSValue led = engine.newObject();
            // This form keeps the alpha channel: red at alpha 128 becomes "#80ff0000", which QML
            // reads back as the same colour.
            led.setProperty(QStringLiteral("colour"), entry.led->colour.name(QColor::HexArgb));
            led.setProperty(QStringLiteral("size"), entry.led->size);
            led.setProperty(QStringLiteral("lit"), entry.led->lit);
            object.setProperty(QStringLiteral("led"), led);
        }
        // The index counts actions, not lines. For a divider, a line with an action, a line with a
        // flyout and another line with an action, the two actions get 0 and 1, and the flyout gets
        // 0 in its own list.
        if (entry.onTap) {
            holder->actions_.push_back(entry.onTap);
            object.setProperty(QStringLiteral("onTap"), makeAction.call({scriptHolder, int(holder->actions_.size() - 1)}));
        }
        if (entry.submenu) {
            holder->submenus_.push_back(entry.submenu);
            object.setProperty(QStringLiteral("submenu"),
                               makeSubmenu.call({scriptHolder, int(holder->submenus_.size() - 1)}));
        }
        list.setProperty(quint32(i), object);
    }
    return list;
}

void FxMenuScript::run(int index) {
    // An index outside the list does nothing.
    if (index < 0 || size_t(index) >= actions_.size()) return;
    // A copy: the action may rebuild the menu and drop this holder.
    const std::function<void()> action = actions_[size_t(index)];
    action();
}

QJSValue FxMenuScript::submenu(int index) {
    // An unknown index still gives an array, so the caller can read its length as 0.
    if (index < 0 || size_t(index) >= submenus_.size()) return engine_.newArray();
    // The entries are built anew on every call, so a flyout shows the state at the time it is
    // opened.
    return toScript(engine_, submenus_[size_t(index)]());
}

} // namespace app
