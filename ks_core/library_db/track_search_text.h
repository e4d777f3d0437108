#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <vector>

namespace ks {

class LocalDb;

// The text by which the local tracks are searched, held in memory so that a search need not
// fold every title again: each track's title, artist and album as the connection's lower() gives
// them, in the order of the track search (lowered sort title, then row id).
//
// A search here finds exactly the tracks and the order of the SQL search
//   WHERE [library_id IN (...) AND] (lower(title) LIKE ?1 OR lower(artist) LIKE ?1 OR lower(album) LIKE ?1)
//   ORDER BY lower(sort_title), [library_id,] id LIMIT ?
// with ?1 the escaped pattern '%' || text || '%': LIKE compares the folded text character by
// character (its own case folding only touches ASCII letters, which lower() has already folded),
// so a match is the query's UTF-8 bytes found in one field's UTF-8 bytes. SQLite reads both texts
// only up to their first NUL, and so does this.
class TrackSearchText {
public:
    // Reads every track in the connection's current transaction.
    static TrackSearchText read(LocalDb& db);

    // Whether `text` (a lowered query as UTF-8) is searched here as the SQL would: not empty, no
    // NUL in it (where SQLite would stop reading the pattern) and far below SQLite's longest pattern.
    static bool answers(const QByteArray& text);

    // The row ids of at most `limit` tracks (all of them when `limit` is negative, as SQLite's
    // LIMIT) whose folded title, artist or album holds `text`, in the SQL's order. With `libraries`,
    // only tracks of those folders, ties of one sort title ordered by folder, then row id.
    QList<qint64> find(const QByteArray& text, qint64 limit, const std::optional<QList<qint64>>& libraries) const;

    qsizetype size() const { return qsizetype(entries_.size()); }

private:
    struct Entry {
        qint64 id = 0;
        qint64 library = 0;
        qint32 sortRank = 0; // equal for tracks of one lowered sort title, growing in its order
        qsizetype end = 0;   // where the entry's text ends in text_ (it starts where the one before ends)
    };

    // The fields of every entry one after another, each followed by a NUL, which no searched text holds.
    QByteArray text_;
    std::vector<Entry> entries_;
};

} // namespace ks
