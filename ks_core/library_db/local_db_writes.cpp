// The writes of track rows, credits and libraries. None touches the artist and album index: the
// rebuild derives it afterwards, and the generation triggers note every change of its inputs.
#include "ks_core/library_db/local_db.h"

#include "ks_core/base/error.h"
#include "ks_core/db/sqlite_savepoint.h"

#include <QDir>

namespace ks {

namespace {

// A folder path as the file system compares it: exactly, without a trailing slash.
QString folderKey(const QString& path) {
    // cleanPath resolves "." and ".." and doubled slashes, so "/music//rock/" becomes
    // "/music/rock". Letter case is kept and symbolic links are not resolved. The loop below stops
    // at one character, so the root stays "/" and does not turn into an empty key.
    QString key = QDir::cleanPath(path);
    while (key.size() > 1 && key.endsWith(QLatin1Char('/'))) key.chop(1);
    return key;
}

// Whether the folder `inner` lies strictly inside the folder `outer` (both folder keys).
bool isInside(const QString& inner, const QString& outer) {
    // Equal keys fail the size test, which makes the check strict. The prefix test alone is not
    // enough: "/music2" starts with "/music", but the character after the prefix is "2", not a
    // slash, so the next line answers false. An outer folder of "/" already ends with its slash
    // and needs no further character.
    if (outer.isEmpty() || inner.size() <= outer.size() || !inner.startsWith(outer)) return false;
    return outer.endsWith(QLatin1Char('/')) || inner.at(outer.size()) == QLatin1Char('/');
}

// On a path already stored, the row keeps its id and its `added` time, since neither is in the
// update list. A null art_path keeps the stored picture, so this statement can replace art but not
// clear it; replaceFolderArt can. `seen` becomes 1 on both ways through.
const char* const upsertTrackSql = R"sql(
INSERT INTO tracks(library_id, path, mtime, size, title, sort_title, artist, album_artist, album, track_no, disc_no,
  year, genres, duration_ms, codec, bitrate, sample_rate, bit_depth, gain, album_gain, peak, album_peak, art_path,
  reader_version, added, artists, media_kind, podcast_feed, episode_id, description, chapters, work, movement_name,
  movement_no, movement_count, grouping_tag, series, series_part, album_artists, compilation, disc_subtitle,
  original_year, moods, comment, bpm, release_type, label, seen)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,
  ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)
ON CONFLICT(path) DO UPDATE SET
  library_id = excluded.library_id, mtime = excluded.mtime, size = excluded.size, title = excluded.title,
  sort_title = excluded.sort_title, artist = excluded.artist, album_artist = excluded.album_artist,
  album = excluded.album, track_no = excluded.track_no, disc_no = excluded.disc_no, year = excluded.year,
  genres = excluded.genres, duration_ms = excluded.duration_ms, codec = excluded.codec, bitrate = excluded.bitrate,
  sample_rate = excluded.sample_rate, bit_depth = excluded.bit_depth, gain = excluded.gain,
  album_gain = excluded.album_gain, peak = excluded.peak, album_peak = excluded.album_peak,
  art_path = COALESCE(excluded.art_path, art_path), reader_version = excluded.reader_version,
  artists = excluded.artists, media_kind = excluded.media_kind, podcast_feed = excluded.podcast_feed,
  episode_id = excluded.episode_id, description = excluded.description, chapters = excluded.chapters,
  work = excluded.work, movement_name = excluded.movement_name, movement_no = excluded.movement_no,
  movement_count = excluded.movement_count, grouping_tag = excluded.grouping_tag, series = excluded.series,
  series_part = excluded.series_part, album_artists = excluded.album_artists, compilation = excluded.compilation,
  disc_subtitle = excluded.disc_subtitle, original_year = excluded.original_year, moods = excluded.moods,
  comment = excluded.comment, bpm = excluded.bpm, release_type = excluded.release_type, label = excluded.label,
  seen = 1
RETURNING id
)sql";

} // namespace

