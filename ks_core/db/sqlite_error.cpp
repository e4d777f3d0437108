/*
 * Hands the sentence to Error and keeps the code beside it.
 */
#include "ks_core/db/sqlite_error.h"

namespace ks {

SqliteError::SqliteError(int code, const QString& sentence) : Error(sentence), code_(code) {}

} // namespace ks
