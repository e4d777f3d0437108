/*
 * Runs the writing side of LocalDb against a real database file in a temporary folder and compares
 * the stored rows with expected text. The fixture opens the database with a fake clock and adds
 * one library; each test then writes through LocalDb and reads back with plain SQL, so a wrong
 * write can't be hidden by a matching wrong read. Plain SQL also plants state that the tested
 * calls must keep or clean up, such as ratings, playlist items and orphaned rows. Tests of albums
 * and artists must call rebuildIndex first, and several tests watch the generation counter, which
 * rises with the rows an upsert touches.
 */
#include "ks_core/library_db/local_db.h"

#include "ks_core/base/error.h"
#include "ks_core/db/sqlite_error.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using ks::Credit;
using ks::CreditRole;
using ks::LocalDb;
using ks::TrackRowValues;
using kstest::queryLines;

namespace {

class LocalWrites : public ::testing::Test {
protected:
    // The member initializer uses dir and clock, so both must exist by now. The library id is
    // assigned in the body because addLibrary needs the open database.
    LocalWrites() : local(LocalDb::open(dir.filePath(QStringLiteral("library.db")), clock)) {
        library = local.addLibrary(QStringLiteral("Music"), QStringLiteral("/music"));
    }

    ks::SqliteDb& db() { return local.db(); }
    QStringList rows(const QString& sql) { return queryLines(db(), sql); }
    QString one(const QString& sql) {
        const QStringList lines = rows(sql);
        return lines.isEmpty() ? QStringLiteral("<none>") : lines.first();
    }

    // Builds a row with nearly every value set, so a test changes only what it is about. Nothing
    // is written until the result goes to upsertTrack.
    TrackRowValues song(const QString& path) const {
        TrackRowValues values;
        values.libraryId = library;
        values.path = path;
        values.mtime = 111;
        values.size = 222;
        // The spaces and the article are deliberate: the title is stored untouched, while the sort
        // title derived from it becomes "Song".
        values.title = QStringLiteral("  The Song ");
        values.artist = QStringLiteral("Ann & Bob");
        values.albumArtist = QStringLiteral("Ann");
        values.album = QStringLiteral("Album");
        values.artists = {QStringLiteral("Ann"), QStringLiteral("Bob")};
        values.genres = {QStringLiteral("Rock"), QStringLiteral("Pop")};
        values.durationMs = 180'000;
        values.codec = QStringLiteral("flac");
        values.artPath = QStringLiteral("/art/1.jpg");
        values.moods = {QStringLiteral("calm"), QStringLiteral("warm")};
        values.seriesPart = 1.5;
        values.compilation = true;
        values.credits = {Credit{.role = CreditRole::composer, .name = QStringLiteral("Cy")},
                          Credit{.role = CreditRole::performer, .name = QStringLiteral("Di"), .instrument = QStringLiteral("violin")}};
        return values;
    }

    // Members are built in this order and destroyed in reverse. The folder has to come before the
    // database, so that the file is closed before its folder is deleted.
    QTemporaryDir dir;
    kstest::FakeClock clock;
    LocalDb local;
    qint64 library = 0;
};

} // namespace

TEST_F(LocalWrites, aNewPathInsertsTheRowWithItsDerivedValuesAndCredits) {
    const qint64 generation = local.generation();
    local.upsertTrack(song(QStringLiteral("/music/a.flac")));
    const QString us(QChar(0x1F));
    // Compares what upsertTrack derives besides the plain copies: the sort title, the genres
    // joined with "; ", and the added time taken from the clock. The album artists list was never
    // set and reads NULL, and both index ids stay NULL because no rebuildIndex has run.
    EXPECT_EQ(one(QStringLiteral("SELECT library_id, mtime, size, title, sort_title, genres, artists, album_artists, moods, "
                                 "compilation, series_part, added, reader_version, seen, artist_id, album_id, play_count FROM tracks")),
              QStringLiteral("%1\t111\t222\t  The Song \tSong\tRock; Pop\tAnn|Bob\tNULL\tcalm|warm\t1\t1.5\t%2\t17\t1\tNULL\tNULL\t0")
                  .arg(library)
                  .arg(clock.nowMs()));
    // Positions follow the order of the credits list from 0, and the composer without an
    // instrument gets NULL rather than an empty text.
    EXPECT_EQ(rows(QStringLiteral("SELECT position, role, name, instrument, artist_id FROM track_credits ORDER BY position")),
              QStringList({"0\tcomposer\tCy\tNULL\tNULL", "1\tperformer\tDi\tviolin\tNULL"}));
    EXPECT_EQ(local.generation(), generation + 3); // the row and two credits
}