// Writes the row first, because the credits need its id, then the credits as separate statements.
// No transaction is opened here, so row and credits stand or fall together only within the
// caller's.
void LocalDb::upsertTrack(const TrackRowValues& v) {
    const QString genres = joinGenres(v.genres);
    static const QString upsertSql = QString::fromUtf8(upsertTrackSql);
    auto upsert = db_.cached(upsertSql);
    // Values are bound by position and must follow the column list of upsertTrackSql, up to but
    // not including `seen`, which is a literal there. A new column needs its place in the list, a
    // placeholder, a value here and a line in the update part. A track that is no compilation
    // stores null, not 0.
    upsert->bindAll(v.libraryId, v.path, v.mtime, v.size, v.title, sortKey(v.title), v.artist, v.albumArtist, v.album,
                   v.trackNumber, v.discNumber, v.year, genres, v.durationMs, v.codec,
                   v.bitrate, v.sampleRate, v.bitDepth, v.gain, v.albumGain, v.peak, v.albumPeak, v.artPath,
                   readerVersion, clock_->nowMs(), joinArtists(v.artists), v.mediaKind, v.podcastFeed, v.episodeId,
                   v.description, v.chapters, v.work, v.movementName, v.movementNumber, v.movementCount, v.grouping,
                   v.series, v.seriesPart, joinArtists(v.albumArtists),
                   v.compilation ? std::optional<qint64>(1) : std::nullopt, v.discSubtitle, v.originalYear,
                   joinMoods(v.moods), v.comment, v.bpm, v.releaseType, v.label);
    // An insert moves the connection's last inserted row id to the new row; an update leaves it.
    const qint64 lastInserted = db_.lastInsertRowId();
    upsert->step(); // the row's id, whether inserted or updated
    const qint64 id = upsert->int64(0);
    // With 41 as the last id, an insert that yields 42 differs and counts as new, while an update
    // leaves 41. Should the previous insert, perhaps into another table, have had the new row's
    // number, the row passes for an update; that costs a delete that finds nothing, and the
    // credits still come out right.
    const bool inserted = db_.lastInsertRowId() != lastInserted;
    // Track ids are never used again (AUTOINCREMENT), so a new row has no credits to remove.
    if (inserted) addCredits(id, v.credits);
    else replaceCredits(id, v.credits);
}

// Keyed by path, which is unique among tracks, so no entry overwrites another. `reader` is the
// readerVersion that upsertTrack stored with the row, which lets a caller tell rows written by an
// older reader even when time and size are unchanged.
QHash<QString, LocalDb::TrackStamp> LocalDb::trackStamps(qint64 libraryId) {
    QHash<QString, TrackStamp> stamps;
    auto rows = db_.prepare(QStringLiteral("SELECT id, path, mtime, size, reader_version FROM tracks WHERE library_id = ?"));
    rows.bind(1, libraryId);
    while (rows.step())
        stamps.insert(rows.text(1), TrackStamp{.id = rows.int64(0), .mtime = rows.int64(2), .reader = rows.int64(4),
                                               .size = rows.int64(3)});
    return stamps;
}

void LocalDb::deleteTracks(const QList<qint64>& ids) {
    auto remove = db_.prepare(QStringLiteral("DELETE FROM tracks WHERE id = ?"));
    // One prepared statement serves the whole list and has to be reset before the next id is
    // bound. An id with no row deletes nothing.
    for (const qint64 id : ids) {
        remove.bind(1, id);
        remove.step();
        remove.reset();
    }
}

// The id stays, so whatever refers to the track by id, such as its credits, still fits after the
// move. The new path must not belong to another row, as tracks.path is unique.
void LocalDb::renameTrack(qint64 id, const QString& path) {
    db_.run(QStringLiteral("UPDATE tracks SET path = ? WHERE id = ?"), path, id);
}

namespace {

// The condition on `path` (bound as ?2 and ?3: the folder followed by "/", and by "0", the next
// character) that holds for the files directly in the folder.
const char* const inFolderSql =
    "path > ?2 AND path < ?3 AND instr(substr(path, length(?2) + 1), '/') = 0";

} // namespace

QList<LocalDb::FolderTrack> LocalDb::tracksInFolder(qint64 libraryId, const QString& folder) {
    const QString key = folderKey(folder);
    auto rows = db_.prepare(QStringLiteral("SELECT path, mtime, size, art_path FROM tracks WHERE library_id = ?1 AND ") +
                            QLatin1String(inFolderSql) + QStringLiteral(" ORDER BY path"));
    // For "/m/a" the bounds are "/m/a/" and "/m/a0". "/m/a/x.flac" lies between them and has no
    // further slash, so it is taken; "/m/a/cd1/y.flac" lies between them too, but its rest
    // "cd1/y.flac" has a slash and drops out; "/m/ab/z.flac" sorts after the upper bound. Plain
    // comparison also spares the folder name the wildcard meaning that "%" and "_" have in LIKE.
    rows.bindAll(libraryId, key + QLatin1Char('/'), key + QLatin1Char('0'));
    QList<FolderTrack> tracks;
    while (rows.step())
        tracks.append({rows.text(0), rows.int64(1), rows.int64(2), rows.optionalText(3)});
    return tracks;
}

