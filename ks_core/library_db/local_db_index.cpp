// The artist and album index of one library, derived from its track and credit rows.
#include "ks_core/library_db/local_db.h"

#include "ks_core/base/case_folding.h"
#include "ks_core/db/sqlite_transaction.h"

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>

namespace ks {

namespace {

// The temporary tables of a staged rebuild, in the order they are dropped.
constexpr std::array<const char*, 18> temporaryTables{
    "s_tracks",      "s_artists",     "s_albums",      "s_track_artists", "s_album_artists", "s_credits",
    "d_artists_add", "d_artists_upd", "d_artists_del", "d_albums_add",    "d_albums_upd",    "d_albums_del",
    "d_links",       "d_ta_add",      "d_ta_del",      "d_aa_add",        "d_aa_del",        "d_credit_links"};

// The album columns the rebuild owns; rating and summary are the user's and survive it.
constexpr std::array<const char*, 18> albumColumns{
    "library_id", "key",       "artist_id", "title",  "sort_title",  "artist_name",  "year",  "genres",        "art_path",
    "added",      "compilation", "artist_refs", "narrator", "series", "series_part", "release_type", "label", "original_year"};

QString joinedAlbumColumns(const QString& prefix = {}) {
    QStringList names;
    for (const char* column : albumColumns) names << prefix + QString::fromUtf8(column);
    return names.join(QStringLiteral(", "));
}

// The recursive split of a U+001F-joined list into (position, name) rows. `seed` selects the rows
// to split with their list as `rest` (already ending in one separator); names are kept only at
// position 0 or more and when not blank, so an empty piece uses up a position but yields no row.
QString splitExpression(const QString& name, const QString& keptColumns, const QString& seed) {
    return QStringLiteral(
               "%1_walk(%2, position, name, rest) AS (%3 "
               "UNION ALL SELECT %2, position + 1, substr(rest, 1, instr(rest, char(31)) - 1), "
               "substr(rest, instr(rest, char(31)) + 1) FROM %1_walk WHERE rest <> ''), "
               "%1 AS (SELECT %2, position, name FROM %1_walk WHERE position >= 0 AND trim(name) <> '')")
        .arg(name, keptColumns, seed);
}

// The votes of the tracks for a value of their album: (album_id, kind, value) for every track
// linked to an album of the library whose `column` is set. The tracks are read in storage order
// (NOT INDEXED): walking them through their album index would fetch every row at random, where
// sorting the votes is cheap.
QString votesOfTracks(const QString& column, int kind = 0) {
    return QStringLiteral("SELECT album_id, %1 AS kind, %2 AS value FROM {tracks} NOT INDEXED "
                          "WHERE %2 IS NOT NULL AND album_id IN (SELECT id FROM {albums} WHERE library_id = ?1)")
        .arg(QString::number(kind), column);
}

// The winning value per album among `votes` (rows of album_id, kind and value): the lowest kind
// present, then the value most votes name, ties to the smallest value. One pass over the tracks,
// grouped and ranked, instead of a lookup of its tracks per album.
QString mostCommonPerAlbum(const QString& votes) {
    return QStringLiteral("SELECT album_id, value FROM (SELECT album_id, value, row_number() OVER "
                          "(PARTITION BY album_id ORDER BY kind, COUNT(*) DESC, value) AS rank "
                          "FROM (%1) GROUP BY album_id, kind, value) WHERE rank = 1")
        .arg(votes);
}

// Sets `column` of every album of the library to its value in `values` (rows of album_id and value,
// at most one per album), NULL for an album without one. Albums that keep their value are not written.
QString setAlbumColumn(const QString& column, const QString& values) {
    return QStringLiteral("UPDATE {albums} SET %1 = v.value FROM (SELECT b.id, m.value FROM {albums} b "
                          "LEFT JOIN (%2) m ON m.album_id = b.id WHERE b.library_id = ?1) v "
                          "WHERE {albums}.id = v.id AND {albums}.%1 IS NOT v.value")
        .arg(column, values);
}

// The steps of the rebuild, in the order `rebuild` runs them: SQL over the tables of one set
// ({tracks}, {artists}, …) for the library ?1.

// The rows of the track artists split from the lists of the tracks: (track_id, library_id,
// position, name) as `credit`. A track whose artist line is its album artist line names no one
// else. The plain comparison first spares most tracks the folding.
QString trackArtistsSplit() {
    return QStringLiteral("WITH RECURSIVE ") +
           splitExpression(QStringLiteral("credit"), QStringLiteral("track_id, library_id"),
                           QStringLiteral("SELECT id, library_id, -1, '', COALESCE(artists, artist) || char(31) "
                                          "FROM {tracks} WHERE library_id = ?1 AND (artists IS NOT NULL "
                                          "OR artist <> album_artist AND casefold(trim(artist)) <> casefold(trim(album_artist)))"));
}

// The album artists split from the lists of the tracks that match `condition`: (track_id,
// album_id, library_id, position, name) as `member`.
QString albumArtistMembers(const QString& condition) {
    return QStringLiteral("WITH RECURSIVE ") +
           splitExpression(QStringLiteral("member"), QStringLiteral("track_id, album_id, library_id"),
                           QStringLiteral("SELECT id, album_id, library_id, -1, '', album_artists || char(31) "
                                          "FROM {tracks} WHERE library_id = ?1 AND album_artists IS NOT NULL AND (") +
                               condition + QStringLiteral(")"));
}

// Of each album, its first track with a list of album artists (grouped by a sort of the tracks
// read in storage order, as in votesOfTracks).
QString firstTrackOfAlbum() {
    return QStringLiteral("id IN (SELECT MIN(id) FROM {tracks} NOT INDEXED WHERE library_id = ?1 AND album_artists "
                          "IS NOT NULL AND album_id IS NOT NULL GROUP BY album_id)");
}

// The artist row of a track's album artist (the first one of several). The album's artist is this
// same lookup on the album's track.
QString albumArtistOfTrack() {
    return QStringLiteral(
        "(SELECT a.id FROM {artists} a WHERE a.library_id = {tracks}.library_id AND a.key = casefold(CASE "
        "WHEN {tracks}.album_artists IS NULL THEN {tracks}.album_artist "
        "ELSE substr({tracks}.album_artists, 1, instr({tracks}.album_artists, char(31)) - 1) END))");
}

// The artists named as the album artist alone.
QString addSoleAlbumArtists() {
    return QStringLiteral("INSERT INTO {artists}(library_id, key, name, sort_name) "
                          "SELECT library_id, casefold(album_artist), album_artist, album_artist FROM {tracks} "
                          "WHERE library_id = ?1 AND album_artists IS NULL GROUP BY casefold(album_artist) "
                          "ON CONFLICT(library_id, key) DO UPDATE SET name = excluded.name");
}

// The artists named as one of several album artists.
QString addAlbumArtistMembers() {
    return albumArtistMembers(QStringLiteral("true")) +
           QStringLiteral(" INSERT INTO {artists}(library_id, key, name, sort_name) "
                          "SELECT library_id, casefold(name), name, name FROM member WHERE true GROUP BY casefold(name) "
                          "ON CONFLICT(library_id, key) DO NOTHING");
}

// The track artists, split once into a table of this connection that the next steps read.
QString splitTrackArtists() {
    return QStringLiteral("CREATE TEMP TABLE rebuild_credits AS ") + trackArtistsSplit() +
           QStringLiteral(" SELECT track_id, library_id, position, name FROM credit");
}

QString addTrackArtists() {
    return QStringLiteral("INSERT INTO {artists}(library_id, key, name, sort_name) "
                          "SELECT library_id, casefold(name), name, name FROM rebuild_credits WHERE true GROUP BY casefold(name) "
                          "ON CONFLICT(library_id, key) DO NOTHING");
}

// The links of the tracks to the artists they name. (The staged links start empty: EXISTS looks
// at no track then.)
QString unlinkTrackArtists() {
    return QStringLiteral("DELETE FROM {track_artists} WHERE EXISTS "
                          "(SELECT 1 FROM {tracks} t WHERE t.id = {track_artists}.track_id AND t.library_id = ?1)");
}

QString linkTrackArtists() {
    return QStringLiteral("INSERT INTO {track_artists}(track_id, position, artist_id) "
                          "SELECT c.track_id, c.position, a.id FROM rebuild_credits c JOIN {artists} a "
                          "ON a.library_id = c.library_id AND a.key = casefold(c.name)");
}

QString dropSplitTrackArtists() { return QStringLiteral("DROP TABLE temp.rebuild_credits"); }

// The credited people and the links of the credits to them.
QString addCreditedPeople() {
    return QStringLiteral("INSERT INTO {artists}(library_id, key, name, sort_name) "
                          "SELECT t.library_id, casefold(c.name), c.name, c.name FROM {credits} c JOIN {tracks} t ON t.id = c.track_id "
                          "WHERE t.library_id = ?1 GROUP BY casefold(c.name) ON CONFLICT(library_id, key) DO NOTHING");
}

QString linkCreditedPeople() {
    return QStringLiteral("UPDATE {credits} SET artist_id = a.id FROM {tracks} t, {artists} a "
                          "WHERE t.id = {credits}.track_id AND t.library_id = ?1 AND a.library_id = t.library_id "
                          "AND a.key = casefold({credits}.name) AND {credits}.artist_id IS NOT a.id");
}

QString setArtistSortNames() {
    return QStringLiteral("UPDATE {artists} SET sort_name = CASE WHEN lower(name) LIKE 'the %' THEN substr(name, 5) ELSE name END "
                          "WHERE library_id = ?1 AND sort_name IS NOT "
                          "(CASE WHEN lower(name) LIKE 'the %' THEN substr(name, 5) ELSE name END)");
}

// One album per album artist and title, with the values its tracks give it (its genres come later,
// from all of its tracks).
QString addAlbums() {
    return QStringLiteral("INSERT INTO {albums}(library_id, key, artist_id, title, sort_title, artist_name, year, "
                          "art_path, added, compilation) "
                          "SELECT library_id, casefold(album_artist) || char(0) || casefold(album), ") +
           albumArtistOfTrack() +
           QStringLiteral(", album, album, album_artist, "
                          "MAX(year), MAX(art_path), MIN(added), MAX(compilation) FROM {tracks} "
                          "WHERE library_id = ?1 GROUP BY casefold(album_artist), casefold(album) "
                          "ON CONFLICT(library_id, key) DO UPDATE SET title = excluded.title, artist_id = excluded.artist_id, "
                          "artist_name = excluded.artist_name, year = excluded.year, "
                          "compilation = excluded.compilation, art_path = COALESCE(excluded.art_path, art_path), "
                          "added = COALESCE(added, excluded.added)");
}

QString setAlbumSortTitles() {
    return QStringLiteral("UPDATE {albums} SET sort_title = CASE WHEN lower(title) LIKE 'the %' THEN substr(title, 5) ELSE title END "
                          "WHERE library_id = ?1 AND sort_title IS NOT "
                          "(CASE WHEN lower(title) LIKE 'the %' THEN substr(title, 5) ELSE title END)");
}

// Each track's album artist and album. Since addAlbums every track of the library has the album
// of its key, so a join finds them all (no track is left to get a NULL album).
QString linkTracks() {
    return QStringLiteral("UPDATE {tracks} SET artist_id = ") + albumArtistOfTrack() +
           QStringLiteral(", album_id = b.id FROM {albums} b WHERE {tracks}.library_id = ?1 "
                          "AND b.library_id = {tracks}.library_id "
                          "AND b.key = casefold({tracks}.album_artist) || char(0) || casefold({tracks}.album) "
                          "AND ({tracks}.artist_id IS NOT ") +
           albumArtistOfTrack() + QStringLiteral(" OR {tracks}.album_id IS NOT b.id)");
}

QString deleteAlbumsWithoutTracks() {
    return QStringLiteral("DELETE FROM {albums} WHERE library_id = ?1 AND id NOT IN "
                          "(SELECT album_id FROM {tracks} WHERE library_id = ?1 AND album_id IS NOT NULL)");
}

// The artists an album names as its own.
QString unlinkAlbumArtists() {
    return QStringLiteral("DELETE FROM {album_artists} WHERE album_id IN (SELECT id FROM {albums} WHERE library_id = ?1)");
}

QString linkAlbumArtists() {
    return albumArtistMembers(firstTrackOfAlbum()) +
           QStringLiteral(" INSERT INTO {album_artists}(album_id, position, artist_id) "
                          "SELECT m.album_id, m.position, a.id FROM member m JOIN {artists} a "
                          "ON a.library_id = m.library_id AND a.key = casefold(m.name) WHERE m.album_id IS NOT NULL");
}

// The series of each album, else its grouping.
QString setAlbumSeries() {
    return setAlbumColumn(QStringLiteral("series"),
                          mostCommonPerAlbum(votesOfTracks(QStringLiteral("series"), 0) + QStringLiteral(" UNION ALL ") +
                                             votesOfTracks(QStringLiteral("grouping_tag"), 1)));
}

// The commonest value of `column` among the album's tracks (release type, first-release year, label).
QString setAlbumCommonest(const QString& column) { return setAlbumColumn(column, mostCommonPerAlbum(votesOfTracks(column))); }

// The first part number among the album's tracks of its series.
QString setAlbumSeriesParts() {
    return setAlbumColumn(QStringLiteral("series_part"),
                          QStringLiteral("SELECT t.album_id, MIN(t.series_part) AS value FROM {tracks} t NOT INDEXED "
                                         "CROSS JOIN {albums} b ON b.id = t.album_id WHERE b.library_id = ?1 "
                                         "AND t.series IS NOT NULL AND t.series = b.series GROUP BY t.album_id"));
}

// Notes on the library that its index follows the present rules.
QString indexedByTheseRules() {
    return QStringLiteral("UPDATE libraries SET index_version = %1 WHERE id = ?1 AND index_version <> %1")
        .arg(LocalDb::indexVersion);
}

// Notes the generation the library's index was derived at, as the last step of a rebuild's
// transaction: the generation moves with every change of a rebuild's inputs in any library and
// with every rebuild, so while it stays there, a rebuild of this library would change nothing.
QString indexedAtThisGeneration() {
    return QStringLiteral("UPDATE libraries SET index_generation = (SELECT v FROM rebuild_gen WHERE id = 1) WHERE id = ?1");
}

QString deleteUnusedArtists() {
    return QStringLiteral("DELETE FROM {artists} WHERE library_id = ?1 "
                          "AND id NOT IN (SELECT artist_id FROM {tracks} WHERE library_id = ?1 AND artist_id IS NOT NULL) "
                          "AND id NOT IN (SELECT artist_id FROM {track_artists}) "
                          "AND id NOT IN (SELECT artist_id FROM {album_artists}) "
                          "AND id NOT IN (SELECT artist_id FROM {credits} WHERE artist_id IS NOT NULL)");
}

} // namespace

const LocalDb::Tables& LocalDb::realTables() {
    static const Tables tables{QStringLiteral("tracks"),        QStringLiteral("artists"),
                               QStringLiteral("albums"),        QStringLiteral("track_artists"),
                               QStringLiteral("album_artists"), QStringLiteral("track_credits")};
    return tables;
}

const LocalDb::Tables& LocalDb::stagedTables() {
    static const Tables tables{QStringLiteral("s_tracks"),        QStringLiteral("s_artists"),
                               QStringLiteral("s_albums"),        QStringLiteral("s_track_artists"),
                               QStringLiteral("s_album_artists"), QStringLiteral("s_credits")};
    return tables;
}

QString LocalDb::Tables::fill(QString sql) const {
    sql.replace(QStringLiteral("{tracks}"), tracks);
    sql.replace(QStringLiteral("{artists}"), artists);
    sql.replace(QStringLiteral("{albums}"), albums);
    sql.replace(QStringLiteral("{track_artists}"), trackArtists);
    sql.replace(QStringLiteral("{album_artists}"), albumArtists);
    sql.replace(QStringLiteral("{credits}"), credits);
    return sql;
}

void LocalDb::runForLibrary(const QString& sql, qint64 libraryId) {
    auto statement = db_.prepare(sql);
    if (sql.contains(QStringLiteral("?1"))) statement.bind(1, libraryId);
    while (statement.step()) {
    }
}

void LocalDb::rebuild(qint64 libraryId, const Tables& t) {
    const auto run = [&](const QString& text) { runForLibrary(t.fill(text), libraryId); };

    // The artists the tracks name, and the tracks' links to them.
    run(addSoleAlbumArtists());
    run(addAlbumArtistMembers());
    run(splitTrackArtists());
    run(addTrackArtists());
    run(unlinkTrackArtists());
    run(linkTrackArtists());
    run(dropSplitTrackArtists());
    run(addCreditedPeople());
    run(linkCreditedPeople());
    run(setArtistSortNames());

    // The albums, the tracks' links to them and the artists they name as their own.
    run(addAlbums());
    run(setAlbumSortTitles());
    run(linkTracks());
    run(deleteAlbumsWithoutTracks());
    run(unlinkAlbumArtists());
    run(linkAlbumArtists());
    setAlbumArtists(libraryId, t);

    // What the albums take from their tracks.
    setAlbumGenres(libraryId, t);
    run(setAlbumSeries());
    setNarrators(libraryId, t);
    for (const QString& column : {QStringLiteral("release_type"), QStringLiteral("original_year"), QStringLiteral("label")})
        run(setAlbumCommonest(column));
    run(setAlbumSeriesParts());

    run(deleteUnusedArtists());
}

void LocalDb::setAlbumArtists(qint64 libraryId, const Tables& t) {
    QMap<qint64, nlohmann::ordered_json> refsByAlbum;
    {
        auto rows = db_.prepare(t.fill(QStringLiteral(
            "SELECT aa.album_id, a.name, a.id FROM {album_artists} aa JOIN {artists} a ON a.id = aa.artist_id "
            "WHERE aa.album_id IN (SELECT id FROM {albums} WHERE library_id = ?1) ORDER BY aa.album_id, aa.position")));
        rows.bind(1, libraryId);
        while (rows.step()) {
            auto& refs = refsByAlbum[rows.int64(0)];
            if (refs.is_null()) refs = nlohmann::ordered_json::array();
            refs.push_back({{"name", rows.text(1).toStdString()}, {"id", rows.int64(2)}});
        }
    }
    QHash<qint64, QString> refs;
    for (auto it = refsByAlbum.cbegin(); it != refsByAlbum.cend(); ++it)
        refs.insert(it.key(), QString::fromStdString(it.value().dump()));
    setAlbumTexts(libraryId, t, QStringLiteral("artist_refs"), refs);
}

void LocalDb::setAlbumGenres(qint64 libraryId, const Tables& t) {
    // Per album, each genre once whatever its letter case (spelled as the first track that names
    // it spells it), with the number of its tracks that name it.
    struct Named {
        QString key;
        QString name;
        int tracks = 0;
    };
    QHash<qint64, QList<Named>> genresByAlbum;
    {
        auto rows = db_.prepare(t.fill(QStringLiteral(
            "SELECT album_id, genres FROM {tracks} WHERE library_id = ?1 AND album_id IS NOT NULL AND genres IS NOT NULL "
            "ORDER BY id")));
        rows.bind(1, libraryId);
        QSet<QString> ofTrack;
        while (rows.step()) {
            QList<Named>& named = genresByAlbum[rows.int64(0)];
            ofTrack.clear();
            for (const QString& genre : splitGenres(rows.text(1))) {
                const QString key = caseFolded(genre);
                if (ofTrack.contains(key)) continue;
                ofTrack.insert(key);
                const auto found =
                    std::find_if(named.begin(), named.end(), [&](const Named& each) { return each.key == key; });
                if (found == named.end()) named.append({key, genre, 1});
                else ++found->tracks;
            }
        }
    }
    // The genres most of its tracks name come first; ties keep the order the tracks name them in.
    QHash<qint64, QString> genres;
    for (auto album = genresByAlbum.begin(); album != genresByAlbum.end(); ++album) {
        QList<Named>& named = album.value();
        std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) { return a.tracks > b.tracks; });
        QStringList names;
        for (const Named& each : std::as_const(named)) names.append(each.name);
        genres.insert(album.key(), joinGenres(names));
    }
    setAlbumTexts(libraryId, t, QStringLiteral("genres"), genres);
}

