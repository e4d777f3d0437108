/*
 * Runs LocalDb against real files: a new file, an old layout that must be migrated, a conversion
 * that fails or is overtaken by another open, reader and writer connections, and an index with
 * outdated keys. A test typically prepares the file with plain SQL, opens it through LocalDb and
 * then reads the result back as text with single or queryLines. Connections to the same path are
 * closed or go out of scope where the next open has to start from what is on disk. The encoding
 * helpers are tested last, without a file.
 */
#include "ks_core/library_db/local_db.h"

#include "ks_core/db/sqlite_error.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

using ks::LocalDb;
using kstest::queryLines;

namespace {

// The order is that of a new file. A migrated table may hold the same columns in another order, so
// that test sorts both lists before it compares them.
const QString wantedTrackColumns = QStringLiteral(
    "id library_id path mtime size title sort_title artist album_artist album track_no disc_no year genres "
    "duration_ms codec bitrate sample_rate bit_depth gain album_gain peak album_peak added art_path artist_id "
    "album_id rating play_count last_played seen artists album_artists compilation work movement_name movement_no "
    "movement_count media_kind podcast_feed episode_id description chapters grouping_tag series series_part "
    "disc_subtitle moods comment release_type label original_year bpm reader_version");

QString columnsOf(ks::SqliteDb& db, const QString& table) {
    QStringList names;
    auto info = db.prepare(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"));
    while (info.step()) names << info.text(1);
    return names.join(QLatin1Char(' '));
}

// The first row only, with its cells joined by tabs if there are several. A NULL cell gives the
// text NULL, while a query without rows gives a null string, so the two can be told apart.
QString single(ks::SqliteDb& db, const QString& sql) {
    const QStringList lines = queryLines(db, sql);
    return lines.isEmpty() ? QString() : lines.first();
}

// A file as an early release left it: tracks without AUTOINCREMENT and without the later columns,
// libraries with a per-library reader version, an older trigger, no scan times.
void writeOldLayout(const QString& path, bool withForeignIndex = false) {
    auto db = ks::SqliteDb::open(path);
    // The rows cover the cases the migration has to decide. Library 1 has a reader version and
    // tracks 1 and 2, library 2 has tracks but a NULL version, library 3 has a version but no
    // tracks, and track 7 names library 9, which has no row. The ids 1, 2, 5 and 7 leave gaps, so
    // renumbering would show. The id column of tracks is in lower case with extra spaces, which an
    // exact search for INTEGER PRIMARY KEY would miss. The trigger watches only artist and album.
    db.exec(QStringLiteral(R"sql(
CREATE TABLE libraries (id INTEGER PRIMARY KEY, name TEXT NOT NULL, path TEXT NOT NULL UNIQUE, reader_version INTEGER);
CREATE TABLE artists (id INTEGER PRIMARY KEY, library_id INTEGER NOT NULL, key TEXT NOT NULL, name TEXT NOT NULL,
  sort_name TEXT NOT NULL, rating REAL, summary TEXT, UNIQUE(library_id, key));
CREATE TABLE albums (id INTEGER PRIMARY KEY, library_id INTEGER NOT NULL, key TEXT NOT NULL, artist_id INTEGER,
  title TEXT NOT NULL, sort_title TEXT NOT NULL, artist_name TEXT NOT NULL, year INTEGER, genres TEXT, art_path TEXT,
  rating REAL, summary TEXT, UNIQUE(library_id, key));
CREATE TABLE tracks (
  id   integer   primary key,
  library_id INTEGER NOT NULL, path TEXT NOT NULL UNIQUE, mtime INTEGER NOT NULL, size INTEGER NOT NULL,
  title TEXT NOT NULL, sort_title TEXT NOT NULL, artist TEXT NOT NULL, album_artist TEXT NOT NULL, album TEXT NOT NULL,
  track_no INTEGER, disc_no INTEGER, year INTEGER, genres TEXT, duration_ms INTEGER NOT NULL DEFAULT 0, codec TEXT,
  bitrate INTEGER, art_path TEXT, artist_id INTEGER, album_id INTEGER, rating REAL,
  play_count INTEGER NOT NULL DEFAULT 0, last_played INTEGER, seen INTEGER NOT NULL DEFAULT 1);
CREATE INDEX idx_tracks_library ON tracks(library_id);
CREATE INDEX idx_tracks_legacy ON tracks(path, title);
CREATE TABLE playlists (id INTEGER PRIMARY KEY, title TEXT NOT NULL, summary TEXT, cover_path TEXT, created INTEGER NOT NULL);
CREATE TABLE playlist_items (id INTEGER PRIMARY KEY,
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  track_id INTEGER NOT NULL REFERENCES tracks(id) ON DELETE CASCADE, position INTEGER NOT NULL);
CREATE TABLE rebuild_gen (id INTEGER PRIMARY KEY CHECK (id = 1), v INTEGER NOT NULL);
INSERT INTO rebuild_gen VALUES (1, 41);
CREATE TRIGGER tracks_gen_update AFTER UPDATE OF artist, album ON tracks
  BEGIN UPDATE rebuild_gen SET v = v + 1 WHERE id = 1; END;
INSERT INTO libraries VALUES (1, 'A', '/a', 15), (2, 'B', '/b', NULL), (3, 'C', '/c', 15);
INSERT INTO tracks(id, library_id, path, mtime, size, title, sort_title, artist, album_artist, album, rating, play_count)
  VALUES (1, 1, '/a/1.flac', 10, 100, 'One', 'One', 'X', 'X', 'Al', 8, 3),
         (2, 1, '/a/2.flac', 10, 100, 'Two', 'Two', 'X', 'X', 'Al', NULL, 0),
         (5, 2, '/b/5.flac', 10, 100, 'Five', 'Five', 'Y', 'Y', 'Bl', NULL, 0),
         (7, 9, '/z/7.flac', 10, 100, 'Seven', 'Seven', 'Z', 'Z', 'Zl', NULL, 0);
INSERT INTO playlists VALUES (1, 'Mix', NULL, NULL, 5);
INSERT INTO playlist_items(playlist_id, track_id, position) VALUES (1, 2, 0), (1, 5, 1);
)sql"));
    if (withForeignIndex) {
        // An index made by a tool that had its own collation: it cannot be made again here, so
        // the conversion fails after the old table is already gone inside its transaction.
        sqlite3_create_collation(db.handle(), "tool_order", SQLITE_UTF8, nullptr,
                                 [](void*, int leftSize, const void* left, int rightSize, const void* right) {
                                     // Bytes are compared first and the length decides between
                                     // equal beginnings: Five against Fiver is equal over 4 bytes,
                                     // then 4 - 5 = -1 puts Five first.
                                     const int common = std::min(leftSize, rightSize);
                                     const int order = memcmp(left, right, size_t(common));
                                     return order != 0 ? order : leftSize - rightSize;
                                 });
        // The collation has to be registered by now, since building the index already sorts the
        // four titles. It belongs to this connection alone: the file keeps the index but not the
        // function, so a later connection knows only the name.
        db.exec(QStringLiteral("CREATE INDEX idx_tracks_tool ON tracks(title COLLATE tool_order)"));
    }
}

// A new fixture is made for each test, so each one starts in an empty directory. Connections held
// in a test's local variables are destroyed before dir, which removes the directory and the files
// in it.
class LocalDbFile : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("library.db")); }

