/*
 * Opens and configures a SQLite connection and prepares and runs SQL on it. open() registers the
 * folding functions and then applies the options, so each connection made here has both. prepare()
 * hands out a statement the caller owns, while cached() lends one that stays in cache_ and is
 * reset when the lease goes. close() drops the cached statements before the handle, and failures
 * to open, prepare or run are thrown as SqliteError.
 */
#include "ks_core/db/sqlite_database.h"

#include "ks_core/db/sqlite_detail.h"

#include "ks_core/base/case_folding.h"

namespace ks {
namespace {

// Text without a byte above 0x7F, most names, is folded in place without a conversion; other
// text goes through `fold`.
template <QString (*fold)(const QString&)>
void foldText(sqlite3_context* context, int, sqlite3_value** arguments) {
    sqlite3_value* value = arguments[0];
    if (sqlite3_value_type(value) == SQLITE_NULL) return; // the result stays NULL
    // The text must be fetched before its size: this call may convert the value to UTF-8, and
    // sqlite3_value_bytes then counts that form. Numbers arrive as their text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    // The value is not NULL here, so a null pointer means the conversion ran out of memory.
    if (!bytes) {
        sqlite3_result_error_nomem(context);
        return;
    }
    bool ascii = true;
    for (int i = 0; i < size && ascii; ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) {
        auto* folded = static_cast<char*>(sqlite3_malloc(size + 1));
        if (!folded) {
            sqlite3_result_error_nomem(context);
            return;
        }
        for (int i = 0; i < size; ++i) {
            const char c = bytes[i];
            folded[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
        }
        folded[size] = '\0';
        // SQLite takes over the buffer and releases it with sqlite3_free, which is why it came
        // from sqlite3_malloc.
        sqlite3_result_text(context, folded, size, sqlite3_free);
        return;
    }
    const QByteArray folded = fold(QString::fromUtf8(bytes, size)).toUtf8();
    // `folded` dies with this call, so SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_result_text64(context, folded.constData(), sqlite3_uint64(folded.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// foldText needs a plain function as its template argument, which the member toLower() is not.
QString lowered(const QString& text) { return text.toLower(); }

// Registers a function of one argument. SQLITE_DETERMINISTIC allows it in indexes, which is only
// right while equal input gives equal output; SQLITE_INNOCUOUS allows it in views and triggers
// even where the schema is not trusted.
void registerFunction(sqlite3* handle, const char* name, void (*function)(sqlite3_context*, int, sqlite3_value**)) {
    const int registered = sqlite3_create_function_v2(handle, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                                      nullptr, function, nullptr, nullptr, nullptr);
    if (registered != SQLITE_OK)
        detail::throwSqlite(handle, registered, QStringLiteral("set up its %1()").arg(QString::fromLatin1(name)));
}

} // namespace


SqliteDb SqliteDb::open(const QString& path, const Options& options) {
    // Without SQLite's own mutex, a connection and its statements must not be used by two threads
    // at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (options.mode) {
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    sqlite3* handle = nullptr;
    const QByteArray name = path.toUtf8();
    const int result = sqlite3_open_v2(name.constData(), &handle, flags, nullptr);
    // SQLite usually returns a handle even when opening fails, and it must be closed. `db` owns it
    // before the check, so the throw below closes it.
    SqliteDb db(handle, path);
    if (result != SQLITE_OK) {
        const int code = handle ? sqlite3_extended_errcode(handle) : result;
        const QString why = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result));
        throw SqliteError(code, QStringLiteral("The database %1 could not be opened: %2.").arg(path, why));
    }
    sqlite3_extended_result_codes(handle, 1);
    // lower() as QString::toLower lowers, for sorting and searching as the program does (SQLite's own
    // knows ASCII letters only); casefold() as caseFolded folds, for the keys under which names match.
    registerFunction(handle, "lower", foldText<lowered>);
    registerFunction(handle, "casefold", foldText<caseFolded>);
    if (options.busyTimeoutMs > 0) db.setBusyTimeout(options.busyTimeoutMs);
    if (options.wal && options.mode != Mode::ReadOnly) db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    if (options.foreignKeys) db.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    if (options.queryOnly) db.exec(QStringLiteral("PRAGMA query_only=1"));
    return db;
}

// The source is left without a handle, so its destructor closes nothing.
SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)), cache_(std::move(other.cache_)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed first, together with its cached statements;
        // otherwise its handle would be lost.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        cache_ = std::move(other.cache_);
    }
    return *this;
}

