/*
 * Sorts book albums, gathers them under series or narrator headings, and works out how far a shelf
 * book has been heard. For grouping, an album's credits are resolved first, with the shelf book of
 * the same id filling the gaps; then the headings are sorted, and last the albums under them. The
 * functions keep no state between calls, so a result is as fresh as the album list and the shelf
 * handed in.
 */
#include "app/ui/books/book_ordering.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/ui/library/books/book_labels.h"

#include <QHash>

#include <algorithm>

namespace app {

namespace {

// Names that differ just in case compare equal, which leaves the decision to the caller's next
// criterion or to the stable sort.
int lowerCompare(const QString& a, const QString& b) { return a.toLower().compare(b.toLower(), Qt::CaseSensitive); }

// A name that counts: present and not blank once trimmed.
std::optional<QString> trimmedName(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The hash points into the list passed in, so that list must outlive it and stay unmodified. With
// a repeated id the first entry wins, the same one creditsOf finds by walking the list.
QHash<QString, const ShelfBook*> shelfById(const QList<ShelfBook>& shelf) {
    QHash<QString, const ShelfBook*> found;
    for (const ShelfBook& entry : shelf)
        if (!found.contains(entry.book.id)) found.insert(entry.book.id, &entry);
    return found;
}

// A blank narrator or series on the album counts as missing. Series and part come from the same
// source, because a part number of the shelf book may not fit a series named by the album. So an
// album with a series but no part stays without a part, even if the shelf book has one.
BookOrdering::Credits creditsWith(const ks::Album& album, const ShelfBook* entry) {
    BookOrdering::Credits credits;
    credits.narrator = trimmedName(album.narrator) ? album.narrator : entry ? entry->book.narrator : std::nullopt;
    if (trimmedName(album.series)) {
        credits.series = album.series;
        credits.part = album.seriesPart;
    } else if (entry) {
        credits.series = entry->book.series;
        credits.part = entry->book.seriesPart;
    }
    return credits;
}

} // namespace

bool BookOrdering::byTitle(const ks::Album& a, const ks::Album& b) { return lowerCompare(a.sortTitle, b.sortTitle) < 0; }

bool BookOrdering::byAuthor(const ks::Album& a, const ks::Album& b) {
    if (const int artist = lowerCompare(a.artistName, b.artistName); artist != 0) return artist < 0;
    const qint64 yearA = a.year.value_or(0);
    const qint64 yearB = b.year.value_or(0);
    if (yearA != yearB) return yearA < yearB;
    return byTitle(a, b);
}

bool BookOrdering::byAdded(const ks::Album& a, const ks::Album& b) {
    const ks::TimePoint epoch{};
    return a.added.value_or(epoch) > b.added.value_or(epoch);
}

QString BookOrdering::headingKey(const QString& heading) {
    QString key = heading.trimmed().toLower();
    // Runs after the trim, so " The Expanse" becomes "expanse" and sorts under e. A heading of
    // just "The" has no space left to match and stays "the".
    if (key.startsWith(QLatin1String("the "))) key.remove(0, 4);
    return key;
}

BookOrdering::Credits BookOrdering::creditsOf(const ks::Album& album, const QList<ShelfBook>& shelf) {
    for (const ShelfBook& entry : shelf)
        if (entry.book.id == album.id) return creditsWith(album, &entry);
    return creditsWith(album, nullptr);
}

QList<ks::Album> BookOrdering::sorted(const QList<ks::Album>& albums, BookOrder order) {
    QList<ks::Album> copy = albums;
    switch (order) {
    case BookOrder::title: std::stable_sort(copy.begin(), copy.end(), byTitle); break;
    case BookOrder::added: std::stable_sort(copy.begin(), copy.end(), byAdded); break;
    // The two grouped orders share the author sort here, since their real arrangement comes from
    // grouped().
    case BookOrder::author:
    case BookOrder::series:
    case BookOrder::narrator: std::stable_sort(copy.begin(), copy.end(), byAuthor); break;
    }
    return copy;
}

QList<BookOrdering::Group> BookOrdering::grouped(const QList<ks::Album>& albums, BookOrder order,
                                                 const QList<ShelfBook>& shelf) {
    if (order != BookOrder::series && order != BookOrder::narrator) return {};
    const bool bySeries = order == BookOrder::series;
    const QHash<QString, const ShelfBook*> entries = shelfById(shelf);

    struct Member {
        ks::Album album;
        std::optional<double> part;
    };
    // The hashes have no order of their own, so this list remembers the names as they first
    // appear.
    QList<QString> keys;
    QHash<QString, QString> headings;
    QHash<QString, QList<Member>> members;
    QList<ks::Album> ungrouped;
    for (const ks::Album& album : albums) {
        const Credits credits = creditsWith(album, entries.value(album.id, nullptr));
        const std::optional<QString> name = trimmedName(bySeries ? credits.series : credits.narrator);
        if (!name) {
            ungrouped.append(album);
            continue;
        }
        // Case and outer spaces do not split a group: "Dune" followed by " dune" gives one group,
        // headed "Dune", the spelling met first.
        const QString key = name->toLower();
        if (!headings.contains(key)) {
            keys.append(key);
            headings.insert(key, *name);
        }
        members[key].append(Member{album, credits.part});
    }

    // Headings sort by headingKey, not by the group's key. "The Expanse" and "Expanse" therefore
    // stay two groups but compare equal, and the stable sort leaves them in order of first
    // appearance.
    std::stable_sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
        return headingKey(headings.value(a)).compare(headingKey(headings.value(b)), Qt::CaseSensitive) < 0;
    });

