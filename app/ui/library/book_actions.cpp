/*
 * Turns book data into what the library screens use and adds bookmarks. The bookmark for the
 * playing book first captures the book and its place, then hands both to the general form, which
 * prompts for a note and stores the mark on the shelf.
 */
#include "app/ui/library/book_actions.h"

#include "app/books/bookshelf.h"
#include "app/playback/book_player.h"
#include "app/state/app_settings.h"
#include "app/ui/fx/credit_lines.h"
#include "app/ui/library/play_actions.h"

namespace app {

QSet<QString> BookActions::libraries(const AppSettings* settings) {
    if (!settings) return {};
    const QStringList ids = settings->bookLibraries();
    return QSet<QString>(ids.begin(), ids.end());
}

ks::Album BookActions::albumOf(const Book& book) {
    ks::Album album;
    album.id = book.id;
    album.title = book.title;
    album.sortTitle = book.title;
    album.artistName = book.author;
    // A book without files leaves library, artist id and genres at their defaults, as only a track
    // can supply them.
    if (!book.files.isEmpty()) {
        const ks::Track& first = book.files.first();
        album.library = first.library;
        album.artistId = first.artistId;
        album.genres = first.genres;
    }
    album.compilation = false;
    album.thumb = book.thumb;
    album.narrator = book.narrator;
    album.series = book.series;
    album.seriesPart = book.seriesPart;
    return album;
}

QCoro::Task<void> BookActions::addBookmark(LibraryContext context) {
    BookPlayer* player = context.books;
    Bookshelf* shelf = context.shelf;
    if (!player || !shelf || !player->book()) co_return;
    const std::optional<BookPlace> place = player->bookPlace();
    if (!place) co_return;
    // Book and place are passed by value, so a change of book in the player during the prompt does
    // not alter what gets marked.
    co_await addBookmarkAt(std::move(context), *player->book(), *place);
}

QCoro::Task<void> BookActions::addBookmarkAt(LibraryContext context, Book book, BookPlace place) {
    Bookshelf* shelf = context.shelf;
    if (!shelf) co_return;
    // The mark keeps the place of the moment it was asked for, however long the note takes.
    BookMark mark;
    mark.file = place.file;
    mark.offset = place.offset;
    mark.made = ks::TimePoint(std::chrono::milliseconds(context.nowMs()));
    const QString title = QStringLiteral("Bookmark at ") + formatDuration(book.elapsed(place));

    const std::optional<QString> note =
        co_await PlayActions::promptForName(context, title, QString(), QStringLiteral("Note (optional)"));
    // Only a missing value means cancelled; an empty note still adds the mark.
    if (!note) co_return;
    mark.note = note->trimmed();
    shelf->addMark(book.id, mark);
}

} // namespace app
