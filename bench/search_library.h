/*
 * writeLibrary() fills a database with rows and titles and returns the titles in row order;
 * queriesFrom() then cuts its queries from that list. The random generators here have fixed seeds,
 * so the same track count gives the same titles and queries in each run, and figures from
 * different runs can be compared.
 */
#pragma once

// A folder library of realistic titles written straight into a library.db, and queries taken from
// it as a user types them, for the search benchmarks.
#include "ks_core/db/sqlite_transaction.h"
#include "ks_core/library_db/local_db.h"
#include "tests/ks_core/library_db/local_db_rows.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace ksbench {

// Titles draw words by index, so adding, removing or moving one changes the titles and the queries
// cut from them. The fixed queries in queriesFrom() rely on the non-ASCII words being here.
inline const QStringList& titleWords() {
    static const QStringList words{
        QStringLiteral("Love"),     QStringLiteral("Night"),   QStringLiteral("Dream"),  QStringLiteral("Café"),
        QStringLiteral("Über"),     QStringLiteral("River"),   QStringLiteral("Blue"),   QStringLiteral("Heart"),
        QStringLiteral("Fire"),     QStringLiteral("Sommar"),  QStringLiteral("Gold"),   QStringLiteral("Road"),
        QStringLiteral("Señorita"), QStringLiteral("Rain"),    QStringLiteral("Shadow"), QStringLiteral("Morning"),
        QStringLiteral("Città"),    QStringLiteral("Electric"), QStringLiteral("Home"),  QStringLiteral("Dancing"),
        QStringLiteral("Øya"),      QStringLiteral("Winter"),  QStringLiteral("Street"), QStringLiteral("Silver"),
        QStringLiteral("Moon"),     QStringLiteral("Garden"),  QStringLiteral("Kiss"),   QStringLiteral("Lights"),
        QStringLiteral("Paradise"), QStringLiteral("Journey"), QStringLiteral("Страна"), QStringLiteral("夜")};
    return words;
}

// Joins one to four words, repeats allowed, and gives about one title in five a part number from 1
// to 9: n = 20 ends in "(Part 3)".
inline QString titleFrom(QRandomGenerator& random, int n) {
    const QStringList& words = titleWords();
    QStringList parts;
    const int count = 1 + int(random.bounded(4));
    for (int i = 0; i < count; ++i) parts.append(words[int(random.bounded(words.size()))]);
    if (random.bounded(5) == 0) parts.append(QStringLiteral("(Part %1)").arg(n % 9 + 1));
    return parts.join(QLatin1Char(' '));
}

// A scanned folder library with realistic titles; answers the titles written.
inline QStringList writeLibrary(const QString& dbPath, const QString& folder, int tracks) {
    auto local = ks::LocalDb::open(dbPath);
    const qint64 library = local.addLibrary(QFileInfo(folder).fileName(), folder);
    QRandomGenerator random(11);
    QStringList titles;
    // One transaction around all the rows; without it SQLite would commit each insert and update
    // by itself, which is far slower.
    ks::SqliteTransaction transaction(local.db());
    auto retitle = local.db().prepare(QStringLiteral("UPDATE tracks SET title = ?, sort_title = ? WHERE id = ?"));
    int i = 0;
    for (kstest::TrackRow row : kstest::randomLibrary(library, tracks, 7)) {
        // Spreads the tracks over at most 2,000 folders: track 4321 becomes F321/4321.flac.
        row.path = folder + QStringLiteral("/F%1/%2.flac").arg(i % 2000).arg(i);
        const qint64 id = kstest::insertTrack(local.db(), row);
        const QString title = titleFrom(random, i++);
        retitle.bindAll(title, title, id);
        retitle.step();
        // A stepped statement has to be reset before SQLite lets it take new values.
        retitle.reset();
        titles.append(title);
    }
    local.db().run(QStringLiteral("UPDATE tracks SET reader_version = ?"), qint64(ks::LocalDb::readerVersion));
    local.markScanned(library);
    transaction.commit();
    local.rebuildIndex(library);
    return titles;
}

// 200 queries of 1 to 12 characters: prefixes, middles, non-ASCII and some that match nothing.
inline QStringList queriesFrom(const QStringList& titles) {
    QRandomGenerator random(3);
    QStringList queries;
    // The number of queries so far also picks the kind, so each of the five cases gives 40. The
    // titles must not be empty, as one is drawn in every round.
    while (queries.size() < 200) {
        const QString title = titles[int(random.bounded(titles.size()))].toLower();
        const int length = 1 + int(random.bounded(12));
        switch (queries.size() % 5) {
        case 0:
        case 1: queries.append(title.left(length)); break;
        // Starts no later than the last character but one; the lower bound of 1 keeps a
        // one-character title such as "夜" valid, with start 0.
        case 2: queries.append(title.mid(int(random.bounded(std::max<qsizetype>(1, title.size() - 1))), length)); break;
        case 3: queries.append(QStringList{QStringLiteral("é"), QStringLiteral("über"), QStringLiteral("øy"),
                                           QStringLiteral("стр"), QStringLiteral("夜"), QStringLiteral("città")}
                                   [queries.size() % 6]);
            break;
        // No title word holds a "q", so no title contains these: the query at 4 is "qz4", the one
        // at 9 is "q9".
        default: queries.append(QStringLiteral("qzx").left(1 + queries.size() % 3) + QString::number(queries.size())); break;
        }
    }
    return queries;
}

} // namespace ksbench