// Changes the art of tracks directly in the folder whose art_path begins with `prefix`; tracks
// without art stay as they are, because substr of null equals nothing. An empty `with` clears the
// art.
void LocalDb::replaceFolderArt(qint64 libraryId, const QString& folder, const QString& prefix,
                               const std::optional<QString>& with) {
    const QString key = folderKey(folder);
    // IS NOT compares nulls as values: with "<>" a null ?5 would make the condition null and no
    // art could be cleared. It also leaves out rows that already hold the new value, so they are
    // not written again.
    auto update = db_.prepare(QStringLiteral("UPDATE tracks SET art_path = ?5 WHERE library_id = ?1 AND ") +
                              QLatin1String(inFolderSql) +
                              QStringLiteral(" AND substr(art_path, 1, length(?4)) = ?4 AND art_path IS NOT ?5"));
    update.bindAll(libraryId, key + QLatin1Char('/'), key + QLatin1Char('0'), prefix, with);
    update.step();
}

void LocalDb::markScanned(qint64 libraryId) {
    db_.run(QStringLiteral("UPDATE libraries SET scanned = ? WHERE id = ?"), clock_->nowMs(), libraryId);
}

void LocalDb::setIndexBehind(qint64 libraryId, bool behind) {
    // This sets the flag alone. Clearing it does not make indexBehind false while the library's
    // index_version is still below indexVersion.
    db_.run(QStringLiteral("UPDATE libraries SET index_behind = ? WHERE id = ?"), qint64(behind), libraryId);
}

bool LocalDb::indexBehind(qint64 libraryId) {
    // Either reason is enough: with index_behind 0, index_version 3 and an indexVersion of 4 the
    // answer is true. Raising the constant thus marks the older libraries as behind without a
    // write. An unknown library gives no row and counts as not behind.
    auto query = db_.prepare(QStringLiteral("SELECT index_behind <> 0 OR index_version < ? FROM libraries WHERE id = ?"));
    query.bindAll(qint64(indexVersion), libraryId);
    return query.step() && query.int64(0) != 0;
}

void LocalDb::setOnOwnDevice(qint64 libraryId, bool own) {
    db_.run(QStringLiteral("UPDATE libraries SET own_device = ? WHERE id = ?"), qint64(own), libraryId);
}

bool LocalDb::onOwnDevice(qint64 libraryId) {
    auto query = db_.prepare(QStringLiteral("SELECT own_device FROM libraries WHERE id = ?"));
    query.bind(1, libraryId);
    return query.step() && query.int64(0) != 0;
}

void LocalDb::setMountOf(qint64 libraryId, const LibraryMount& mount) {
    // The device number is unsigned but SQLite integers are signed, so a value of 2^63 or more is
    // stored as a negative number. The cast back in mountOf restores it; comparing sizes in SQL
    // would not work.
    db_.run(QStringLiteral("UPDATE libraries SET device = ?, mount_point = ? WHERE id = ?"), qint64(mount.device),
            mount.mountPoint, libraryId);
}

std::optional<LocalDb::LibraryMount> LocalDb::mountOf(qint64 libraryId) {
    auto query = db_.prepare(QStringLiteral("SELECT device, mount_point FROM libraries WHERE id = ?"));
    query.bind(1, libraryId);
    // Device and mount point count only as a pair: if either is null, or the library is unknown,
    // there is no mount to report.
    if (!query.step() || query.isNull(0) || query.isNull(1)) return std::nullopt;
    return LibraryMount{quint64(query.int64(0)), query.text(1)};
}

void LocalDb::setMountsBelow(qint64 libraryId, const QStringList& folders) {
    // The list replaces the stored set, so the old rows go first, and an empty list leaves the
    // library with none. Folders are stored as given, without folderKey.
    db_.run(QStringLiteral("DELETE FROM library_mounts WHERE library_id = ?"), libraryId);
    auto insert = db_.prepare(QStringLiteral("INSERT OR IGNORE INTO library_mounts(library_id, path) VALUES (?, ?)"));
    for (const QString& folder : folders) {
        insert.bindAll(libraryId, folder);
        insert.step();
        insert.reset();
    }
}

QStringList LocalDb::mountsBelow(qint64 libraryId) {
    auto query = db_.prepare(QStringLiteral("SELECT path FROM library_mounts WHERE library_id = ? ORDER BY path"));
    query.bind(1, libraryId);
    QStringList folders;
    while (query.step()) folders.append(query.text(0));
    return folders;
}

