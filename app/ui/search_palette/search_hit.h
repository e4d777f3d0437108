#pragma once

#include "app/state/saved_radios.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/library.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/track.h"

#include <QSet>
#include <QString>

#include <optional>

namespace app {

// One row of the palette's results: exactly one of the five items is set. An artist may be a
// composer, an album an audiobook; a track with a position is a row of the "here" page.
struct SearchHit {
    std::optional<ks::Artist> artist;
    std::optional<ks::Album> album;
    std::optional<ks::Track> track;
    std::optional<ks::Playlist> playlist;
    std::optional<SavedRadio> radio;
    bool composer = false;
    bool book = false;
    std::optional<qsizetype> position;

    static SearchHit ofArtist(const ks::Artist& artist, bool composer = false);
    static SearchHit ofAlbum(const ks::Album& album, bool book = false);
    static SearchHit ofTrack(const ks::Track& track, std::optional<qsizetype> position = std::nullopt);
    static SearchHit ofPlaylist(const ks::Playlist& playlist);
    static SearchHit ofRadio(const SavedRadio& radio);

    QString title() const;
    std::optional<QString> imageKey() const;
    // Artists, albums and tracks have one; playlists and radios none.
    std::optional<ks::Library> library() const;
    // "track <id>", "album <id>", "artist <id>", "radio <id>" or "playlist <id>": the hit in add mode.
    QString key() const;
    // What a radio grows from; none for books, playlists and saved radios.
    std::optional<ks::RadioSeed> seed() const;
    // The ids the user chose, spared by the turned-off rules when it plays.
    QSet<QString> picked() const;
};

// The album record of a track's album, for opening it or listing a book track as its book.
ks::Album albumOfTrack(const ks::Track& track);

} // namespace app