TEST_F(LocalWrites, upsertingAKnownPathKeepsIdentityAddedTimeAndUserValues) {
    local.upsertTrack(song(QStringLiteral("/music/a.flac")));
    const QString id = one(QStringLiteral("SELECT id FROM tracks"));
    const qint64 added = clock.nowMs();
    // These columns have no counterpart in the values given to upsertTrack. Setting them by SQL
    // shows whether a second upsert of the same path overwrites them.
    db().exec(QStringLiteral("UPDATE tracks SET rating = 8, play_count = 4, last_played = 99, artist_id = 5, album_id = 6"));
    const qint64 otherLibrary = local.addLibrary(QStringLiteral("Other"), QStringLiteral("/other"));

    // Without this step a rewritten added time would equal the old one and the check below would
    // pass for the wrong reason.
    clock.advance(60'000);
    TrackRowValues changed = song(QStringLiteral("/music/a.flac"));
    changed.libraryId = otherLibrary;
    changed.title = QStringLiteral("Renamed");
    // Each change aims at a different storage rule. A single artist leaves the artists column
    // NULL, an empty genre list gives an empty text, empty moods and a false compilation give
    // NULL, and an unset art path keeps the stored /art/1.jpg instead of clearing it.
    changed.artists = {QStringLiteral("Ann")};
    changed.genres = {};
    changed.moods = {};
    changed.artPath = std::nullopt;
    changed.compilation = false;
    changed.credits = {Credit{.role = CreditRole::conductor, .name = QStringLiteral("Ed")}};
    const qint64 generation = local.generation();
    local.upsertTrack(changed);

    // The path alone identifies the row: id and added time stay although the library and title
    // change.
    EXPECT_EQ(one(QStringLiteral("SELECT id, library_id, title, added, rating, play_count, last_played, artist_id, album_id, "
                                 "art_path, artists, genres, moods, compilation FROM tracks")).toStdString(),
              QStringLiteral("%1\t%2\tRenamed\t%3\t8.0\t4\t99\t5\t6\t/art/1.jpg\tNULL\t\tNULL\tNULL")
                  .arg(id).arg(otherLibrary).arg(added).toStdString());
    EXPECT_EQ(rows(QStringLiteral("SELECT position, role, name FROM track_credits")), QStringList{QStringLiteral("0\tconductor\tEd")});
    // The update, two credits out, one in.
    EXPECT_EQ(local.generation(), generation + 4);

    // Credits are replaced as a whole, so an empty list means none and must not be taken as "leave
    // them alone".
    changed.credits = {};
    local.upsertTrack(changed);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM track_credits")), QStringLiteral("0"));
}

TEST_F(LocalWrites, creditsGoToTheUpsertedRowWhetherNewOrKnownAmongOthers) {
    local.upsertTrack(song(QStringLiteral("/music/a.flac")));
    local.upsertTrack(song(QStringLiteral("/music/b.flac")));
    TrackRowValues again = song(QStringLiteral("/music/a.flac"));
    again.credits = {Credit{.role = CreditRole::lyricist, .name = QStringLiteral("Lu")}};
    // This call updates a.flac after b.flac was inserted. An update does not change SQLite's last
    // insert row id, so credits attached through that id would miss this track. The new c.flac
    // afterwards checks the insert path once more.
    local.upsertTrack(again);
    local.upsertTrack(song(QStringLiteral("/music/c.flac")));

    EXPECT_EQ(rows(QStringLiteral("SELECT t.path, c.position, c.name FROM track_credits c JOIN tracks t ON t.id = c.track_id "
                                  "ORDER BY t.path, c.position")),
              QStringList({"/music/a.flac\t0\tLu", "/music/b.flac\t0\tCy", "/music/b.flac\t1\tDi", "/music/c.flac\t0\tCy",
                           "/music/c.flac\t1\tDi"}));
}

TEST_F(LocalWrites, stampsRenamesAndDeletesWorkOnIds) {
    local.upsertTrack(song(QStringLiteral("/music/a.flac")));
    local.upsertTrack(song(QStringLiteral("/music/b.flac")));
    // Gives the two rows different reader versions, so the stamp must come from the row itself and
    // not from a constant.
    db().exec(QStringLiteral("UPDATE tracks SET reader_version = 15 WHERE path = '/music/b.flac'"));
    auto stamps = local.trackStamps(library);
    ASSERT_EQ(stamps.size(), 2);
    const qint64 a = stamps.value(QStringLiteral("/music/a.flac")).id;
    const qint64 b = stamps.value(QStringLiteral("/music/b.flac")).id;
    EXPECT_EQ(stamps.value(QStringLiteral("/music/b.flac")).reader, 15);
    EXPECT_EQ(stamps.value(QStringLiteral("/music/a.flac")).mtime, 111);
    EXPECT_EQ(stamps.value(QStringLiteral("/music/a.flac")).size, 222);
    // An id without tracks yields an empty map, not the stamps of another library.
    EXPECT_TRUE(local.trackStamps(library + 1).isEmpty());

    db().run(QStringLiteral("INSERT INTO playlists(id, title, created) VALUES (1, 'Mix', 0)"));
    // Both tracks get a playlist item but only b gets waiting tags, so the delete below has
    // dependent rows to take and one to spare.
    db().run(QStringLiteral("INSERT INTO playlist_items(playlist_id, track_id, position) VALUES (1, ?, 0), (1, ?, 1)"), a, b);
    db().run(QStringLiteral("INSERT INTO waiting_tags(track_id, changes) VALUES (?, '{}')"), b);

    const qint64 generation = local.generation();
    // Only the letter case of the path changes. The row keeps its id, and the generation stays
    // where it was, unlike after an upsert.
    local.renameTrack(a, QStringLiteral("/music/A.flac"));
    EXPECT_EQ(local.generation(), generation);
    EXPECT_EQ(local.trackStamps(library).value(QStringLiteral("/music/A.flac")).id, a);

    // An empty list must delete nothing, and the unknown id 9999 must not keep b from being
    // deleted in the same call.
    local.deleteTracks({});
    local.deleteTracks({b, 9999});
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM tracks")), QStringList{QString::number(a)});
    EXPECT_EQ(rows(QStringLiteral("SELECT track_id FROM playlist_items")), QStringList{QString::number(a)});
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM waiting_tags")), QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT track_id FROM track_credits")), QStringList{QString::number(a)});

    // Moves the time on, so the scan stamp can only match if markScanned reads the clock at the
    // call.
    clock.advance(1'000);
    local.markScanned(library);
    EXPECT_EQ(one(QStringLiteral("SELECT scanned FROM libraries WHERE id = %1").arg(library)), QString::number(clock.nowMs()));
}

