/*
 * Fills a library database with known rows and turns its contents into text, so that two databases
 * can be compared line by line. insertTrack writes plain SQL and leaves the link columns out, so
 * artist_id and album_id stay unset until something else fills them. On the way out, cellText and
 * queryLines make the lines from which both dumps are built. randomLibrary only makes rows in
 * memory, and the caller inserts them; the same arguments give the same rows.
 */
#pragma once
// Track rows written straight into library.db, table dumps to compare two databases, and a
// seeded random library: shared by the local database tests and its benchmark.

#include "ks_core/db/sqlite_database.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kstest {

// The tests fill this with designated initializers, which C++ accepts only in declaration order,
// so moving a field can stop them from compiling. An unset optional is kept apart from an empty
// string.
struct TrackRow {
    qint64 library = 1;
    QString path;
    QString artist;
    QString albumArtist;
    QString album;
    std::optional<QString> artists;      // already joined by U+001F
    std::optional<QString> albumArtists; // already joined by U+001F
    std::optional<qint64> year;
    std::optional<QString> genres;
    std::optional<QString> artPath;
    std::optional<qint64> compilation;
    std::optional<QString> series;
    std::optional<QString> grouping;
    std::optional<double> seriesPart;
    std::optional<QString> releaseType;
    std::optional<qint64> originalYear;
    std::optional<QString> label;
    qint64 added = 1'000;
    QList<std::pair<QString, QString>> credits; // (role, name)
};

inline QString joined(const QStringList& names) { return names.join(QChar(0x1F)); }