void LocalDb::replaceCredits(qint64 trackId, const QList<Credit>& credits) {
    {
        // The inner block gives the cached statement back before addCredits takes its own.
        // Deleting first matters because addCredits numbers from 0 again, and old rows would
        // otherwise stand beside the new ones.
        auto remove = db_.cached(QStringLiteral("DELETE FROM track_credits WHERE track_id = ?"));
        remove->bind(1, trackId);
        remove->step();
    }
    addCredits(trackId, credits);
}

// Expects a track that has no credits yet; for others replaceCredits clears them first. The index
// in the list is stored as the position, so three credits get 0, 1 and 2 and their order can be
// read back.
void LocalDb::addCredits(qint64 trackId, const QList<Credit>& credits) {
    if (credits.isEmpty()) return;
    auto insert = db_.cached(
        QStringLiteral("INSERT INTO track_credits(track_id, position, role, name, instrument) VALUES (?, ?, ?, ?, ?)"));
    for (int position = 0; position < credits.size(); ++position) {
        const Credit& credit = credits[position];
        insert->bindAll(trackId, position, toString(credit.role), credit.name, credit.instrument);
        insert->step();
        insert->reset();
    }
}

QList<LocalDb::LibraryRow> LocalDb::libraries() {
    QList<LibraryRow> rows;
    auto select = db_.prepare(QStringLiteral("SELECT id, name, path FROM libraries ORDER BY name"));
    while (select.step()) rows.append({.id = select.int64(0), .name = select.text(1), .path = select.text(2)});
    return rows;
}

// Returns the id of the library for this folder, new or existing. An existing one keeps its name;
// the `name` passed in is then ignored.
qint64 LocalDb::addLibrary(const QString& name, const QString& path) {
    // A file belongs to one library (tracks.path is unique): libraries inside one another would take
    // each other's tracks at every scan.
    const QString folder = folderKey(path);
    for (const LibraryRow& library : libraries()) {
        // Stored paths are as the user of addLibrary wrote them, so both sides go through
        // folderKey before they are compared. With "/music" stored, "/music/" returns its id,
        // "/music/rock" and "/" are refused, and "/music2" is accepted.
        const QString other = folderKey(library.path);
        if (other == folder) return library.id; // the same folder, maybe written with a trailing slash
        if (isInside(folder, other))
            throw Error(QStringLiteral("The folder %1 is inside the library \"%2\" (%3), and a folder can be in one library only.")
                            .arg(path, library.name, library.path));
        if (isInside(other, folder))
            throw Error(QStringLiteral("The folder %1 holds the library \"%2\" (%3), and a folder can be in one library only.")
                            .arg(path, library.name, library.path));
    }
    db_.run(QStringLiteral("INSERT OR IGNORE INTO libraries(name, path) VALUES (?, ?)"), name, path);
    // The id is looked up by path, because an insert that was ignored leaves the connection's last
    // inserted row id at some earlier row.
    auto select = db_.prepare(QStringLiteral("SELECT id FROM libraries WHERE path = ?"));
    select.bind(1, path);
    select.step();
    return select.int64(0);
}

void LocalDb::renameLibrary(qint64 id, const QString& name) {
    db_.run(QStringLiteral("UPDATE libraries SET name = ? WHERE id = ?"), name, id);
}

void LocalDb::removeLibrary(qint64 id) {
    // Undone as a whole when any delete fails, inside the caller's transaction or on its own.
    SqliteSavepoint savepoint(db_, QStringLiteral("remove_library"));
    // Rows that name the library go before the library itself, so at no step do these tables point
    // to a library that is gone.
    db_.run(QStringLiteral("DELETE FROM tracks WHERE library_id = ?"), id);
    db_.run(QStringLiteral("DELETE FROM albums WHERE library_id = ?"), id);
    db_.run(QStringLiteral("DELETE FROM artists WHERE library_id = ?"), id);
    db_.run(QStringLiteral("DELETE FROM library_mounts WHERE library_id = ?"), id);
    db_.run(QStringLiteral("DELETE FROM libraries WHERE id = ?"), id);
    // Reached only when all the deletes went through; an exception before it leaves the scope with
    // the savepoint unreleased, which undoes them.
    savepoint.release();
}

// Removes rows whose library no longer exists. With no libraries at all, NOT IN over an empty set
// is true for each row, and the four tables are emptied.
void LocalDb::pruneOrphans() {
    for (const QString& table :
         {QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("artists"), QStringLiteral("library_mounts")})
        db_.run(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE library_id NOT IN (SELECT id FROM libraries)"));
}

} // namespace ks