void LocalDb::setNarrators(qint64 libraryId, const Tables& t) {
    QHash<qint64, QHash<QString, int>> linesByAlbum;
    {
        auto rows = db_.prepare(t.fill(QStringLiteral(
            "SELECT t.album_id, t.id, c.name FROM {tracks} t JOIN {credits} c ON c.track_id = t.id "
            "WHERE t.library_id = ?1 AND t.album_id IS NOT NULL AND c.role = 'composer' ORDER BY c.track_id, c.position")));
        rows.bind(1, libraryId);
        qint64 trackId = 0;
        qint64 albumId = 0;
        QStringList names;
        const auto countLine = [&] {
            if (!names.isEmpty()) ++linesByAlbum[albumId][names.join(QStringLiteral(", "))];
            names.clear();
        };
        while (rows.step()) {
            if (rows.int64(1) != trackId) {
                countLine();
                trackId = rows.int64(1);
                albumId = rows.int64(0);
            }
            names << rows.text(2);
        }
        countLine();
    }
    QHash<qint64, QString> narrators;
    for (auto album = linesByAlbum.cbegin(); album != linesByAlbum.cend(); ++album) {
        const QString* best = nullptr;
        int bestCount = 0;
        for (auto line = album.value().cbegin(); line != album.value().cend(); ++line) {
            if (line.value() > bestCount || (line.value() == bestCount && line.key() < *best)) {
                best = &line.key();
                bestCount = line.value();
            }
        }
        narrators.insert(album.key(), *best);
    }
    setAlbumTexts(libraryId, t, QStringLiteral("narrator"), narrators);
}

