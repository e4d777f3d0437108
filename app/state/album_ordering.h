#pragma once

#include "app/state/album_sort.h"
#include "ks_core/models/album.h"

#include <QList>

#include <optional>

namespace app {

// The albums in the order of the sort. Albums without the sorted value (no year, or none above 0;
// no date added) go last in both directions; ties fall to the artist, the year and the title, the
// same way round in both directions, and then to the albums' order. Nothing gives the list as it is.
QList<ks::Album> sortAlbums(const QList<ks::Album>& albums, std::optional<AlbumSort> sort);

// The albums cut into runs by artist: a run ends where the next album's artist differs in more
// than case. Sort by artist first for one run per artist.
QList<QList<ks::Album>> albumsByArtist(const QList<ks::Album>& albums);

} // namespace app
