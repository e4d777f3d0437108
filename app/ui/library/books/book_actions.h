#pragma once

#include "app/books/book.h"
#include "app/books/book_place.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/library/common/library_context.h"
#include "ks_core/models/album.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

class AppSettings;

// The audiobook services the screens share: whether an album is a book, its menu entries,
// playing it as a book, shelving it, the bookmark prompt, and the album record of a book.
class BookActions {
public:
    // The libraries the user marked as audiobook libraries ("books.libraries"); empty without
    // settings.
    static QSet<QString> libraries(const AppSettings* settings);
    // Whether the album is a book: it lies in an audiobook library or has an audiobook genre.
    static bool isBook(const LibraryContext& context, const ks::Album& album);

    // "Play as audiobook": plays the album as a book.
    static FxMenuEntry playAsBookEntry(const LibraryContext& context, const ks::Album& album);
    // "Add to bookshelf" for an album that is not on the shelf, else "Remove from bookshelf",
    // which takes it off at once; none without a bookshelf.
    static std::optional<FxMenuEntry> shelfEntry(const LibraryContext& context, const ks::Album& album);

    // Plays the album as a book, from its track `fromTrack` when given (and found), else from its
    // remembered place; `tracks` spares reading the album's tracks. A book already in the player
    // only jumps to that part, or resumes. Completes when the player was asked to start.
    static QCoro::Task<void> play(LibraryContext context, ks::Album album,
                                  std::optional<QList<ks::Track>> tracks = std::nullopt,
                                  std::optional<QString> fromTrack = std::nullopt);
    // Puts the album on the bookshelf and says so; nothing for an album without tracks or when
    // its tracks cannot be read.
    static QCoro::Task<void> addToShelf(LibraryContext context, ks::Album album);
    // The album record of a book, for the pages and links that open it as an album.
    static ks::Album albumOf(const Book& book);

    // Marks the place where the playing audiobook stands now, then asks for an optional note
    // ("Bookmark at <time>") and adds the mark unless the prompt is cancelled. Nothing happens
    // without a book in the player, its place or a bookshelf.
    static QCoro::Task<void> addBookmark(LibraryContext context);
    // The same for a book and the place it stood at when the user asked.
    static QCoro::Task<void> addBookmarkAt(LibraryContext context, Book book, BookPlace place);
};

// The texts of the book actions.
namespace book_text {
QString addedToShelf(const QString& title);
} // namespace book_text

} // namespace app
