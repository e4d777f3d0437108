// The tag-write queue of the local source and the changes that wait in waiting_tags.

#include "app/backends/local/local_backend.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/tags/tag_writer.h"

#include <QCoroFuture>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>

namespace app {
namespace {

// Runs the task once the previous one has settled, whether that one succeeded or threw, so one
// failed write does not block those behind it. A null previous means the queue has never been
// used. The task comes as a function, not as a started coroutine, so no part of it runs before its
// turn.
QCoro::Task<bool> afterEarlier(std::shared_ptr<SharedTask<void>> previous, std::function<QCoro::Task<bool>()> task) {
    if (previous) {
        try {
            co_await previous->wait();
        } catch (...) {
        }
    }
    // The function object lives in this coroutine's frame, which keeps the captures of a lambda
    // coroutine alive until it finishes.
    co_return co_await task();
}

// Gives the queue a tail that finishes without a result or an exception, and holds the shared task
// alive until then.
QCoro::Task<void> outcomeIgnored(std::shared_ptr<SharedTask<bool>> task) {
    try {
        co_await task->wait();
    } catch (...) {
    }
}

// Whether the failure is that of a file another program holds.
bool isInUse(const std::exception_ptr& failure, const QString& path) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return ks::fileInUse(error, path);
    } catch (...) {
        return false;
    }
}

struct FileStamp {
    qint64 modifiedMs = 0;
    qint64 size = 0;
};

// The size and the modification time in whole milliseconds, rounded down, as scans store them.
std::optional<FileStamp> stampOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    // For example, 12 s and 345,678,901 ns give 12,345 ms.
    return FileStamp{qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000, qint64(status.st_size)};
}

} // namespace

// The result tells whether the source is writable, not whether the file was written: changes that
// had to be parked count as accepted. Failures other than a held file reach the caller as
// exceptions.
QCoro::Task<bool> LocalBackend::writeTags(qint64 trackId, QString path, ks::TagChanges changes) {
    if (!changes.isEmpty()) {
        std::function<QCoro::Task<bool>()> write = [this, trackId, path, changes]() -> QCoro::Task<bool> {
            co_return co_await writeNow(trackId, path, changes);
        };
        co_await oneAtATime(std::move(write));
    }
    co_return co_await writable();
}

// Chains the task behind the current tail and becomes the new tail: with A running, B waits for A
// and C waits for B. The caller gets its own task's result or exception, while the tail carries
// neither.
QCoro::Task<bool> LocalBackend::oneAtATime(std::function<QCoro::Task<bool>()> task) {
    auto mine = std::make_shared<SharedTask<bool>>(afterEarlier(writes_, std::move(task)));
    writes_ = std::make_shared<SharedTask<void>>(outcomeIgnored(mine));
    co_return co_await mine->wait();
}

std::optional<ks::TagChanges> LocalBackend::waitingFor(qint64 trackId) {
    if (closed_) return std::nullopt;
    auto parked = db_.db().prepare(QStringLiteral("SELECT changes, cover FROM waiting_tags WHERE track_id = ?"));
    parked.bindAll(trackId);
    if (!parked.step()) return std::nullopt;
    const nlohmann::json json = nlohmann::json::parse(parked.text(0).toStdString());
    std::optional<QByteArray> cover;
    // A NULL column means the changes do not touch the cover, which is not the same as an empty
    // blob.
    if (!parked.isNull(1)) cover = parked.blob(1);
    return ks::TagChanges::fromJson(json, cover);
}

