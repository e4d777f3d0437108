#include "ks_core/library_db/track_search_text.h"

#include "ks_core/library_db/local_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ks {
namespace {

// Far below SQLite's own bound on a LIKE pattern (50,000 bytes), beyond which it fails the query.
constexpr qsizetype longestText = 1000;

// A text column up to its first NUL, as LIKE reads it; empty for NULL.
std::string_view columnText(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!bytes) return {};
    const auto size = std::size_t(sqlite3_column_bytes(statement, column));
    return {bytes, strnlen(bytes, size)};
}

// A text column whole, as ORDER BY compares it.
std::string_view sortKey(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!bytes) return {};
    return {bytes, std::size_t(sqlite3_column_bytes(statement, column))};
}

} // namespace

TrackSearchText TrackSearchText::read(LocalDb& db) {
    TrackSearchText read;
    SqliteStatement rows = db.db().prepare(
        QStringLiteral("SELECT id, library_id, lower(title), lower(artist), lower(album), lower(sort_title) FROM tracks "
                       "ORDER BY lower(sort_title), id"));
    sqlite3_stmt* statement = rows.handle();
    std::string lastKey;
    bool lastWasNull = false;
    qint32 rank = -1;
    while (rows.step()) {
        Entry entry;
        entry.id = sqlite3_column_int64(statement, 0);
        entry.library = sqlite3_column_int64(statement, 1);
        for (int column = 2; column <= 4; ++column) {
            const std::string_view field = columnText(statement, column);
            read.text_.append(field.data(), qsizetype(field.size()));
            read.text_.append('\0');
        }
        entry.end = read.text_.size();
        // NULL sorts before every text and is a sort title of its own.
        const bool isNull = sqlite3_column_type(statement, 5) == SQLITE_NULL;
        const std::string_view key = sortKey(statement, 5);
        if (rank < 0 || isNull != lastWasNull || (!isNull && key != lastKey)) {
            ++rank;
            lastKey.assign(key);
            lastWasNull = isNull;
        }
        entry.sortRank = rank;
        read.entries_.push_back(entry);
    }
    read.text_.squeeze();
    read.entries_.shrink_to_fit();
    return read;
}

bool TrackSearchText::answers(const QByteArray& text) {
    return !text.isEmpty() && text.size() <= longestText && !text.contains('\0');
}

QList<qint64> TrackSearchText::find(const QByteArray& text, qint64 limit,
                                    const std::optional<QList<qint64>>& libraries) const {
    QList<qint64> found;
    if (limit == 0 || !answers(text)) return found;
    const auto wanted = [&libraries](const Entry& entry) { return !libraries || libraries->contains(entry.library); };
    const auto full = [limit](std::size_t count) { return limit > 0 && count >= std::size_t(limit); };

    std::vector<const Entry*> hits;
    // Under a folder choice the SQL orders ties by folder, so the tracks of the last sort title
    // that gets in are all gathered before the cut.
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
        std::stable_sort(hits.begin(), hits.end(), [](const Entry* a, const Entry* b) {
            return a->sortRank != b->sortRank ? a->sortRank < b->sortRank : a->library < b->library;
        });
    if (full(hits.size())) hits.resize(std::size_t(limit));
    found.reserve(qsizetype(hits.size()));
    for (const Entry* each : hits) found.append(each->id);
    return found;
}

} // namespace ks
