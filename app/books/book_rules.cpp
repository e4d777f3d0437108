/*
 * Separates audiobooks from music by library, genre and file ending, and applies that to albums,
 * library selections and shelved books. musicAlbumsOf joins the steps: musicLibraries narrows the
 * selection, the given loader fetches, and musicAlbums drops the books that remain. Throughout, a
 * filter of none means all libraries, while an empty set means no library, and the two must not be
 * mixed up.
 */
#include "app/books/book_rules.h"

#include "app/core/combined/combined_backend.h"

#include <algorithm>

namespace app {

namespace {

bool endsWithM4b(const QString& text) { return text.endsWith(QStringLiteral(".m4b"), Qt::CaseInsensitive); }

} // namespace

bool isBookGenre(const QString& genre) {
    // Names are listed in lower case because the genre is lowered before the lookup. The whole
    // genre has to match: " Audiobook " does, "Audiobook Fantasy" does not.
    static const QSet<QString> names{
        QStringLiteral("audiobook"),   QStringLiteral("audiobooks"), QStringLiteral("audio book"),
        QStringLiteral("audio books"), QStringLiteral("audiolibro"), QStringLiteral("audiolibros"),
        QStringLiteral("hörbuch"),     QStringLiteral("hörbücher"),  QStringLiteral("livre audio"),
        QStringLiteral("livres audio"), QStringLiteral("luisterboek"), QStringLiteral("ljudbok"),
        QStringLiteral("lydbog"),      QStringLiteral("lydbok")};
    return names.contains(genre.trimmed().toLower());
}

bool isBookTrack(const ks::Track& track, const QSet<QString>& bookLibraries) {
    if (bookLibraries.contains(track.library.id)) return true;
    for (const QString& genre : track.genres)
        if (isBookGenre(genre)) return true;
    if (track.file && endsWithM4b(*track.file)) return true;
    // The media key is tested even when the track has a file with another ending.
    return endsWithM4b(track.mediaKey);
}

// Only the library and the genres count here; the file endings of an album's tracks are not looked
// at.
bool isBookAlbum(const ks::Album& album, const QSet<QString>& bookLibraries) {
    if (bookLibraries.contains(album.library.id)) return true;
    for (const QString& genre : album.genres)
        if (isBookGenre(genre)) return true;
    return false;
}

QList<ks::Album> musicAlbums(const QList<ks::Album>& albums, const QSet<QString>& bookLibraries) {
    // Most lists hold no audiobook: those are handed back shared, without copying an album.
    const auto firstBook = std::find_if(albums.cbegin(), albums.cend(),
                                        [&](const ks::Album& album) { return isBookAlbum(album, bookLibraries); });
    if (firstBook == albums.cend()) return albums;
    // Everything before the first book has already been tested as music and is copied without a
    // second test.
    QList<ks::Album> out(albums.cbegin(), firstBook);
    for (auto it = std::next(firstBook); it != albums.cend(); ++it)
        if (!isBookAlbum(*it, bookLibraries)) out.append(*it);
    return out;
}

ks::LibraryFilter musicLibraries(const ks::LibraryFilter& selected, const QList<ks::Library>& libraries,
                                 const QSet<QString>& bookLibraries) {
    if (bookLibraries.isEmpty()) return selected;
    QSet<QString> ids;
    if (selected) {
        ids = *selected;
    } else {
        for (const ks::Library& library : libraries) ids.insert(library.id);
    }
    // The result can be an empty set: selection {1, 2} less books {2} leaves {1}, less books {1,
    // 2} leaves nothing.
    return ids.subtract(bookLibraries);
}

// The arguments are taken by value, since the coroutine may suspend and outlive the caller's
// variables.
QCoro::Task<QList<ks::Album>> musicAlbumsOf(AlbumLoad load, ks::LibraryFilter selected, QList<ks::Library> libraries,
                                            QSet<QString> bookLibraries) {
    const ks::LibraryFilter music = musicLibraries(selected, libraries, bookLibraries);
    // An empty set ends here without a load; none goes on and asks for all libraries.
    if (music && music->isEmpty()) co_return QList<ks::Album>{};
    const QList<ks::Album> albums = co_await load(music);
    // A library of music can still hold albums with a book genre, so the loaded list is filtered
    // too.
    co_return musicAlbums(albums, bookLibraries);
}

bool bookOnShow(const Book& book, const ks::LibraryFilter& selected, const CombinedBackend& combined) {
    // Without a part or a library id there is nothing to judge by, and the book is shown.
    // Otherwise its first part's library stands for the whole book.
    if (book.files.isEmpty()) return true;
    const QString library = book.files.first().library.id;
    if (library.isEmpty()) return true;
    // This test comes first, so an opened item is shown even when its source is off or its library
    // is not selected.
    if (combined.isOpenedItem(library)) return true;
    const std::optional<QString> tag = CombinedBackend::tagOf(library);
    // A library that is off hides the book even if the selection contains it.
    if (tag && combined.isOff(*tag, ks::Library{CombinedBackend::raw(library), {}})) return false;
    if (selected) return selected->contains(library);
    return true;
}

} // namespace app