// Must run inside oneAtATime: the parked row is read here and replaced or deleted only after
// suspensions, so two overlapping calls could lose changes. Returns false when the changes are
// parked or the source is closed or gone.
QCoro::Task<bool> LocalBackend::writeNow(qint64 trackId, QString path, ks::TagChanges changes, bool interrupt) {
    if (closed_) co_return false;
    const std::optional<ks::TagChanges> parked = waitingFor(trackId);
    // Parked changes come first and the new ones are applied on top. A retry round passes empty
    // changes, so it writes just what was parked.
    if (parked) changes = parked->then(changes);
    if (changes.isEmpty()) co_return true;

    // Retry rounds start on their own: the source may be gone when the write is done.
    const std::weak_ptr<int> life = life_;
    const bool written = co_await replaceTags(path, changes, interrupt);
    if (life.expired()) co_return false;
    if (written) {
        // If the database cannot be written now, the file still counts as written, but the parked
        // row stays and a later round applies it again.
        if (co_await writable()) {
            if (parked) {
                db_.db().run(QStringLiteral("DELETE FROM waiting_tags WHERE track_id = ?"), trackId);
                waitingChanged();
            }
            if (const auto stamp = stampOf(path))
                db_.db().run(QStringLiteral("UPDATE tracks SET mtime = ?, size = ? WHERE id = ?"), stamp->modifiedMs,
                             stamp->size, trackId);
            // The folder's error goes only when no other track still points to it. If tracks 4 and
            // 9 both failed in "l2", writing 4 keeps the error and writing 9 then removes it.
            if (const auto folder = tagWriteErrors_.take(trackId); !folder.isEmpty()) {
                if (std::find(tagWriteErrors_.cbegin(), tagWriteErrors_.cend(), folder) == tagWriteErrors_.cend())
                    errors_.remove(folder);
                notify();
            }
        }
        co_return true;
    }
    if (closed_) co_return false;
    // These are the merged changes, so replacing the row drops nothing parked earlier.
    park(trackId, changes);
    // Only a newly parked track restarts the timer at the shortest delay; one that was parked
    // already leaves the growing delay alone.
    if (!parked) {
        waitingChanged();
        retryDelayMs_ = firstRetryMs;
        retryWaiting();
    }
    co_return false;
}

void LocalBackend::park(qint64 trackId, const ks::TagChanges& changes) {
    std::optional<QByteArray> cover = changes.cover;
    db_.db().run(QStringLiteral("INSERT OR REPLACE INTO waiting_tags(track_id, changes, cover) VALUES (?, ?, ?)"),
                 trackId, QString::fromStdString(changes.toJson().dump()), cover);
}

// The thread's lambda takes copies and not this, so it does not depend on the source outliving the
// write.
QCoro::Task<void> LocalBackend::writeInBackground(QString path, ks::TagChanges changes) {
    const QFuture<void> written =
        ks::runOnNewThread<void>([path, changes, replacer = replacer_] { ks::writeTagChanges(path, changes, replacer); });
    co_await written;
}

// Returns true when written and false when the file is held by another program; any other failure
// is thrown.
QCoro::Task<bool> LocalBackend::replaceTags(QString path, ks::TagChanges changes, bool interrupt) {
    const std::weak_ptr<int> life = life_;
    std::exception_ptr failure;
    try {
        co_await writeInBackground(path, changes);
        co_return true;
    } catch (...) {
        // Kept for later because a coroutine may not suspend inside a catch handler, and the steps
        // below do.
        failure = std::current_exception();
    }
    if (life.expired()) co_return false;
    if (!isInUse(failure, path)) std::rethrow_exception(failure);
    if (!interrupt || !playerLetGo) co_return false;

    // Kept alive by the action itself: the player may run it after this write has moved on.
    std::function<QCoro::Task<void>()> retry = [this, path, changes]() -> QCoro::Task<void> {
        for (int attempt = 1;; ++attempt) {
            std::exception_ptr tried;
            try {
                co_await writeInBackground(path, changes);
            } catch (...) {
                tried = std::current_exception();
            }
            if (!tried) co_return;
            // The last attempt throws without a pause: if letGoTries were 3, there would be three
            // tries and two pauses.
            if (attempt == letGoTries || !isInUse(tried, path)) std::rethrow_exception(tried);
            co_await clock_.sleep(letGoPauseMs);
        }
    };
    std::exception_ptr refused;
    try {
        co_return co_await playerLetGo(path, std::move(retry));
    } catch (...) {
        refused = std::current_exception();
    }
    if (isInUse(refused, path)) co_return false;
    std::rethrow_exception(refused);
}

