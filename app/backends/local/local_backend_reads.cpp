// The reads and playlists of the local folders: whole-library lists in the reader worker, single
// items and short lists on the main connection, playlist writes in one transaction each.
#include "app/backends/local/local_backend.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/db/sqlite_transaction.h"
#include "ks_core/library_db/sql_row.h"
#include "ks_core/lyrics/local_lyrics.h"

#include <QDir>
#include <QRegularExpression>

#include <variant>

namespace app {
namespace {

using Value = ks::LocalReads::SqlValue;

// No filter gives nullopt, while a filter without ids gives an empty list; the two must stay
// distinct. Sorting makes the same set of libraries give the same list, whatever order values()
// returns.
ks::LibrarySelection selectionOf(const ks::LibraryFilter& filter) {
    if (!filter) return std::nullopt;
    QStringList ids = filter->values();
    ids.sort();
    return ids;
}

// A count of 3 gives "?,?,?". Zero gives an empty string, but tracksById never asks for that, as
// its loop does not run for an empty list.
QString placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i) marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

// Prepares a statement on the main connection and binds the values in the order of its
// placeholders. The reads that use it do not wait for writable(), so a closed database is caught
// here and reported as an error.
ks::SqliteStatement prepared(ks::LocalDb& db, const QString& sql, const std::vector<Value>& values) {
    if (!db.isOpen()) throw ks::Error(QStringLiteral("The database of your folders is closed."));
    ks::SqliteStatement statement = db.db().prepare(sql);
    int index = 0;
    // SQLite numbers parameters from 1, hence the increment before use. The visit picks the bind
    // overload for the type each value holds.
    for (const Value& value : values) std::visit([&](const auto& v) { statement.bind(++index, v); }, value);
    return statement;
}

// These values fill the placeholders that LocalReads::libFilter writes for the same filter. A
// query must use both with the same filter, and bind them at the place where the clause stands.
std::vector<Value> libraryValues(const ks::LibraryFilter& filter) {
    std::vector<Value> values;
    for (const qint64 number : ks::LocalReads::libArgs(selectionOf(filter))) values.emplace_back(number);
    return values;
}

// Runs a query on the main connection and turns each row into a record with map, whose return type
// sets the type of the list. No rows give an empty list.
template <typename Map>
auto rowsOf(ks::LocalDb& db, const QString& sql, const std::vector<Value>& values, Map map) {
    ks::SqliteStatement statement = prepared(db, sql, values);
    // One row object serves the whole loop, because it reads from the statement wherever that
    // stands. The map must therefore take out its values before the next step.
    const ks::SqlRow row(statement);
    QList<std::invoke_result_t<Map, const ks::SqlRow&>> records;
    while (statement.step()) records.append(map(row));
    return records;
}

// An artist has music as main artist of an album, as a further album artist or as artist of a
// track. Someone known only from credits, such as a composer, does not match and is found by
// composers() instead. The outer parentheses keep the three parts one condition when it is
// combined with others.
const QString artistsWithMusic = QStringLiteral(
    "((id IN (SELECT artist_id FROM albums WHERE artist_id IS NOT NULL) OR id IN (SELECT artist_id FROM "
    "album_artists)) OR id IN (SELECT artist_id FROM track_artists))");

} // namespace

// Reads in the reader worker.

QCoro::Task<QList<ks::Track>> LocalBackend::tracks(ks::LibraryFilter libraryIds) {
    // The pattern of all worker reads: the filter is turned into a selection here, and the task
    // holds its own copy. The task runs in the reader worker with the LocalReads it is handed, so
    // it must not touch members of this object, which belong to the main side.
    ReadTask<QList<ks::Track>> task = [selection = selectionOf(libraryIds)](ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.allTracks(selection);
    };
    co_return co_await read(std::move(task));
}

