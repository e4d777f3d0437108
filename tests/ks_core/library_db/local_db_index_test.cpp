/*
 * Checks how LocalDb derives the artists, albums and link tables of a library from its track rows.
 * Tests insert tracks, rebuild one library's index and read the result back with SQL as text
 * lines. Most cases run against both forms of rebuild, in place and staged, because the two must
 * give the same index. The staged form derives first and swaps the result in afterwards; the tests
 * use the hook before that swap to count derivations and to write from a second connection at that
 * moment. The last tests cover files whose index or keys were made by older rules.
 */
#include "ks_core/library_db/local_db.h"

#include "ks_core/db/sqlite_error.h"
#include "ks_core/names.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>

using ks::LocalDb;
using kstest::joined;
using kstest::queryLines;
using kstest::TrackRow;

namespace {

// The two ways to rebuild an index, used as the test parameter of LocalIndex.
enum class Rebuild { inPlace, staged };

// library.db in a temporary folder with the libraries 1 and 2.
class LibraryFile : public ::testing::Test {
protected:
    LibraryFile() : local(openWithLibraries(QStringLiteral("library.db"))) {}

    // Meant for a file that does not exist yet, because it inserts the two library rows. The
    // tracks of a test need them, as a rebuild works on one library at a time.
    LocalDb openWithLibraries(const QString& name) {
        auto opened = LocalDb::open(dir.filePath(name), clock);
        opened.db().exec(QStringLiteral("INSERT INTO libraries(id, name, path) VALUES (1, 'One', '/1'), (2, 'Two', '/2')"));
        return opened;
    }
    // Another connection to the same file, as the scan worker or the app's main connection has.
    LocalDb secondConnection() { return LocalDb::open(dir.filePath(QStringLiteral("library.db")), clock); }
    // The same count and seed give the same rows, so two files filled by equal calls can be
    // compared.
    void addRandomTracks(LocalDb& to, qint64 library, int count, quint32 seed) {
        for (const TrackRow& row : kstest::randomLibrary(library, count, seed)) kstest::insertTrack(to.db(), row);
    }
    QStringList rows(const QString& sql) { return queryLines(local.db(), sql); }
    // The marker for no row at all differs from "NULL", which is how a row with a null value
    // reads.
    QString one(const QString& sql) {
        const QStringList lines = rows(sql);
        return lines.isEmpty() ? QStringLiteral("<none>") : lines.first();
    }

    // The order of these members matters: local is opened with dir and clock, so both must be
    // constructed before it, and it is destroyed first, before the folder is removed.
    QTemporaryDir dir;
    kstest::FakeClock clock;
    LocalDb local;
};

// Runs each of its tests once per rebuild form. Tests call rebuild() and leave the choice to the
// parameter.
class LocalIndex : public LibraryFile, public ::testing::WithParamInterface<Rebuild> {
protected:
    ks::SqliteDb& db() { return local.db(); }
    qint64 add(TrackRow row) { return kstest::insertTrack(db(), row); }
    void rebuild(qint64 library = 1) {
        if (GetParam() == Rebuild::staged)
            local.rebuildIndexStaged(library);
        else
            local.rebuildIndex(library);
    }
};

using LocalIndexStaged = LibraryFile;

// Fills in the fields that decide which artist and album a track belongs to. The rest keep their
// defaults, among them library, which tests set to 2 where they want the other one.
TrackRow track(const QString& path, const QString& artist, const QString& albumArtist, const QString& album) {
    TrackRow row;
    row.path = path;
    row.artist = artist;
    row.albumArtist = albumArtist;
    row.album = album;
    return row;
}

} // namespace

// The names become part of the test names, so they must be unique and made of plain letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothForms, LocalIndex, ::testing::Values(Rebuild::inPlace, Rebuild::staged),
                         [](const auto& info) { return info.param == Rebuild::staged ? "staged" : "inPlace"; });

TEST_P(LocalIndex, tracksNameTheirArtistsByPositionAndSkipEmptyPieces) {
    // Trimmed and folded, " abba " is the album artist. Such a track needs no rows in
    // track_artists, since its own artist link says the same.
    const qint64 same = add(track("/1/a", " abba ", "ABBA", "Gold"));
    const qint64 other = add(track("/1/b", "Frida", "ABBA", "Gold"));
    TrackRow gap = track("/1/c", "A, C", "ABBA", "Gold");
    // The empty piece gets no row but keeps its place, so C is at position 2 and not 1.
    gap.artists = joined({"A", "", "C"});
    const qint64 gapped = add(gap);
    rebuild();

    EXPECT_EQ(rows(QStringLiteral("SELECT ta.track_id, ta.position, a.name FROM track_artists ta JOIN artists a "
                                  "ON a.id = ta.artist_id ORDER BY ta.track_id, ta.position")),
              QStringList({QStringLiteral("%1\t0\tFrida").arg(other), QStringLiteral("%1\t0\tA").arg(gapped),
                           QStringLiteral("%1\t2\tC").arg(gapped)}));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM track_artists WHERE track_id = %1").arg(same)), QStringLiteral("0"));
    // Every track links to the album artist's row.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT a.name FROM tracks t JOIN artists a ON a.id = t.artist_id")),
              QStringList{QStringLiteral("ABBA")});
}

