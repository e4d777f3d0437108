#pragma once

// The parts of the combined library that are built over the kept tags, the made-up split artists
// and the artists index. CombinedBackend owns the part it is given and hands it the calls named
// here; a part reaches the sources through the combined library's public members (each,
// trackOf, route, filterFor, ...).

#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace app {

class CombinedBackend;

// How a source's item (raw ids, file tags already laid over) becomes the item handed out. Without
// a rewrite the combined library only tags every id; the kept tags put theirs in its place, which
// also lays the kept values of the item (and of a track's album) and the made-up artists over it.
class ItemRewrite {
public:
    virtual ~ItemRewrite() = default;
    virtual ks::Track track(const CombinedBackend& combined, const ks::Track& track, const QString& tag) const = 0;
    virtual ks::Album album(const CombinedBackend& combined, const ks::Album& album, const QString& tag) const = 0;
};

// Corrections of the genre lists by genres kept on this computer.
class KeptGenres {
public:
    virtual ~KeptGenres() = default;
    // Adds the kept genres of kept albums and tracks in scope to the merged genres (one per
    // lower-case name, libraries gathered).
    virtual QCoro::Task<QList<ks::Genre>> withKeptGenres(QList<ks::Genre> merged, ks::LibraryFilter scope) = 0;
    // Leaves out the albums whose kept genres no longer hold the genre and adds the kept albums
    // (and albums of kept tracks) in scope that now hold it.
    virtual QCoro::Task<QList<ks::Album>> withKeptGenre(QString genre, QList<ks::Album> albums,
                                                        ks::LibraryFilter scope) = 0;
};

// The artist side: the merged artists and composers, an artist's tracks, albums, appearances and
// credits, artists by name and the favourite artists, over splits, kept tags and the index.
class CombinedArtists {
public:
    virtual ~CombinedArtists() = default;
    virtual QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter scope) = 0;
    virtual QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter scope) = 0;
    virtual QCoro::Task<std::optional<ks::Artist>> artistNamed(QString name, ks::Library library) = 0;
    virtual QCoro::Task<QList<ks::Track>> tracksForArtist(QString artistId) = 0;
    virtual QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId) = 0;
    virtual QCoro::Task<QList<ks::Album>> appearsOn(QString artistId) = 0;
    virtual QCoro::Task<ks::CreditedAlbums> creditedOn(QString artistId) = 0;
    virtual QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter scope) = 0;
};

// The search over every source with its match ranking.
class CombinedSearch {
public:
    virtual ~CombinedSearch() = default;
    virtual QCoro::Task<ks::SearchResults> search(QString query, int limit, ks::LibraryFilter scope) = 0;
};

// Metadata edits: the fields the owning source stores go to it, the others are kept here.
class CombinedEdits {
public:
    virtual ~CombinedEdits() = default;
    virtual QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) = 0;
};

} // namespace app
