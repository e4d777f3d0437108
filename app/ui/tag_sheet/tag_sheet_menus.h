#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/tag_sheet/sheet_column.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace app {

class TagSheetViewModel;

// The entries of the tag sheet's menu bar ("File", "Edit", "Tracks", "View") and of a cell's
// context menu, built afresh each time a menu opens, so that every enabled state is read then.
// Each action goes back to the sheet's view model, and does nothing once it is gone.
class TagSheetMenus {
public:
    TagSheetMenus() = delete;

    static QStringList titles();
    // The menu under one of the titles; empty for another text.
    static QList<FxMenuEntry> menu(TagSheetViewModel& sheet, const QString& title);
    static QList<FxMenuEntry> fileMenu(TagSheetViewModel& sheet);
    static QList<FxMenuEntry> editMenu(TagSheetViewModel& sheet);
    static QList<FxMenuEntry> tracksMenu(TagSheetViewModel& sheet);
    static QList<FxMenuEntry> viewMenu(TagSheetViewModel& sheet);
    // The menu of the cell at that shown row and column, as the cell's secondary press opens it.
    static QList<FxMenuEntry> cellMenu(TagSheetViewModel& sheet, int row, SheetColumn column);
};

} // namespace app