TEST_P(LocalIndex, namesThatDifferOnlyInCaseShareOneArtistAndOneAlbum) {
    TrackRow upper = track("/1/a", "ABBA", "ABBA", "The Album");
    upper.year = 1976;
    upper.genres = QStringLiteral("Pop");
    TrackRow lower = track("/1/b", "Abba", "Abba", "the album");
    lower.year = 1980;
    lower.artPath = QStringLiteral("/art/a.jpg");
    lower.compilation = 1;
    lower.added = 500;
    add(upper);
    add(lower);
    rebuild();

    const QStringList artists = rows(QStringLiteral("SELECT key, name, sort_name FROM artists"));
    ASSERT_EQ(artists.size(), 1);
    // Either spelling may become the shown name, since the two tracks have equal claims; the key
    // is the same for both.
    EXPECT_TRUE(artists[0] == QStringLiteral("abba\tABBA\tABBA") || artists[0] == QStringLiteral("abba\tAbba\tAbba")) << artists[0].toStdString();
    const QStringList albums = rows(QStringLiteral("SELECT key, title, sort_title, year, genres, art_path, added, compilation FROM albums"));
    ASSERT_EQ(albums.size(), 1);
    EXPECT_TRUE(albums[0].startsWith(QStringLiteral("abba\\0the album\t"))) << albums[0].toStdString();
    // The album gathers values from both tracks: the genre stands only on the first, the art, the
    // added time and the compilation mark come from the second, and 1980 is the later of the two
    // years.
    EXPECT_TRUE(albums[0].endsWith(QStringLiteral("album\t1980\tPop\t/art/a.jpg\t500\t1"))) << albums[0].toStdString();
    // The sort title leaves out the leading "The ". substr counts from 1, so 5 is the first
    // character after those four.
    EXPECT_EQ(one(QStringLiteral("SELECT sort_title = substr(title, 5) FROM albums")), QStringLiteral("1"));
    // COUNT(album_id) skips nulls, so "1 2" says that both tracks are linked, and to the same
    // album.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(DISTINCT album_id) || ' ' || COUNT(album_id) FROM tracks")), QStringLiteral("1 2"));
}

TEST_P(LocalIndex, lettersBeyondAsciiFoldAsInTheProgram) {
    const struct {
        const char* one;
        const char* other;
    } names[] = {{"Björk", "BJÖRK"}, {"Ærøskøbing", "ÆRØSKØBING"}, {"Сплин", "СПЛИН"}, {"Ελένη", "ΕΛΈΝΗ"}, {"Ǆemal", "ǆemal"},
                 {"Σίσυφος", "ΣΊΣΥΦΟΣ"}, {"Straße", "STRASSE"}};
    QStringList keys;
    for (const auto& name : names) {
        const QString one = QString::fromUtf8(name.one);
        const QString other = QString::fromUtf8(name.other);
        ASSERT_EQ(ks::nameKey(one), ks::nameKey(other)) << name.one; // one name to the program
        keys << ks::nameKey(one);
        TrackRow first = track(QStringLiteral("/1/") + one, one, one, one + QStringLiteral(" Debut"));
        // Each name appears in both spellings as artist, album artist, track artist and credit, so
        // each of these paths has to fold it to the same key. "Straße" and "STRASSE" need full
        // case folding, as lowering would keep them apart.
        first.credits = {{QStringLiteral("composer"), other}};
        TrackRow second = track(QStringLiteral("/1/") + other, other, other, other + QStringLiteral(" DEBUT"));
        second.artists = joined({other, one});
        add(first);
        add(second);
    }
    rebuild();

    // Qt sorts by UTF-16 units and SQLite by UTF-8 bytes. The two orders agree for these names
    // because none has a character beyond the first 65536 code points.
    keys.sort();
    EXPECT_EQ(rows(QStringLiteral("SELECT key FROM artists ORDER BY key")), keys);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM albums")), QString::number(keys.size()));
    // An album key is the folded artist name, a zero character and the folded title. The zero
    // keeps the two parts distinct. This also checks that casefold() in SQL agrees with the
    // program's own folding.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM albums WHERE key <> casefold(artist_name) || char(0) || casefold(title)")),
              QStringLiteral("0"));
    // Both tracks of a name are on its one album; the track artists and credits link to its one artist.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM (SELECT album_id FROM tracks GROUP BY album_id HAVING COUNT(*) = 2)")),
              QString::number(keys.size()));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM track_artists ta JOIN tracks t ON t.id = ta.track_id "
                                 "WHERE ta.artist_id <> t.artist_id")),
              QStringLiteral("0"));
    // IS NOT also counts a credit whose artist link is null; with <> the comparison would give
    // null and the row would be missed.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM track_credits c JOIN tracks t ON t.id = c.track_id "
                                 "WHERE c.artist_id IS NOT t.artist_id")),
              QStringLiteral("0"));
}

