#pragma once

#include "ks_core/db/sqlite_database.h"

namespace ks {

// SAVEPOINT on construction; rolled back to and released on destruction unless released.
// Savepoints nest, inside or outside a transaction.
class SqliteSavepoint {
public:
    SqliteSavepoint(SqliteDb& db, const QString& name);
    SqliteSavepoint(const SqliteSavepoint&) = delete;
    SqliteSavepoint& operator=(const SqliteSavepoint&) = delete;
    ~SqliteSavepoint();

    void release();

private:
    SqliteDb& db_;
    QString name_;
    bool open_ = true;
};

} // namespace ks
