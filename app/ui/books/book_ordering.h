#pragma once

#include "app/books/book.h"
#include "app/books/bookshelf.h"
#include "ks_core/models/album.h"
#include "ks_core/music_backend.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

class CombinedBackend;

// How the books screen orders and groups the book albums, and what it reads off the shelf: the
// books in progress and how far each one has been heard.
class BookOrdering {
public:
    // What an album is credited with for grouping: its own narrator, series and part, else
    // those of the shelf book made from it.
    struct Credits {
        std::optional<QString> narrator;
        std::optional<QString> series;
        std::optional<double> part;
    };
    // A heading (none for the books that have none) and its albums in order.
    struct Group {
        std::optional<QString> heading;
        QList<ks::Album> albums;
    };

    // Lower-cased, then by UTF-16 code units.
    static bool byTitle(const ks::Album& a, const ks::Album& b);
    // By artist, then year (a missing year first), then title.
    static bool byAuthor(const ks::Album& a, const ks::Album& b);
    // Newest first; a missing date last.
    static bool byAdded(const ks::Album& a, const ks::Album& b);
    // The heading trimmed and lower-cased, without a leading "the ".
    static QString headingKey(const QString& heading);

    static Credits creditsOf(const ks::Album& album, const QList<ShelfBook>& shelf);
    // A sorted copy: by title, by date added, else by author.
    static QList<ks::Album> sorted(const QList<ks::Album>& albums, BookOrder order);
    // The groups of the series or narrator order, from the albums in the listing's order; the
    // books without a name come last, under no heading. Empty for the other orders.
    static QList<Group> grouped(const QList<ks::Album>& albums, BookOrder order, const QList<ShelfBook>& shelf);

    // The books in progress, most recently heard first: the shelf's books of the connected
    // sources that were played and not finished, and that belong to the libraries shown.
    static QList<ShelfBook> booksGoing(const Bookshelf* shelf, const CombinedBackend& library,
                                       const ks::LibraryFilter& selection);
    // How much of the book has been heard, 0 to 1 (1 once finished).
    static double fraction(const ShelfBook& entry);
    // Whether the card of this entry carries the progress badge: finished, or played once.
    static bool showsProgress(const ShelfBook& entry);
    // The time left at the book's speed, as the continue card says it.
    static QString leftText(const ShelfBook& entry);
};

} // namespace app
