#pragma once
// A scanned folder library in a library.db as an earlier run left it: seeded random track rows in
// numbered folders, read by the current tag reader and indexed, so that a start reads no file.

#include "ks_core/db/sqlite_transaction.h"
#include "ks_core/library_db/local_db.h"
#include "tests/ks_core/library_db/local_db_rows.h"

#include <QFileInfo>
#include <QString>

namespace kstest {

// Writes `tracks` rows spread over `folders` folders below `folder`; `alsoSet` adds columns to the
// rows' closing update ("duration_ms = …"). Answers the library's id.
inline qint64 writeScannedLibrary(const QString& dbPath, const QString& folder, int tracks, int folders, quint32 seed,
                                  const QString& alsoSet = {}) {
    auto local = ks::LocalDb::open(dbPath);
    const qint64 library = local.addLibrary(QFileInfo(folder).fileName(), folder);
    ks::SqliteTransaction transaction(local.db());
    int i = 0;
    for (TrackRow row : randomLibrary(library, tracks, seed)) {
        row.path = folder + QStringLiteral("/F%1/%2.flac").arg(i % folders).arg(i);
        ++i;
        insertTrack(local.db(), row);
    }
    const QString extra = alsoSet.isEmpty() ? QString() : QStringLiteral(", ") + alsoSet;
    local.db().run(QStringLiteral("UPDATE tracks SET reader_version = ?") + extra, qint64(ks::LocalDb::readerVersion));
    local.markScanned(library);
    transaction.commit();
    local.rebuildIndex(library);
    return library;
}

} // namespace kstest
