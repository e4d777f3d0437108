#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace ks {

class LocalDb;

// The text by which the local tracks or albums are searched, held in memory so that a search need
// not fold every name again: each row's searched columns as the connection's lower() gives them,
// in the order of the SQL search (lowered sort title, then row id).
//
// A search here finds exactly the rows and the order of the SQL search
//   WHERE [library_id IN (...) AND] (lower(title) LIKE ?1 OR lower(artist) LIKE ?1 ...)
//   ORDER BY lower(sort_title), [library_id, key or] id LIMIT ?
// with ?1 the escaped pattern '%' || text || '%': LIKE compares the folded text character by
// character (its own case folding only touches ASCII letters, which lower() has already folded),
// so a match is the query's UTF-8 bytes found in one column's UTF-8 bytes. SQLite reads both texts
// only up to their first NUL, and so does this.
class SearchText {
public:
    // Tracks by title, artist and album; under a folder choice, ties of one sort title by folder,
    // then row id. Reads in the connection's current transaction.
    static SearchText tracks(LocalDb& db);
    // Albums by title and artist name; under a folder choice, ties by folder, then key.
    static SearchText albums(LocalDb& db);

    // Whether `text` (a lowered query as UTF-8) is searched here as the SQL would: not empty, no
    // NUL in it (where SQLite would stop reading the pattern) and far below SQLite's longest pattern.
    static bool answers(const QByteArray& text);

    // The row ids of at most `limit` rows (all of them when `limit` is negative, as SQLite's
    // LIMIT) of which a searched column holds `text`, in the SQL's order; with `libraries`, only
    // rows of those folders.
    QList<qint64> find(const QByteArray& text, qint64 limit, const std::optional<QList<qint64>>& libraries) const;

    qsizetype size() const { return qsizetype(entries_.size()); }

private:
    struct Entry {
        qint64 id = 0;
        qint64 library = 0;
        qint32 sortRank = 0;   // equal for rows of one lowered sort title, growing in its order
        qint32 chosenRank = 0; // the place in the order under a folder choice
        qsizetype end = 0;     // where the entry's text ends in text_ (it starts where the one before ends)
    };

    // `sql` gives id, library_id, the tie under a folder choice (NULL: the row id), the searched
    // columns, and last the sort key, in the order of the search without a folder choice.
    static SearchText read(LocalDb& db, const QString& sql);

    // The searched columns of every entry one after another, each followed by a NUL, which no
    // searched text holds.
    QByteArray text_;
    std::vector<Entry> entries_;
};

} // namespace ks
