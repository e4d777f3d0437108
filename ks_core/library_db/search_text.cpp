#include "ks_core/library_db/search_text.h"

#include "ks_core/library_db/local_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

namespace ks {
namespace {

// Far below SQLite's own bound on a LIKE pattern (50,000 bytes), beyond which it fails the query.
constexpr qsizetype longestText = 1000;

// A text column up to its first NUL, as LIKE reads it; empty for NULL.
std::string_view likeText(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!bytes) return {};
    const auto size = std::size_t(sqlite3_column_bytes(statement, column));
    return {bytes, strnlen(bytes, size)};
}

// A text column whole, as ORDER BY compares it (BINARY: byte by byte, then by length).
std::string_view wholeText(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!bytes) return {};
    return {bytes, std::size_t(sqlite3_column_bytes(statement, column))};
}

} // namespace

SearchText SearchText::tracks(LocalDb& db) {
    return read(db, QStringLiteral("SELECT id, library_id, NULL, lower(title), lower(artist), lower(album), "
                                   "lower(sort_title) FROM tracks ORDER BY lower(sort_title), id"));
}

SearchText SearchText::albums(LocalDb& db) {
    return read(db, QStringLiteral("SELECT id, library_id, key, lower(title), lower(artist_name), lower(sort_title) "
                                   "FROM albums ORDER BY lower(sort_title), id"));
}

SearchText SearchText::read(LocalDb& db, const QString& sql) {
    SearchText read;
    SqliteStatement rows = db.db().prepare(sql);
    sqlite3_stmt* statement = rows.handle();
    const int sortColumn = sqlite3_column_count(statement) - 1;
    std::vector<std::string> ties;
    std::string lastKey;
    bool lastWasNull = false;
    qint32 rank = -1;
    while (rows.step()) {
        Entry entry;
        entry.id = sqlite3_column_int64(statement, 0);
        entry.library = sqlite3_column_int64(statement, 1);
        ties.emplace_back(wholeText(statement, 2));
        for (int column = 3; column < sortColumn; ++column) {
            const std::string_view field = likeText(statement, column);
            read.text_.append(field.data(), qsizetype(field.size()));
            read.text_.append('\0');
        }
        entry.end = read.text_.size();
        // NULL sorts before every text and is a sort title of its own.
        const bool isNull = sqlite3_column_type(statement, sortColumn) == SQLITE_NULL;
        const std::string_view key = wholeText(statement, sortColumn);
        if (rank < 0 || isNull != lastWasNull || (!isNull && key != lastKey)) {
            ++rank;
            lastKey.assign(key);
            lastWasNull = isNull;
        }
        entry.sortRank = rank;
        read.entries_.push_back(entry);
    }
    // The order under a folder choice: sort title, folder, then the tie (stable, so that rows
    // without one keep their row id order).
    std::vector<std::size_t> chosen(read.entries_.size());
    std::iota(chosen.begin(), chosen.end(), std::size_t(0));
    std::stable_sort(chosen.begin(), chosen.end(), [&](std::size_t a, std::size_t b) {
        const Entry& x = read.entries_[a];
        const Entry& y = read.entries_[b];
        if (x.sortRank != y.sortRank) return x.sortRank < y.sortRank;
        if (x.library != y.library) return x.library < y.library;
        return ties[a] < ties[b];
    });
    for (std::size_t place = 0; place < chosen.size(); ++place) read.entries_[chosen[place]].chosenRank = qint32(place);
    read.text_.squeeze();
    read.entries_.shrink_to_fit();
    return read;
}

bool SearchText::answers(const QByteArray& text) {
    return !text.isEmpty() && text.size() <= longestText && !text.contains('\0');
}

QList<qint64> SearchText::find(const QByteArray& text, qint64 limit, const std::optional<QList<qint64>>& libraries) const {
    QList<qint64> found;
    if (limit == 0 || !answers(text)) return found;
    const auto wanted = [&libraries](const Entry& entry) { return !libraries || libraries->contains(entry.library); };
    const auto full = [limit](std::size_t count) { return limit > 0 && count >= std::size_t(limit); };

    std::vector<const Entry*> hits;
    // Under a folder choice ties are ordered otherwise, so the rows of the last sort title that
    // gets in are all gathered before the cut.
    std::optional<qint32> lastRank;
    const char* const base = text_.constData();
    const std::size_t size = std::size_t(text_.size());
    std::size_t from = 0;
    auto entry = entries_.cbegin();
    while (from < size) {
        const void* hit = memmem(base + from, size - from, text.constData(), std::size_t(text.size()));
        if (!hit) break;
        const qsizetype at = static_cast<const char*>(hit) - base;
        entry = std::upper_bound(entry, entries_.cend(), at, [](qsizetype at, const Entry& e) { return at < e.end; });
        from = std::size_t(entry->end);
        if (!wanted(*entry)) {
            ++entry;
            continue;
        }
        if (lastRank && entry->sortRank != *lastRank) break;
        hits.push_back(&*entry);
        if (full(hits.size()) && !lastRank) {
            if (!libraries) break;
            lastRank = entry->sortRank;
        }
        ++entry;
    }
    if (libraries)
        std::sort(hits.begin(), hits.end(), [](const Entry* a, const Entry* b) { return a->chosenRank < b->chosenRank; });
    if (full(hits.size())) hits.resize(std::size_t(limit));
    found.reserve(qsizetype(hits.size()));
    for (const Entry* each : hits) found.append(each->id);
    return found;
}

} // namespace ks
