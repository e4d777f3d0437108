/*
 * Opens a savepoint through exec(), keeps its changes on release() and otherwise undoes them in
 * the destructor.
 */
#include "ks_core/db/sqlite_savepoint.h"

#include "ks_core/db/sqlite_error.h"
#include "ks_core/base/log.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace ks {

SqliteSavepoint::SqliteSavepoint(SqliteDb& db, const QString& name) : db_(db), name_(name) {
    // A name cannot be bound as a value, so it is checked before joining the SQL.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("The savepoint name %1 is not a plain identifier.").arg(name));
    db_.exec(QStringLiteral("SAVEPOINT ") + name_);
}

SqliteSavepoint::~SqliteSavepoint() {
    if (!open_) return;
    try {
        // ROLLBACK TO leaves the savepoint open; RELEASE removes it.
        db_.exec(QStringLiteral("ROLLBACK TO ") + name_);
        db_.exec(QStringLiteral("RELEASE ") + name_);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("database rollback failed: ") + messageOf(e));
    }
}

void SqliteSavepoint::release() {
    db_.exec(QStringLiteral("RELEASE ") + name_);
    // Cleared only after success, so a failed release still rolls back.
    open_ = false;
}

} // namespace ks
