#pragma once

#include "ks_core/db/sqlite_database.h"

namespace ks {

// BEGIN on construction; ROLLBACK on destruction unless committed.
class SqliteTransaction {
public:
    enum class Kind { Deferred, Immediate, Exclusive };

    explicit SqliteTransaction(SqliteDb& db, Kind kind = Kind::Deferred);
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();

    void commit();

private:
    SqliteDb& db_;
    bool open_ = true;
};

} // namespace ks