TEST_F(LocalWrites, librariesAreAddedOncePerPathAndListedByName) {
    // A known path returns the existing id instead of failing or adding a second row; the size
    // check below confirms it.
    EXPECT_EQ(local.addLibrary(QStringLiteral("Again"), QStringLiteral("/music")), library);
    const qint64 second = local.addLibrary(QStringLiteral("Audiobooks"), QStringLiteral("/books"));
    // The apostrophe would break a statement that pasted the name into its SQL. The new name also
    // sorts last, so Audiobooks is listed first.
    local.renameLibrary(library, QStringLiteral("Zed's music"));
    const auto listed = local.libraries();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].id, second);
    EXPECT_EQ(listed[0].path, QStringLiteral("/books"));
    EXPECT_EQ(listed[1].name, QStringLiteral("Zed's music"));
}

TEST_F(LocalWrites, aFolderInsideOrAroundALibraryIsRefusedWithASentence) {
    // The trailing slash is kept in the stored path, as the refusal texts below show, but must not
    // affect the comparison of folders.
    const qint64 books = local.addLibrary(QStringLiteral("Books"), QStringLiteral("/data/books/"));
    // The first five paths overlap a library and are refused. The last four share only leading
    // letters with one: "/musicals" starts with "/music" yet is a different folder, so paths have
    // to be compared by whole folder names.
    const struct {
        const char* path;
        const char* refusal; // none: added, or the library of that folder
    } cases[] = {
        {"/music/jazz", "The folder /music/jazz is inside the library \"Music\" (/music), and a folder can be in one library only."},
        {"/music/a/b/", "The folder /music/a/b/ is inside the library \"Music\" (/music), and a folder can be in one library only."},
        {"/data/books/x", "The folder /data/books/x is inside the library \"Books\" (/data/books/), and a folder can be in one library only."},
        {"/", "The folder / holds the library \"Books\" (/data/books/), and a folder can be in one library only."},
        {"/data", "The folder /data holds the library \"Books\" (/data/books/), and a folder can be in one library only."},
        {"/musicals", nullptr},
        {"/mus", nullptr},
        {"/data/book", nullptr},
        {"/data/books2", nullptr},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        if (!c.refusal) {
            // An id above that of Books means a new row, not an existing library handed back.
            EXPECT_GT(local.addLibrary(QStringLiteral("New"), path), books) << c.path;
            continue;
        }
        try {
            local.addLibrary(QStringLiteral("New"), path);
            // Reached only when addLibrary did not throw; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << c.path << " was added";
        } catch (const ks::Error& refusal) {
            EXPECT_EQ(refusal.message(), QString::fromUtf8(c.refusal));
        }
        // A refusal must leave no row behind. The paths in the table hold no quotes, so they can
        // go into the SQL as they are.
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM libraries WHERE path = '%1'").arg(path)), QStringLiteral("0"));
    }
    // The same folder written another way is the library it is.
    EXPECT_EQ(local.addLibrary(QStringLiteral("Again"), QStringLiteral("/music/")), library);
    EXPECT_EQ(local.addLibrary(QStringLiteral("Again"), QStringLiteral("/data/books")), books);
    // Music and Books plus the four accepted paths; the two calls with another spelling added
    // nothing.
    EXPECT_EQ(local.libraries().size(), 2 + 4);
}