void LocalDb::setAlbumTexts(qint64 libraryId, const Tables& t, const QString& column, const QHash<qint64, QString>& texts) {
    // The albums' present texts; a value that is not text is always written over.
    QHash<qint64, std::optional<QString>> present;
    {
        auto rows = db_.prepare(t.fill(QStringLiteral("SELECT id, %1 FROM {albums} WHERE library_id = ?1 AND %1 IS NOT NULL").arg(column)));
        rows.bind(1, libraryId);
        while (rows.step())
            present.insert(rows.int64(0), rows.columnType(1) == SQLITE_TEXT ? std::optional(rows.text(1)) : std::nullopt);
    }
    auto update = db_.prepare(t.fill(QStringLiteral("UPDATE {albums} SET %1 = ? WHERE id = ?").arg(column)));
    const auto write = [&update](const std::optional<QString>& text, qint64 albumId) {
        update.bindAll(text, albumId);
        update.step();
        update.reset();
    };
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const auto found = present.constFind(it.key());
        if (found == present.cend() || found.value() != it.value()) write(it.value(), it.key());
    }
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        if (!texts.contains(it.key())) write(std::nullopt, it.key());
    }
}

void LocalDb::rebuildIndex(qint64 libraryId) {
    SqliteTransaction transaction(db_);
    rebuild(libraryId, realTables());
    db_.exec(QStringLiteral("UPDATE rebuild_gen SET v = v + 1 WHERE id = 1"));
    runForLibrary(indexedByTheseRules(), libraryId);
    runForLibrary(indexedAtThisGeneration(), libraryId);
    transaction.commit();
}

