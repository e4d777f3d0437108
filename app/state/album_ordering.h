#pragma once

#include "app/state/album_sort.h"
#include "ks_core/models/album.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// The albums in the order of the sort. Albums without the sorted value (no year, or none above 0;
// no date added) go last in both directions; ties fall to the artist, the year and the title, the
// same way round in both directions, and then to the albums' order. Nothing gives the list as it is.
QList<ks::Album> sortAlbums(const QList<ks::Album>& albums, std::optional<AlbumSort> sort);

// What the comparisons of one album read, lower-cased once.
struct AlbumSortKeys {
    QString title;
    QString artist;
    QString library;
    qint64 year = 0; // 0 when absent or below 1
    std::optional<qint64> added;
};

// The sort keys of one list of albums, worked out once, so that the list can be ordered again
// and again (as sortAlbums orders it) without copying or lower-casing its albums each time.
class AlbumOrdering {
public:
    AlbumOrdering() = default;
    explicit AlbumOrdering(const QList<ks::Album>& albums);

    // The albums' positions in the sort's order.
    std::vector<qint32> order(const AlbumSort& sort) const;

private:
    std::vector<AlbumSortKeys> keys_;
};

// The albums cut into runs by artist: a run ends where the next album's artist differs in more
// than case. Sort by artist first for one run per artist.
QList<QList<ks::Album>> albumsByArtist(const QList<ks::Album>& albums);

} // namespace app