TEST_P(LocalIndex, albumsTakeTheCommonestSeriesNarratorAndTags) {
    // One album per case. Either of the two lists may be empty, and the longer one sets the number
    // of tracks.
    struct Case {
        const char* name;
        QList<std::pair<const char*, const char*>> seriesAndGrouping; // per track
        QList<QStringList> composers;                                 // per track
        const char* series;
        const char* narrator;
    };
    // A series is taken before a grouping, and X and Y with two tracks each go to X. For the
    // narrator, a track's composers are joined into one line and whole lines are counted, so "A,
    // B" on two tracks beats "A" on one.
    const QList<Case> cases{
        {"series wins, tie to the smaller", {{"Y", nullptr}, {"X", nullptr}, {"Y", nullptr}, {"X", nullptr}}, {}, "X", "NULL"},
        {"grouping without series", {{nullptr, "G"}, {nullptr, "H"}, {nullptr, "H"}}, {}, "H", "NULL"},
        {"most common composer line", {}, {{"A"}, {"B"}, {"B"}}, "NULL", "B"},
        {"tied lines go to the first in order", {}, {{"B"}, {"B"}, {"A"}, {"A"}}, "NULL", "A"},
        {"a line joins a track's composers", {}, {{"A", "B"}, {"A", "B"}, {"A"}}, "NULL", "A, B"},
    };
    int album = 0;
    for (const Case& c : cases) {
        const QString title = QStringLiteral("Album %1").arg(++album);
        const int count = int(std::max(c.seriesAndGrouping.size(), c.composers.size()));
        for (int i = 0; i < count; ++i) {
            TrackRow row = track(QStringLiteral("/1/%1/%2").arg(album).arg(i), "P", "P", title);
            if (i < c.seriesAndGrouping.size()) {
                if (c.seriesAndGrouping[i].first) row.series = QString::fromUtf8(c.seriesAndGrouping[i].first);
                if (c.seriesAndGrouping[i].second) row.grouping = QString::fromUtf8(c.seriesAndGrouping[i].second);
                // The part falls from track to track: 3, 2, 1, 0. In the first album X is on the
                // second and fourth tracks, with the parts 2 and 0.
                row.seriesPart = 3.0 - i;
            }
            if (i < c.composers.size())
                for (const QString& name : c.composers[i]) row.credits.append({QStringLiteral("composer"), name});
            // Every track has a performer as well, which shows that only composers can become the
            // narrator: without composers the expected value stays null.
            row.credits.append({QStringLiteral("performer"), QStringLiteral("Z")});
            add(row);
        }
    }
    rebuild();
    album = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(one(QStringLiteral("SELECT series, narrator FROM albums WHERE title = 'Album %1'").arg(++album)),
                  QStringLiteral("%1\t%2").arg(c.series, c.narrator))
            << c.name;
    }
    // The series part is the smallest among the tracks of the album's series: X stood on tracks 1 and 3.
    EXPECT_EQ(one(QStringLiteral("SELECT series_part FROM albums WHERE title = 'Album 1'")), QStringLiteral("0.0"));
    // The tracks of this album have parts but no series, only groupings, so there is no series
    // whose part could be taken.
    EXPECT_EQ(one(QStringLiteral("SELECT series_part FROM albums WHERE title = 'Album 2'")), QStringLiteral("NULL"));
}

// An album is found under every genre its tracks carry, so the genre list (read from the tracks)
// and each genre's albums agree.
TEST_P(LocalIndex, albumsHoldEveryGenreOfTheirTracks) {
    // The album's expected genres are one text in the stored form, joined by "; ".
    struct Case {
        const char* name;
        QList<const char*> genres; // per track, as stored; nullptr for NULL
        const char* album;
    };
    // Genres are ranked by the number of tracks that carry them, and ties keep the order of first
    // appearance: Ambient has 3, Soundtrack and Drone 1 each. In the "Jazz; jazz" case Jazz counts
    // 1 against 2 for Blues; counted twice it would tie and come first. Empty genres on the tracks
    // give an empty text, while nulls alone give null.
    const QList<Case> cases{
        {"one genre on every track", {"Rock", "Rock"}, "Rock"},
        {"mixed genres, those of most tracks first", {"Soundtrack", "Ambient", "Ambient; Drone", "Ambient"}, "Ambient; Soundtrack; Drone"},
        {"letter case folds to the first spelling", {"pop", "Pop; Rock", "POP"}, "pop; Rock"},
        {"a genre named twice on one track counts once", {"Jazz; jazz", "Blues", "Blues"}, "Blues; Jazz"},
        {"blank pieces and tracks without genres", {"", nullptr, " ; Folk ;"}, "Folk"},
        {"no genres on any track", {"", ""}, ""},
        {"no genres stored at all", {nullptr}, "NULL"},
    };
    int album = 0;
    for (const Case& c : cases) {
        const QString title = QStringLiteral("Album %1").arg(++album);
        for (int i = 0; i < c.genres.size(); ++i) {
            TrackRow row = track(QStringLiteral("/1/%1/%2").arg(album).arg(i), "P", "P", title);
            if (c.genres[i]) row.genres = QString::fromUtf8(c.genres[i]);
            add(row);
        }
    }
    rebuild();
    album = 0;
    for (const Case& c : cases)
        EXPECT_EQ(one(QStringLiteral("SELECT genres FROM albums WHERE title = 'Album %1'").arg(++album)), QString::fromUtf8(c.album))
            << c.name;

    // A track that changes its genre changes its album's genres at the next rebuild.
    db().exec(QStringLiteral("UPDATE tracks SET genres = 'Jazz' WHERE path = '/1/1/0'"));
    rebuild();
    // The two tracks now carry one genre each, so the order of the tracks decides.
    EXPECT_EQ(one(QStringLiteral("SELECT genres FROM albums WHERE title = 'Album 1'")), QStringLiteral("Jazz; Rock"));
}

