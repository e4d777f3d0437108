/*
 * Finds a menu line by its shortcut, either by the key pressed or by the exact label, through one
 * shared search. It returns a copy of the entry, so the result outlives the lists that flyouts
 * build during the search.
 */
#include "app/ui/fx/menus/fx_menu_entry.h"

#include "app/ui/fx/text/fx_shortcut_keys.h"

namespace app {

namespace {

std::optional<FxMenuEntry> firstWhere(const QList<FxMenuEntry>& entries,
                                      const std::function<bool(const FxMenuEntry&)>& matches) {
    const auto lines = [&](const QList<FxMenuEntry>& list) -> std::optional<FxMenuEntry> {
        for (const FxMenuEntry& entry : list) {
            if (!entry.divider && !entry.header && !entry.shortcut.isEmpty() && matches(entry)) return entry;
        }
        return std::nullopt;
    };
    if (auto found = lines(entries)) return found;
    // Flyouts are built here, in menu order and only until one matches, so a top-level hit builds
    // none. Submenus inside a flyout are not searched.
    for (const FxMenuEntry& entry : entries) {
        if (entry.divider || !entry.submenu) continue;
        if (auto found = lines(entry.submenu())) return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<FxMenuEntry> fxMenuLineFor(const QList<FxMenuEntry>& entries, int key, Qt::KeyboardModifiers held) {
    return firstWhere(entries, [&](const FxMenuEntry& entry) { return fxShortcutAccepts(entry.shortcut, key, held); });
}

std::optional<FxMenuEntry> fxMenuLineWith(const QList<FxMenuEntry>& entries, const QString& label) {
    return firstWhere(entries, [&](const FxMenuEntry& entry) { return entry.shortcut == label; });
}

} // namespace app
