#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <Qt>

#include <functional>
#include <optional>

namespace app {

// One line of a menu: a divider, a section heading, or an item that runs an action or opens a
// flyout of further entries. Menus are plain functions that return lists of these.
struct FxMenuEntry {
    bool divider = false;
    bool header = false;
    std::function<QList<FxMenuEntry>()> submenu; // the flyout's entries, built when needed
    QString label; // unique among the submenu lines of one menu: it names the open flyout
    QString icon;  // a name of the icon set, or empty
    QString shortcut;
    std::function<void()> onTap;
    bool destructive = false;
    bool checked = false;
    bool keepOpen = false;
    bool muted = false;
    // Shown at the line's right end: a dim figure, or a read-only row of stars (0 to 10).
    QString trailingText;
    // A small spinner at the line's right end, while what the line leads to is still looked up.
    bool trailingBusy = false;
    std::optional<double> trailingStars;
    // A view of the module drawn at the line's right end (a colour swatch), made with these properties.
    QUrl trailingSource;
    QVariantMap trailingProperties;
    // A radio mark where the icon goes, set or not, for a line that is one choice of several.
    std::optional<bool> radio;
    // A library LED drawn where the icon goes (lit for what is on).
    struct Led {
        QColor colour;
        double size = 8;
        bool lit = false;
    };
    std::optional<Led> led;

    // A line can be chosen when it opens a flyout or runs an action.
    bool enabled() const { return !divider && !header && (submenu || onTap); }

    static FxMenuEntry dividerLine() { return FxMenuEntry{.divider = true}; }
    static FxMenuEntry heading(const QString& text) { return FxMenuEntry{.header = true, .label = text}; }
};

// The first entry whose shortcut accepts the key press: the top-level entries first, then the
// entries of every flyout (one level). Dividers and headings never match.
std::optional<FxMenuEntry> fxMenuLineFor(const QList<FxMenuEntry>& entries, int key, Qt::KeyboardModifiers held);

// The first entry whose shortcut label is exactly `label`, searched the same way.
std::optional<FxMenuEntry> fxMenuLineWith(const QList<FxMenuEntry>& entries, const QString& label);

} // namespace app
