#pragma once

#include "app/ui/tag_sheet/live_sheet.h"
#include "app/ui/tag_sheet/tag_sheet_view_model.h"

#include "ks_core/models/metadata_edit.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

class AppSettings;

// Where a tag sheet shows: a dialog in the window that asked, or its own window when second
// windows are on and "tagSheet.window" says so; "Pop out" and "Pop in" move the one session
// between the two. While the sheet shows in its window, opening the sheet again brings that
// window forward and swaps in the new tracks once the shown sheet lets its work go.
class TagSheetHost {
public:
    using ShowDialog = std::function<QCoro::Task<QVariant>(QString file, QVariantMap properties)>;

    struct Services {
        // The hooks of a sheet in the dialog; the window asks its questions inside itself.
        TagSheetViewModel::Hooks hooks;
        // Opens a dialog (a "qrc:" QML file) in the asking view's window; the value it closed with.
        ShowDialog showDialog;
        // The artwork picker shown through the given opener, so that a sheet in its own window
        // opens it there; none: no cover is looked for online.
        std::function<QCoro::Task<std::optional<PickedArtwork>>(ArtworkPickRequest, ShowDialog)> pickArtwork;
        AppSettings* settings = nullptr;
    };

    static QString dialogFile();
    static QString imageDialogFile();

    // An empty map after a save, none otherwise (also when the tracks went to the shown window).
    static QCoro::Task<std::optional<ks::MetadataValues>> show(Services services, LiveSheet::Maker open);
    // The sheet shown in its window now, if any.
    static LiveSheet* current();
};

} // namespace app
