#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppState;
class CombinedBackend;
class LibraryFilter;
class LocalBackend;
class ServerSource;

// One line of the library menu and whether its folder is being scanned right now.
struct LibraryMenuLine {
    FxMenuEntry entry;
    bool scanning = false;
};

// The menu lines that turn single libraries of the scope on and off, grouped by source (the
// connected servers in order, the other sources, the folders) with a divider between groups.
// Each line keeps the menu open and toggles its library in the filter.
QList<LibraryMenuLine> libraryMenuLines(const AppState& state, const CombinedBackend& combined, LibraryFilter& filter);
// The same from the saved servers in order and the folder library (none without one).
QList<LibraryMenuLine> libraryMenuLines(const QList<ServerSource*>& servers, const LocalBackend* local,
                                        const CombinedBackend& combined, LibraryFilter& filter);
QList<FxMenuEntry> libraryMenuEntries(const AppState& state, const CombinedBackend& combined, LibraryFilter& filter);

// The same for QML (`LibraryMenu`): `entries(spinner)` gives the lines as menu entries, a folder
// being scanned with the spinner component at its end; `changed` tells when they must be built
// again (the filter, the app state or the folder library changed), so that a menu shown with
// this object as its listenable follows every choice while it stays open.
class LibraryMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* filter READ filter WRITE setFilter NOTIFY changed)

public:
    explicit LibraryMenu(QObject* parent = nullptr) : QObject(parent) {}

    QObject* appState() const;
    void setAppState(QObject* state);
    QObject* filter() const;
    void setFilter(QObject* filter);

    Q_INVOKABLE QJSValue entries(const QJSValue& spinner) const;

Q_SIGNALS:
    void changed();

private:
    void follow();

    QPointer<AppState> state_;
    QPointer<LibraryFilter> filter_;
    QPointer<QObject> local_;
    QList<QMetaObject::Connection> watches_;
};

} // namespace app