bool LocalDb::rebuildOfUnchangedInputs(qint64 libraryId) {
    SqliteTransaction transaction(db_, SqliteTransaction::Kind::Immediate);
    auto current = db_.prepare(QStringLiteral(
        "SELECT index_generation = (SELECT v FROM rebuild_gen WHERE id = 1) AND index_version = ?1 AND index_behind = 0 "
        "FROM libraries WHERE id = ?2"));
    current.bindAll(qint64(indexVersion), libraryId);
    if (!current.step() || current.int64(0) == 0) return false; // the transaction rolls back as it goes
    current.reset();
    db_.exec(QStringLiteral("UPDATE rebuild_gen SET v = v + 1 WHERE id = 1"));
    runForLibrary(indexedAtThisGeneration(), libraryId);
    transaction.commit();
    return true;
}

void LocalDb::rebuildIndexStaged(qint64 libraryId) {
    if (rebuildOfUnchangedInputs(libraryId)) return;
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        bool swapped = false;
        try {
            const qint64 before = generation();
            stage(libraryId);
            {
                // Only the connection's own temporary tables take part: one transaction saves every
                // statement a commit of its own, and locks nothing of the real tables.
                SqliteTransaction derivation(db_);
                rebuild(libraryId, stagedTables());
                derivation.commit();
            }
            listChanges(libraryId);
            if (beforeSwap_) beforeSwap_();
            swapped = swap(libraryId, before);
            if (swapped) {
                auto checkpoint = db_.prepare(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                while (checkpoint.step()) {
                }
            }
        } catch (...) {
            unstage();
            throw;
        }
        unstage();
        if (swapped) return;
    }
    rebuildIndex(libraryId);
}

