#pragma once

#include "app/state/track_selection.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/library/common/library_context.h"
#include "ks_core/models/track.h"

#include <QList>
#include <Qt>

#include <functional>
#include <optional>

namespace app {

// The keys of a focused track list: Ctrl+A selects every track; L gives the selected tracks five
// stars, or clears them when all have five already; any other key runs the entry of the first
// selected row's menu whose shortcut it is ("↵" plays, "Alt ↵" plays next, "⇧↵" queues, "E"
// edits). Keys held down repeat only the selection of all.
struct TrackListKeys {
    struct Press {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool repeat = false;
        bool release = false;
    };
    // The menu of the row at that index of the rows (or of the tracks when there are no rows).
    using MenuAt = std::function<QList<FxMenuEntry>(qsizetype row)>;

    static constexpr double fiveStars = 10;

    // Whether the press was taken. `rows` are the tracks in row order when they differ from
    // `tracks`; `onChanged` follows a selection of all.
    static bool handle(const LibraryContext& context, TrackSelection& selection, const QList<ks::Track>& tracks,
                       const std::optional<QList<ks::Track>>& rows, const MenuAt& menuAt,
                       const std::function<void()>& onChanged, const Press& press);
};

} // namespace app
