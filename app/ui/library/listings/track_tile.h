#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/library/common/library_context.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// What a page gives one row of its track list. The selection, the player's state, the rating
// and the turned-off state are read by the list itself.
struct TrackTileInputs {
    ks::Track track;
    std::optional<QString> title;    // shown instead of the track's title (the title within a work)
    std::optional<QString> subtitle; // the second line instead of the artist
    bool dense = false;              // narrow number cell and no More button
    bool showArt = false;            // the album cell shows the album's cover on hover
    bool menuButton = true;          // the row may have a More button (the menu opens either way)
    bool active = true;              // takes part in selection, playing state, drags and the full menu
    qint64 number = 0;
    bool striped = false;
    double height = 46;
    std::function<void()> onPlay;
    // Added at the end of the track menu; the whole menu of an inactive row.
    QList<FxMenuEntry> extraEntries;
    std::function<void()> onEdited;
    // Extra entries of the selection menu, for the selected tracks.
    std::function<QList<FxMenuEntry>(const QList<ks::Track>&)> selectionTail;
    // Where the menu's go-to pages open; the page's own navigator when absent.
    std::optional<PageNavigator> navigator;
};

// The rules of one track row that do not depend on how it is drawn.
struct TrackTile {
    // The row's context menu: for an inactive row its extra entries; for a row of a
    // multi-selection the selection menu; else the track's menu with the extra entries at its end.
    static QList<FxMenuEntry> menu(const LibraryContext& context, const TrackTileInputs& tile,
                                   const QList<ks::Track>& selectedTracks);
    // What a drag of the row carries: the selected tracks when it is one of two or more, else the row's track.
    static QList<ks::Track> dragged(const ks::Track& track, const QList<ks::Track>& selectedTracks);
    // Whether the row has a More button.
    static bool hasMenuButton(const TrackTileInputs& tile) {
        return tile.menuButton && !tile.dense && (tile.active || !tile.extraEntries.isEmpty());
    }
    static bool contains(const QList<ks::Track>& tracks, const ks::Track& track);
};

} // namespace app