    QTemporaryDir dir;
    kstest::FakeClock clock;
};

} // namespace

TEST_F(LocalDbFile, aNewFileGetsTheWholeSchemaWithTheConnectionSettings) {
    auto local = LocalDb::open(path(), clock);
    auto& db = local.db();
    // The journal mode is stored in the file, but foreign_keys and busy_timeout belong to the
    // connection and have to be set again on each open.
    EXPECT_EQ(single(db, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(single(db, QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
    EXPECT_EQ(single(db, QStringLiteral("PRAGMA busy_timeout")), QStringLiteral("5000"));

    EXPECT_EQ(columnsOf(db, QStringLiteral("tracks")), wantedTrackColumns);
    EXPECT_EQ(columnsOf(db, QStringLiteral("libraries")), QStringLiteral("id name path reader_version scanned index_behind own_device device mount_point index_version index_generation"));
    EXPECT_EQ(columnsOf(db, QStringLiteral("artists")),
              QStringLiteral("id library_id key name sort_name rating summary art_path background_path"));
    EXPECT_EQ(columnsOf(db, QStringLiteral("albums")),
              QStringLiteral("id library_id key artist_id title sort_title artist_name year genres art_path rating summary "
                             "added compilation artist_refs narrator series series_part release_type label original_year"));
    // The condition on sql leaves out the indexes SQLite makes itself for UNIQUE constraints,
    // whose names and number follow from the table definitions.
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name")),
              QStringList({"idx_album_artists_artist", "idx_playlist_items", "idx_track_artists_artist",
                           "idx_track_credits_artist", "idx_track_credits_role", "idx_tracks_album", "idx_tracks_artist",
                           "idx_tracks_library", "idx_tracks_played"}));
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT * FROM rebuild_gen")), QStringList{QStringLiteral("1\t0")});
    // The stored text is compared character by character, so even a change of spacing in the
    // trigger fails here. The columns listed are the inputs of the index; artist_id and album_id
    // are its results and must not be among them, or linking a track would itself move the
    // generation.
    EXPECT_EQ(single(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tracks_gen_update'")),
              QStringLiteral("CREATE TRIGGER tracks_gen_update AFTER UPDATE OF library_id, artist, artists, album_artist, "
                             "album_artists, album, year, genres, art_path, added, compilation, series, grouping_tag, "
                             "series_part, release_type, original_year, label ON tracks BEGIN UPDATE rebuild_gen SET v = v + 1 "
                             "WHERE id = 1; END"));
    EXPECT_EQ(single(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")), QStringLiteral("7"));
}

TEST_F(LocalDbFile, everyInputOfTheIndexMovesTheGenerationAndLinksDoNot) {
    auto local = LocalDb::open(path(), clock);
    auto& db = local.db();
    db.exec(QStringLiteral("INSERT INTO libraries(id, name, path) VALUES (1, 'A', '/a')"));
    // The credit gives the track_credits cases a row to change, and its role and name also make
    // the final delete count for two.
    const qint64 track = kstest::insertTrack(db, {.path = QStringLiteral("/a/1"), .artist = QStringLiteral("X"),
                                                  .albumArtist = QStringLiteral("X"), .album = QStringLiteral("Al"),
                                                  .credits = {{QStringLiteral("composer"), QStringLiteral("C")}}});
    // No index is built in this test, so the album is added by hand. Without it the two album
    // updates would match no row, and the one that expects 0 would pass without testing anything.
    db.run(QStringLiteral("INSERT INTO albums(id, library_id, key, title, sort_title, artist_name) VALUES (1, 1, 'k', 't', 't', 'a')"));
    // The cases run in order on the same track, so the delete has to stay last. The two album
    // statements carry a condition on the bound id that is always true, which lets every statement
    // take exactly one parameter.
    const struct {
        const char* sql;
        qint64 moves;
    } cases[] = {
        {"UPDATE tracks SET album = 'B' WHERE id = ?", 1},
        {"UPDATE tracks SET label = 'L' WHERE id = ?", 1},
        {"UPDATE tracks SET artist_id = 3, album_id = 4, title = 'T', rating = 5 WHERE id = ?", 0},
        {"UPDATE track_credits SET name = 'D' WHERE track_id = ?", 1},
        {"UPDATE track_credits SET artist_id = 9 WHERE track_id = ?", 0},
        {"UPDATE albums SET art_path = 'x' WHERE id = 1 AND ? > 0", 1},
        {"UPDATE albums SET rating = 4 WHERE id = 1 AND ? > 0", 0},
        {"DELETE FROM tracks WHERE id = ?", 2}, // the track and its credit
    };
    for (const auto& change : cases) {
        // Read anew for each case, so the moves made by the inserts above and by earlier cases do
        // not count.
        const qint64 before = local.generation();
        db.run(QString::fromUtf8(change.sql), track);
        EXPECT_EQ(local.generation() - before, change.moves) << change.sql;
    }
}

TEST_F(LocalDbFile, openingACurrentFileAgainChangesNothing) {
    {
        auto local = LocalDb::open(path(), clock);
        local.db().exec(QStringLiteral("INSERT INTO libraries(name, path) VALUES ('A', '/a')"));
        kstest::insertTrack(local.db(), {.path = QStringLiteral("/a/1"), .artist = QStringLiteral("X"),
                                         .albumArtist = QStringLiteral("X"), .album = QStringLiteral("Al")});
    }
    // This second open gives the values to compare with, and the third one must not change them.
    // The block above has ended by now, so the first connection is gone.
    auto first = LocalDb::open(path(), clock);
    const QString schema = kstest::schemaDump(first.db());
    const qint64 generation = first.generation();
    const QString scanned = single(first.db(), QStringLiteral("SELECT scanned FROM libraries"));
    first.close();

    auto second = LocalDb::open(path(), clock);
    EXPECT_EQ(kstest::schemaDump(second.db()), schema);
    EXPECT_EQ(second.generation(), generation);
    EXPECT_EQ(single(second.db(), QStringLiteral("SELECT scanned FROM libraries")), scanned);
    EXPECT_EQ(scanned, QStringLiteral("NULL")); // a new file has no scan times to fill in
}

TEST_F(LocalDbFile, anOldLayoutBecomesTheCurrentOneAndKeepsItsIds) {
    writeOldLayout(path());
    // Moves the clock off its starting value, so the scan times expected below can be told from a
    // time taken before the advance.
    clock.advance(5'000);
    auto local = LocalDb::open(path(), clock);
    auto& db = local.db();

    QStringList columns = columnsOf(db, QStringLiteral("tracks")).split(QLatin1Char(' '));
    QStringList wanted = wantedTrackColumns.split(QLatin1Char(' '));
    columns.sort();
    wanted.sort();
    EXPECT_EQ(columns, wanted);
    // The reader version moves from the library to its tracks: 15 from library 1 for tracks 1 and
    // 2, and 0 for track 5, whose library has NULL, and for track 7, whose library does not exist.
    // The rating 8 reads as 8.0 because the column is REAL.
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT id, reader_version, rating, play_count FROM tracks ORDER BY id")),
              QStringList({"1\t15\t8.0\t3", "2\t15\tNULL\t0", "5\t0\tNULL\t0", "7\t0\tNULL\t0"}));
    // Libraries 1 and 2 own tracks and get the time of this open as their scan time. Library 3
    // owns none, so nothing shows that it was ever scanned and it stays NULL.
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT id, scanned FROM libraries ORDER BY id")),
              QStringList({QStringLiteral("1\t%1").arg(clock.nowMs()), QStringLiteral("2\t%1").arg(clock.nowMs()), "3\tNULL"}));

    // The ids are now never reused, and what referred to the tracks still does.
    EXPECT_TRUE(single(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tracks'")).contains(QStringLiteral("AUTOINCREMENT")));
    // The sequence starts at the largest id in the table, 7, although there are only four tracks.
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT name, seq FROM sqlite_sequence")), QStringList{QStringLiteral("tracks\t7")});
    // Dropping a table drops its indexes, so they have to be made again after the conversion. That
    // includes idx_tracks_legacy, which is not part of the current schema, next to the two that
    // the old file did not have.
    EXPECT_EQ(single(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('idx_tracks_legacy', 'idx_tracks_library', "
                                        "'idx_tracks_album', 'idx_tracks_artist')")),
              QStringLiteral("4"));
    // With the largest id deleted, a plain INTEGER PRIMARY KEY would go on from 5 and give 6.
    // AUTOINCREMENT goes on from the sequence, so the new track gets 8.
    db.run(QStringLiteral("DELETE FROM tracks WHERE id = 7"));
    kstest::insertTrack(db, {.path = QStringLiteral("/a/new"), .artist = QStringLiteral("X"), .albumArtist = QStringLiteral("X"),
                             .album = QStringLiteral("Al")});
    EXPECT_EQ(db.lastInsertRowId(), 8);
    // The playlist held tracks 2 and 5. Only the item of track 5 may go, which shows that the
    // cascade still points at the converted table.
    db.run(QStringLiteral("DELETE FROM tracks WHERE id = 5"));
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT track_id FROM playlist_items")), QStringList{QStringLiteral("2")});

    // The old trigger was replaced by the current one: a change of the year now moves the generation.
    const qint64 before = local.generation();
    // Year is not among the columns the old trigger watched, so with that trigger the generation
    // would have stayed where it was.
    db.run(QStringLiteral("UPDATE tracks SET year = 1999 WHERE id = 1"));
    EXPECT_EQ(local.generation(), before + 1);
    EXPECT_EQ(single(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")), QStringLiteral("7"));

    const QString schema = kstest::schemaDump(db);
    // Closed first, so that the next open works alone on what was written. A migrated file must
    // then count as current and keep its schema as it is.
    local.close();
    auto again = LocalDb::open(path(), clock);
    EXPECT_EQ(kstest::schemaDump(again.db()), schema);
}

TEST_F(LocalDbFile, anEmptyOldTracksTableStartsItsSequenceAtZero) {
    {
        auto db = ks::SqliteDb::open(path());
        // The name is in quotes, which SQLite keeps in the stored SQL, so the conversion must also
        // cope with a definition that begins in this way. The file has no other tables and lacks
        // many later columns.
        db.exec(QStringLiteral("CREATE TABLE \"tracks\" (id INTEGER PRIMARY KEY, library_id INTEGER NOT NULL, "
                               "path TEXT NOT NULL UNIQUE, mtime INTEGER NOT NULL, size INTEGER NOT NULL, title TEXT NOT NULL, "
                               "sort_title TEXT NOT NULL, artist TEXT NOT NULL, album_artist TEXT NOT NULL, album TEXT NOT NULL, "
                               "artist_id INTEGER, album_id INTEGER)"));
    }
    auto local = LocalDb::open(path(), clock);
    // Over no rows MAX(id) is NULL, but the sequence must hold a number: with 0 the first track
    // gets id 1.
    EXPECT_EQ(queryLines(local.db(), QStringLiteral("SELECT name, seq FROM sqlite_sequence")), QStringList{QStringLiteral("tracks\t0")});
}

TEST_F(LocalDbFile, aConversionThatFailsLeavesTheTableAsItWasAndTheOpenSucceeds) {
    writeOldLayout(path(), true);
    // Has to exist before the open, since the message is logged during it.
    kstest::LogCapture log;
    auto local = LocalDb::open(path(), clock);
    auto& db = local.db();
    EXPECT_FALSE(single(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tracks'")).contains(QStringLiteral("AUTOINCREMENT")));
    // This is the table the rows are copied into. Finding neither it nor a missing track shows
    // that the transaction was rolled back as a whole.
    EXPECT_EQ(single(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'tracks_ks_new'")), QStringLiteral("0"));
    EXPECT_EQ(single(db, QStringLiteral("SELECT COUNT(*) FROM tracks")), QStringLiteral("4"));
    // This setting belongs to the connection and not to the transaction, so a rollback alone would
    // not bring it back.
    EXPECT_EQ(single(db, QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
    EXPECT_TRUE(log.contains(QStringLiteral("track id conversion failed: ")));
    // The other steps did their part.
    EXPECT_EQ(single(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")), QStringLiteral("7"));
}

TEST_F(LocalDbFile, aConversionThatAnotherOpenDidMeanwhileIsNotDoneAgain) {
    writeOldLayout(path());
    // Between this open's first look and its transaction, another open converts the table, and a
    // track is added and deleted there: the id sequence has passed every id in the table.
    LocalDb::setBeforeIdConversion([this] {
        // The inner open finishes the whole migration and leaves the sequence at 7, so the track
        // added next gets 8.
        auto other = LocalDb::open(path(), clock);
        kstest::insertTrack(other.db(), {.path = QStringLiteral("/a/8"), .artist = QStringLiteral("X"),
                                         .albumArtist = QStringLiteral("X"), .album = QStringLiteral("Al")});
        // A fatal assertion returns only from the function it stands in, here the lambda. The
        // outer open would still go on after a failure.
        ASSERT_EQ(other.db().lastInsertRowId(), 8);
        // The largest id is 7 again while the sequence stays at 8. A second conversion that
        // started from the largest id would write 7, and the next track would get the used id 8.
        other.db().run(QStringLiteral("DELETE FROM tracks WHERE id = 8"));
    });
    auto local = LocalDb::open(path(), clock);
    // The hook belongs to the class and not to one database, so it would stay for later tests. It
    // also holds this fixture's pointer, which is no longer valid once the test has ended.
    LocalDb::setBeforeIdConversion({});
    auto& db = local.db();
    // Converted once: the sequence still knows 8, so that id is never given again.
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT name, seq FROM sqlite_sequence")), QStringList{QStringLiteral("tracks\t8")});
    kstest::insertTrack(db, {.path = QStringLiteral("/a/9"), .artist = QStringLiteral("X"), .albumArtist = QStringLiteral("X"),
                             .album = QStringLiteral("Al")});
    EXPECT_EQ(db.lastInsertRowId(), 9);
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT id FROM tracks ORDER BY id")), QStringList({"1", "2", "5", "7", "9"}));
}

TEST_F(LocalDbFile, readersRefuseWritesAndWorkersOpenWithoutMigrating) {
    EXPECT_THROW(LocalDb::openWriter(path()), ks::SqliteError); // no file yet: nothing is created
    // Only this kind of open creates the file and its schema; the reader and the writer below need
    // both to be there.
    LocalDb::open(path(), clock).close();

    auto reader = LocalDb::openReader(path());
    EXPECT_EQ(single(reader.db(), QStringLiteral("PRAGMA busy_timeout")), QStringLiteral("5000"));
    EXPECT_EQ(single(reader.db(), QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("0"));
    // Written out instead of EXPECT_THROW because the code matters as well: the refusal has to
    // come from SQLite's read-only state and not from, say, a missing table.
    try {
        reader.db().run(QStringLiteral("INSERT INTO libraries(name, path) VALUES ('A', '/a')"));
        FAIL() << "a reader wrote";
    } catch (const ks::SqliteError& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_READONLY);
    }

    {
        // The trigger is dropped through a plain SqliteDb, which knows nothing of the schema and
        // so does not put it back.
        auto db = ks::SqliteDb::open(path());
        db.exec(QStringLiteral("DROP TRIGGER tracks_gen_insert"));
    }
    auto writer = LocalDb::openWriter(path());
    EXPECT_EQ(single(writer.db(), QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
    EXPECT_EQ(single(writer.db(), QStringLiteral("PRAGMA busy_timeout")), QStringLiteral("5000"));
    // Six instead of seven shows that openWriter left the gap alone and did not migrate.
    EXPECT_EQ(single(writer.db(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")), QStringLiteral("6"));
}

TEST_F(LocalDbFile, anIndexKeyedByTheAsciiOnlyFoldingIsRebuiltAtTheOpen) {
    {
        auto local = LocalDb::open(path(), clock);
        auto& db = local.db();
        // Library 1 gets outdated keys by hand, and library 2 gets a real index, so the open has
        // to tell the two apart.
        db.exec(QStringLiteral("INSERT INTO libraries(id, name, path) VALUES (1, 'Music', '/music'), (2, 'Other', '/other')"));
        const qint64 first = kstest::insertTrack(db, {.path = QStringLiteral("/music/1"), .artist = QStringLiteral("Björk"),
                                                      .albumArtist = QStringLiteral("Björk"), .album = QStringLiteral("Début")});
        const qint64 second = kstest::insertTrack(db, {.path = QStringLiteral("/music/2"), .artist = QStringLiteral("BJÖRK"),
                                                       .albumArtist = QStringLiteral("BJÖRK"), .album = QStringLiteral("DÉBUT")});
        kstest::insertTrack(db, {.library = 2, .path = QStringLiteral("/other/1"), .artist = QStringLiteral("X"),
                                 .albumArtist = QStringLiteral("X"), .album = QStringLiteral("Y")});
        // What an earlier release derived: "BJÖRK" folded to "bjÖrk", so two artists and two albums.
        db.exec(QStringLiteral(
            "INSERT INTO artists(id, library_id, key, name, sort_name) VALUES (1, 1, 'björk', 'Björk', 'Björk'), "
            "(2, 1, 'bjÖrk', 'BJÖRK', 'BJÖRK');"
            "INSERT INTO albums(id, library_id, key, artist_id, title, sort_title, artist_name) VALUES "
            "(1, 1, 'björk' || char(0) || 'début', 1, 'Début', 'Début', 'Björk'), "
            "(2, 1, 'bjÖrk' || char(0) || 'dÉbut', 2, 'DÉBUT', 'DÉBUT', 'BJÖRK');"));
        // The two tracks are linked to separate artists and albums although their names differ
        // only in letter case. After the rebuild they must share one of each.
        db.run(QStringLiteral("UPDATE tracks SET artist_id = 1, album_id = 1 WHERE id = ?"), first);
        db.run(QStringLiteral("UPDATE tracks SET artist_id = 2, album_id = 2 WHERE id = ?"), second);
        local.rebuildIndex(2);
    }
    const QString otherIndex = QStringLiteral("SELECT a.id, a.key, b.id, b.key FROM artists a JOIN albums b ON b.artist_id = a.id "
                                              "WHERE a.library_id = 2");
    QStringList otherBefore;
    {
        // A plain SqliteDb again: opening through LocalDb would already start the rebuild, and the
        // state before it could no longer be read.
        auto db = ks::SqliteDb::open(path());
        otherBefore = queryLines(db, otherIndex);
    }

    auto local = LocalDb::open(path(), clock);
    auto& db = local.db();
    // With full Unicode folding BJÖRK becomes björk as well, so one key is left and the row with
    // bjÖrk is gone.
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT key FROM artists WHERE library_id = 1")), QStringList{QStringLiteral("björk")});
    EXPECT_EQ(queryLines(db, QStringLiteral("SELECT key FROM albums WHERE library_id = 1")),
              QStringList{QStringLiteral("björk\\0début")});
    // The rows alone are not enough: both tracks must also be linked to the one album and the one
    // artist. COUNT(DISTINCT) skips NULL, so two unlinked tracks would give 0 0.
    EXPECT_EQ(single(db, QStringLiteral("SELECT COUNT(DISTINCT album_id) || ' ' || COUNT(DISTINCT artist_id) FROM tracks "
                                        "WHERE library_id = 1")),
              QStringLiteral("1 1"));
    // The query returns ids as well as keys, so this would also notice an index of library 2 that
    // was built again under new ids.
    EXPECT_EQ(queryLines(db, otherIndex), otherBefore);

    // A current index is left as it is.
    const qint64 generation = local.generation();
    local.close();
    EXPECT_EQ(LocalDb::open(path(), clock).generation(), generation);
}

TEST(LocalDbEncodings, joinSplitAndSortKeys) {
    const QString us(QChar(0x1F));
    // No list is stored for fewer than two artists, while a single mood is stored as it is, so the
    // two joins differ for one entry.
    EXPECT_EQ(LocalDb::joinArtists({}), std::nullopt);
    EXPECT_EQ(LocalDb::joinArtists({QStringLiteral("A")}), std::nullopt);
    EXPECT_EQ(LocalDb::joinArtists({QStringLiteral("A"), QStringLiteral("B")}), QStringLiteral("A") + us + QStringLiteral("B"));
    EXPECT_EQ(LocalDb::joinMoods({}), std::nullopt);
    EXPECT_EQ(LocalDb::joinMoods({QStringLiteral("calm")}), QStringLiteral("calm"));

    EXPECT_EQ(LocalDb::splitArtists(std::nullopt), QStringList());
    EXPECT_EQ(LocalDb::splitArtists(QString()), QStringList());
    // Empty parts are kept: two separators in a row give three entries with an empty one in the
    // middle. A null string gives no entries at all, not one empty entry.
    EXPECT_EQ(LocalDb::splitArtists(QStringLiteral("A") + us + us + QStringLiteral("B")), QStringList({"A", "", "B"}));

    // Spaces at the ends go first, then a leading The in any letter case, but only if a space and
    // more text follow. So Theatre and a lone The stay whole, and THE end becomes end.
    const struct {
        const char* text;
        const char* key;
    } sortKeys[] = {{"  The Beatles ", "Beatles"}, {"Theatre", "Theatre"}, {"The", "The"}, {"THE end", "end"}, {"", ""}};
    for (const auto& sort : sortKeys)
        EXPECT_EQ(LocalDb::sortKey(QString::fromUtf8(sort.text)), QString::fromUtf8(sort.key)) << sort.text;
}
