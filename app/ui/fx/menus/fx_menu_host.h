#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QJSValue>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

// The one menu system, as QML sees it (the singleton `FxMenuHost`): at most one menu is open in
// the process. `show`, `showBelow` and `showAbove` open a menu of entries (JS objects with the
// fields of FxMenuEntry, plus `leading` and `trailing` components and `submenu` as an array or a
// function that returns one) in the window's overlay and return it (null when nothing was
// shown); it emits `finished` once closed. While a menu is open, the host watches its window:
// Escape closes the flyout or the menu, a key that a line's shortcut accepts runs that line
// (ahead of every focused control) and no other key reaches the window, and a press outside the
// menu closes it (a right press at once) while still reaching what lies under it.
class FxMenuHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY menuOpenChanged)

public:
    ~FxMenuHost() override;
    static FxMenuHost* create(QQmlEngine*, QJSEngine*);
    static FxMenuHost& instance();

    bool menuOpen() const { return !open_.isNull(); }
    QQuickItem* openMenu() const { return open_; }

    // options: above, listenable (an object with a `changed` signal), minWidth, overPopover, rebuild.
    Q_INVOKABLE QQuickItem* show(QQuickItem* context, QPointF windowPoint, const QJSValue& entries,
                                 const QVariantMap& options = {});
    // options: alignRight, listenable, minWidth, rebuild.
    Q_INVOKABLE QQuickItem* showBelow(QQuickItem* context, const QJSValue& entries, const QVariantMap& options = {});
    Q_INVOKABLE QQuickItem* showAbove(QQuickItem* context, const QJSValue& entries, const QVariantMap& options = {});
    // Closes the open menu at once and the registered popover.
    Q_INVOKABLE void closeCurrent();
    // Closes the open menu at once; the popover stays.
    Q_INVOKABLE void closeMenu();

    // The open menu tells the host its entries after every build (shortcuts match these).
    Q_INVOKABLE void setCurrentEntries(QQuickItem* menu, const QJSValue& entries);

    // A menu that starts closing stops being the open menu.
    Q_INVOKABLE void closing(QQuickItem* menu);

    // The source menu's popover registers how to close it, and reports when it closed.
    Q_INVOKABLE void registerPopover(const QJSValue& closer);
    Q_INVOKABLE void closed(const QJSValue& closer);
    // Whether an Escape press of that timestamp was taken by a menu (the shell then leaves it).
    Q_INVOKABLE bool escapeConsumed(qulonglong timestamp) const;

    // The first entry (of a JS entry list) whose shortcut accepts the key, or undefined.
    Q_INVOKABLE QJSValue lineFor(const QJSValue& entries, int key, int modifiers) const;
    Q_INVOKABLE QJSValue lineWith(const QJSValue& entries, const QString& label) const;
    Q_INVOKABLE bool shortcutAccepts(const QString& label, int key, int modifiers) const;

    // Layout rules for the menu component.
    Q_INVOKABLE double boxWidth(double content, double minWidth) const;
    Q_INVOKABLE double maxHeight(double windowHeight) const;
    // x and y of the main menu; pinTop undefined when not pinned.
    Q_INVOKABLE QPointF placeMenu(QPointF point, QSizeF menu, QSizeF window, bool above, const QVariant& pinTop) const;
    // x, y, maxWidth, maxHeight and side ("right", "left", "below") of a flyout.
    Q_INVOKABLE QVariantMap placeFlyout(const QRectF& line, QSizeF flyout, QSizeF window) const;
    Q_INVOKABLE QString flyoutSide(const QRectF& line, QSizeF window) const;
    Q_INVOKABLE bool lineInView(const QRectF& line, const QRectF& menu) const;

    // Entries of JS objects as records (actions call back into the script engine).
    static QList<FxMenuEntry> entriesOf(const QJSValue& entries);

signals:
    void menuOpenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Made only by `instance`: with a default constructor in reach, each engine would make a host
    // of its own and leave `create` unused.
    FxMenuHost() = default;
    void setOpen(QQuickItem* menu);
    void watch(QQuickWindow* window);
    QJSValue entryValue(const QJSValue& entries, const FxMenuEntry& found) const;

    QPointer<QQuickItem> open_;
    QPointer<QObject> watched_; // the window whose keys and presses the host watches
    QJSValue popoverCloser_;
    QJSValue currentEntries_;
    qulonglong lastEscape_ = 0;
    bool hasEscape_ = false;
};

} // namespace app
