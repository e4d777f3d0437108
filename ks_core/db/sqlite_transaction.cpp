/*
 * Begins a transaction in the locking form the caller picked and rolls it back on destruction
 * unless commit() went through.
 */
#include "ks_core/db/sqlite_transaction.h"

#include "ks_core/base/log.h"
#include "ks_core/base/error.h"

namespace ks {

SqliteTransaction::SqliteTransaction(SqliteDb& db, Kind kind) : db_(db) {
    switch (kind) {
    case Kind::Deferred: db_.exec(QStringLiteral("BEGIN")); break;
    case Kind::Immediate: db_.exec(QStringLiteral("BEGIN IMMEDIATE")); break;
    case Kind::Exclusive: db_.exec(QStringLiteral("BEGIN EXCLUSIVE")); break;
    }
}

SqliteTransaction::~SqliteTransaction() {
    // SQLite ends the transaction itself after some errors, and a ROLLBACK would then fail.
    if (!open_ || !db_.inTransaction()) return;
    try {
        db_.exec(QStringLiteral("ROLLBACK"));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("database rollback failed: ") + messageOf(e));
    }
}

void SqliteTransaction::commit() {
    db_.exec(QStringLiteral("COMMIT"));
    // Not reached when COMMIT throws, so the destructor still rolls back.
    open_ = false;
}

} // namespace ks
