#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QJSValue>
#include <QList>
#include <QObject>

#include <functional>
#include <vector>

class QJSEngine;

namespace app {

// Menus built in C++ as the entry objects the menu system of QML shows: each action and flyout
// calls back into its C++ function.
class FxMenuScript : public QObject {
    Q_OBJECT

public:
    static QJSValue toScript(QJSEngine& engine, const QList<FxMenuEntry>& entries);

    Q_INVOKABLE void run(int index);
    Q_INVOKABLE QJSValue submenu(int index);

private:
    explicit FxMenuScript(QJSEngine& engine) : engine_(engine) {}

    QJSEngine& engine_;
    std::vector<std::function<void()>> actions_;
    std::vector<std::function<QList<FxMenuEntry>()>> submenus_;
};

} // namespace app
