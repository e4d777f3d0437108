// How the books screen orders and groups its albums and reads the shelf: series and narrator
// groups (names compared trimmed and without case, a leading "the" ignored for sorting, parts in
// number order, a shelf book's credits for an album without its own), the five orders, the
// listened fraction and the time left at the book's speed.
#include "app/ui/books/book_ordering.h"

#include <gtest/gtest.h>

using namespace app;
using namespace std::chrono_literals;

namespace {
namespace book_ordering {

ks::Album book(const QString& id, const QString& title, const QString& author, std::optional<qint64> year = std::nullopt) {
    ks::Album album;
    album.id = id;
    album.title = title;
    album.sortTitle = title;
    album.artistName = author;
    album.year = year;
    album.genres = {QStringLiteral("Audiobook")};
    return album;
}

ks::Album inSeries(ks::Album album, const QString& series, std::optional<double> part) {
    album.series = series;
    album.seriesPart = part;
    return album;
}

QStringList idsOf(const QList<ks::Album>& albums) {
    QStringList ids;
    for (const ks::Album& album : albums) ids << album.id;
    return ids;
}

// Each group as "heading: id id id", "-" for the group without a heading.
QStringList groupsOf(const QList<BookOrdering::Group>& groups) {
    QStringList shown;
    for (const BookOrdering::Group& group : groups) shown << group.heading.value_or(QStringLiteral("-")) + ": " + idsOf(group.albums).join(' ');
    return shown;
}

ShelfBook shelved(const QString& id, QList<int> partSeconds, BookPlace place) {
    ShelfBook entry;
    entry.book.id = id;
    entry.book.title = id;
    for (int seconds : partSeconds) {
        ks::Track part;
        part.id = id + QString::number(entry.book.files.size());
        part.duration = std::chrono::seconds(seconds);
        entry.book.files.append(part);
    }
    entry.place = place;
    return entry;
}

TEST(BookOrdering, seriesGroupsJoinNamesSortTheirHeadingsAndNumberTheirParts) {
    const QList<ks::Album> listing{
        inSeries(book("h1", "Dockside", "Ada Vale"), "Harbor Tales", 2),
        inSeries(book("h2", "Anchors", "Ada Vale"), " harbor tales ", 1),
        inSeries(book("r1", "Milestones", "Bo Ek"), "The Long Road", 10),
        inSeries(book("r2", "Turnings", "Bo Ek"), "The Long Road", 2.5),
        inSeries(book("r3", "Gravel", "Bo Ek"), "The Long Road", 1),
        inSeries(book("r4", "Unnumbered B", "Cy Lund", 2001), "The Long Road", std::nullopt),
        inSeries(book("r5", "Unnumbered A", "Cy Lund", 1999), "The Long Road", std::nullopt),
        inSeries(book("l1", "Short Cut", "Dee Fox"), "Long Road", 1),
        book("n2", "Loose Pages", "Zed Orr"),
        inSeries(book("n1", "Blank Series", "Al Moss"), "   ", 3),
        book("s1", "Shelved", "Eve Park"),
    };
    // An album without a series takes the shelf book's series and part.
    ShelfBook fromShelf = shelved("s1", {60}, {});
    fromShelf.book.series = QStringLiteral("Harbor Tales");
    fromShelf.book.seriesPart = 1.5;

    EXPECT_EQ(groupsOf(BookOrdering::grouped(listing, BookOrder::series, {fromShelf})),
              (QStringList{"Harbor Tales: h2 s1 h1",
                           // "The Long Road" and "Long Road" share the key "long road": next to each other.
                           "The Long Road: r3 r2 r1 r5 r4", "Long Road: l1",
                           // No series, or a blank one: last, by author.
                           "-: n1 n2"}));
    // Without the shelf the shelved album has no series.
    EXPECT_EQ(groupsOf(BookOrdering::grouped(listing, BookOrder::series, {})).last(), QStringLiteral("-: n1 s1 n2"));
    EXPECT_TRUE(BookOrdering::grouped(listing, BookOrder::author, {}).isEmpty());
}

TEST(BookOrdering, narratorGroupsTakeTheShelfNarratorAndSortByAuthor) {
    ks::Album told = book("a", "Tides", "Mo Rye");
    told.narrator = QStringLiteral("Ina Holt");
    ks::Album alsoTold = book("b", "Reefs", "Kai Ash");
    alsoTold.narrator = QStringLiteral(" ina holt");
    const ks::Album viaShelf = book("c", "Shoals", "Lu Wei");
    const ks::Album nobody = book("d", "Silence", "Ann Bo");
    ShelfBook entry = shelved("c", {60}, {});
    entry.book.narrator = QStringLiteral("Ola Berg");
    EXPECT_EQ(groupsOf(BookOrdering::grouped({told, alsoTold, viaShelf, nobody}, BookOrder::narrator, {entry})),
              (QStringList{"Ina Holt: b a", "Ola Berg: c", "-: d"}));
}

TEST(BookOrdering, eachOrderSortsTheGrid) {
    ks::Album a = book("a", "beta", "Ann", 2005);
    ks::Album b = book("b", "Alpha", "ann", 1990);
    ks::Album c = book("c", "Gamma", "Ann"); // no year: before the others of the author
    ks::Album d = book("d", "delta", "Bea", 1980);
    a.added = ks::TimePoint(std::chrono::seconds(3000));
    b.added = ks::TimePoint(std::chrono::seconds(1000));
    d.added = ks::TimePoint(std::chrono::seconds(2000)); // c has no date: last
    const QList<ks::Album> all{a, b, c, d};
    const struct {
        BookOrder order;
        QStringList ids;
    } cases[] = {
        {BookOrder::author, {"c", "b", "a", "d"}},
        {BookOrder::title, {"b", "a", "d", "c"}},
        {BookOrder::added, {"a", "d", "b", "c"}},
        {BookOrder::series, {"c", "b", "a", "d"}},
        {BookOrder::narrator, {"c", "b", "a", "d"}},
    };
    for (const auto& each : cases) EXPECT_EQ(idsOf(BookOrdering::sorted(all, each.order)), each.ids) << labelOf(each.order).toStdString();
    EXPECT_EQ(BookOrdering::headingKey(QStringLiteral("  The Long Road ")), QStringLiteral("long road"));
    EXPECT_EQ(BookOrdering::headingKey(QStringLiteral("Theory")), QStringLiteral("theory"));
}

TEST(BookOrdering, fractionAndTimeLeftFollowThePlaceAndSpeed) {
    const ks::TimePoint heard(std::chrono::seconds(100));
    const struct {
        QList<int> parts;
        BookPlace place;
        double fraction;
        QString left;
    } cases[] = {
        // Half of the first of two 10-minute parts: a quarter heard, 15 minutes left.
        {{600, 600}, BookPlace{0, 300s, 1.0, false, heard}, 0.25, "15min left"},
        // The same at double speed: half the time left.
        {{600, 600}, BookPlace{0, 300s, 2.0, false, heard}, 0.25, "7min left"},
        {{3600, 3630}, BookPlace{0, 0s, 1.0, false, heard}, 0, "2h left"},
        {{3900}, BookPlace{0, 0s, 1.0, false, heard}, 0, "1h 5min left"},
        {{60}, BookPlace{0, 0s, 1.0, false, heard}, 0, "1min left"},
        {{60}, BookPlace{0, 100ms, 1.0, false, heard}, 0.1 / 60, "Under a minute left"},
        // A place past the end: all heard, under a minute left.
        {{60}, BookPlace{3, 30s, 1.0, false, heard}, 1, "Under a minute left"},
        // No length on record.
        {{0}, BookPlace{0, 30s, 1.0, false, heard}, 0, "Under a minute left"},
        {{600}, BookPlace{0, 0s, 1.0, true, heard}, 1, "10min left"},
    };
    for (const auto& each : cases) {
        const ShelfBook entry = shelved(QStringLiteral("x"), each.parts, each.place);
        EXPECT_NEAR(BookOrdering::fraction(entry), each.fraction, 1e-12) << each.left.toStdString();
        EXPECT_EQ(BookOrdering::leftText(entry), each.left);
    }
    EXPECT_FALSE(BookOrdering::showsProgress(shelved(QStringLiteral("never"), {60}, BookPlace{})));
    EXPECT_TRUE(BookOrdering::showsProgress(shelved(QStringLiteral("done"), {60}, BookPlace{0, 0s, 1.0, true, std::nullopt})));
}

} // namespace book_ordering
} // namespace
