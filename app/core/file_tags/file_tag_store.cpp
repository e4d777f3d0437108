/*
 * Keeps the tags read from server files in an SQLite database, or in a hash when there is no path.
 * In file mode each operation packs its arguments into a closure that runs on a new thread with
 * its own connection, through openDatabaseFor(), which has a file that no longer opens set aside
 * and tries again. Changes pass through later(), which chains them in the order asked; load() and
 * meta() do not, so a caller that must see a change awaits it first. Operations share a
 * process-wide lock that a repair takes alone.
 */
#include "app/core/file_tags/file_tag_store.h"

#include "app/core/file_tags/failure_texts.h"
#include "ks_core/base/log.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/db/sqlite_database.h"
#include "ks_core/db/sqlite_error.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QReadWriteLock>

namespace app {
namespace {

constexpr int notADatabase = 26; // SQLITE_NOTADB
constexpr int corrupt = 11;      // SQLITE_CORRUPT

// The key (source_id, track_id) holds one row per track of a source, and INSERT OR REPLACE in
// write() relies on it. `fields` is the JSON text of FileValues, or NULL when the row has no
// values.
const QString createTags = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS file_tags(source_id TEXT NOT NULL, track_id TEXT NOT NULL, signature TEXT NOT NULL, "
    "read_at INTEGER NOT NULL, album_id TEXT, failure TEXT, fields TEXT, PRIMARY KEY(source_id, track_id)) WITHOUT ROWID");
const QString createRuns = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS file_tag_runs(source_id TEXT PRIMARY KEY, complete INTEGER NOT NULL, retry_at INTEGER) "
    "WITHOUT ROWID");

// Runs for every connection, so each statement can be repeated: the tables are created only when
// missing, and a WAL file stays WAL.
ks::SqliteDb openPrepared(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(folder));
    ks::SqliteDb db = ks::SqliteDb::open(path);
    // The wait first: switching a fresh file to WAL takes a lock that other workers may hold.
    db.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.exec(createTags);
    db.exec(createRuns);
    return db;
}

// Compares primary codes, so extended variants of corruption count too. A busy or locked database
// is not damage, and its error goes on to the caller instead of costing the file.
bool isDamage(const ks::SqliteError& error) {
    return error.primaryCode() == notADatabase || error.primaryCode() == corrupt;
}

void replaceFile(const QString& from, const QString& to) {
    if (!QFile::exists(from)) {
        QFile::remove(to); // an older set-aside companion must not pair with the new ".bad"
        return;
    }
    // QFile::rename() refuses to overwrite, so the older copy has to go first.
    QFile::remove(to);
    if (!QFile::rename(from, to)) throw ks::Error(QStringLiteral("The damaged file %1 could not be set aside.").arg(from));
}

} // namespace

void FileTagStore::setAside(const QString& path) {
    const QString bad = path + QStringLiteral(".bad");
    replaceFile(path, bad);
    replaceFile(path + QStringLiteral("-wal"), bad + QStringLiteral("-wal"));
    replaceFile(path + QStringLiteral("-shm"), bad + QStringLiteral("-shm"));
}