void LocalDb::stage(qint64 libraryId) {
    unstage();
    db_.exec(QStringLiteral(
        "CREATE TEMP TABLE s_tracks (id INTEGER PRIMARY KEY, library_id INTEGER, artist TEXT, artists TEXT, "
        "album_artist TEXT, album_artists TEXT, album TEXT, year INTEGER, genres TEXT, art_path TEXT, added INTEGER, "
        "compilation INTEGER, series TEXT, grouping_tag TEXT, series_part REAL, release_type TEXT, original_year INTEGER, "
        "label TEXT, artist_id INTEGER, album_id INTEGER);"
        "CREATE TEMP TABLE s_artists (id INTEGER PRIMARY KEY, library_id INTEGER NOT NULL, key TEXT NOT NULL, "
        "name TEXT NOT NULL, sort_name TEXT NOT NULL, UNIQUE(library_id, key));"
        "CREATE TEMP TABLE s_albums (id INTEGER PRIMARY KEY, library_id INTEGER NOT NULL, key TEXT NOT NULL, "
        "artist_id INTEGER, title TEXT NOT NULL, sort_title TEXT NOT NULL, artist_name TEXT NOT NULL, year INTEGER, "
        "genres TEXT, art_path TEXT, added INTEGER, compilation INTEGER, artist_refs TEXT, narrator TEXT, series TEXT, "
        "series_part REAL, release_type TEXT, label TEXT, original_year INTEGER, UNIQUE(library_id, key));"
        "CREATE TEMP TABLE s_track_artists (track_id INTEGER NOT NULL, position INTEGER NOT NULL, "
        "artist_id INTEGER NOT NULL, PRIMARY KEY(track_id, position));"
        "CREATE INDEX temp.s_track_artists_artist ON s_track_artists(artist_id);"
        "CREATE TEMP TABLE s_album_artists (album_id INTEGER NOT NULL, position INTEGER NOT NULL, "
        "artist_id INTEGER NOT NULL, PRIMARY KEY(album_id, position));"
        "CREATE INDEX temp.s_album_artists_artist ON s_album_artists(artist_id);"
        "CREATE TEMP TABLE s_credits (track_id INTEGER NOT NULL, position INTEGER NOT NULL, role TEXT NOT NULL, "
        "name TEXT NOT NULL, artist_id INTEGER, PRIMARY KEY(track_id, position));"));

    const QString trackColumns = QStringLiteral(
        "id, library_id, artist, artists, album_artist, album_artists, album, year, genres, art_path, added, "
        "compilation, series, grouping_tag, series_part, release_type, original_year, label, artist_id, album_id");
    runForLibrary(QStringLiteral("INSERT INTO s_tracks(%1) SELECT %1 FROM main.tracks WHERE library_id = ?1").arg(trackColumns),
                  libraryId);
    db_.exec(QStringLiteral("INSERT INTO s_artists(id, library_id, key, name, sort_name) "
                            "SELECT id, library_id, key, name, sort_name FROM main.artists"));
    db_.exec(QStringLiteral("INSERT INTO s_albums(id, %1) SELECT id, %1 FROM main.albums").arg(joinedAlbumColumns()));
    runForLibrary(QStringLiteral("INSERT INTO s_credits(track_id, position, role, name, artist_id) "
                                 "SELECT c.track_id, c.position, c.role, c.name, c.artist_id FROM main.track_credits c "
                                 "WHERE c.track_id IN (SELECT id FROM main.tracks WHERE library_id = ?1)"),
                  libraryId);
    // Indexes of the link columns are built once the rows are in: a sort, where filling them row by
    // row would insert at random.
    db_.exec(QStringLiteral("CREATE INDEX temp.s_tracks_album ON s_tracks(album_id);"
                            "CREATE INDEX temp.s_tracks_artist ON s_tracks(artist_id);"
                            "CREATE INDEX temp.s_credits_artist ON s_credits(artist_id);"));
}

