#pragma once

#include "app/state/saved_radios.h"
#include "app/ui/fx/fx_menu_entry.h"
#include "app/ui/library/library_context.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace app {

class PlayerService;

// What the user does with a saved radio wherever it is shown: start it, see whether it is the
// one playing, pin it to the sidebar or take it off, rename it and delete it with an undo.
class RadioActions {
public:
    static constexpr qint64 undoMs = 5000;

    // Starts the radio from its seed under its own name; reports through the play actions.
    static QCoro::Task<void> play(LibraryContext context, SavedRadio radio);
    // The player runs an endless mix of this radio: the mix's label is the queue's context and
    // its seed is the radio's seed (same kind, same id).
    static bool live(const PlayerService& player, const SavedRadio& radio);
    // "Pin to sidebar" or "Unpin from sidebar", a divider, "Rename" and "Delete".
    static QList<FxMenuEntry> menu(const LibraryContext& context, const SavedRadio& radio);

    static void togglePin(const LibraryContext& context, const SavedRadio& radio);
    // Asks for the new name; a blank or cancelled answer changes nothing.
    static QCoro::Task<void> rename(LibraryContext context, SavedRadio radio);
    // Removes the radio at once and offers to put it back for 5 s.
    static void remove(const LibraryContext& context, const SavedRadio& radio);
};

} // namespace app