TEST_P(LocalIndex, releaseTypeYearAndLabelAreTheCommonestValues) {
    // EP has 2 tracks against 1. The years are tied at 2 each, and the smaller one, 1970, wins.
    // Label A has 2 against 1. Missing values do not take part in the count.
    const QList<std::tuple<const char*, qint64, const char*>> values{
        {"EP", 1970, "B"}, {"Album", 1971, "A"}, {"EP", 1971, nullptr}, {nullptr, 1970, "A"}};
    int i = 0;
    for (const auto& [type, year, label] : values) {
        TrackRow row = track(QStringLiteral("/1/%1").arg(i++), "P", "P", "T");
        if (type) row.releaseType = QString::fromUtf8(type);
        row.originalYear = year;
        if (label) row.label = QString::fromUtf8(label);
        add(row);
    }
    rebuild();
    EXPECT_EQ(one(QStringLiteral("SELECT release_type, original_year, label FROM albums")), QStringLiteral("EP\t1970\tA"));
}

TEST_P(LocalIndex, albumsNamingSeveralArtistsListThemInOrder) {
    TrackRow first = track("/1/a", "A", "A & B", "Duets");
    // The list names the single artists, while the album artist text "A & B" stays the name that
    // puts both tracks on one album.
    first.albumArtists = joined({"A", "B"});
    TrackRow later = track("/1/b", "A", "A & B", "Duets");
    later.albumArtists = joined({"B", "C"}); // only the album's first track counts
    add(first);
    add(later);
    add(track("/1/c", "S", "Solo", "Alone"));
    rebuild();

    const QString refs = one(QStringLiteral("SELECT artist_refs FROM albums WHERE title = 'Duets'"));
    const QString a = one(QStringLiteral("SELECT id FROM artists WHERE key = 'a'"));
    const QString b = one(QStringLiteral("SELECT id FROM artists WHERE key = 'b'"));
    // The list is stored on the album as JSON with names and ids, and again as rows in
    // album_artists. Both must have the same order and the same ids.
    EXPECT_EQ(refs, QStringLiteral("[{\"name\":\"A\",\"id\":%1},{\"name\":\"B\",\"id\":%2}]").arg(a, b));
    EXPECT_EQ(rows(QStringLiteral("SELECT aa.position, aa.artist_id FROM album_artists aa JOIN albums b ON b.id = aa.album_id "
                                  "WHERE b.title = 'Duets' ORDER BY aa.position")),
              QStringList({QStringLiteral("0\t") + a, QStringLiteral("1\t") + b}));
    // An album without such a list has null instead of a list of one, and no rows in
    // album_artists.
    EXPECT_EQ(one(QStringLiteral("SELECT artist_refs FROM albums WHERE title = 'Alone'")), QStringLiteral("NULL"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM album_artists aa JOIN albums b ON b.id = aa.album_id WHERE b.title = 'Alone'")),
              QStringLiteral("0"));
    // Each track links to its own first album artist; C, named only by a later track, is linked by
    // nothing and goes.
    EXPECT_EQ(rows(QStringLiteral("SELECT path, artist_id FROM tracks WHERE album = 'Duets' ORDER BY path")),
              QStringList({QStringLiteral("/1/a\t") + a, QStringLiteral("/1/b\t") + b}));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM artists WHERE key = 'c'")), QStringLiteral("0"));
}

TEST_P(LocalIndex, creditsLinkToArtistsAndGoneLibrariesKeepNothing) {
    TrackRow row = track("/1/a", "A", "A", "Al");
    // Two roles with two spellings of one name: both credits must link to a single artist, so the
    // distinct count below is 1.
    row.credits = {{QStringLiteral("composer"), QStringLiteral("Bach")}, {QStringLiteral("conductor"), QStringLiteral("bach")}};
    const qint64 id = add(row);
    TrackRow other = track("/2/a", "A", "A", "Al");
    other.library = 2;
    add(other);
    rebuild(1);
    rebuild(2);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(DISTINCT c.artist_id), MIN(a.key) FROM track_credits c JOIN artists a ON a.id = c.artist_id "
                                  "WHERE c.track_id = %1").arg(id)),
              QStringList{QStringLiteral("1\tbach")});
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM artists WHERE key = 'a'")), QStringLiteral("2")); // one per library

    // Removing the tracks does not touch the index; the rebuild of library 1 finds nothing to
    // derive and clears its rows. Library 2 keeps its one artist and one album, although their
    // keys equal those that went.
    db().run(QStringLiteral("DELETE FROM tracks WHERE library_id = 1"));
    rebuild(1);
    EXPECT_EQ(rows(QStringLiteral("SELECT library_id, COUNT(*) FROM artists GROUP BY library_id")), QStringList{QStringLiteral("2\t1")});
    EXPECT_EQ(rows(QStringLiteral("SELECT library_id, COUNT(*) FROM albums GROUP BY library_id")), QStringList{QStringLiteral("2\t1")});
    // The remaining track has the same artist as its album and its album has no artist list, so
    // both link tables are empty.
    EXPECT_EQ(one(QStringLiteral("SELECT (SELECT COUNT(*) FROM track_artists) + (SELECT COUNT(*) FROM album_artists)")), QStringLiteral("0"));
}

