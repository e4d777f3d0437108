/*
 * Merges a track's genres with its album's, keeping the order within each list.
 */
#include "ks_core/models/genre.h"

namespace ks {

QStringList genresWithAlbum(const QStringList& trackGenres, const QStringList& albumGenres) {
    if (trackGenres.isEmpty()) return albumGenres;
    if (albumGenres.isEmpty()) return trackGenres;
    QStringList merged = albumGenres;
    // Looks only in the album's list, so album [Rock] with track [Jazz, Rock, Jazz] gives [Rock,
    // Jazz, Jazz].
    for (const QString& genre : trackGenres)
        if (!albumGenres.contains(genre)) merged.append(genre);
    return merged;
}

} // namespace ks
