/*
 * Decides, from the current selection, which menu a track row opens and which tracks a drag of it
 * carries. Both rules treat the row as part of a selection only if at least two tracks are
 * selected and it is one of them.
 */
#include "app/ui/library/listings/track_tile.h"

#include "app/ui/library/track_lists/track_menus.h"

#include <algorithm>

namespace app {

// Compares ids only, so a copy of the track read at another time still matches.
bool TrackTile::contains(const QList<ks::Track>& tracks, const ks::Track& track) {
    return std::any_of(tracks.begin(), tracks.end(), [&track](const ks::Track& t) { return t.id == track.id; });
}

QList<FxMenuEntry> TrackTile::menu(const LibraryContext& context, const TrackTileInputs& tile,
                                   const QList<ks::Track>& selectedTracks) {
    // Comes first, so an inactive row never opens the selection menu.
    if (!tile.active) return tile.extraEntries;
    if (selectedTracks.size() >= 2 && contains(selectedTracks, tile.track)) {
        const QList<FxMenuEntry> tail = tile.selectionTail ? tile.selectionTail(selectedTracks) : QList<FxMenuEntry>{};
        return selectionMenuFor(context, selectedTracks, tile.onEdited, tail);
    }
    TrackMenuOptions options;
    options.navigator = tile.navigator;
    options.onEdited = tile.onEdited;
    options.tail = tile.extraEntries;
    return trackMenu(context, tile.track, tile.onPlay, options);
}

QList<ks::Track> TrackTile::dragged(const ks::Track& track, const QList<ks::Track>& selectedTracks) {
    if (selectedTracks.size() >= 2 && contains(selectedTracks, track)) return selectedTracks;
    return {track};
}

} // namespace app
