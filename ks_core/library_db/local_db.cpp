#include "ks_core/library_db/local_db.h"

#include "ks_core/db/sqlite_transaction.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace ks {

namespace {

const QChar unitSeparator(0x1F);

// The first layout of every table; columns that came later are added by the migration.
const char* const schemaText = R"sql(
CREATE TABLE IF NOT EXISTS libraries (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  path TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS artists (
  id INTEGER PRIMARY KEY,
  library_id INTEGER NOT NULL,
  key TEXT NOT NULL,
  name TEXT NOT NULL,
  sort_name TEXT NOT NULL,
  rating REAL,
  summary TEXT,
  art_path TEXT,
  UNIQUE(library_id, key)
);
CREATE TABLE IF NOT EXISTS albums (
  id INTEGER PRIMARY KEY,
  library_id INTEGER NOT NULL,
  key TEXT NOT NULL,
  artist_id INTEGER,
  title TEXT NOT NULL,
  sort_title TEXT NOT NULL,
  artist_name TEXT NOT NULL,
  year INTEGER,
  genres TEXT,
  art_path TEXT,
  rating REAL,
  summary TEXT,
  added INTEGER,
  UNIQUE(library_id, key)
);
CREATE TABLE IF NOT EXISTS tracks (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  library_id INTEGER NOT NULL,
  path TEXT NOT NULL UNIQUE,
  mtime INTEGER NOT NULL,
  size INTEGER NOT NULL,
  title TEXT NOT NULL,
  sort_title TEXT NOT NULL,
  artist TEXT NOT NULL,
  album_artist TEXT NOT NULL,
  album TEXT NOT NULL,
  track_no INTEGER,
  disc_no INTEGER,
  year INTEGER,
  genres TEXT,
  duration_ms INTEGER NOT NULL DEFAULT 0,
  codec TEXT,
  bitrate INTEGER,
  sample_rate INTEGER,
  bit_depth INTEGER,
  gain REAL,
  album_gain REAL,
  peak REAL,
  album_peak REAL,
  added INTEGER,
  art_path TEXT,
  artist_id INTEGER,
  album_id INTEGER,
  rating REAL,
  play_count INTEGER NOT NULL DEFAULT 0,
  last_played INTEGER,
  seen INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS idx_tracks_album ON tracks(album_id);
CREATE INDEX IF NOT EXISTS idx_tracks_artist ON tracks(artist_id);
CREATE INDEX IF NOT EXISTS idx_tracks_library ON tracks(library_id);
CREATE TABLE IF NOT EXISTS playlists (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  summary TEXT,
  cover_path TEXT,
  created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS playlist_items (
  id INTEGER PRIMARY KEY,
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  track_id INTEGER NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  position INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_playlist_items ON playlist_items(playlist_id, position);
CREATE TABLE IF NOT EXISTS waiting_tags (
  track_id INTEGER PRIMARY KEY REFERENCES tracks(id) ON DELETE CASCADE,
  changes TEXT NOT NULL,
  cover BLOB
);
CREATE TABLE IF NOT EXISTS track_artists (
  track_id INTEGER NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  artist_id INTEGER NOT NULL,
  PRIMARY KEY(track_id, position)
);
CREATE INDEX IF NOT EXISTS idx_track_artists_artist ON track_artists(artist_id);
CREATE TABLE IF NOT EXISTS album_artists (
  album_id INTEGER NOT NULL REFERENCES albums(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  artist_id INTEGER NOT NULL,
  PRIMARY KEY(album_id, position)
);
CREATE INDEX IF NOT EXISTS idx_album_artists_artist ON album_artists(artist_id);
CREATE TABLE IF NOT EXISTS track_credits (
  track_id INTEGER NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  role TEXT NOT NULL,
  name TEXT NOT NULL,
  instrument TEXT,
  artist_id INTEGER,
  PRIMARY KEY(track_id, position)
);
CREATE INDEX IF NOT EXISTS idx_track_credits_artist ON track_credits(artist_id, role);
CREATE INDEX IF NOT EXISTS idx_track_credits_role ON track_credits(role, track_id, position);
CREATE TABLE IF NOT EXISTS library_mounts (
  library_id INTEGER NOT NULL,
  path TEXT NOT NULL,
  PRIMARY KEY(library_id, path)
);
)sql";

struct ColumnAddition {
    const char* table;
    const char* column;
    const char* type;
};

// In the order older layouts gained them.
constexpr std::array<ColumnAddition, 41> columnAdditions{{
    {"tracks", "artists", "TEXT"},
    {"tracks", "album_artists", "TEXT"},
    {"tracks", "compilation", "INTEGER"},
    {"albums", "compilation", "INTEGER"},
    {"albums", "artist_refs", "TEXT"},
    {"tracks", "work", "TEXT"},
    {"tracks", "movement_name", "TEXT"},
    {"tracks", "movement_no", "INTEGER"},
    {"tracks", "movement_count", "INTEGER"},
    {"tracks", "sample_rate", "INTEGER"},
    {"libraries", "reader_version", "INTEGER"},
    {"tracks", "bit_depth", "INTEGER"},
    {"tracks", "added", "INTEGER"},
    {"albums", "added", "INTEGER"},
    {"artists", "art_path", "TEXT"},
    {"artists", "background_path", "TEXT"},
    {"tracks", "gain", "REAL"},
    {"tracks", "album_gain", "REAL"},
    {"tracks", "peak", "REAL"},
    {"tracks", "album_peak", "REAL"},
    {"tracks", "media_kind", "TEXT"},
    {"tracks", "podcast_feed", "TEXT"},
    {"tracks", "episode_id", "TEXT"},
    {"tracks", "description", "TEXT"},
    {"tracks", "chapters", "TEXT"},
    {"tracks", "grouping_tag", "TEXT"},
    {"tracks", "series", "TEXT"},
    {"tracks", "series_part", "REAL"},
    {"albums", "narrator", "TEXT"},
    {"albums", "series", "TEXT"},
    {"albums", "series_part", "REAL"},
    {"tracks", "disc_subtitle", "TEXT"},
    {"tracks", "moods", "TEXT"},
    {"tracks", "comment", "TEXT"},
    {"tracks", "release_type", "TEXT"},
    {"tracks", "label", "TEXT"},
    {"tracks", "original_year", "INTEGER"},
    {"tracks", "bpm", "INTEGER"},
    {"albums", "release_type", "TEXT"},
    {"albums", "label", "TEXT"},
    {"albums", "original_year", "INTEGER"},
}};

struct GenerationTrigger {
    const char* name;
    const char* event;
};

constexpr std::array<GenerationTrigger, 7> generationTriggers{{
    {"tracks_gen_insert", "AFTER INSERT ON tracks"},
    {"tracks_gen_delete", "AFTER DELETE ON tracks"},
    {"tracks_gen_update",
     "AFTER UPDATE OF library_id, artist, artists, album_artist, album_artists, album, year, genres, art_path, "
     "added, compilation, series, grouping_tag, series_part, release_type, original_year, label ON tracks"},
    {"albums_gen_art", "AFTER UPDATE OF art_path ON albums"},
    {"credits_gen_insert", "AFTER INSERT ON track_credits"},
    {"credits_gen_delete", "AFTER DELETE ON track_credits"},
    {"credits_gen_update", "AFTER UPDATE OF role, name ON track_credits"},
}};

QString collapsedWhiteSpace(const QString& text) {
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    return QString(text).replace(runs, QStringLiteral(" ")).trimmed();
}

qint64 singleInt(SqliteDb& db, const QString& sql) {
    auto statement = db.prepare(sql);
    return statement.step() ? statement.int64(0) : 0;
}

qint64 countRows(SqliteDb& db, const QString& sql) {
    auto statement = db.prepare(sql);
    qint64 rows = 0;
    while (statement.step()) ++rows;
    return rows;
}

} // namespace

LocalDb LocalDb::open(const QString& path, Clock& clock) {
    SqliteDb::Options options;
    options.wal = true;
    options.foreignKeys = true;
    options.busyTimeoutMs = busyTimeoutMs;
    LocalDb local(SqliteDb::open(path, options), clock);
    local.migrate();
    return local;
}

LocalDb LocalDb::openReader(const QString& path) {
    SqliteDb::Options options;
    options.mode = SqliteDb::Mode::ReadWrite;
    options.busyTimeoutMs = busyTimeoutMs;
    options.queryOnly = true;
    return LocalDb(SqliteDb::open(path, options), Clock::system());
}

LocalDb LocalDb::openWriter(const QString& path, Clock& clock) {
    SqliteDb::Options options;
    options.mode = SqliteDb::Mode::ReadWrite;
    options.foreignKeys = true;
    options.busyTimeoutMs = busyTimeoutMs;
    return LocalDb(SqliteDb::open(path, options), clock);
}

void LocalDb::close() { db_.close(); }

std::optional<QString> LocalDb::joinArtists(const QStringList& names) {
    if (names.size() < 2) return std::nullopt;
    return names.join(unitSeparator);
}

std::optional<QString> LocalDb::joinMoods(const QStringList& moods) {
    if (moods.isEmpty()) return std::nullopt;
    return moods.join(unitSeparator);
}

QStringList LocalDb::splitArtists(const std::optional<QString>& value) {
    if (!value || value->isEmpty()) return {};
    return value->split(unitSeparator, Qt::KeepEmptyParts);
}

QString LocalDb::joinGenres(const QStringList& genres) {
    // Not QStringList::join alone, which gives a null text for no names: that would be NULL.
    return genres.isEmpty() ? QStringLiteral("") : genres.join(QStringLiteral("; "));
}

QStringList LocalDb::splitGenres(const std::optional<QString>& text) {
    QStringList genres;
    for (const auto& part : text.value_or(QString()).split(QLatin1Char(';'))) {
        const QString genre = part.trimmed();
        if (!genre.isEmpty()) genres.append(genre);
    }
    return genres;
}

QString LocalDb::sortKey(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.left(4).toLower() == QStringLiteral("the ")) return trimmed.mid(4);
    return trimmed;
}

qint64 LocalDb::generation() { return singleInt(db_, QStringLiteral("SELECT v FROM rebuild_gen WHERE id = 1")); }

void LocalDb::migrate() {
    // One transaction for every step but the id conversion (which switches foreign keys off, and
    // that only works outside a transaction): one commit instead of one per statement, and a
    // failure leaves the file at its old layout.
    SqliteTransaction transaction(db_, SqliteTransaction::Kind::Immediate);
    db_.exec(QString::fromUtf8(schemaText));

    for (const auto& addition : columnAdditions)
        addColumnIfMissing(QString::fromUtf8(addition.table), QString::fromUtf8(addition.column),
                           QString::fromUtf8(addition.type));

    if (addColumnIfMissing(QStringLiteral("tracks"), QStringLiteral("reader_version"),
                           QStringLiteral("INTEGER NOT NULL DEFAULT 0"))) {
        db_.run(QStringLiteral("UPDATE tracks SET reader_version = COALESCE("
                               "(SELECT l.reader_version FROM libraries l WHERE l.id = tracks.library_id), 0)"));
    }
    if (addColumnIfMissing(QStringLiteral("libraries"), QStringLiteral("scanned"), QStringLiteral("INTEGER"))) {
        db_.run(QStringLiteral("UPDATE libraries SET scanned = ? WHERE id IN (SELECT library_id FROM tracks)"),
                clock_->nowMs());
    }
    // Kept by the folder scan: an index that a scan left behind, and a folder that was a mount point.
    addColumnIfMissing(QStringLiteral("libraries"), QStringLiteral("index_behind"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    addColumnIfMissing(QStringLiteral("libraries"), QStringLiteral("own_device"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    // The device and mount point of the file system the rows came from.
    addColumnIfMissing(QStringLiteral("libraries"), QStringLiteral("device"), QStringLiteral("INTEGER"));
    addColumnIfMissing(QStringLiteral("libraries"), QStringLiteral("mount_point"), QStringLiteral("TEXT"));
    // The rules its index was last derived by; 0 before they were counted.
    addColumnIfMissing(QStringLiteral("libraries"), QStringLiteral("index_version"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    // The generation its index was last derived at; none before a rebuild noted it.
    addColumnIfMissing(QStringLiteral("libraries"), QStringLiteral("index_generation"), QStringLiteral("INTEGER"));
    // The played tracks by album, which the last played albums read alone; a table of an old
    // layout without plays has none.
    if (singleInt(db_, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('tracks') WHERE name = 'last_played'")) > 0)
        db_.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tracks_played ON tracks(album_id, last_played) "
                                "WHERE last_played IS NOT NULL"));

    db_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS rebuild_gen (id INTEGER PRIMARY KEY CHECK (id = 1), "
                            "v INTEGER NOT NULL)"));
    db_.run(QStringLiteral("INSERT OR IGNORE INTO rebuild_gen(id, v) VALUES (1, 0)"));

    for (const auto& trigger : generationTriggers)
        ensureTrigger(QString::fromUtf8(trigger.name), QString::fromUtf8(trigger.event));
    transaction.commit();

    // An old table keeps working without the conversion, so its failure must not stop the open.
    try {
        keepTrackIdsUnique();
    } catch (const std::exception& failure) {
        debugLog(QStringLiteral("track id conversion failed: ") + messageOf(failure));
    }

    // Likewise an index whose keys were folded otherwise before: by an earlier lower(), which knew
    // ASCII letters only, or by lowering, which keeps "ß" and a final sigma apart.
    try {
        rebuildIndexOfOlderKeys();
    } catch (const std::exception& failure) {
        debugLog(QStringLiteral("the index of older keys could not be rebuilt: ") + messageOf(failure));
    }
}

void LocalDb::rebuildIndexOfOlderKeys() {
    // Folding a key anew keeps its row, and with it the id that others know it by. Keys that then
    // fall together are left for the rebuild, which merges their rows.
    {
        SqliteTransaction transaction(db_, SqliteTransaction::Kind::Immediate);
        db_.exec(QStringLiteral("UPDATE OR IGNORE artists SET key = casefold(key) WHERE key <> casefold(key)"));
        const int folded = db_.changes();
        db_.exec(QStringLiteral("UPDATE OR IGNORE albums SET key = casefold(key) WHERE key <> casefold(key)"));
        // Keys written here change the index without moving the generation.
        if (folded + db_.changes() > 0) db_.exec(QStringLiteral("UPDATE libraries SET index_generation = NULL"));
        transaction.commit();
    }
    QList<qint64> libraries;
    {
        auto stale = db_.prepare(QStringLiteral("SELECT library_id FROM artists WHERE key <> casefold(key) UNION "
                                                "SELECT library_id FROM albums WHERE key <> casefold(key)"));
        while (stale.step()) libraries << stale.int64(0);
    }
    for (const qint64 library : libraries) rebuildIndex(library);
}

bool LocalDb::addColumnIfMissing(const QString& table, const QString& column, const QString& type) {
    // Table and column names come from the fixed lists above, never from outside.
    auto info = db_.prepare(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"));
    while (info.step()) {
        if (info.text(1) == column) return false;
    }
    db_.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + QLatin1Char(' ') + type);
    return true;
}

void LocalDb::ensureTrigger(const QString& name, const QString& event) {
    const QString wanted = QStringLiteral("CREATE TRIGGER ") + name + QLatin1Char(' ') + event +
                           QStringLiteral(" BEGIN UPDATE rebuild_gen SET v = v + 1 WHERE id = 1; END");
    auto stored = db_.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"));
    stored.bind(1, name);
    const std::optional<QString> storedText = stored.step() ? stored.optionalText(0) : std::nullopt;
    stored = SqliteStatement();
    if (storedText) {
        if (collapsedWhiteSpace(*storedText) == wanted) return;
        db_.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
    }
    QString create = wanted;
    create.replace(0, int(qstrlen("CREATE TRIGGER")), QStringLiteral("CREATE TRIGGER IF NOT EXISTS"));
    db_.exec(create);
}

namespace {

// The text of the tracks table with AUTOINCREMENT ids, named tracks_ks_new; none when the table
// has them already or its text is not one the conversion knows.
std::optional<QString> convertedTracksTable(SqliteDb& db) {
    std::optional<QString> storedText;
    {
        auto stored = db.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'tracks'"));
        if (stored.step()) storedText = stored.optionalText(0);
    }
    if (!storedText || storedText->toUpper().contains(QStringLiteral("AUTOINCREMENT"))) return std::nullopt;

    static const QRegularExpression idPattern(QStringLiteral("\\bid\\s+INTEGER\\s+PRIMARY\\s+KEY\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression headPattern(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(?:\"tracks\"|tracks\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto idMatch = idPattern.match(*storedText);
    if (!idMatch.hasMatch() || !headPattern.match(*storedText).hasMatch()) return std::nullopt;

    QString newText = *storedText;
    newText.replace(idMatch.capturedStart(), idMatch.capturedLength(),
                    QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT"));
    const auto headMatch = headPattern.match(newText);
    newText.replace(headMatch.capturedStart(), headMatch.capturedLength(), QStringLiteral("CREATE TABLE tracks_ks_new"));
    return newText;
}

} // namespace

namespace {

std::function<void()>& beforeIdConversion() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

void LocalDb::setBeforeIdConversion(std::function<void()> hook) { beforeIdConversion() = std::move(hook); }

void LocalDb::keepTrackIdsUnique() {
    // A first look, so that a current file is not locked for nothing.
    if (!convertedTracksTable(db_)) return;
    if (const auto hook = std::exchange(beforeIdConversion(), {})) hook();

    // Foreign keys go back on however the conversion ends.
    struct ForeignKeysBackOn {
        SqliteDb& db;
        ~ForeignKeysBackOn() {
            try {
                db.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
            } catch (const std::exception& failure) {
                debugLog(QStringLiteral("foreign keys could not be switched on again: ") + messageOf(failure));
            }
        }
    } foreignKeysBackOn{db_};
    db_.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));

    SqliteTransaction transaction(db_, SqliteTransaction::Kind::Immediate);
    // Another connection may have converted the table since the first look: decide again from what
    // this transaction sees, which no one else can change now.
    const std::optional<QString> newText = convertedTracksTable(db_);
    if (!newText) return; // the transaction rolls back as it goes

    QStringList dependents;
    {
        auto statement = db_.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = 'tracks' "
                                                    "AND type IN ('index', 'trigger') AND sql IS NOT NULL"));
        while (statement.step()) dependents << statement.text(0);
    }
    const qint64 violationsBefore = countRows(db_, QStringLiteral("PRAGMA foreign_key_check"));

    // The texts come from this file's own schema; each is prepared on its own.
    db_.execEachStatement(*newText);
    db_.exec(QStringLiteral("INSERT INTO tracks_ks_new SELECT * FROM tracks"));
    db_.exec(QStringLiteral("DROP TABLE tracks"));
    db_.exec(QStringLiteral("ALTER TABLE tracks_ks_new RENAME TO tracks"));
    for (const QString& text : dependents) db_.execEachStatement(text);
    const qint64 largestId = singleInt(db_, QStringLiteral("SELECT COALESCE(MAX(id), 0) AS m FROM tracks"));
    db_.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name IN ('tracks', 'tracks_ks_new')"));
    db_.run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('tracks', ?)"), largestId);
    if (countRows(db_, QStringLiteral("PRAGMA foreign_key_check")) > violationsBefore)
        throw Error(QStringLiteral("The change would break what refers to tracks"));
    transaction.commit();
}

} // namespace ks