namespace {

// Operations hold the file shared while their connection is open; a repair holds it alone, so no
// connection sees its file, log or shared memory renamed under it.
QReadWriteLock& fileLock() {
    static QReadWriteLock lock;
    return lock;
}

// Runs `work` on a freshly opened connection; false when SQLite calls the file damaged.
bool tryOpenedWork(const QString& path, const std::function<void(ks::SqliteDb&)>& work) {
    // Declared before the connection, so the connection is closed before the lock is released.
    const QReadLocker shared(&fileLock());
    try {
        ks::SqliteDb db = openPrepared(path);
        work(db);
        return true;
    } catch (const ks::SqliteError& error) {
        if (!isDamage(error)) throw;
    }
    return false;
}

// Waits for all open operations to end. The caller must not hold the shared lock, or it would wait
// for itself.
void repair(const QString& path) {
    const QWriteLocker alone(&fileLock());
    // Another worker may have set the file aside while this one waited.
    try {
        // The connection is a temporary and closed by the end of this line, so this worker does
        // not hold the file open when it is renamed.
        openPrepared(path);
        return;
    } catch (const ks::SqliteError& error) {
        if (!isDamage(error)) throw;
    }
    FileTagStore::setAside(path);
}

template <typename T>
QCoro::Task<T> onWorker(std::function<T()> work) {
    QFuture<T> future = ks::runOnNewThread<T>(std::move(work));
    co_return co_await future;
}

// The column numbers follow the SELECT in load() and change with it. A NULL `fields` is a readable
// row without values; `readable` turns false for JSON that does not parse or that FileValues
// rejects.
FileTagRow rowOf(const ks::SqliteStatement& statement, bool& readable) {
    FileTagRow row;
    row.trackId = statement.text(0);
    row.signature = statement.text(1);
    row.readAtMs = statement.int64(2);
    row.albumId = statement.optionalText(3);
    row.failure = statement.optionalText(4);
    readable = true;
    if (const auto fields = statement.optionalText(5)) {
        const nlohmann::json decoded = nlohmann::json::parse(fields->toStdString(), nullptr, false);
        if (decoded.is_discarded()) {
            readable = false;
            return row;
        }
        try {
            row.values = FileValues::fromJson(decoded);
        } catch (const ks::Error&) {
            readable = false;
        }
    }
    return row;
}

template <typename Each>
void inTransaction(ks::SqliteDb& db, const QString& sql, const Each& each) {
    // Prepared before BEGIN, so a failure here leaves no transaction open.
    ks::SqliteStatement statement = db.prepare(sql);
    db.exec(QStringLiteral("BEGIN"));
    try {
        each(statement);
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // SQLite may have rolled back by itself, and then ROLLBACK fails too. That error is
        // swallowed so that the first one reaches the caller.
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
}

} // namespace

// `work` can run twice: when the first try meets damage, it starts again from the beginning after
// repair(). A damage error in the second try is not caught, so repairs cannot go on in a loop.
void FileTagStore::openDatabaseFor(const QString& path, const std::function<void(ks::SqliteDb&)>& work) {
    if (tryOpenedWork(path, work)) return;
    repair(path);
    const QReadLocker shared(&fileLock());
    ks::SqliteDb db = openPrepared(path);
    work(db);
}

std::shared_ptr<FileTagStore> FileTagStore::onFile(QString path) {
    return std::shared_ptr<FileTagStore>(new FileTagStore(std::move(path)));
}

std::shared_ptr<FileTagStore> FileTagStore::inMemory() {
    return std::shared_ptr<FileTagStore>(new FileTagStore(std::nullopt));
}

// Chains changes through latches. With A, B and C asked in that order, B waits on the latch of A
// and C on that of B. `path_` is read after the wait, so the store must outlive the task.
QCoro::Task<void> FileTagStore::later(std::function<void()> work) {
    // The tail is swapped before the first suspension; otherwise two calls could wait on the same
    // latch and run together.
    const Latch before = tail_;
    Latch mine;
    tail_ = mine;
    auto waitBefore = before.wait(); // named: GCC 12 destroys awaited temporaries twice
    co_await waitBefore;
    std::exception_ptr failure;
    try {
        if (path_) {
            co_await onWorker<void>(std::move(work));
        } else {
            work();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Opened after a failure as well, or every later change would wait for ever. The error goes
    // only to whoever awaits this one.
    mine.open();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> FileTagStore::isComplete() {
    const FileTagMeta probe = co_await meta(QString());
    co_return probe.complete;
}

QCoro::Task<QHash<QString, FileTagRow>> FileTagStore::load(QString sourceId) {
    // An unknown source gives an empty hash and is not added to the memory.
    if (!path_) co_return memory_.value(sourceId).rows;
    const QString path = *path_;
    // Captures copies and not `this`, because the closure runs on another thread while the store
    // belongs to the main one.
    std::function<QHash<QString, FileTagRow>()> work = [path, sourceId] {
        QHash<QString, FileTagRow> rows;
        openDatabaseFor(path, [&](ks::SqliteDb& db) {
            ks::SqliteStatement statement = db.prepare(QStringLiteral(
                "SELECT track_id, signature, read_at, album_id, failure, fields FROM file_tags WHERE source_id = ?"));
            statement.bindAll(sourceId);
            while (statement.step()) {
                bool readable = false;
                FileTagRow row = rowOf(statement, readable);
                // An unreadable row is left out, so its track looks as if it had never been read.
                if (readable) rows.insert(row.trackId, std::move(row));
            }
        });
        return rows;
    };
    co_return co_await onWorker(std::move(work));
}

QCoro::Task<FileTagMeta> FileTagStore::meta(QString sourceId) {
    if (!path_) {
        const auto found = memory_.constFind(sourceId);
        if (found == memory_.cend()) co_return FileTagMeta{};
        co_return FileTagMeta{found->complete, found->retryAtMs};
    }
    const QString path = *path_;
    std::function<FileTagMeta()> work = [path, sourceId] {
        FileTagMeta meta;
        openDatabaseFor(path, [&](ks::SqliteDb& db) {
            ks::SqliteStatement statement =
                db.prepare(QStringLiteral("SELECT complete, retry_at FROM file_tag_runs WHERE source_id = ?"));
            statement.bindAll(sourceId);
            if (statement.step()) {
                // Only a stored 1 counts as complete. With no row at all the defaults stay: not
                // complete, no retry time.
                meta.complete = !statement.isNull(0) && statement.int64(0) == 1;
                meta.retryAtMs = statement.optionalInt64(1);
            }
        });
        return meta;
    };
    co_return co_await onWorker(std::move(work));
}

QCoro::Task<void> FileTagStore::write(QString sourceId, QList<FileTagRow> rows) {
    if (!path_) {
        std::function<void()> work = [this, sourceId, rows] {
            MemorySource& source = memory_[sourceId];
            for (const FileTagRow& row : rows) source.rows.insert(row.trackId, row);
        };
        co_await later(std::move(work));
        co_return;
    }
    const QString path = *path_;
    std::function<void()> work = [path, sourceId, rows] {
        openDatabaseFor(path, [&](ks::SqliteDb& db) {
            // One transaction for the whole list: a failure in any row undoes them all, and there
            // is one commit instead of one per row. If a track is listed twice, the later row
            // wins.
            inTransaction(db,
                          QStringLiteral("INSERT OR REPLACE INTO file_tags(source_id, track_id, signature, read_at, "
                                         "album_id, failure, fields) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          [&](ks::SqliteStatement& statement) {
                              for (const FileTagRow& row : rows) {
                                  std::optional<QString> fields;
                                  if (row.values) fields = QString::fromStdString(row.values->toJson().dump());
                                  statement.reset();
                                  statement.bindAll(sourceId, row.trackId, row.signature, row.readAtMs, row.albumId,
                                                    row.failure.has_value() ? std::optional(withoutSecrets(*row.failure))
                                                                            : std::nullopt,
                                                    fields);
                                  statement.step();
                              }
                          });
        });
    };
    co_await later(std::move(work));
}

QCoro::Task<void> FileTagStore::remove(QString sourceId, QStringList trackIds) {
    if (!path_) {
        std::function<void()> work = [this, sourceId, trackIds] {
            const auto found = memory_.find(sourceId);
            if (found == memory_.end()) return;
            for (const QString& id : trackIds) found->rows.remove(id);
        };
        co_await later(std::move(work));
        co_return;
    }
    const QString path = *path_;
    std::function<void()> work = [path, sourceId, trackIds] {
        openDatabaseFor(path, [&](ks::SqliteDb& db) {
            inTransaction(db, QStringLiteral("DELETE FROM file_tags WHERE source_id = ? AND track_id = ?"),
                          [&](ks::SqliteStatement& statement) {
                              for (const QString& id : trackIds) {
                                  statement.reset();
                                  statement.bindAll(sourceId, id);
                                  statement.step();
                              }
                          });
        });
    };
    co_await later(std::move(work));
}

QCoro::Task<void> FileTagStore::setComplete(QString sourceId, bool complete) {
    std::function<void()> work;
    if (!path_) {
        work = [this, sourceId, complete] { memory_[sourceId].complete = complete; };
    } else {
        work = [path = *path_, sourceId, complete] {
            openDatabaseFor(path, [&](ks::SqliteDb& db) {
                // An upsert rather than a replace, so that retry_at keeps its value. After a retry
                // time of 5000 and then a complete flag of true, the row holds complete 1 and
                // retry_at 5000.
                db.run(QStringLiteral("INSERT INTO file_tag_runs(source_id, complete) VALUES (?, ?) ON CONFLICT(source_id) "
                                      "DO UPDATE SET complete = excluded.complete"),
                       sourceId, complete ? 1 : 0);
            });
        };
    }
    co_await later(std::move(work));
}

QCoro::Task<void> FileTagStore::setRetryAt(QString sourceId, std::optional<qint64> retryAtMs) {
    std::function<void()> work;
    if (!path_) {
        work = [this, sourceId, retryAtMs] { memory_[sourceId].retryAtMs = retryAtMs; };
    } else {
        work = [path = *path_, sourceId, retryAtMs] {
            openDatabaseFor(path, [&](ks::SqliteDb& db) {
                // A new row starts as not complete; an existing one keeps its flag. Without a time
                // NULL is stored, which clears the earlier one.
                db.run(QStringLiteral("INSERT INTO file_tag_runs(source_id, complete, retry_at) VALUES (?, 0, ?) "
                                      "ON CONFLICT(source_id) DO UPDATE SET retry_at = excluded.retry_at"),
                       sourceId, retryAtMs);
            });
        };
    }
    co_await later(std::move(work));
}

QCoro::Task<void> FileTagStore::forget(QString sourceId) {
    std::function<void()> work;
    if (!path_) {
        work = [this, sourceId] { memory_.remove(sourceId); };
    } else {
        work = [path = *path_, sourceId] {
            openDatabaseFor(path, [&](ks::SqliteDb& db) {
                // Both tables are cleared, so the source then reads like one never seen: no rows,
                // not complete, no retry time.
                db.run(QStringLiteral("DELETE FROM file_tags WHERE source_id = ?"), sourceId);
                db.run(QStringLiteral("DELETE FROM file_tag_runs WHERE source_id = ?"), sourceId);
            });
        };
    }
    co_await later(std::move(work));
}

QCoro::Task<std::shared_ptr<FileTagStore>> openFileTagStore(std::function<QCoro::Task<QString>()> folder,
                                                            std::function<void(const QString& error)> onError) {
    QString failure;
    try {
        const QString dir = co_await folder();
        if (!QDir().mkpath(dir)) throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(dir));
        auto store = FileTagStore::onFile(QDir(dir).filePath(QStringLiteral("file_tags.db")));
        // onFile() does not touch the disk, so this first query is what makes the file and its
        // tables, and brings their errors out inside the try.
        co_await store->isComplete();
        co_return store;
    } catch (const std::exception& error) {
        failure = withoutSecrets(ks::messageOf(error));
    }
    ks::debugLog(QStringLiteral("the tags read from the files could not be opened, so they are kept for this session only: ") +
                 failure);
    if (onError) onError(failure);
    co_return FileTagStore::inMemory();
}

} // namespace app
