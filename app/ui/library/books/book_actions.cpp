/*
 * Plays albums as audiobooks, keeps them on the bookshelf and sets bookmarks, and builds the menu
 * entries that start the first two. Menu taps run the coroutines detached with their own copies of
 * context and album. Playing and shelving both read the album's tracks and build a book from them,
 * and playing then combines that book with the place stored on the shelf.
 */
#include "app/ui/library/books/book_actions.h"

#include "app/books/book_rules.h"
#include "app/books/bookshelf.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/library/common/play_actions.h"
#include "ks_core/base/detached_task.h"

namespace app {

QString book_text::addedToShelf(const QString& title) {
    return QStringLiteral("Added %1 to your bookshelf").arg(title);
}

QSet<QString> BookActions::libraries(const AppSettings* settings) {
    if (!settings) return {};
    const QStringList ids = settings->bookLibraries();
    return QSet<QString>(ids.begin(), ids.end());
}

bool BookActions::isBook(const LibraryContext& context, const ks::Album& album) {
    return isBookAlbum(album, context.menu.books());
}

FxMenuEntry BookActions::playAsBookEntry(const LibraryContext& context, const ks::Album& album) {
    FxMenuEntry entry;
    entry.label = QStringLiteral("Play as audiobook");
    entry.icon = QStringLiteral("audiobook");
    // Captures by value, since the tap comes after this function has returned.
    entry.onTap = [context, album] {
        ks::runDetached(play(context, album), QStringLiteral("audiobook not played: "));
    };
    return entry;
}

std::optional<FxMenuEntry> BookActions::shelfEntry(const LibraryContext& context, const ks::Album& album) {
    Bookshelf* shelf = context.shelf;
    if (!shelf) return std::nullopt;
    FxMenuEntry entry;
    entry.icon = QStringLiteral("audiobook");
    // The choice between adding and removing is made when the entry is built, not when it is
    // tapped.
    if (shelf->find(album.id)) {
        entry.label = QStringLiteral("Remove from bookshelf");
        // The guarded pointer turns the tap into a no-op if the shelf is destroyed while the menu
        // is open.
        QPointer<Bookshelf> kept = shelf;
        entry.onTap = [kept, id = album.id] {
            if (kept) kept->remove(id);
        };
    } else {
        entry.label = QStringLiteral("Add to bookshelf");
        entry.onTap = [context, album] {
            ks::runDetached(addToShelf(context, album), QStringLiteral("audiobook not shelved: "));
        };
    }
    return entry;
}

// Plays the album from a given track, or from the shelved place when no track is named. Tracks the
// caller already has spare the library read; a failure of that read is not caught here and reaches
// the caller.
QCoro::Task<void> BookActions::play(LibraryContext context, ks::Album album, std::optional<QList<ks::Track>> tracks,
                                    std::optional<QString> fromTrack) {
    CombinedBackend* library = context.library();
    PlayerService* player = context.player;
    BookPlayer* books = context.books;
    if (!library || !player || !books) co_return;
    QPointer<Bookshelf> shelf = context.shelf;
    const AppSettings* settings = context.menu.settings;
    // Without settings, parts resume at their last place.
    const bool resume = !settings || settings->booksFrom() == PlayFrom::lastPlace;

    // Not one expression: GCC 12 destroys the temporaries of a conditional around co_await twice.
    QList<ks::Track> parts;
    if (tracks) parts = *tracks;
    else parts = co_await library->tracksForAlbum(album.id);
    const Book book = Book::ofAlbum(album, std::move(parts));
    if (book.files.isEmpty()) co_return;

    std::optional<int> start;
    // The index found counts in the book's files, not in the track list passed in. An id that
    // matches no file leaves the start unset, and the book plays as if no track had been named.
    if (fromTrack) {
        for (qsizetype i = 0; i < book.files.size(); ++i)
            if (book.files[i].id == *fromTrack) {
                start = int(i);
                break;
            }
    }

    // When the player already holds this book it is not loaded again: it jumps to the requested
    // part or simply plays on, and the shelved place is not consulted.
    if (books->book() && books->book()->id == book.id) {
        if (start) co_await books->playPart(*start);
        else co_await player->play();
        co_return;
    }

    // Looked up after the track read, so it reflects the shelf as it stands now; a shelf destroyed
    // in the meantime counts as not shelved.
    const std::optional<ShelfBook> shelved = shelf ? shelf->find(book.id) : std::nullopt;
    BookPlace place;
    // If the third file was asked for, the file index is 2 and the offset is that part's stored
    // place, or zero when none is stored or resuming is off. A shelved book keeps its speed,
    // others get 1.0, and the finished flag is cleared because listening starts again.
    if (start) {
        place.file = *start;
        if (resume && shelf) place.offset = shelf->partPlace(book.id, *start).value_or(ks::Duration{0});
        place.speed = shelved ? shelved->place.speed : 1.0;
        place.finished = false;
    } else if (shelved) {
        place = shelved->place;
    }
    // The last argument is true only when no particular part was requested.
    co_await books->playBook(library, book, place, !start.has_value());
}

QCoro::Task<void> BookActions::addToShelf(LibraryContext context, ks::Album album) {
    CombinedBackend* library = context.library();
    QPointer<Bookshelf> shelf = context.shelf;
    if (!library || !shelf) co_return;
    const ContextToasts toasts(context);
    QList<ks::Track> tracks;
    try {
        tracks = co_await library->tracksForAlbum(album.id);
    } catch (...) {
        // A failed read ends quietly: nothing is shelved and no message appears.
        co_return;
    }
    // The shelf is tested again because it may have been destroyed during the read.
    if (tracks.isEmpty() || !shelf) co_return;
    shelf->add(library, Book::ofAlbum(album, tracks));
    toasts.info(book_text::addedToShelf(album.title));
}

ks::Album BookActions::albumOf(const Book& book) {
    ks::Album album;
    album.id = book.id;
    album.title = book.title;
    album.sortTitle = book.title;
    album.artistName = book.author;
    // The first file stands for the whole book here; with no files these three fields keep their
    // defaults.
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
    // Copies the book out of the player before the prompt opens, so the mark stays with the book
    // that was playing at the request.
    co_await addBookmarkAt(std::move(context), *player->book(), *place);
}

QCoro::Task<void> BookActions::addBookmarkAt(LibraryContext context, Book book, BookPlace place) {
    Bookshelf* shelf = context.shelf;
    if (!shelf) co_return;
    // The mark keeps the place of the moment it was asked for, however long the note takes.
    BookMark mark;
    mark.file = place.file;
    mark.offset = place.offset;
    // The time is also taken before the prompt, so it tells when the mark was requested, not when
    // the note was finished.
    mark.made = ks::TimePoint(std::chrono::milliseconds(context.nowMs()));
    const QString title = QStringLiteral("Bookmark at ") + formatDuration(book.elapsed(place));

    const std::optional<QString> note =
        co_await PlayActions::promptForName(context, title, QString(), QStringLiteral("Note (optional)"));
    if (!note) co_return;
    // A note of blanks only is trimmed to an empty one, and the mark is still added.
    mark.note = note->trimmed();
    shelf->addMark(book.id, mark);
}

} // namespace app
