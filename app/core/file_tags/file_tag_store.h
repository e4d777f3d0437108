#pragma once

#include "app/core/file_tags/file_tag_row.h"
#include "app/core/lyrics/shared_task.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace ks {
class SqliteDb;
}

namespace app {

// The tags read from server files, kept between runs in file_tags.db: one row per source and
// track, and per source whether its last run completed and when a backed-off source may be read
// again. Every database operation runs in a worker of its own with its own connection; writes,
// removals and the run flags are done one after another in the order asked. A store whose
// database cannot be opened keeps everything in memory. Used from the main thread.
class FileTagStore {
public:
    static std::shared_ptr<FileTagStore> onFile(QString path);
    static std::shared_ptr<FileTagStore> inMemory();

    // The path of the database, or none in memory mode.
    std::optional<QString> path() const { return path_; }

    // The complete flag stored under the empty source id: the probe that opens the file.
    QCoro::Task<bool> isComplete();
    QCoro::Task<QHash<QString, FileTagRow>> load(QString sourceId);
    QCoro::Task<FileTagMeta> meta(QString sourceId);
    QCoro::Task<void> write(QString sourceId, QList<FileTagRow> rows);
    QCoro::Task<void> remove(QString sourceId, QStringList trackIds);
    QCoro::Task<void> setComplete(QString sourceId, bool complete);
    QCoro::Task<void> setRetryAt(QString sourceId, std::optional<qint64> retryAtMs);
    QCoro::Task<void> forget(QString sourceId);

    // Opens (creating when missing) the database for one operation: both tables made sure of.
    // A file SQLite calls not a database or corrupt is moved aside to ".bad" with its "-wal" and
    // "-shm", once even when several workers find it at the same time, and a fresh one is made.
    static void openDatabaseFor(const QString& path, const std::function<void(ks::SqliteDb&)>& work);
    // Moves the database and its "-wal" and "-shm" to "<path>.bad", "<path>.bad-wal" and
    // "<path>.bad-shm", replacing older ones, so that no old log is replayed into a fresh file.
    static void setAside(const QString& path);

private:
    struct MemorySource {
        QHash<QString, FileTagRow> rows;
        bool complete = false;
        std::optional<qint64> retryAtMs;
    };

    explicit FileTagStore(std::optional<QString> path) : path_(std::move(path)) {}

    // Runs `work` after every earlier chained operation has settled.
    QCoro::Task<void> later(std::function<void()> work);

    std::optional<QString> path_;
    QHash<QString, MemorySource> memory_;
    Latch tail_ = openLatch();

    static Latch openLatch() {
        Latch latch;
        latch.open();
        return latch;
    }
};

// Makes the folder and a store on its file_tags.db, and opens the database once so that a bad
// file shows now. When that fails: the log line, `onError` told the error, and a memory store.
QCoro::Task<std::shared_ptr<FileTagStore>> openFileTagStore(std::function<QCoro::Task<QString>()> folder,
                                                            std::function<void(const QString& error)> onError);

} // namespace app
