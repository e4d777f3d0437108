#pragma once

#include "ks_core/db/sqlite_statement.h"

#include <QString>

#include <algorithm>
#include <unordered_map>

struct sqlite3;

namespace ks {

// One SQLite connection, closed when the object goes. Moves, never copies. Its lower() folds
// case as QString::toLower does (SQLite's own folds ASCII letters only), so that SQL and C++ agree
// on which names are the same.
class SqliteDb {
public:
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

    struct Options {
        Mode mode = Mode::ReadWriteCreate;
        bool wal = false;            // PRAGMA journal_mode=WAL (not for read-only connections)
        bool foreignKeys = false;    // PRAGMA foreign_keys=ON
        int busyTimeoutMs = 0;       // PRAGMA busy_timeout
        bool queryOnly = false;      // PRAGMA query_only=1
    };

    // Opens the file (":memory:" for a private in-memory database) and applies the options.
    static SqliteDb open(const QString& path, const Options& options);
    static SqliteDb open(const QString& path) { return open(path, Options{}); }
    static SqliteDb inMemory() { return open(QStringLiteral(":memory:")); }

    SqliteDb() = default;
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    bool isOpen() const { return handle_ != nullptr; }
    void close();
    QString path() const { return path_; }

    // One statement, values bound by position: db.run("DELETE FROM t WHERE id = ?", id).
    template <typename... Values>
    int run(const QString& sql, const Values&... values) {
        SqliteStatement statement = prepare(sql);
        statement.bindAll(values...);
        statement.step();
        return changes();
    }

    // Runs fixed SQL of the program, which may hold several statements (schema scripts).
    // Never pass text that came from outside: it is not bound, it is executed.
    void exec(const QString& sql);

    // Prepares and runs each statement of a text one at a time (for SQL read back from the schema).
    void execEachStatement(const QString& sql);

    SqliteStatement prepare(const QString& sql);

    // A statement prepared once per connection and kept, for fixed SQL of the program that runs
    // often. The lease resets the statement and clears its values when it goes, so a read never
    // holds its snapshot past the lease. One lease per SQL text at a time.
    class CachedStatement {
    public:
        explicit CachedStatement(SqliteStatement& statement) : statement_(&statement) {}
        CachedStatement(const CachedStatement&) = delete;
        CachedStatement& operator=(const CachedStatement&) = delete;
        ~CachedStatement();

        SqliteStatement* operator->() const { return statement_; }
        SqliteStatement& operator*() const { return *statement_; }

    private:
        SqliteStatement* statement_;
    };
    CachedStatement cached(const QString& sql);

    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;
    void setBusyTimeout(int ms);

    sqlite3* handle() const { return handle_; }

private:
    explicit SqliteDb(sqlite3* handle, QString path) : handle_(handle), path_(std::move(path)) {}

    sqlite3* handle_ = nullptr;
    QString path_;
    // Cached statements are looked up for every row a batch writes, and their texts run to a few
    // kilobytes: the key is hashed by its length and its ends only, and compared whole.
    struct StatementTextHash {
        std::size_t operator()(const QString& sql) const noexcept {
            const qsizetype part = std::min<qsizetype>(sql.size(), 64);
            return qHash(QStringView(sql).first(part)) ^ (qHash(QStringView(sql).last(part)) * 31) ^ std::size_t(sql.size());
        }
    };
    std::unordered_map<QString, SqliteStatement, StatementTextHash> cache_;
};

} // namespace ks
