#pragma once

#include "ks_core/base/error.h"

namespace ks {

// A failure reported by SQLite. `code` is the extended result code; `primaryCode` its low byte
// (SQLITE_BUSY, SQLITE_CORRUPT, SQLITE_NOTADB, ...), which is what callers usually decide on.
class SqliteError : public Error {
public:
    SqliteError(int code, const QString& sentence);

    int code() const { return code_; }
    int primaryCode() const { return code_ & 0xff; }

private:
    int code_;
};

} // namespace ks
