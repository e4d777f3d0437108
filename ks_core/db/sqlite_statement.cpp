/*
 * Owns one prepared statement: binds values, steps through rows and reads columns as Qt types.
 * Values are bound first, then step() is called until it returns false, with columns read after
 * each true; reset() is needed before binding again. Bind positions count from 1, columns from 0.
 * Failed binds and steps throw SqliteError.
 */
#include "ks_core/db/sqlite_statement.h"

#include "ks_core/db/sqlite_detail.h"

namespace ks {

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalized before its pointer is replaced; for a null
        // pointer this does nothing.
        sqlite3_finalize(statement_);
        db_ = std::exchange(other.db_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::check(int result) const {
    if (result != SQLITE_OK) detail::throwSqlite(db_, result, QStringLiteral("bind a value"));
}

SqliteStatement& SqliteStatement::bind(int index, SqlNull) {
    check(sqlite3_bind_null(statement_, index));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value) {
    check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
    check(sqlite3_bind_double(statement_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& value) {
    // A null QString is an empty text like any other; SQL NULL is bound as std::nullopt or SqlNull.
    // (SQLite takes a null pointer as NULL, so the bytes of an empty text are "".)
    const QByteArray text = value.toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes, since `text` is gone when this returns. The size
    // is given in bytes, so embedded zeros are kept.
    check(sqlite3_bind_text64(statement_, index, text.isNull() ? "" : text.constData(), sqlite3_uint64(text.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

// Unlike text, a null QByteArray becomes SQL NULL; an empty one that is not null is stored as a
// blob of length zero.
SqliteStatement& SqliteStatement::bind(int index, const QByteArray& blob) {
    if (blob.isNull()) return bind(index, SqlNull{});
    check(sqlite3_bind_blob64(statement_, index, blob.constData(), sqlite3_uint64(blob.size()), SQLITE_TRANSIENT));
    return *this;
}

// The name includes its prefix, as in ":id". SQLite answers 0 for an unknown name, which is never
// a valid position.
int SqliteStatement::parameterIndex(const char* name) const {
    const int index = sqlite3_bind_parameter_index(statement_, name);
    if (index == 0)
        throw SqliteError(SQLITE_RANGE, QStringLiteral("The statement has no parameter named %1.").arg(QString::fromUtf8(name)));
    return index;
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // The reset ends the failed run so that it holds no locks; the connection still has the error
    // for throwSqlite to read.
    sqlite3_reset(statement_);
    detail::throwSqlite(db_, result, QStringLiteral("run a statement"));
}

void SqliteStatement::reset() { sqlite3_reset(statement_); }
void SqliteStatement::clearBindings() { sqlite3_clear_bindings(statement_); }

int SqliteStatement::columnCount() const { return sqlite3_column_count(statement_); }

QString SqliteStatement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(statement_, column));
}

bool SqliteStatement::isNull(int column) const { return columnType(column) == SQLITE_NULL; }
// Ask for the type before reading the value: a read that converts the column leaves its type
// undefined.
int SqliteStatement::columnType(int column) const { return sqlite3_column_type(statement_, column); }
qint64 SqliteStatement::int64(int column) const { return sqlite3_column_int64(statement_, column); }
double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

QString SqliteStatement::text(int column) const {
    // The text is fetched before its size, because the conversion to UTF-8 can change the number
    // of bytes.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes ? QString::fromUtf8(bytes, size) : QString();
}

QByteArray SqliteStatement::blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    // SQLite returns a null pointer for a blob of length zero as well, so only isNull() tells it
    // from NULL.
    return bytes ? QByteArray(bytes, size) : QByteArray();
}

std::optional<qint64> SqliteStatement::optionalInt64(int column) const {
    // Needed because int64() gives 0 for NULL, which would look like a stored zero.
    if (isNull(column)) return std::nullopt;
    return int64(column);
}

std::optional<double> SqliteStatement::optionalReal(int column) const {
    if (isNull(column)) return std::nullopt;
    return real(column);
}

std::optional<QString> SqliteStatement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

} // namespace ks