// Replaces any pending timer, so at most one round is scheduled. A given afterMs applies to this
// start alone and leaves retryDelayMs_ as it is.
void LocalBackend::retryWaiting(std::optional<qint64> afterMs) {
    retryTimer_.reset();
    if (closed_) return;
    retryTimer_ = clock_.makeTimer();
    retryTimer_->onTimeout = [this] {
        retryTimer_.reset();
        detach(retryWaitingTags());
    };
    retryTimer_->start(afterMs.value_or(retryDelayMs_));
}

QCoro::Task<void> LocalBackend::retryWaitingTags() {
    // A whole round is one entry in the queue, so writes requested meanwhile wait for its end. The
    // round may get its turn after the source is gone, hence the check before this is used.
    std::function<QCoro::Task<bool>()> round = [this, life = std::weak_ptr<int>(life_)]() -> QCoro::Task<bool> {
        if (life.expired()) co_return false;
        co_await retryRound();
        co_return true;
    };
    co_await oneAtATime(std::move(round));
}

QCoro::Task<void> LocalBackend::retryRound() {
    if (!co_await writable()) co_return;
    std::vector<std::pair<qint64, QString>> rows;
    {
        // The rows are copied out and the statement closed before the first write, since writeNow
        // changes this table and suspends.
        auto waiting = db_.db().prepare(
            QStringLiteral("SELECT w.track_id, t.path FROM waiting_tags w JOIN tracks t ON t.id = w.track_id"));
        while (waiting.step()) rows.emplace_back(waiting.int64(0), waiting.text(1));
    }
    bool wroteAny = false;
    const std::weak_ptr<int> life = life_;
    for (const auto& [trackId, path] : rows) {
        if (life.expired() || closed_) co_return;
        // Track 7 is compared as "t7"; a match stays parked for a later round.
        if (loadedId_ == QStringLiteral("t") + QString::number(trackId)) continue;
        std::exception_ptr failure;
        bool written = false;
        try {
            // Named first: a temporary inside co_await is destroyed twice by the compiler.
            const ks::TagChanges noChanges;
            written = co_await writeNow(trackId, path, noChanges, false);
        } catch (...) {
            failure = std::current_exception();
        }
        if (life.expired()) co_return;
        // A file that fails for another reason than being held stays parked, and its folder says so.
        if (failure && !closed_) tagWriteFailed(trackId, ks::messageOf(failure));
        wroteAny = wroteAny || written;
    }
    if (closed_) co_return;
    // Refreshes waitingCount_, which the next check relies on.
    waitingChanged();
    if (waitingCount_ > 0) {
        // The delay doubles only after a round that wrote nothing, up to the cap: with a cap of 60
        // s, 40 s becomes 60 s, not 80 s.
        if (!wroteAny) retryDelayMs_ = std::min(retryDelayMs_ * 2, longestRetryMs);
        retryWaiting();
    } else {
        retryDelayMs_ = firstRetryMs;
    }
}

void LocalBackend::tagWriteFailed(qint64 trackId, const QString& message) {
    auto folder = db_.db().prepare(QStringLiteral("SELECT library_id FROM tracks WHERE id = ?"));
    folder.bindAll(trackId);
    if (!folder.step()) return;
    const QString folderId = QStringLiteral("l") + QString::number(folder.int64(0));
    ks::debugLog(QStringLiteral("tags waiting for a file could not be written: %1").arg(message));
    // Remembers which track caused the folder's error, so that writeNow can clear it after a later
    // success.
    tagWriteErrors_.insert(trackId, folderId);
    errors_.insert(folderId, message);
    lastError_ = message;
    notify();
}

void LocalBackend::waitingChanged() {
    if (closed_) return;
    auto count = db_.db().prepare(QStringLiteral("SELECT COUNT(*) AS n FROM waiting_tags"));
    // COUNT yields a row even for an empty table, so the result of the step needs no check.
    count.step();
    waitingCount_ = count.int64(0);
    notify();
}

} // namespace app
