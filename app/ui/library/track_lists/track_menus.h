#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/library/common/library_context.h"
#include "ks_core/models/track.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace app {

// The named arguments of a track's menu.
struct TrackMenuOptions {
    std::optional<PageNavigator> navigator; // where go-to pages open; else the view's own stack
    std::function<void()> onEdited;         // after the editor saved or files were deleted
    QList<FxMenuEntry> tail;                // after "Edit metadata…"
    QHash<PlayAction, std::function<void()>> instead;
};

// The menu of one track: Play next, Add to queue, Add to playlist; Play (the caller's `play`),
// Start radio, Rate, Turn off, the go-to entries, Credits… and Found in…; Edit metadata…, the
// tail and Delete file….
QList<FxMenuEntry> trackMenu(const LibraryContext& context, const ks::Track& track, std::function<void()> play,
                             const TrackMenuOptions& options = {});

// The menu of several selected tracks, in their list order.
QList<FxMenuEntry> selectionMenuFor(const LibraryContext& context, const QList<ks::Track>& tracks,
                                    std::function<void()> onEdited = {}, const QList<FxMenuEntry>& tail = {});

// Whether the tracks' files may be deleted: the setting is on, and every track's source can
// delete its file.
bool deletingAllowed(const LibraryContext& context, const QList<ks::Track>& tracks);

// "Credits…" for the track; none without contributors and a work, and for a book's track.
std::optional<FxMenuEntry> creditsEntryFor(const LibraryContext& context, const ks::Track& track, const ArtistOpen& open);
// "Found in…": the playlists that hold the album or the tracks.
FxMenuEntry foundInEntryFor(const LibraryContext& context, const QString& title, const std::optional<QString>& albumId,
                            const QStringList& trackIds, const PageNavigator& navigator);

} // namespace app
