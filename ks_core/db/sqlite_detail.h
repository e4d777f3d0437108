#pragma once

#include "ks_core/db/sqlite_error.h"

#include <sqlite3.h>

namespace ks::detail {

// Throws the SqliteError of a failed call on `db`, with SQLite's own message in the sentence.
[[noreturn]] inline void throwSqlite(sqlite3* db, int result, const QString& doing) {
    const int code = db ? sqlite3_extended_errcode(db) : result;
    const char* reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    QString why = QString::fromUtf8(reason);
    if (why.endsWith(QLatin1Char('.'))) why.chop(1);
    throw SqliteError((code & 0xff) == (result & 0xff) ? code : result,
                      QStringLiteral("The database could not %1: %2.").arg(doing, why));
}

} // namespace ks::detail