void LocalDb::listChanges(qint64 libraryId) {
    QStringList albumDiffers;
    for (const char* column : albumColumns)
        albumDiffers << QStringLiteral("a.%1 IS NOT s.%1").arg(QString::fromUtf8(column));

    const std::array<std::pair<const char*, QString>, 12> changes{{
        {"d_artists_add", QStringLiteral("SELECT s.id, s.library_id, s.key, s.name, s.sort_name FROM s_artists s "
                                         "WHERE s.library_id = ?1 AND s.id NOT IN (SELECT id FROM main.artists)")},
        {"d_artists_upd", QStringLiteral("SELECT s.id, s.name, s.sort_name FROM s_artists s JOIN main.artists a ON a.id = s.id "
                                         "WHERE s.library_id = ?1 AND (a.name IS NOT s.name OR a.sort_name IS NOT s.sort_name)")},
        {"d_artists_del", QStringLiteral("SELECT id FROM main.artists WHERE library_id = ?1 AND id NOT IN (SELECT id FROM s_artists)")},
        {"d_albums_add", QStringLiteral("SELECT s.id, %1 FROM s_albums s WHERE s.library_id = ?1 "
                                        "AND s.id NOT IN (SELECT id FROM main.albums)")
                             .arg(joinedAlbumColumns(QStringLiteral("s.")))},
        {"d_albums_upd", QStringLiteral("SELECT s.id, %1 FROM s_albums s JOIN main.albums a ON a.id = s.id "
                                        "WHERE s.library_id = ?1 AND (%2)")
                             .arg(joinedAlbumColumns(QStringLiteral("s.")), albumDiffers.join(QStringLiteral(" OR ")))},
        {"d_albums_del", QStringLiteral("SELECT id FROM main.albums WHERE library_id = ?1 AND id NOT IN (SELECT id FROM s_albums)")},
        {"d_links", QStringLiteral("SELECT s.id, s.artist_id, s.album_id FROM s_tracks s JOIN main.tracks t ON t.id = s.id "
                                   "WHERE t.artist_id IS NOT s.artist_id OR t.album_id IS NOT s.album_id")},
        // Every staged link belongs to a track of the library: a lookup per link finds the new ones.
        {"d_ta_add", QStringLiteral("SELECT s.track_id, s.position, s.artist_id FROM s_track_artists s WHERE NOT EXISTS "
                                    "(SELECT 1 FROM main.track_artists m WHERE m.track_id = s.track_id "
                                    "AND m.position = s.position AND m.artist_id = s.artist_id)")},
        {"d_ta_del", QStringLiteral("SELECT track_id, position, artist_id FROM main.track_artists "
                                    "WHERE track_id IN (SELECT id FROM main.tracks WHERE library_id = ?1) EXCEPT "
                                    "SELECT track_id, position, artist_id FROM s_track_artists")},
        {"d_aa_add", QStringLiteral("SELECT album_id, position, artist_id FROM s_album_artists EXCEPT "
                                    "SELECT album_id, position, artist_id FROM main.album_artists "
                                    "WHERE album_id IN (SELECT id FROM main.albums WHERE library_id = ?1)")},
        {"d_aa_del", QStringLiteral("SELECT album_id, position, artist_id FROM main.album_artists "
                                    "WHERE album_id IN (SELECT id FROM main.albums WHERE library_id = ?1) EXCEPT "
                                    "SELECT album_id, position, artist_id FROM s_album_artists")},
        {"d_credit_links", QStringLiteral("SELECT s.track_id, s.position, s.artist_id FROM s_credits s "
                                          "JOIN main.track_credits c ON c.track_id = s.track_id AND c.position = s.position "
                                          "WHERE c.artist_id IS NOT s.artist_id")},
    }};
    for (const auto& [table, query] : changes)
        runForLibrary(QStringLiteral("CREATE TEMP TABLE %1 AS %2").arg(QString::fromUtf8(table), query), libraryId);
}