TEST_F(LocalWrites, unsetTextsAndListsOfOneEmptyNameAreStoredAsEmptyTexts) {
    TrackRowValues bare;
    bare.libraryId = library;
    local.upsertTrack(bare); // path, title, artists and album never set
    // quote() prints '' for an empty text and NULL for a missing value, which plain output could
    // blur. Null strings in C++ must arrive as '', while the empty moods list stays NULL.
    EXPECT_EQ(one(QStringLiteral("SELECT quote(path), quote(title), quote(sort_title), quote(artist), quote(album_artist), "
                                 "quote(album), quote(genres), quote(moods) FROM tracks")),
              QStringLiteral("''\t''\t''\t''\t''\t''\t''\tNULL"));

    TrackRowValues empties = song(QStringLiteral("/music/empty.flac"));
    // A list with one empty name is not an empty list: moods becomes '' here but was NULL for the
    // bare row.
    empties.genres = {QString()};
    empties.moods = {QString()};
    empties.title = QString();
    local.upsertTrack(empties);
    EXPECT_EQ(one(QStringLiteral("SELECT quote(title), quote(genres), quote(moods) FROM tracks WHERE path = '/music/empty.flac'")),
              QStringLiteral("''\t''\t''"));
}

TEST_F(LocalWrites, removingALibraryTakesAllItsRowsButLeavesPlaylists) {
    const qint64 other = local.addLibrary(QStringLiteral("Other"), QStringLiteral("/other"));
    local.upsertTrack(song(QStringLiteral("/music/a.flac")));
    TrackRowValues kept = song(QStringLiteral("/other/b.flac"));
    kept.libraryId = other;
    local.upsertTrack(kept);
    // Albums, artists and track_artists are filled by the rebuild. Without it the zero counts
    // below would hold even if removeLibrary forgot those tables.
    local.rebuildIndex(library);
    local.rebuildIndex(other);
    db().run(QStringLiteral("INSERT INTO playlists(id, title, created) VALUES (1, 'Mix', 0)"));
    db().exec(QStringLiteral("INSERT INTO playlist_items(playlist_id, track_id, position) SELECT 1, id, id FROM tracks"));

    local.removeLibrary(12345); // nothing to remove
    local.removeLibrary(library);
    for (const QString& table : {QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("artists")})
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE library_id = %2").arg(table).arg(library)), QStringLiteral("0")) << table.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM libraries")), QStringList{QString::number(other)});
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM playlist_items")), QStringLiteral("1"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM playlists")), QStringLiteral("1"));
    // The two credits and two artist links left are those of the kept track, which has Cy and Di
    // as credits and Ann and Bob as artists.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM track_credits")), QStringLiteral("2"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM track_artists")), QStringLiteral("2"));
}