SqliteDb::~SqliteDb() { close(); }

void SqliteDb::close() {
    // Cached statements are finalized while their connection is still open. Calling close() again
    // does nothing more.
    cache_.clear();
    if (!handle_) return;
    // Statements still alive keep the connection until they go (sqlite3_close_v2 defers).
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
}

void SqliteDb::exec(const QString& sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    // The message is not needed: throwSqlite reads it from the handle. Freeing a null pointer is
    // allowed.
    sqlite3_free(message);
    if (result != SQLITE_OK) detail::throwSqlite(handle_, result, QStringLiteral("run a statement"));
}

// Each statement is compiled only after the one before it has run, so in "CREATE TABLE a(x);
// CREATE INDEX b ON a(x);" the index finds its table. A failure stops the loop; statements already
// run are not undone here.
void SqliteDb::execEachStatement(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    const char* next = text.constData();
    const char* end = next + text.size();
    while (next < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int result = sqlite3_prepare_v2(handle_, next, int(end - next), &raw, &tail);
        if (result != SQLITE_OK) detail::throwSqlite(handle_, result, QStringLiteral("prepare a statement"));
        next = tail;
        if (!raw) continue; // white space or a comment
        SqliteStatement statement(handle_, raw);
        // Rows are stepped through and dropped, so the statement runs to its end.
        while (statement.step()) {
        }
    }
}

SqliteStatement SqliteDb::prepare(const QString& sql) {
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int result = sqlite3_prepare_v3(handle_, text.constData(), int(text.size()), 0, &raw, &tail);
    if (result != SQLITE_OK) detail::throwSqlite(handle_, result, QStringLiteral("prepare a statement"));
    SqliteStatement statement(handle_, raw);
    // After the first statement only white space and semicolons may follow: "SELECT 1; " passes,
    // "SELECT 1; SELECT 2" throws, and so does a comment after the semicolon. `statement` already
    // owns `raw`, so the throw finalizes it.
    for (; tail && *tail; ++tail) {
        if (!QChar::isSpace(uchar(*tail)) && *tail != ';')
            throw SqliteError(SQLITE_MISUSE, QStringLiteral("The database was given more than one statement to prepare at once."));
    }
    return statement;
}

SqliteDb::CachedStatement::~CachedStatement() {
    statement_->reset();
    statement_->clearBindings();
}

// Adding entries to an unordered_map does not move existing ones, so a lease stays valid while
// other texts are cached. close() ends that. If prepare() throws, nothing is stored.
SqliteDb::CachedStatement SqliteDb::cached(const QString& sql) {
    auto found = cache_.find(sql);
    if (found == cache_.end()) found = cache_.emplace(sql, prepare(sql)).first;
    return CachedStatement(found->second);
}

qint64 SqliteDb::lastInsertRowId() const { return sqlite3_last_insert_rowid(handle_); }
// Counts the rows of the latest INSERT, UPDATE or DELETE; statements of other kinds leave the
// number as it was.
int SqliteDb::changes() const { return sqlite3_changes(handle_); }
// Autocommit is off inside BEGIN and also inside an outermost SAVEPOINT, so both count as a
// transaction.
bool SqliteDb::inTransaction() const { return handle_ && sqlite3_get_autocommit(handle_) == 0; }
void SqliteDb::setBusyTimeout(int ms) { sqlite3_busy_timeout(handle_, ms); }

} // namespace ks