bool LocalDb::swap(qint64 libraryId, qint64 before) {
    SqliteTransaction transaction(db_, SqliteTransaction::Kind::Immediate);
    if (generation() != before) return false; // the transaction rolls back as it goes

    QStringList setAlbumColumns;
    for (const char* column : albumColumns) setAlbumColumns << QStringLiteral("%1 = d.%1").arg(QString::fromUtf8(column));
    db_.exec(QStringLiteral(
                 "INSERT INTO main.artists(id, library_id, key, name, sort_name) "
                 "SELECT id, library_id, key, name, sort_name FROM d_artists_add;"
                 "UPDATE main.artists SET name = d.name, sort_name = d.sort_name FROM d_artists_upd d WHERE main.artists.id = d.id;"
                 "INSERT INTO main.albums(id, %1) SELECT id, %1 FROM d_albums_add;"
                 "UPDATE main.albums SET %2 FROM d_albums_upd d WHERE main.albums.id = d.id;"
                 "UPDATE main.tracks SET artist_id = d.artist_id, album_id = d.album_id FROM d_links d WHERE main.tracks.id = d.id;"
                 "DELETE FROM main.track_artists WHERE (track_id, position) IN (SELECT track_id, position FROM d_ta_del);"
                 "INSERT INTO main.track_artists(track_id, position, artist_id) SELECT track_id, position, artist_id FROM d_ta_add;"
                 "DELETE FROM main.album_artists WHERE (album_id, position) IN (SELECT album_id, position FROM d_aa_del);"
                 "INSERT INTO main.album_artists(album_id, position, artist_id) SELECT album_id, position, artist_id FROM d_aa_add;"
                 "UPDATE main.track_credits SET artist_id = d.artist_id FROM d_credit_links d "
                 "WHERE main.track_credits.track_id = d.track_id AND main.track_credits.position = d.position;"
                 "DELETE FROM main.albums WHERE id IN (SELECT id FROM d_albums_del);"
                 "DELETE FROM main.artists WHERE id IN (SELECT id FROM d_artists_del);"
                 "UPDATE rebuild_gen SET v = v + 1 WHERE id = 1;")
                 .arg(joinedAlbumColumns(), setAlbumColumns.join(QStringLiteral(", "))));
    runForLibrary(indexedByTheseRules(), libraryId);
    runForLibrary(indexedAtThisGeneration(), libraryId);
    transaction.commit();
    return true;
}

void LocalDb::unstage() {
    for (const char* table : temporaryTables) db_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + QString::fromUtf8(table));
}

} // namespace ks
