#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace ks {

// SQL NULL as a value to bind.
struct SqlNull {};

// A prepared statement with values bound by position (1-based) or by name (":name").
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    SqliteStatement& bind(int index, SqlNull);
    SqliteStatement& bind(int index, std::nullopt_t) { return bind(index, SqlNull{}); }
    SqliteStatement& bind(int index, qint64 value);
    SqliteStatement& bind(int index, int value) { return bind(index, qint64(value)); }
    SqliteStatement& bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, const QString& value); // a null QString too is the text ''; NULL is std::nullopt
    SqliteStatement& bind(int index, const char* value) { return bind(index, QString::fromUtf8(value)); }
    SqliteStatement& bind(int index, const QByteArray& blob);
    template <typename T>
    SqliteStatement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, SqlNull{});
    }
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int> &&
                 !std::is_same_v<T, qint64>)
    SqliteStatement& bind(int index, T value) {
        return bind(index, qint64(value));
    }
    SqliteStatement& bind(const char* name, auto const& value) { return bind(parameterIndex(name), value); }

    template <typename... Values>
    SqliteStatement& bindAll(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Steps once: true while a row is available, false when the statement is done.
    bool step();
    void reset();         // ready to step again; bindings stay
    void clearBindings(); // every parameter back to NULL

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    int columnType(int column) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    std::optional<qint64> optionalInt64(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<QString> optionalText(int column) const;

    sqlite3_stmt* handle() const { return statement_; }

private:
    int parameterIndex(const char* name) const;
    void check(int result) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace ks
