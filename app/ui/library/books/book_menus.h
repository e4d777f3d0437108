#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/library/common/library_context.h"

#include <QList>

#include <optional>

namespace app {

class PlayerService;

// The menus of the audiobook that plays: its speeds, the sleep timer, its chapters, and the book
// menu that the players show in place of a track's menu. Every entry acts through the player
// and the shelf as they are when it is chosen.
class BookMenus {
public:
    // One line per speed step, the current one marked.
    static QList<FxMenuEntry> speedEntries(PlayerService& player);
    // The running timer (with "Turn off"), the durations and, for a book of chapters, the end of
    // the chapter.
    static QList<FxMenuEntry> sleepEntries(PlayerService& player);
    // One line per chapter with its start in the book, the current one marked.
    static QList<FxMenuEntry> chapterEntries(PlayerService& player);
    // Bookmarks, chapters, speed, sleep timer and, with a navigator, the book's page; empty when
    // no book plays.
    static QList<FxMenuEntry> bookMenu(const LibraryContext& context, PlayerService& player,
                                       const std::optional<PageNavigator>& navigator = std::nullopt);
};

} // namespace app
