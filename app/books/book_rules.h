#pragma once

// Whether a track or an album is an audiobook, so that books are kept apart from music in the
// album grids, home rows, smart playlists and queues.

#include "app/books/book.h"
#include "ks_core/models/album.h"
#include "ks_core/models/library.h"
#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace app {

class CombinedBackend;

// `bookLibraries` holds the ids of the libraries the user marked as audiobook libraries.
bool isBookTrack(const ks::Track& track, const QSet<QString>& bookLibraries);
bool isBookGenre(const QString& genre);
bool isBookAlbum(const ks::Album& album, const QSet<QString>& bookLibraries);
// The albums, in their order, in no book library and with no book genre.
QList<ks::Album> musicAlbums(const QList<ks::Album>& albums, const QSet<QString>& bookLibraries);

// The library ids to use for music: without book libraries the selection unchanged (none stays
// none: all libraries); else the selection, or the ids of all libraries when there is none,
// less the book libraries.
ks::LibraryFilter musicLibraries(const ks::LibraryFilter& selected, const QList<ks::Library>& libraries,
                                 const QSet<QString>& bookLibraries);

// The music albums of the selection: `load` is asked for the music libraries (none meaning all)
// unless that leaves no library at all.
using AlbumLoad = std::function<QCoro::Task<QList<ks::Album>>(ks::LibraryFilter libraryIds)>;
QCoro::Task<QList<ks::Album>> musicAlbumsOf(AlbumLoad load, ks::LibraryFilter selected, QList<ks::Library> libraries,
                                            QSet<QString> bookLibraries);

// Whether a shelved book belongs to what the library screens show now (`selected` is none when
// every library is shown).
bool bookOnShow(const Book& book, const ks::LibraryFilter& selected, const CombinedBackend& combined);

} // namespace app
