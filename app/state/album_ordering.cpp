/*
 * Orders albums through precomputed keys instead of the albums themselves. AlbumOrdering turns
 * each album into lower-cased keys once, and order() sorts positions by them, so a change of
 * column costs no new keys. sortAlbums() does both for a single use and copies the albums out in
 * that order; albumsByArtist() cuts a list that is already in order into runs.
 */
#include "app/state/album_ordering.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace app {
namespace {

template <typename T>
int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

using AlbumKeys = AlbumSortKeys;

AlbumKeys keysOf(const ks::Album& album) {
    AlbumKeys keys;
    keys.title = (album.sortTitle.isEmpty() ? album.title : album.sortTitle).toLower();
    keys.artist = album.artistName.toLower();
    keys.library = album.library.name.toLower();
    // Years below 1 become 0, which isMissing() reads as no year.
    keys.year = album.year.value_or(0) >= 1 ? *album.year : 0;
    if (album.added) keys.added = album.added->time_since_epoch().count();
    return keys;
}

bool isMissing(const AlbumKeys& keys, AlbumColumn column) {
    if (column == AlbumColumn::year) return keys.year < 1;
    if (column == AlbumColumn::added) return !keys.added;
    return false;
}

int comparePrimary(const AlbumKeys& a, const AlbumKeys& b, AlbumColumn column) {
    switch (column) {
    // QString::compare goes by code unit, not by language, so "é" sorts after "z".
    case AlbumColumn::title: return a.title.compare(b.title);
    case AlbumColumn::artist: return a.artist.compare(b.artist);
    case AlbumColumn::year: return compareValues(a.year, b.year);
    case AlbumColumn::added: return compareValues(a.added.value_or(0), b.added.value_or(0));
    case AlbumColumn::library: return a.library.compare(b.library);
    }
    return 0;
}

// Negative when a goes first; never zero for two different positions.
int compareAlbums(const AlbumKeys& a, const AlbumKeys& b, const AlbumSort& sort) {
    const bool aMissing = isMissing(a, sort.column), bMissing = isMissing(b, sort.column);
    // Decided before the direction is applied, so missing values stay last. Years 1999, none, 2005
    // give positions 0, 2, 1 ascending and 2, 0, 1 descending.
    if (aMissing != bMissing) return aMissing ? 1 : -1;
    if (!aMissing) {
        const int primary = comparePrimary(a, b, sort.column);
        if (primary) return sort.ascending ? primary : -primary;
    }
    if (const int byArtist = a.artist.compare(b.artist)) return byArtist;
    if (const int byYear = compareValues(a.year, b.year)) return byYear;
    return a.title.compare(b.title);
}

} // namespace

AlbumOrdering::AlbumOrdering(const QList<ks::Album>& albums) {
    keys_.reserve(std::size_t(albums.size()));
    for (const ks::Album& album : albums) keys_.push_back(keysOf(album));
}

std::vector<qint32> AlbumOrdering::order(const AlbumSort& sort) const {
    std::vector<qint32> positions(keys_.size());
    std::iota(positions.begin(), positions.end(), 0);
    // Albums equal in all compared keys give 0 and keep their list order, because the sort is
    // stable.
    std::stable_sort(positions.begin(), positions.end(), [&](qint32 i, qint32 j) {
        return compareAlbums(keys_[std::size_t(i)], keys_[std::size_t(j)], sort) < 0;
    });
    return positions;
}

QList<ks::Album> sortAlbums(const QList<ks::Album>& albums, std::optional<AlbumSort> sort) {
    if (!sort || albums.size() < 2) return albums;
    QList<ks::Album> sorted;
    sorted.reserve(albums.size());
    for (qint32 position : AlbumOrdering(albums).order(*sort)) sorted.append(albums.at(position));
    return sorted;
}

QList<QList<ks::Album>> albumsByArtist(const QList<ks::Album>& albums) {
    QList<QList<ks::Album>> runs;
    QString previous;
    for (const ks::Album& album : albums) {
        const QString artist = album.artistName.toLower();
        // The isEmpty() test opens the first run even when the first artist is empty and equals
        // the initial previous.
        if (runs.isEmpty() || artist != previous) runs.append(QList<ks::Album>());
        runs.last().append(album);
        previous = artist;
    }
    return runs;
}

} // namespace app