TEST_F(LocalWrites, aFailingRemovalLeavesNothingHalfRemoved) {
    local.upsertTrack(song(QStringLiteral("/music/a.flac")));
    local.rebuildIndex(library);
    const QString before = kstest::indexDump(db());
    // The last delete is refused, after the tracks, albums and artists are already gone.
    db().exec(QStringLiteral("CREATE TRIGGER keep_library BEFORE DELETE ON libraries BEGIN SELECT RAISE(ABORT, 'kept'); END"));

    // RAISE(ABORT) undoes only the statement that failed. The deletes before it would stay in the
    // open transaction, so removeLibrary itself must roll them back before the error leaves it.
    EXPECT_THROW(local.removeLibrary(library), ks::SqliteError);
    EXPECT_EQ(kstest::indexDump(db()), before);
    EXPECT_FALSE(db().inTransaction());

    // Inside a transaction of the caller, the savepoint undoes only its own part.
    db().exec(QStringLiteral("BEGIN"));
    // The caller's own change, made before the failing call. It has to survive the partial
    // rollback and be committed with the still open transaction.
    db().run(QStringLiteral("UPDATE libraries SET name = 'Kept' WHERE id = ?"), library);
    EXPECT_THROW(local.removeLibrary(library), ks::SqliteError);
    EXPECT_TRUE(db().inTransaction());
    db().exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(one(QStringLiteral("SELECT name FROM libraries")), QStringLiteral("Kept"));
    EXPECT_EQ(kstest::indexDump(db()), before);
}

TEST_F(LocalWrites, pruningRemovesRowsOfLibrariesThatAreGone) {
    local.upsertTrack(song(QStringLiteral("/music/a.flac")));
    local.rebuildIndex(library);
    db().run(QStringLiteral("INSERT INTO playlists(id, title, created) VALUES (1, 'Mix', 0)"));
    db().exec(QStringLiteral("INSERT INTO playlist_items(playlist_id, track_id, position) SELECT 1, id, 0 FROM tracks"));
    // Deletes the library row behind the back of removeLibrary, leaving its tracks and index rows
    // for pruneOrphans to find.
    db().run(QStringLiteral("DELETE FROM libraries WHERE id = ?"), library);

    local.pruneOrphans();
    // Goes past the tables with a library id to those that hang on a track, playlist items
    // included.
    for (const QString& table : {QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("artists"),
                                 QStringLiteral("track_credits"), QStringLiteral("track_artists"), QStringLiteral("playlist_items")})
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM ") + table), QStringLiteral("0")) << table.toStdString();
}