TEST_P(LocalIndex, userValuesSurviveRebuildsWhileTheKeyStays) {
    const qint64 id = add(track("/1/a", "Ann", "Ann", "First"));
    add(track("/1/b", "Bob", "Bob", "Second"));
    rebuild();
    // These values are written straight into the index, as they cannot be derived from the tracks.
    // A rebuild must therefore update an existing row and not delete and insert it.
    db().exec(QStringLiteral("UPDATE albums SET rating = 8, summary = 'liked', art_path = '/art/own.jpg' WHERE title = 'First';"
                             "UPDATE artists SET rating = 6, summary = 'about', art_path = '/p.jpg', background_path = '/bg.jpg' "
                             "WHERE key = 'ann';"));
    const QString albumId = one(QStringLiteral("SELECT id FROM albums WHERE title = 'First'"));
    // Changing the year in every round gives the rebuild a real change to write to this album.
    // After the rounds with 2000, 2001 and 2002 the year has followed the track while the id and
    // the user's values are as before.
    for (int round = 0; round < 3; ++round) {
        db().run(QStringLiteral("UPDATE tracks SET year = ? WHERE id = ?"), 2000 + round, id);
        rebuild();
    }
    EXPECT_EQ(one(QStringLiteral("SELECT id, rating, summary, art_path, year FROM albums WHERE title = 'First'")),
              albumId + QStringLiteral("\t8.0\tliked\t/art/own.jpg\t2002"));
    EXPECT_EQ(one(QStringLiteral("SELECT rating, summary, art_path, background_path FROM artists WHERE key = 'ann'")),
              QStringLiteral("6.0\tabout\t/p.jpg\t/bg.jpg"));

    // A renamed album is another key: the old row goes with its values.
    db().run(QStringLiteral("UPDATE tracks SET album = 'Renamed' WHERE id = ?"), id);
    rebuild();
    EXPECT_EQ(rows(QStringLiteral("SELECT title, rating FROM albums ORDER BY title")),
              QStringList({QStringLiteral("Renamed\tNULL"), QStringLiteral("Second\tNULL")}));
}

