/*
 * Builds the rows of the palette's results and answers questions about them by testing which item
 * is set. Each `of…` function sets a single item, and the chains of ifs below rely on that. The
 * flags `composer` and `book` and the position only refine an artist, an album or a track.
 */
#include "app/ui/search_palette/search_hit.h"

#include "app/state/turned_off.h"

namespace app {

SearchHit SearchHit::ofArtist(const ks::Artist& artist, bool composer) {
    SearchHit hit;
    hit.artist = artist;
    hit.composer = composer;
    return hit;
}

SearchHit SearchHit::ofAlbum(const ks::Album& album, bool book) {
    SearchHit hit;
    hit.album = album;
    hit.book = book;
    return hit;
}

SearchHit SearchHit::ofTrack(const ks::Track& track, std::optional<qsizetype> position) {
    SearchHit hit;
    hit.track = track;
    hit.position = position;
    return hit;
}

SearchHit SearchHit::ofPlaylist(const ks::Playlist& playlist) {
    SearchHit hit;
    hit.playlist = playlist;
    return hit;
}

SearchHit SearchHit::ofRadio(const SavedRadio& radio) {
    SearchHit hit;
    hit.radio = radio;
    return hit;
}

QString SearchHit::title() const {
    if (artist) return artist->name;
    if (album) return album->title;
    if (track) return track->title;
    if (playlist) return playlist->title;
    if (radio) return radio->name;
    return {};
}

std::optional<QString> SearchHit::imageKey() const {
    if (artist) return artist->thumb;
    if (album) return album->thumb;
    if (track) return track->thumb;
    if (playlist) return playlist->thumb;
    if (radio) return radio->seed.thumb;
    return std::nullopt;
}

std::optional<ks::Library> SearchHit::library() const {
    if (artist) return artist->library;
    if (album) return album->library;
    if (track) return track->library;
    return std::nullopt;
}

// The word in front keeps an album and a track with equal ids apart, since the palette files the
// state of its adds under this key.
QString SearchHit::key() const {
    if (track) return QStringLiteral("track ") + track->id;
    if (album) return QStringLiteral("album ") + album->id;
    if (artist) return QStringLiteral("artist ") + artist->id;
    if (radio) return QStringLiteral("radio ") + radio->id;
    if (playlist) return QStringLiteral("playlist ") + playlist->id;
    return {};
}

std::optional<ks::RadioSeed> SearchHit::seed() const {
    // Tested first because a book hit has its album set and would otherwise yield an album seed.
    if (book) return std::nullopt;
    if (artist) return ks::RadioSeed::artist(*artist);
    if (album) return ks::RadioSeed::album(*album);
    if (track) return ks::RadioSeed::track(*track);
    return std::nullopt;
}

QSet<QString> SearchHit::picked() const {
    if (track) return {track->id};
    if (album) return albumPick(*album);
    if (artist) return {artist->id};
    return {};
}

// Made from the track alone, without asking the library. A track without an album id gives a
// record with an empty id, so callers test `albumId` first. The artist's name falls back to the
// track's own when no album artist is known, and picture, year and genres are those of this one
// track.
ks::Album albumOfTrack(const ks::Track& track) {
    ks::Album album;
    album.id = track.albumId.value_or(QString());
    album.title = track.albumTitle;
    album.sortTitle = track.albumTitle;
    album.artistName = track.albumArtist.value_or(track.artistName);
    album.artistId = track.artistId;
    album.artists = track.albumArtists;
    album.compilation = false;
    album.library = track.library;
    album.thumb = track.thumb;
    album.year = track.year;
    album.genres = track.genres;
    return album;
}

} // namespace app
