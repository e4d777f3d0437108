#pragma once

#include "app/books/book.h"
#include "app/books/book_place.h"
#include "app/ui/library/library_context.h"
#include "ks_core/models/album.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

namespace app {

class AppSettings;

// The audiobook services the screens share.
class BookActions {
public:
    // The libraries the user marked as audiobook libraries ("books.libraries"); empty without
    // settings.
    static QSet<QString> libraries(const AppSettings* settings);
    // The album record of a book, for the pages and links that open it as an album.
    static ks::Album albumOf(const Book& book);

    // Marks the place where the playing audiobook stands now, then asks for an optional note
    // ("Bookmark at <time>") and adds the mark unless the prompt is cancelled. Nothing happens
    // without a book in the player, its place or a bookshelf.
    static QCoro::Task<void> addBookmark(LibraryContext context);
    // The same for a book and the place it stood at when the user asked.
    static QCoro::Task<void> addBookmarkAt(LibraryContext context, Book book, BookPlace place);
};

} // namespace app
