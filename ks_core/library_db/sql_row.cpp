/*
 * Maps each column name to its index once, when the object is built, and reads values from
 * whatever row the statement is on, so one SqlRow serves every step of a statement that must
 * outlive it.
 */
#include "ks_core/library_db/sql_row.h"

#include <sqlite3.h>

namespace ks {

SqlRow::SqlRow(const SqliteStatement& statement) : statement_(statement) {
    for (int column = 0; column < statement.columnCount(); ++column) {
        const QByteArray name = statement.columnName(column).toUtf8();
        // Of two columns with the same name the first one is kept, and the later one cannot be
        // read by name.
        if (!columns_.contains(name)) columns_.insert(name, column);
    }
}

std::optional<QString> SqlRow::text(const char* column) const {
    const int index = indexOf(column);
    if (index < 0) return std::nullopt;
    return statement_.optionalText(index);
}

std::optional<qint64> SqlRow::integer(const char* column) const {
    const int index = indexOf(column);
    if (index < 0 || statement_.columnType(index) != SQLITE_INTEGER) return std::nullopt;
    return statement_.int64(index);
}

std::optional<double> SqlRow::real(const char* column) const {
    const int index = indexOf(column);
    if (index < 0) return std::nullopt;
    const int type = statement_.columnType(index);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return std::nullopt;
    return statement_.real(index);
}

} // namespace ks
