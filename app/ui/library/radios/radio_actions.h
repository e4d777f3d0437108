#pragma once

#include "app/state/saved_radios.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/library/common/library_context.h"
#include "ks_core/models/radio_seed.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace app {

class PlayerService;

// What can be done with a saved radio, wherever it shows (the radios page, the home page's row,
// the sidebar, the search palette, the compact lists): start it again, tell whether it is the
// radio playing now, pin it to the sidebar, rename and delete it.
class RadioActions {
public:
    static constexpr qint64 undoMs = 5000;

    // "Track radio", "Album radio", "Artist radio" or "Genre radio".
    static QString kindLine(ks::RadioKind kind);

    // Starts the radio from its seed under its own name; never throws.
    static QCoro::Task<void> play(LibraryContext context, SavedRadio radio);
    // Whether the player runs this radio's endless mix now: its context is the mix's label and
    // the mix grows from a seed of the same kind and id.
    static bool live(const PlayerService& player, const SavedRadio& radio);
    // The id of the first of these radios that is live, or an empty text when none is.
    static QString liveAmong(const PlayerService& player, const QList<SavedRadio>& radios);
    // "Pin to sidebar" or "Unpin from sidebar", a divider, "Rename", "Delete".
    static QList<FxMenuEntry> menu(const LibraryContext& context, const SavedRadio& radio);
    static void togglePin(const LibraryContext& context, const SavedRadio& radio);
    // Asks for a new name; a blank one or a cancelled prompt changes nothing.
    static QCoro::Task<void> rename(LibraryContext context, SavedRadio radio);
    // Removes the radio at once and offers to undo that for 5 s.
    static void remove(const LibraryContext& context, const SavedRadio& radio);

    static QString pinLabel(bool pinned);
    static QString deletedText(const QString& name);
};

} // namespace app