// Takes no library filter, because an artist row already belongs to a single library, as the
// lookup in artistNamed shows.
QCoro::Task<QList<ks::Track>> LocalBackend::tracksForArtist(QString artistId) {
    ReadTask<QList<ks::Track>> task = [artistId](ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.tracksForArtist(artistId);
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<QList<ks::Album>> LocalBackend::albums(ks::LibraryFilter libraryIds) {
    ReadTask<QList<ks::Album>> task = [selection = selectionOf(libraryIds)](ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.albumsWhere(selection);
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<QList<ks::Album>> LocalBackend::albumsForGenre(QString genre, ks::LibraryFilter libraryIds) {
    ReadTask<QList<ks::Album>> task = [genre, selection = selectionOf(libraryIds)](ks::LocalDb&,
                                                                                   const ks::LocalReads& reads) {
        return reads.albumsForGenre(genre, selection);
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<QList<ks::Artist>> LocalBackend::artists(ks::LibraryFilter libraryIds) {
    ReadTask<QList<ks::Artist>> task = [selection = selectionOf(libraryIds)](ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.artistsWhere(selection, artistsWithMusic);
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<QList<ks::Artist>> LocalBackend::composers(ks::LibraryFilter libraryIds) {
    ReadTask<QList<ks::Artist>> task = [selection = selectionOf(libraryIds)](ks::LocalDb&, const ks::LocalReads& reads) {
        // A composer credit that is not linked to an artist row has no id to list, so it is left
        // out.
        return reads.artistsWhere(selection, QStringLiteral("id IN (SELECT artist_id FROM track_credits WHERE role = "
                                                            "'composer' AND artist_id IS NOT NULL)"));
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<QList<ks::Genre>> LocalBackend::genres(ks::LibraryFilter libraryIds) {
    ReadTask<QList<ks::Genre>> task = [selection = selectionOf(libraryIds)](ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.genres(selection);
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<ks::SearchResults> LocalBackend::search(QString query, int limit, ks::LibraryFilter libraryIds) {
    const QString trimmed = query.trimmed();
    // A query of nothing but spaces ends here without a read, so it does not match the whole
    // library.
    if (trimmed.isEmpty()) co_return ks::SearchResults{};
    // When a searcher is set it answers instead of the database read, with the same trimmed query,
    // limit and selection. Both paths must keep returning the same kind of result.
    if (searcher_) co_return co_await searcher_->search(trimmed, limit, selectionOf(libraryIds), libraries_);
    ReadTask<ks::SearchResults> task = [trimmed, limit, selection = selectionOf(libraryIds)](
                                           ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.search(trimmed, limit, selection);
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<QList<ks::Track>> LocalBackend::randomTracks(ks::LibraryFilter libraryIds, int count) {
    ReadTask<QList<ks::Track>> task = [count, selection = selectionOf(libraryIds)](ks::LocalDb&,
                                                                                   const ks::LocalReads& reads) {
        return reads.randomTracks(count, selection);
    };
    co_return co_await read(std::move(task));
}

// Only a genre can seed a radio here; other kinds give an empty list, not an error. The last
// argument is ignored, so the length of the list is decided by genreRadio.
QCoro::Task<QList<ks::Track>> LocalBackend::radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int) {
    if (seed.kind != ks::RadioKind::genre) co_return QList<ks::Track>{};
    ReadTask<QList<ks::Track>> task = [genre = seed.id, selection = selectionOf(libraryIds)](
                                          ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.genreRadio(genre, selection);
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<QList<ks::Album>> LocalBackend::recentlyPlayed(ks::LibraryFilter libraryIds, int limit) {
    ReadTask<QList<ks::Album>> task = [limit, selection = selectionOf(libraryIds)](ks::LocalDb&,
                                                                                   const ks::LocalReads& reads) {
        return reads.recentlyPlayed(limit, selection);
    };
    co_return co_await read(std::move(task));
}

// A favourite is anything rated above zero, so 1 counts as much as 10. Clearing a rating in
// setRating stores NULL, for which this comparison is not true, and the track drops out.
QCoro::Task<QList<ks::Track>> LocalBackend::favoriteTracks(ks::LibraryFilter libraryIds) {
    ReadTask<QList<ks::Track>> task = [selection = selectionOf(libraryIds)](ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.allTracks(selection, QStringLiteral("rating > 0"));
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<QList<ks::Album>> LocalBackend::favoriteAlbums(ks::LibraryFilter libraryIds) {
    ReadTask<QList<ks::Album>> task = [selection = selectionOf(libraryIds)](ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.albumsWhere(selection, QStringLiteral("rating > 0"));
    };
    co_return co_await read(std::move(task));
}

// The rating condition stands in place of artistsWithMusic, so nothing passed here asks that a
// rated artist still has albums or tracks.
QCoro::Task<QList<ks::Artist>> LocalBackend::favoriteArtists(ks::LibraryFilter libraryIds) {
    ReadTask<QList<ks::Artist>> task = [selection = selectionOf(libraryIds)](ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.artistsWhere(selection, QStringLiteral("rating > 0"));
    };
    co_return co_await read(std::move(task));
}

QCoro::Task<QList<ks::PlaylistItem>> LocalBackend::playlistItems(QString playlistId) {
    ReadTask<QList<ks::PlaylistItem>> task = [playlistId](ks::LocalDb&, const ks::LocalReads& reads) {
        return reads.playlistItems(playlistId);
    };
    co_return co_await read(std::move(task));
}

// Reads on the main connection.

QCoro::Task<QList<ks::Track>> LocalBackend::tracksById(QStringList ids) {
    // Looks the ids up in chunks, because SQLite limits the number of parameters in one statement.
    // The result does not follow the order of ids, as the query has no ORDER BY, and ids without a
    // row are simply absent. Callers that need an order must restore it themselves.
    const ks::LocalReads reads = mainReads();
    QList<ks::Track> found;
    for (qsizetype start = 0; start < ids.size(); start += idsPerStatement) {
        // The last chunk can be shorter, so the placeholders are counted from the chunk and not
        // from the constant.
        const QStringList chunk = ids.mid(start, idsPerStatement);
        std::vector<Value> numbers;
        for (const QString& id : chunk) numbers.emplace_back(num(id));
        ks::SqliteStatement rows = prepared(
            db_, QStringLiteral("SELECT * FROM tracks WHERE id IN (") + placeholders(chunk.size()) + QLatin1Char(')'),
            numbers);
        found.append(reads.tracksOf(rows, true));
    }
    co_return found;
}

// Tells which ids no longer have a row. If "t12" exists and "t15" does not, asking for both and
// for "x-9" gives only "t15".
QCoro::Task<QSet<QString>> LocalBackend::tracksGone(QStringList ids) {
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    QStringList kept;
    for (const QString& id : ids) {
        // Ids that are not one character followed by digits are set aside, so they are never
        // reported as gone. A lone letter fails too, because the pattern needs at least one digit.
        if (decimal.match(id.mid(1)).hasMatch()) kept.append(id);
    }
    const QList<ks::Track> found = co_await tracksById(kept);
    // Starts with all candidates and strikes out those that were found, so neither the order nor
    // repeated ids matter.
    QSet<QString> gone(kept.cbegin(), kept.cend());
    for (const ks::Track& track : found) gone.remove(track.id);
    co_return gone;
}

QCoro::Task<QList<ks::Track>> LocalBackend::tracksForAlbum(QString albumId) {
    // A track without a disc number sorts with disc 1, and one without a track number sorts as 0,
    // ahead of track 1. Equal numbers are ordered by title.
    ks::SqliteStatement rows = prepared(db_,
                                        QStringLiteral("SELECT * FROM tracks WHERE album_id = ? ORDER BY COALESCE(disc_no, "
                                                       "1), COALESCE(track_no, 0), lower(title)"),
                                        {num(albumId)});
    co_return mainReads().tracksOf(rows, true);
}

// The track count is computed from the tracks table for this read. An id without a row gives
// nullopt, not an error.
QCoro::Task<std::optional<ks::Album>> LocalBackend::album(QString albumId) {
    const ks::LocalReads reads = mainReads();
    const QList<ks::Album> found =
        rowsOf(db_,
               QStringLiteral("SELECT albums.*, (SELECT COUNT(*) FROM tracks t WHERE t.album_id = albums.id) AS "
                              "track_count FROM albums WHERE albums.id = ?"),
               {num(albumId)}, [&](const ks::SqlRow& row) { return reads.album(row); });
    if (found.isEmpty()) co_return std::nullopt;
    co_return found.first();
}

QCoro::Task<QList<ks::Album>> LocalBackend::albumsForArtist(QString artistId) {
    const ks::LocalReads reads = mainReads();
    // The numbered parameter ?1 stands in two places but is bound once. Using OR with a subquery
    // instead of a join lists an album once, even if the artist is both its main artist and among
    // its album artists. Albums without a year come first, as SQLite sorts NULL lowest.
    co_return rowsOf(db_,
                     QStringLiteral("SELECT * FROM albums WHERE artist_id = ?1 OR id IN (SELECT album_id FROM "
                                    "album_artists WHERE artist_id = ?1) ORDER BY year, lower(sort_title)"),
                     {num(artistId)}, [&](const ks::SqlRow& row) { return reads.album(row); });
}

// Finds albums where the artist plays on a track but is neither the main nor a further album
// artist. It leaves out exactly what albumsForArtist returns, so no album shows up in both lists.
QCoro::Task<QList<ks::Album>> LocalBackend::appearsOn(QString artistId) {
    const ks::LocalReads reads = mainReads();
    // IS NOT is needed for albums without a main artist: with != the comparison to NULL would not
    // be true and they would be lost. The join gives a row for each matching track, and DISTINCT
    // reduces four tracks of one album to a single entry.
    co_return rowsOf(
        db_,
        QStringLiteral("SELECT DISTINCT b.*, (SELECT COUNT(*) FROM tracks x WHERE x.album_id = b.id) AS track_count "
                       "FROM track_artists ta JOIN tracks t ON t.id = ta.track_id JOIN albums b ON b.id = t.album_id "
                       "WHERE ta.artist_id = ? AND b.artist_id IS NOT ta.artist_id "
                       "AND NOT EXISTS (SELECT 1 FROM album_artists aa WHERE aa.album_id = b.id AND aa.artist_id = "
                       "ta.artist_id) "
                       "ORDER BY b.year, lower(b.sort_title)"),
        {num(artistId)}, [&](const ks::SqlRow& row) { return reads.album(row); });
}

// Reads all credits of the artist in one query and then sorts the albums into roles. DISTINCT
// works on role and album together: a composer of five tracks on an album gives one row, while
// composer and producer of it give two.
QCoro::Task<ks::CreditedAlbums> LocalBackend::creditedOn(QString artistId) {
    const ks::LocalReads reads = mainReads();
    const auto rows = rowsOf(
        db_,
        QStringLiteral("SELECT DISTINCT c.role AS credit_role, b.*, (SELECT COUNT(*) FROM tracks x WHERE x.album_id = "
                       "b.id) AS track_count "
                       "FROM track_credits c JOIN tracks t ON t.id = c.track_id JOIN albums b ON b.id = t.album_id "
                       "WHERE c.artist_id = ? "
                       "ORDER BY b.year, lower(b.sort_title)"),
        {num(artistId)}, [&](const ks::SqlRow& row) {
            // A role name that is not recognised is filed under other, so the album is still
            // listed.
            const ks::CreditRole role = ks::creditRoleNamed(row.text("credit_role")).value_or(ks::CreditRole::other);
            return std::pair<ks::CreditRole, ks::Album>(role, reads.album(row));
        });
    ks::CreditedAlbums byRole;
    // Only the roles named here reach the result, so a new role must be added to this list as
    // well. Within a role the albums keep the order of the query, by year and then title.
    for (const ks::CreditRole role : {ks::CreditRole::composer, ks::CreditRole::conductor, ks::CreditRole::performer,
                                      ks::CreditRole::lyricist, ks::CreditRole::arranger, ks::CreditRole::producer,
                                      ks::CreditRole::engineer, ks::CreditRole::mixer, ks::CreditRole::remixer,
                                      ks::CreditRole::other}) {
        QList<ks::Album> albums;
        for (const auto& entry : rows) {
            if (entry.first == role) albums.append(entry.second);
        }
        // A role without albums gets no entry at all, so callers must not expect every key to
        // exist.
        if (!albums.isEmpty()) byRole[role] = albums;
    }
    co_return byRole;
}

// The lookup stays within one library, since the same name in another library is a separate row.
// The name is trimmed and casefolded to compare with the key column. SQLite has no casefold
// function of its own, so the query needs a connection on which one is registered.
QCoro::Task<std::optional<ks::Artist>> LocalBackend::artistNamed(QString name, ks::Library library) {
    const ks::LocalReads reads = mainReads();
    const QList<ks::Artist> found =
        rowsOf(db_, QStringLiteral("SELECT * FROM artists WHERE library_id = ? AND key = casefold(?)"),
               {num(library.id), name.trimmed()}, [&](const ks::SqlRow& row) { return reads.artist(row); });
    if (found.isEmpty()) co_return std::nullopt;
    co_return found.first();
}

QCoro::Task<QList<ks::Album>> LocalBackend::recentlyAdded(int limit, ks::LibraryFilter libraryIds) {
    const ks::LocalReads reads = mainReads();
    std::vector<Value> values = libraryValues(libraryIds);
    // The limit is added last because the placeholders are filled by position and LIMIT stands
    // after the library clause.
    values.emplace_back(qint64(limit));
    co_return rowsOf(db_,
                     QStringLiteral("SELECT * FROM albums ") + ks::LocalReads::libFilter(selectionOf(libraryIds)) +
                         QStringLiteral(" ORDER BY added DESC, id DESC LIMIT ?"),
                     values, [&](const ks::SqlRow& row) { return reads.album(row); });
}

QCoro::Task<qint64> LocalBackend::trackTotal(ks::LibraryFilter libraryIds) {
    ks::SqliteStatement count = prepared(
        db_, QStringLiteral("SELECT COUNT(*) AS n FROM tracks ") + ks::LocalReads::libFilter(selectionOf(libraryIds)),
        libraryValues(libraryIds));
    // COUNT gives exactly one row even for an empty table, so the result of the step needs no
    // check and the total is then 0.
    count.step();
    co_return count.int64(0);
}

QCoro::Task<std::optional<ks::Lyrics>> LocalBackend::lyrics(ks::Track track) {
    co_return co_await ks::readLyricsInBackground(track.mediaKey, revision_);
}

// Playlists.

QCoro::Task<QList<ks::Playlist>> LocalBackend::playlists() {
    const ks::LocalReads reads = mainReads();
    co_return rowsOf(db_, QStringLiteral("SELECT * FROM playlists ORDER BY lower(title)"), {},
                     [&](const ks::SqlRow& row) { return reads.playlist(row); });
}

// Unlike the other playlist writes, this one throws when writing is not possible, because it has
// to return a playlist and has none to give. The playlist and its items are stored by the same
// commit.
QCoro::Task<ks::Playlist> LocalBackend::createPlaylist(QString name, QStringList trackIds) {
    const bool open = co_await writable();
    if (!open) throw ks::Error(QStringLiteral("The playlists are closed"));
    qint64 id = 0;
    {
        ks::SqliteTransaction transaction(db_.db());
        db_.db().run(QStringLiteral("INSERT INTO playlists(title, created) VALUES (?, ?)"), name, clock_.nowMs());
        // Must be read before the items are added, since each of those inserts changes the last
        // row id.
        id = db_.db().lastInsertRowId();
        appendToPlaylist(id, trackIds);
        transaction.commit();
    }
    const ks::LocalReads reads = mainReads();
    // The playlist is read back after the commit, so the caller gets the row as the database holds
    // it, including columns that the insert did not set.
    const QList<ks::Playlist> made = rowsOf(db_, QStringLiteral("SELECT * FROM playlists WHERE id = ?"), {id},
                                            [&](const ks::SqlRow& row) { return reads.playlist(row); });
    if (made.isEmpty()) throw ks::Error(QStringLiteral("The playlists are closed"));
    co_return made.first();
}

QCoro::Task<void> LocalBackend::deletePlaylist(QString playlistId) {
    const bool open = co_await writable();
    if (!open) co_return;
    db_.db().run(QStringLiteral("DELETE FROM playlists WHERE id = ?"), num(playlistId));
}

QCoro::Task<void> LocalBackend::renamePlaylist(QString playlistId, QString name, std::optional<QString> summary) {
    const bool open = co_await writable();
    if (!open) co_return;
    // Without a summary NULL is bound, and COALESCE keeps the stored one. The title is replaced in
    // either case.
    db_.db().run(QStringLiteral("UPDATE playlists SET title = ?, summary = COALESCE(?, summary) WHERE id = ?"), name,
                 summary, num(playlistId));
}

// Adds the tracks behind the last item in the given order. The callers open the transaction and
// commit it, so all the tracks are stored together. Nothing checks for repeats: a track added
// twice becomes two items.
void LocalBackend::appendToPlaylist(qint64 playlist, const QStringList& trackIds) {
    auto last = db_.db().prepare(
        QStringLiteral("SELECT COALESCE(MAX(position), -1) AS m FROM playlist_items WHERE playlist_id = ?"));
    last.bindAll(playlist);
    last.step();
    // An empty playlist gives -1, so its first item gets position 0. With positions 0, 1 and 4 the
    // next one is 5: gaps left by removed items are not filled.
    qint64 position = last.int64(0);
    auto insert =
        db_.db().prepare(QStringLiteral("INSERT INTO playlist_items(playlist_id, track_id, position) VALUES (?, ?, ?)"));
    for (const QString& trackId : trackIds) {
        // One prepared insert serves all tracks. The reset after each step is required, because
        // SQLite refuses new values on a statement that has not been reset.
        insert.bindAll(playlist, num(trackId), ++position);
        insert.step();
        insert.reset();
    }
}

QCoro::Task<void> LocalBackend::addToPlaylist(QString playlistId, QStringList trackIds) {
    // With nothing to add, the method ends before it waits for write access or opens a
    // transaction.
    if (trackIds.isEmpty()) co_return;
    const bool open = co_await writable();
    if (!open) co_return;
    ks::SqliteTransaction transaction(db_.db());
    appendToPlaylist(num(playlistId), trackIds);
    transaction.commit();
}

// The playlist id is not needed, because an item id is unique across all playlists. Removal leaves
// a gap in the positions, which is harmless to the order, as only their relation counts.
QCoro::Task<void> LocalBackend::removeFromPlaylist(QString, QString itemId) {
    const bool open = co_await writable();
    if (!open) co_return;
    bool ok = false;
    const qint64 item = itemId.toLongLong(&ok);
    // A failed conversion yields 0, so without this check a malformed id would pass as item 0 and
    // the call would end silently.
    if (!ok) throw ks::Error(QStringLiteral("The playlist item \"%1\" is not one of your playlists' items.").arg(itemId));
    db_.db().run(QStringLiteral("DELETE FROM playlist_items WHERE id = ?"), item);
}

// Rebuilds the order in memory and then numbers the whole playlist anew. With items 7, 8, 9 and 7
// moved after 8, taking 7 out leaves 8, 9; item 8 is at index 0, so 7 goes in at 1 and the order
// is 8, 7, 9.
QCoro::Task<void> LocalBackend::movePlaylistItem(QString playlistId, QString itemId, std::optional<QString> afterItemId) {
    const bool open = co_await writable();
    if (!open) co_return;
    ks::SqliteTransaction transaction(db_.db());
    QList<qint64> order;
    auto items = db_.db().prepare(QStringLiteral("SELECT id FROM playlist_items WHERE playlist_id = ? ORDER BY position"));
    items.bindAll(num(playlistId));
    while (items.step()) order.append(items.int64(0));
    const qint64 moved = itemId.toLongLong();
    // An item of another playlist keeps its place there.
    if (order.removeAll(moved) == 0) co_return;
    // The item goes to the front if no predecessor is given or if it is not in this playlist. The
    // index is looked up after the moved item was taken out, so it needs no correction for moves
    // towards the end.
    qsizetype at = 0;
    if (afterItemId) {
        const qsizetype after = order.indexOf(afterItemId->toLongLong());
        if (after >= 0) at = after + 1;
    }
    order.insert(at, moved);
    auto update = db_.db().prepare(QStringLiteral("UPDATE playlist_items SET position = ? WHERE id = ?"));
    // Positions are written from 0 without gaps, which also closes those that earlier removals
    // left.
    for (qsizetype position = 0; position < order.size(); ++position) {
        update.bindAll(qint64(position), order[position]);
        update.step();
        update.reset();
    }
    transaction.commit();
}

// The file name depends only on the playlist number, for example playlist_12.jpg, so a new picture
// replaces the former one under the same path.
QCoro::Task<void> LocalBackend::setPlaylistCover(QString playlistId, QByteArray picture) {
    const bool open = co_await writable();
    if (!open) co_return;
    const QString path = QDir(artDir_).filePath(QStringLiteral("playlist_") + QString::number(num(playlistId)) +
                                                QStringLiteral(".jpg"));
    // The file is written before the row, so if writing throws, the playlist keeps its former
    // cover path and does not point to a picture that was never stored.
    ks::writeFileAtomically(path, picture);
    db_.db().run(QStringLiteral("UPDATE playlists SET cover_path = ? WHERE id = ?"), path, num(playlistId));
}

} // namespace app
