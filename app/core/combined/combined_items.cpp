/*
 * Copies a record and passes the ids in the copy through a mapper, leaving the other values as
 * they were. The same functions serve both directions, since the mapper alone decides whether ids
 * gain or lose their tag. The helpers named mapped carry this into optional ids and into lists of
 * references and credits.
 */
#include "app/core/combined/combined_items.h"

namespace app {
namespace {

// The mapper is not called for an absent id, so absent stays absent and does not turn into a bare
// tag. With a mapper that calls raw, "f~12" becomes "12".
std::optional<QString> mapped(const std::optional<QString>& id, const IdMapper& mapId) {
    if (!id) return std::nullopt;
    return mapId(*id);
}

// The list comes in by value and is edited in place, so the caller's record keeps its ids.
QList<ks::ArtistRef> mapped(QList<ks::ArtistRef> refs, const IdMapper& mapId) {
    for (ks::ArtistRef& ref : refs) ref.id = mapped(ref.id, mapId);
    return refs;
}

QList<ks::Credit> mapped(QList<ks::Credit> credits, const IdMapper& mapId) {
    for (ks::Credit& credit : credits) credit.id = mapped(credit.id, mapId);
    return credits;
}

} // namespace

ks::Track withMappedIds(const ks::Track& track, const IdMapper& mapId, const LibraryShown& libraryShown) {
    ks::Track shown = track;
    shown.id = mapId(track.id);
    shown.albumId = mapped(track.albumId, mapId);
    shown.artistId = mapped(track.artistId, mapId);
    shown.artists = mapped(track.artists, mapId);
    // Most tracks credit the same artists as their album: the mapped list is then shared, not made twice.
    shown.albumArtists = track.albumArtists == track.artists ? shown.artists : mapped(track.albumArtists, mapId);
    shown.contributors = mapped(track.contributors, mapId);
    shown.thumb = mapped(track.thumb, mapId);
    // The library has its own function because its shown name may change along with its id.
    shown.library = libraryShown(track.library);
    return shown;
}

ks::Album withMappedIds(const ks::Album& album, const IdMapper& mapId, const LibraryShown& libraryShown) {
    ks::Album shown = album;
    shown.id = mapId(album.id);
    shown.artistId = mapped(album.artistId, mapId);
    shown.artists = mapped(album.artists, mapId);
    shown.thumb = mapped(album.thumb, mapId);
    shown.library = libraryShown(album.library);
    return shown;
}

ks::Playlist withMappedIds(const ks::Playlist& playlist, const IdMapper& mapId) {
    ks::Playlist shown = playlist;
    shown.id = mapId(playlist.id);
    shown.thumb = mapped(playlist.thumb, mapId);
    return shown;
}

ks::RadioSeed withMappedIds(const ks::RadioSeed& seed, const IdMapper& mapId) {
    ks::RadioSeed shown = seed;
    shown.id = mapId(seed.id);
    shown.thumb = mapped(seed.thumb, mapId);
    shown.artistId = mapped(seed.artistId, mapId);
    shown.albumId = mapped(seed.albumId, mapId);
    return shown;
}

} // namespace app