// The path doubles as title and sort title. There is no transaction here: the track and its
// credits are separate statements, so a caller that needs them as one unit has to open one.
inline qint64 insertTrack(ks::SqliteDb& db, const TrackRow& row) {
    auto insert = db.prepare(QStringLiteral(
        "INSERT INTO tracks(library_id, path, mtime, size, title, sort_title, artist, album_artist, album, artists, "
        "album_artists, year, genres, art_path, compilation, series, grouping_tag, series_part, release_type, "
        "original_year, label, added) VALUES (?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.bindAll(row.library, row.path, row.path, row.path, row.artist, row.albumArtist, row.album, row.artists,
                   row.albumArtists, row.year, row.genres, row.artPath, row.compilation, row.series, row.grouping,
                   row.seriesPart, row.releaseType, row.originalYear, row.label, row.added);
    insert.step();
    // Read before the credits go in, because a credit insert can replace the connection's last row
    // id with its own.
    const qint64 id = db.lastInsertRowId();
    auto credit = db.prepare(QStringLiteral("INSERT INTO track_credits(track_id, position, role, name) VALUES (?, ?, ?, ?)"));
    for (int position = 0; position < row.credits.size(); ++position) {
        credit.bindAll(id, position, row.credits[position].first, row.credits[position].second);
        credit.step();
        // SQLite refuses to bind to a statement that was stepped and not reset, so a second credit
        // would fail without this.
        credit.reset();
    }
    return id;
}

// NUL and U+001F are made visible so that a failed comparison can be read: an album key of björk,
// NUL, début prints as björk\0début. A SQL NULL and the text NULL give the same cell.
inline QString cellText(ks::SqliteStatement& rows, int column) {
    if (rows.isNull(column)) return QStringLiteral("NULL");
    QString text = rows.text(column);
    return text.replace(QChar(0), QStringLiteral("\\0")).replace(QChar(0x1F), QStringLiteral("|"));
}

// Every row of the query, one line each, cells separated by tabs.
inline QStringList queryLines(ks::SqliteDb& db, const QString& sql) {
    QStringList lines;
    auto rows = db.prepare(sql);
    while (rows.step()) {
        QStringList cells;
        for (int column = 0; column < rows.columnCount(); ++column) cells << cellText(rows, column);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines;
}

// The index tables and the link columns of tracks and credits, in a fixed order.
inline QString indexDump(ks::SqliteDb& db) {
    QStringList dump;
    const QStringList queries{
        QStringLiteral("SELECT * FROM artists ORDER BY id"),
        QStringLiteral("SELECT * FROM albums ORDER BY id"),
        QStringLiteral("SELECT id, artist_id, album_id FROM tracks ORDER BY id"),
        QStringLiteral("SELECT * FROM track_artists ORDER BY track_id, position"),
        QStringLiteral("SELECT * FROM album_artists ORDER BY album_id, position"),
        QStringLiteral("SELECT * FROM track_credits ORDER BY track_id, position"),
    };
    // The query goes in ahead of its rows, so a difference can be traced to its table. Row ids are
    // part of the lines: two databases match only if their ids match too.
    for (const QString& query : queries) dump << query << queryLines(db, query);
    return dump.join(QLatin1Char('\n'));
}

// The root page is left out because it depends on how the file was written, not on what the schema
// says.
inline QString schemaDump(ks::SqliteDb& db) {
    return queryLines(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"))
        .join(QLatin1Char('\n'));
}

// A library of `count` tracks drawn from small pools, so that names collide in letter case, albums
// share artists, some tracks name several artists and some carry credits.
inline QList<TrackRow> randomLibrary(qint64 library, int count, quint32 seed) {
    // Draws come from one generator in a fixed order, so adding, removing or moving one changes
    // what is drawn after it for the same seed.
    QRandomGenerator random(seed);
    const auto pick = [&random](const QStringList& pool) { return pool[int(random.bounded(pool.size()))]; };
    const int artistPool = std::max(4, count / 40);
    QStringList artists;
    for (int i = 0; i < artistPool; ++i) {
        QString name = QStringLiteral("Artist %1").arg(i);
        if (i % 7 == 0) name = QStringLiteral("The ") + name;
        // An artist takes two neighbouring places, the name at 2i and its capitals at 2i + 1; the
        // choice of the album artist relies on this.
        artists << name << name.toUpper();
    }
    const QStringList roles{QStringLiteral("composer"), QStringLiteral("conductor"), QStringLiteral("performer")};
    const QStringList seriesNames{QStringLiteral("Saga"), QStringLiteral("Cycle")};
    QList<TrackRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        TrackRow row;
        row.library = library;
        row.path = QStringLiteral("/music/%1/%2.flac").arg(library).arg(i);
        // About a dozen tracks per album; an album's artist now and then written in capitals.
        const int album = int(random.bounded(std::max(2, count / 12)));
        // With 1000 tracks there are 25 artists and 50 entries: album 30 gives 60 % 50 = 10, which
        // is Artist 5, and album 5 lands there too. One draw in four steps on to the capitals at
        // 11.
        row.albumArtist = artists[(album * 2 + (random.bounded(4) == 0 ? 1 : 0)) % artists.size()];
        row.album = QStringLiteral("Album %1").arg(album);
        if (random.bounded(5) == 0) row.album = row.album.toLower();
        row.artist = random.bounded(3) == 0 ? pick(artists) : row.albumArtist;
        // The second name comes from the same pool and may repeat the first, in the same or the
        // other letter case.
        if (random.bounded(6) == 0) row.artists = joined({row.artist, pick(artists)});
        if (random.bounded(8) == 0) row.albumArtists = joined({row.albumArtist, pick(artists)});
        if (random.bounded(4) != 0) row.year = 1960 + random.bounded(60);
        if (random.bounded(3) != 0) row.genres = random.bounded(2) ? QStringLiteral("Rock") : QStringLiteral("Jazz; Soul");
        if (random.bounded(4) == 0) row.artPath = QStringLiteral("/art/%1.jpg").arg(random.bounded(50));
        if (random.bounded(10) == 0) row.compilation = 1;
        if (random.bounded(10) == 0) {
            row.series = pick(seriesNames);
            row.seriesPart = random.bounded(5) + 0.5;
        }
        if (random.bounded(10) == 0) row.grouping = QStringLiteral("Group %1").arg(random.bounded(3));
        if (random.bounded(5) == 0) row.releaseType = random.bounded(2) ? QStringLiteral("Album") : QStringLiteral("EP");
        if (random.bounded(5) == 0) row.originalYear = 1950 + random.bounded(10);
        if (random.bounded(6) == 0) row.label = QStringLiteral("Label %1").arg(random.bounded(4));
        row.added = 1'000 + i;
        const int credits = int(random.bounded(3));
        for (int c = 0; c < credits; ++c) row.credits.append({pick(roles), pick(artists)});
        rows << row;
    }
    return rows;
}

} // namespace kstest
