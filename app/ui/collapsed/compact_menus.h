#pragma once

#include "app/state/turned_off.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/library/common/library_context.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/track.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace app {

class CompactNavigator;

// The context menu of a track wherever the collapsed player shows one: Play next, Add to queue,
// then Start radio, Rate, Turn off, Go to album and the go-to-artist and credits entries, which
// open compact pages on `navigator`; `instead` replaces standard actions, `tail` follows after a
// divider.
QList<FxMenuEntry> compactTrackMenu(const LibraryContext& context, CompactNavigator* navigator, const ks::Track& track,
                                    const QHash<PlayAction, std::function<void()>>& instead = {},
                                    const QList<FxMenuEntry>& tail = {});

// The menu of an album, artist, playlist or genre row: Play, Shuffle, [Start radio], Play next,
// Add to queue, and [Turn off] for `item` (with `artist` as its hiding parent).
struct CompactPlayMenu {
    std::optional<OffItem> item;
    std::optional<OffItem> artist;
    std::optional<ks::RadioSeed> radio;
    std::optional<QString> thumb;
};
QList<FxMenuEntry> compactPlayMenu(const LibraryContext& context, TrackLoader load, const QString& label,
                                   const CompactPlayMenu& options = {});

} // namespace app
