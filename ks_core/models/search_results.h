#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/track.h"

#include <QList>

namespace ks {

// What a search found, each list at most as long as the search's limit.
struct SearchResults {
    QList<Artist> artists;
    QList<Album> albums;
    QList<Track> tracks;
    QList<Playlist> playlists;
    QList<Artist> composers;
};

} // namespace ks