TEST_P(LocalIndex, aFailingRebuildLeavesTheIndexAsItWas) {
    add(track("/1/a", "Ann", "Ann", "First"));
    rebuild();
    // A track on a new album, so that the next rebuild has to insert into albums and meets the
    // trigger. The dump is taken after this insert and holds the index of the first rebuild.
    add(track("/1/b", "Bob", "Bob", "Second"));
    const QString before = kstest::indexDump(db());
    const qint64 generation = local.generation();
    // New albums are refused: in place the derivation fails, staged the swap does.
    db().exec(QStringLiteral("CREATE TRIGGER refuse_album BEFORE INSERT ON albums BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(rebuild(), ks::SqliteError);
    // The failed rebuild must be undone as a whole: the index and the generation are as before, no
    // temporary table is left on the connection, and no transaction is open that would catch later
    // writes.
    EXPECT_EQ(kstest::indexDump(db()), before);
    EXPECT_EQ(local.generation(), generation);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'")), QStringLiteral("0"));
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(LocalIndexStaged, equalsTheInPlaceRebuildOverRandomChanges) {
    LocalDb& staged = local;
    auto inPlace = openWithLibraries(QStringLiteral("in_place.db"));
    // A fixed seed, so that a failing round can be repeated.
    QRandomGenerator random(7);
    for (LocalDb* each : {&staged, &inPlace})
        for (qint64 library : {1, 2}) addRandomTracks(*each, library, 300, quint32(library));
    // Each round changes some tracks the same way in both files, then rebuilds both libraries.
    for (int round = 0; round < 4; ++round) {
        const QList<TrackRow> replacements = kstest::randomLibrary(1, 300, quint32(100 + round));
        QList<std::pair<qint64, int>> changes;
        // The changes are drawn once, before the loop over the files; drawing them inside it would
        // change the two files differently. Each file has 2 × 300 tracks with the ids 1 to 600,
        // and the upper bound of bounded() is exclusive.
        for (int i = 0; i < 40; ++i) changes.append({qint64(random.bounded(1, 601)), int(random.bounded(300))});
        for (LocalDb* each : {&staged, &inPlace}) {
            auto& db = each->db();
            for (const auto& [id, pick] : changes) {
                const TrackRow& r = replacements[pick];
                db.run(QStringLiteral("UPDATE tracks SET artist = ?, album_artist = ?, album = ?, artists = ?, album_artists = ?, "
                                      "year = ?, art_path = ?, series = ? WHERE id = ?"),
                       r.artist, r.albumArtist, r.album, r.artists, r.albumArtists, r.year, r.artPath, r.series, id);
                db.run(QStringLiteral("UPDATE track_credits SET name = ? WHERE track_id = ?"), r.artist, id);
            }
            // From round 2 on, tracks are missing too, which leaves artists and albums that
            // nothing refers to any more. Later updates of a deleted id change no row.
            if (round == 2) db.run(QStringLiteral("DELETE FROM tracks WHERE id % 9 = 0"));
        }
        for (qint64 library : {1, 2}) {
            staged.rebuildIndexStaged(library);
            inPlace.rebuildIndex(library);
        }
        ASSERT_EQ(kstest::indexDump(staged.db()), kstest::indexDump(inPlace.db())) << "round " << round;
    }
    // Guards against an empty comparison: the random tracks must have produced albums with several
    // artists and albums with a narrator.
    EXPECT_GT(rows(QStringLiteral("SELECT COUNT(*) FROM album_artists")).first().toInt(), 0);
    EXPECT_GT(rows(QStringLiteral("SELECT COUNT(*) FROM albums WHERE narrator IS NOT NULL")).first().toInt(), 0);
}

TEST_F(LocalIndexStaged, anUnchangedLibraryWritesOnlyTheGeneration) {
    addRandomTracks(local, 1, 120, 3);
    local.rebuildIndexStaged(1);
    const QString index = kstest::indexDump(local.db());

    qint64 before = local.generation();
    // No track has changed since the rebuild above, so the generation moves by exactly one and the
    // index is left alone.
    local.rebuildIndexStaged(1);
    EXPECT_EQ(local.generation(), before + 1);
    EXPECT_EQ(kstest::indexDump(local.db()), index);

    // In place, the album upsert names art_path: each existing album moves the generation once more.
    const qint64 albums = rows(QStringLiteral("SELECT COUNT(*) FROM albums")).first().toLongLong();
    before = local.generation();
    local.rebuildIndex(1);
    EXPECT_EQ(local.generation(), before + albums + 1);
    EXPECT_EQ(kstest::indexDump(local.db()), index);
}

// A staged rebuild derives the index again only when something it is derived from may have
// changed since the library's last rebuild; otherwise it only counts as one (the generation).
TEST_F(LocalIndexStaged, derivesAgainOnlyWhenAnInputMayHaveChanged) {
    struct Case {
        const char* name;
        std::function<void(LocalDb&)> between; // what happens after the first rebuild
        bool derives;
        const char* album; // the title the first track's album then has
    };
    // Makes a step out of an SQL text. The inner function keeps just the pointer, which is enough
    // because the texts are literals and live as long as the program.
    const auto sql = [](const char* text) {
        return [text](LocalDb& local) { local.db().exec(QString::fromUtf8(text)); };
    };
    // The play counter is the one changed column here that feeds nothing in the index, so it does
    // not cause a new derivation. Doubtful cases go the other way: a rebuild of the other library,
    // a missing note or an older version derives again even if the result turns out the same.
    const QList<Case> cases{
        {"nothing", [](LocalDb&) {}, false, "First"},
        {"a play counted", sql("UPDATE tracks SET play_count = 3, last_played = 9 WHERE path = '/1/a'"), false, "First"},
        {"a track's album", sql("UPDATE tracks SET album = 'Renamed' WHERE path = '/1/a'"), true, "Renamed"},
        {"a track added", [](LocalDb& local) { kstest::insertTrack(local.db(), track("/1/c", "Cy", "Cy", "Third")); },
         true, "First"},
        {"a credit renamed", sql("UPDATE track_credits SET name = 'Someone' WHERE position = 0"), true, "First"},
        {"another library rebuilt", [](LocalDb& local) { local.rebuildIndex(2); }, true, "First"},
        {"the index left behind by a scan", [](LocalDb& local) { local.setIndexBehind(1, true); }, true, "First"},
        {"an index of older rules", sql("UPDATE libraries SET index_version = 0 WHERE id = 1"), true, "First"},
        {"no generation noted (a file of before)", sql("UPDATE libraries SET index_generation = NULL"), true, "First"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own, numbered by its place in the list, so no state carries
        // over. The subtraction works because c refers to the element in the list and is not a
        // copy.
        local = openWithLibraries(QStringLiteral("case%1.db").arg(&c - cases.data()));
        kstest::insertTrack(local.db(), track("/1/a", "Ann", "Ann", "First"));
        kstest::insertTrack(local.db(), track("/1/b", "Bob", "Bob", "Second"));
        TrackRow other = track("/2/a", "Cy", "Cy", "Other");
        other.library = 2;
        kstest::insertTrack(local.db(), other);
        // The credit belongs to track 1, the first one inserted into the new file.
        local.db().exec(QStringLiteral("INSERT INTO track_credits(track_id, position, role, name) VALUES (1, 0, 'composer', 'Ann')"));
        local.rebuildIndexStaged(1);
        c.between(local);

        int derived = 0;
        // The hook runs before a swap, and there is a swap only after a derivation, so its calls
        // show whether the index was derived again.
        local.setBeforeSwap([&] { ++derived; });
        const qint64 before = local.generation();
        local.rebuildIndexStaged(1);
        EXPECT_EQ(derived > 0, c.derives);
        // A derivation may write rows that move the generation as well, so only its growth is
        // certain. Without one the step is exactly 1.
        if (c.derives) EXPECT_GT(local.generation(), before);
        else EXPECT_EQ(local.generation(), before + 1);
        local.setIndexBehind(1, false); // as the scan does once its rebuild is done
        EXPECT_EQ(one(QStringLiteral("SELECT b.title FROM tracks t JOIN albums b ON b.id = t.album_id WHERE t.path = '/1/a'")),
                  QString::fromUtf8(c.album));
        // Whatever it did, the index is the one an in-place rebuild gives.
        const QString index = kstest::indexDump(local.db());
        local.setBeforeSwap({});
        local.rebuildIndex(1);
        EXPECT_EQ(kstest::indexDump(local.db()), index);

        // And once it is rebuilt, the next rebuild has nothing to derive again.
        derived = 0;
        local.setBeforeSwap([&] { ++derived; });
        local.rebuildIndexStaged(1);
        EXPECT_EQ(derived, 0);
        // The hook refers to derived, which ends with this pass of the loop, so it is taken off
        // first.
        local.setBeforeSwap({});
    }
}

TEST_F(LocalIndexStaged, aWriteDuringEverySwapFallsBackToTheInPlaceRebuild) {
    // The writes must come from another connection, as a scan's would: the staged rebuild has to
    // notice changes that it did not make itself.
    auto scanner = secondConnection();
    addRandomTracks(local, 1, 60, 5);

    int attempts = 0;
    // Runs between the derivation and the swap and changes a track each time, so what was derived
    // is out of date when the swap comes. The write gets through because the rebuild holds no
    // write lock at this point.
    local.setBeforeSwap([&] {
        ++attempts;
        scanner.db().run(QStringLiteral("UPDATE tracks SET album = ? WHERE id = ?"), QStringLiteral("Moved %1").arg(attempts), attempts);
    });
    local.rebuildIndexStaged(1);
    // Three attempts are made, each foiled by a new change. The rebuild in place that follows does
    // not call the hook, so the count stays at 3.
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'")),
              QStringList{QStringLiteral("0")});
    // The fallback saw every change: the index equals an in-place rebuild of the final tracks.
    const QString index = kstest::indexDump(local.db());
    EXPECT_EQ(rows(QStringLiteral("SELECT b.title FROM tracks t JOIN albums b ON b.id = t.album_id WHERE t.id IN (1, 2, 3) ORDER BY t.id")),
              QStringList({"Moved 1", "Moved 2", "Moved 3"}));
    local.setBeforeSwap({});
    local.rebuildIndex(1);
    EXPECT_EQ(kstest::indexDump(local.db()), index);

    // A change during the first attempt only: the second attempt swaps.
    scanner.db().run(QStringLiteral("UPDATE tracks SET album = 'Early' WHERE id = 4"));
    // The counter starts again for the second part. The track was changed just above so that the
    // rebuild has something to derive; otherwise it would not reach the hook.
    attempts = 0;
    local.setBeforeSwap([&] {
        if (++attempts == 1) scanner.db().run(QStringLiteral("UPDATE tracks SET album = 'Late' WHERE id = 4"));
    });
    local.rebuildIndexStaged(1);
    // The first attempt derived "Early" and was given up; the second started from the tracks as
    // they then stood and found "Late".
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT b.title FROM tracks t JOIN albums b ON b.id = t.album_id WHERE t.id = 4")),
              QStringList{QStringLiteral("Late")});
}

TEST_F(LocalIndexStaged, aWriterHoldingTheLockMakesTheSwapFailAfterTheBusyTimeOut) {
    // The busy time-out is real time; a short one keeps this test quick.
    auto other = secondConnection();
    kstest::insertTrack(local.db(), track("/1/a", "A", "A", "Al"));
    local.db().setBusyTimeout(50);
    // BEGIN IMMEDIATE takes the write lock at once and keeps it, so the swap waits out its 50 ms.
    // The rebuild must not try again after that: a second call of the hook would begin a
    // transaction inside a transaction and fail with another code.
    local.setBeforeSwap([&] { other.db().exec(QStringLiteral("BEGIN IMMEDIATE")); });
    try {
        local.rebuildIndexStaged(1);
        FAIL() << "the swap went through a held lock";
    } catch (const ks::SqliteError& error) {
        EXPECT_EQ(error.primaryCode(), 5); // SQLITE_BUSY
    }
    other.db().exec(QStringLiteral("ROLLBACK"));
    // The swap wrote nothing, so the albums are still empty, and the tables of the staged index
    // are gone although the rebuild ended with an error.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM albums")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'")),
              QStringList{QStringLiteral("0")});
}

namespace {

// casefold() as the program made its keys before it folded them fully: by lowering.
void lowerAsCaseFold(sqlite3_context* context, int, sqlite3_value** arguments) {
    // The text is asked for before its length, because this call may convert the value to UTF-8
    // and the length must be that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    // A null argument sets no result, which SQLite returns as null.
    if (!text) return;
    const QByteArray lowered = QString::fromUtf8(text, sqlite3_value_bytes(arguments[0])).toLower().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; lowered is gone once
    // this function ends.
    sqlite3_result_text64(context, lowered.constData(), sqlite3_uint64(lowered.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

// A library file from before the index noted its rules opens, and its index counts as behind (so
// that the next scan rebuilds it) until a rebuild in either form.
TEST_F(LibraryFile, anIndexOfOlderRulesIsBehindUntilARebuild) {
    kstest::insertTrack(local.db(), track("/1/a", "P", "P", QStringLiteral("A")));
    // One library is rebuilt in each form, since both forms must note the version of the rules.
    // Further down the forms change places, so each also has to clear the state of being behind.
    local.rebuildIndex(1);
    local.rebuildIndexStaged(2);
    EXPECT_FALSE(local.indexBehind(1));
    EXPECT_FALSE(local.indexBehind(2));
    EXPECT_EQ(rows(QStringLiteral("SELECT index_version FROM libraries ORDER BY id")),
              QStringList({QString::number(LocalDb::indexVersion), QString::number(LocalDb::indexVersion)}));

    // The layout of before: no column for the rules.
    local.db().exec(QStringLiteral("ALTER TABLE libraries DROP COLUMN index_version"));
    // Opening the file adds the missing column again. Nothing is known about the rules of the
    // existing index then, so both libraries count as behind.
    local = LocalDb::open(dir.filePath(QStringLiteral("library.db")), clock);
    EXPECT_TRUE(local.indexBehind(1));
    EXPECT_TRUE(local.indexBehind(2));
    local.rebuildIndexStaged(1);
    local.rebuildIndex(2);
    EXPECT_FALSE(local.indexBehind(1));
    EXPECT_FALSE(local.indexBehind(2));

    // A scan's own mark still counts.
    local.setIndexBehind(1, true);
    EXPECT_TRUE(local.indexBehind(1));
}

// A library file whose keys were made by lowering, which kept "ß" and a final sigma apart, is
// folded anew when it opens: the names that fall together become one artist and one album, and
// an album whose key only changes keeps its id.
TEST_F(LibraryFile, keysMadeByLoweringAreFoldedAnewWhenTheFileOpens) {
    kstest::insertTrack(local.db(), track("/1/a", "Straße", "Straße", QStringLiteral("Σίσυφος")));
    kstest::insertTrack(local.db(), track("/1/b", "STRASSE", "STRASSE", QStringLiteral("ΣΊΣΥΦΟΣ")));
    kstest::insertTrack(local.db(), track("/1/c", "Weiß", "Weiß", QStringLiteral("Τέλος")));
    // Replaces casefold() on this connection, so that the rebuild below writes keys in the old
    // way. A function belongs to its connection, so the one opened later has the program's own
    // again.
    ASSERT_EQ(sqlite3_create_function_v2(local.db().handle(), "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         lowerAsCaseFold, nullptr, nullptr, nullptr),
              SQLITE_OK);
    local.rebuildIndex(1);
    // Makes sure the replacement took effect. With full folding the first two tracks would already
    // share an album and the count would be 2.
    ASSERT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM albums")), QStringLiteral("3")) << "the keys of before";
    const QString lone = one(QStringLiteral("SELECT id FROM albums WHERE title = 'Τέλος'"));

    // No rebuild is called after this: opening the file alone must renew the keys and bring
    // together the rows that now have the same one.
    local = LocalDb::open(dir.filePath(QStringLiteral("library.db")), clock);
    EXPECT_EQ(rows(QStringLiteral("SELECT key FROM artists ORDER BY key")),
              QStringList({QStringLiteral("strasse"), QStringLiteral("weiss")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT key FROM albums ORDER BY key")),
              QStringList({QStringLiteral("strasse\\0σίσυφοσ"), QStringLiteral("weiss\\0τέλοσ")}));
    // The key of this album changed from "weiß" and "τέλος" to "weiss" and "τέλοσ" without meeting
    // another, so its row is updated in place and keeps its id.
    EXPECT_EQ(one(QStringLiteral("SELECT id FROM albums WHERE title = 'Τέλος'")), lone);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(DISTINCT album_id) || ' ' || COUNT(DISTINCT artist_id) FROM tracks "
                                 "WHERE path IN ('/1/a', '/1/b')")),
              QStringLiteral("1 1"));
    // When two albums become one, the tracks of the row that goes must be moved to the one that
    // stays. The left join finds tracks whose album link is null or points to a missing row.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM tracks t LEFT JOIN albums b ON b.id = t.album_id WHERE b.id IS NULL")),
              QStringLiteral("0"));
}