    // Numbered parts come first, ascending, as in 1, 2.5, 3, and books without a number follow.
    // Equal numbers, or none on both sides, fall back to byAuthor.
    const auto inSeries = [](const Member& a, const Member& b) {
        if (a.part && b.part && *a.part != *b.part) return *a.part < *b.part;
        if (a.part.has_value() != b.part.has_value()) return a.part.has_value();
        return byAuthor(a.album, b.album);
    };
    QList<Group> groups;
    groups.reserve(keys.size() + 1);
    for (const QString& key : std::as_const(keys)) {
        QList<Member> list = members.value(key);
        std::stable_sort(list.begin(), list.end(),
                         [&](const Member& a, const Member& b) { return bySeries ? inSeries(a, b) : byAuthor(a.album, b.album); });
        Group group{headings.value(key), {}};
        group.albums.reserve(list.size());
        for (const Member& member : std::as_const(list)) group.albums.append(member.album);
        groups.append(std::move(group));
    }
    if (!ungrouped.isEmpty()) {
        std::stable_sort(ungrouped.begin(), ungrouped.end(), byAuthor);
        groups.append(Group{std::nullopt, ungrouped});
    }
    return groups;
}

QList<ShelfBook> BookOrdering::booksGoing(const Bookshelf* shelf, const CombinedBackend& library,
                                          const ks::LibraryFilter& selection) {
    if (!shelf) return {};
    QList<ShelfBook> going;
    for (const ShelfBook& entry : shelf->booksFor(library)) {
        // Entries are appended in the order booksFor gave them; nothing here sorts them again.
        if (entry.place.finished || !entry.place.at) continue;
        if (bookOnShow(entry.book, selection, library)) going.append(entry);
    }
    return going;
}

double BookOrdering::fraction(const ShelfBook& entry) {
    // Tested before the length, so a finished book counts as 1 even if its length is zero or its
    // place lies short of the end.
    if (entry.place.finished) return 1;
    const qint64 total = std::chrono::duration_cast<std::chrono::milliseconds>(entry.book.length()).count();
    // Keeps the division below from a zero total. With 6 h in total and 90 min heard, the result
    // is 5400000 / 21600000 = 0.25.
    if (total <= 0) return 0;
    const qint64 heard = std::chrono::duration_cast<std::chrono::milliseconds>(entry.book.elapsed(entry.place)).count();
    return std::clamp(double(heard) / double(total), 0.0, 1.0);
}

bool BookOrdering::showsProgress(const ShelfBook& entry) { return entry.place.finished || entry.place.at.has_value(); }

QString BookOrdering::leftText(const ShelfBook& entry) {
    const ks::Duration rest = entry.book.length() - entry.book.elapsed(entry.place);
    const double speed = entry.place.speed > 0 ? entry.place.speed : 1.0;
    // A place past the end would give a negative rest, which is held at 0. Three hours left at
    // speed 1.5 come out as about two; a speed of 0 or less counted as 1 above.
    const auto atSpeed = ks::Duration(qint64(double(std::max<qint64>(0, rest.count())) * (1.0 / speed)));
    return BookLabels::bookLeftLabel(atSpeed);
}

} // namespace app
