#pragma once

#include "ks_core/db/sqlite_statement.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace ks {

// The current row of a stepping statement, read by column name. A column that the query does
// not return reads as none, like a NULL.
class SqlRow {
public:
    explicit SqlRow(const SqliteStatement& statement);

    bool has(const char* column) const { return indexOf(column) >= 0; }
    std::optional<QString> text(const char* column) const;
    // The value when SQLite holds it as an integer; none for NULL, reals and texts.
    std::optional<qint64> integer(const char* column) const;
    // Integers and reals, as a real.
    std::optional<double> real(const char* column) const;

private:
    int indexOf(const char* column) const { return columns_.value(QByteArray::fromRawData(column, qstrlen(column)), -1); }

    const SqliteStatement& statement_;
    QHash<QByteArray, int> columns_;
};

} // namespace ks
