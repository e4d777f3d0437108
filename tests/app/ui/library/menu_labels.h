#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace kstest {

// The lines of a menu: "—" for a divider, a disabled line in brackets, its shortcut after a bar
// and its trailing figure after a tilde.
inline QStringList menuLabels(const QList<app::FxMenuEntry>& entries) {
    QStringList out;
    for (const app::FxMenuEntry& entry : entries) {
        if (entry.divider) {
            out << QStringLiteral("—");
            continue;
        }
        QString text = entry.enabled() ? entry.label : QStringLiteral("(") + entry.label + QStringLiteral(")");
        if (entry.checked) text = QStringLiteral("* ") + text;
        if (!entry.shortcut.isEmpty()) text += QStringLiteral(" | ") + entry.shortcut;
        if (!entry.trailingText.isEmpty()) text += QStringLiteral(" ~ ") + entry.trailingText;
        out << text;
    }
    return out;
}

inline const app::FxMenuEntry* menuLine(const QList<app::FxMenuEntry>& entries, const QString& label) {
    for (const app::FxMenuEntry& entry : entries)
        if (entry.label == label) return &entry;
    return nullptr;
}

inline void chooseLine(const QList<app::FxMenuEntry>& entries, const QString& label) {
    const app::FxMenuEntry* entry = menuLine(entries, label);
    if (!entry || !entry->onTap) {
        ADD_FAILURE() << "no line to choose: " << label.toStdString();
        return;
    }
    entry->onTap();
}

} // namespace kstest
