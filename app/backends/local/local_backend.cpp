/*
 * Keeps a list of music folders and their database in step with the disk. Watch events gather in
 * seen_, go to queue_ as partial scans and are worked off by a single drain, one folder at a time;
 * a folder that could not be watched is tried again on a timer and then scanned whole. Index
 * rebuilds and large removals form a chain of their own, and writes from outside a scan wait for
 * that chain to empty. State is shared without locks, so each coroutine checks after a wait
 * whether the folder, or the object itself, is still there.
 */
#include "app/backends/local/local_backend.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/scanner/path_set.h"
#include "ks_core/shares/share_connect.h"
#include "ks_core/unsupported_error.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

namespace app {
namespace {

// File kinds that never hold music: a change to one starts no scan.
const QSet<QString>& ignoredExtensions() {
    // Entries are lower case and keep their dot, because isIgnoredKind looks up the extension in
    // that form.
    static const QSet<QString> kinds{
        QStringLiteral(".jpg"),  QStringLiteral(".jpeg"), QStringLiteral(".png"),      QStringLiteral(".gif"),
        QStringLiteral(".webp"), QStringLiteral(".bmp"),  QStringLiteral(".txt"),      QStringLiteral(".nfo"),
        QStringLiteral(".log"),  QStringLiteral(".cue"),  QStringLiteral(".m3u"),      QStringLiteral(".m3u8"),
        QStringLiteral(".pls"),  QStringLiteral(".lrc"),  QStringLiteral(".pdf"),      QStringLiteral(".sfv"),
        QStringLiteral(".md5"),  QStringLiteral(".accurip"), QStringLiteral(".tmp"),   QStringLiteral(".part"),
        QStringLiteral(".crdownload"), QStringLiteral(".db"), QStringLiteral(".ini")};
    return kinds;
}

bool isIgnoredKind(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder name: "/m/vol.1/track" has no extension,
    // while "/m/a/Cover.JPG" is looked up as ".jpg".
    if (dot < 0 || dot < slash) return false;
    return ignoredExtensions().contains(path.mid(dot).toLower());
}

bool isStrictlyInside(const QString& path, const QString& folder) {
    const QString key = ks::PathSet::keyOf(QDir::cleanPath(path));
    QString prefix = ks::PathSet::keyOf(QDir::cleanPath(folder));
    // The closing slash keeps "/music2/a" from counting as inside "/music". A root folder has it
    // already.
    if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
    // The size test matters for a root folder, whose key equals the prefix and would otherwise
    // count as inside itself.
    return key.size() > prefix.size() && key.startsWith(prefix);
}

QString textOf(const std::exception_ptr& failure) { return ks::messageOf(failure); }

// The failure must not be null; it is thrown again here because that is how its type can be
// tested.
bool isUnreachableShare(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ks::ShareConnectException& share) {
        return share.unreachable();
    } catch (...) {
        return false;
    }
}

// A sleep of zero still goes through the event loop, so work that is already waiting there gets
// its turn.
QCoro::Task<void> yieldToEventLoop() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

// Runs the task once the earlier tail of the chain has ended, whatever its outcome.
QCoro::Task<void> chained(std::shared_ptr<SharedTask<void>> previous, std::function<QCoro::Task<void>()> task) {
    // The first task of a chain has no predecessor.
    if (previous) {
        try {
            co_await previous->wait();
        } catch (...) {
        }
    }
    co_await task();
}

// Calls then whether the task succeeded or failed, which keeps counters right after a failure.
QCoro::Task<void> waitQuietly(std::shared_ptr<SharedTask<void>> task, std::function<void()> then) {
    try {
        co_await task->wait();
    } catch (...) {
    }
    then();
}

} // namespace

// Construction, start and end.

LocalBackend::LocalBackend(ks::LocalDb db, QString dbPath, QString artDir, Options options, QObject* parent)
    : MusicBackend(parent),
      db_(std::move(db)),
      dbPath_(std::move(dbPath)),
      artDir_(std::move(artDir)),
      clock_(options.clock ? *options.clock : ks::Clock::system()),
      watcher_(options.watcher ? *options.watcher : platform::FolderWatcher::system()),
      scanEnvironment_(std::move(options.scanEnvironment)),
      replacer_(options.replacer ? *options.replacer : ks::FileReplacer()),
      trash_(options.trash ? *options.trash : platform::FileTrash::system()) {
    // The search reader opens the database by its path, so an in-memory database gets none.
    if (dbPath_ != inMemory) searcher_ = std::make_unique<LocalSearchReader>(dbPath_);
}

// Clears the shared flag for coroutines that still hold a copy, and cuts the signals of the
// watches before the members they would reach are destroyed.
LocalBackend::~LocalBackend() {
    *alive_ = false;
    for (auto& [id, watch] : watches_) watch->disconnect(this);
}

QCoro::Task<std::unique_ptr<LocalBackend>> LocalBackend::open(QString artDir, QString dbPath, Options options) {
    if (dbPath != inMemory) {
        const QString folder = QFileInfo(dbPath).absolutePath();
        if (!QDir().mkpath(folder)) throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(folder));
    }
    if (!QDir().mkpath(artDir)) throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(artDir));
    ks::LocalDb db = ks::LocalDb::open(dbPath);
    auto source = std::make_unique<LocalBackend>(std::move(db), dbPath, artDir, std::move(options));
    // Orphans go before the folder list is first read.
    source->db_.pruneOrphans();
    source->reloadLibraries();
    co_return source;
}

QCoro::Task<void> LocalBackend::resume() {
    // Set before anything else, because watch() and signInAndWatch() return at once while it is
    // false.
    resumed_ = true;
    // Neither waits on the read below, so a failure of that read does not hold them back.
    detach(finishHeldFromLastTime());
    waitingChanged();
    if (waitingCount_ > 0) retryWaiting(retrySoonMs);
    QList<qint64> numbers;
    for (const ks::Library& library : libraries_) numbers.append(num(library.id));
    // A library whose rows were read by an older tag mapping, or whose index was derived by older
    // rules, gets a scan of what changed, which reads those rows again and rebuilds the index.
    ReadTask<QSet<qint64>> countStale = [numbers](ks::LocalDb& db, const ks::LocalReads&) {
        QSet<qint64> stale;
        auto count = db.db().prepare(
            QStringLiteral("SELECT (SELECT index_version FROM libraries WHERE id = ?1) < ?3 OR "
                           "EXISTS (SELECT 1 FROM tracks WHERE library_id = ?1 AND reader_version < ?2)"));
        // One statement serves all the folders, so it is reset after each before new values are
        // bound.
        for (const qint64 number : numbers) {
            count.bindAll(number, qint64(ks::LocalDb::readerVersion), qint64(ks::LocalDb::indexVersion));
            count.step();
            if (count.int64(0) != 0) stale.insert(number);
            count.reset();
        }
        return stale;
    };
    // The copy keeps the flag readable after the wait even if the backend has been destroyed by
    // then; members may be touched only once it has been checked.
    const auto alive = alive_;
    const QSet<qint64> stale = co_await read(std::move(countStale));
    if (!*alive || closed_) co_return;
    // Walks a copy, so a reload of the folder list during the loop cannot upset it.
    for (const ks::Library& library : QList<ks::Library>(libraries_)) {
        if (!scannedBefore(library.id)) {
            enqueue(library.id, std::nullopt);
        } else if (stale.contains(num(library.id))) {
            reindexing_.insert(library.id);
            // An empty path list is not the same as none: it asks for a partial scan, whereas none
            // asks for a whole one. The mark in reindexing_ makes the drain raise generation_
            // afterwards even if no file changed.
            enqueue(library.id, QStringList{});
        } else {
            // Folders that are queued for a scan get their watch from drain() instead.
            detach(signInAndWatch(library.id));
        }
    }
    if (!queue_.empty()) co_await run();
}

void LocalBackend::dispose() {
    if (closed_) return;
    // Set first, so that coroutines resuming later see the backend as closed before they reach for
    // the database.
    closed_ = true;
    retryTimer_.reset();
    // Held files stay aside and in the held list: the next start sends them to the trash.
    releaseHeld();
    searcher_.reset();
    db_.close();
}

void LocalBackend::notify() {
    if (!closed_) Q_EMIT changed();
}

qint64 LocalBackend::num(const QString& id) {
    bool ok = false;
    // Ids are one letter followed by the row number, so "l12" gives 12. A bare "l" leaves no
    // digits and throws.
    const qint64 number = id.mid(1).toLongLong(&ok, 10);
    if (!ok) throw ks::Error(QStringLiteral("The id \"%1\" does not name an item of your folders.").arg(id));
    return number;
}

std::optional<QString> LocalBackend::nameOf(const QString& folderId) const {
    for (const ks::Library& library : libraries_) {
        if (library.id == folderId) return library.name;
    }
    return std::nullopt;
}

// The folder list.

void LocalBackend::reloadLibraries() {
    QList<ks::Library> libraries;
    QHash<QString, QString> paths;
    for (const ks::LocalDb::LibraryRow& row : db_.libraries()) {
        const QString id = QStringLiteral("l") + QString::number(row.id);
        // A folder being removed in the background still has its row, but is hidden from the
        // moment the removal starts.
        if (removing_.contains(id)) continue;
        libraries.append({id, row.name});
        paths.insert(id, row.path);
    }
    libraries_ = std::move(libraries);
    paths_ = std::move(paths);
    notify();
}

// Gives none for a folder that is being removed too, which queued work takes as the sign to skip
// it.
std::optional<QString> LocalBackend::pathForLibrary(const QString& folderId) const {
    const auto path = paths_.constFind(folderId);
    if (path == paths_.cend()) return std::nullopt;
    return *path;
}

qint64 LocalBackend::trackCountFor(const QString& folderId) {
    if (!db_.isOpen()) throw ks::Error(QStringLiteral("The database of your folders is closed."));
    auto count = db_.db().prepare(QStringLiteral("SELECT COUNT(*) AS n FROM tracks WHERE library_id = ?"));
    count.bindAll(num(folderId));
    count.step();
    return count.int64(0);
}

bool LocalBackend::scannedBefore(const QString& folderId) {
    if (!db_.isOpen()) throw ks::Error(QStringLiteral("The database of your folders is closed."));
    auto scanned = db_.db().prepare(QStringLiteral("SELECT scanned FROM libraries WHERE id = ?"));
    scanned.bindAll(num(folderId));
    // A missing row, a null and an empty text all count as not scanned yet.
    return scanned.step() && !scanned.isNull(0) && !scanned.text(0).isEmpty();
}

// Accepts both kinds of separator: "C:\Music\Jazz" gives "Jazz". A path that ends in a separator
// has no last part and is returned whole.
QString LocalBackend::folderName(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString last = path.mid(cut + 1);
    return last.isEmpty() ? path : last;
}

QStringList LocalBackend::outermost(const QStringList& paths) {
    const ks::PathSet set(paths);
    QStringList kept;
    for (const QString& path : paths) {
        const QString parent = ks::PathSet::parentOf(path);
        // With "/m/a" and "/m/a/1.flac" only "/m/a" stays, since scanning it includes the file. A
        // root is its own parent, and without the first test it would be dropped as covered by
        // itself.
        if (parent != path && set.covers(parent)) continue;
        kept.append(path);
    }
    return kept;
}

QCoro::Task<ks::Library> LocalBackend::addFolder(QString path) {
    // Waits for the rebuild chain, so the new row is not written while another connection is
    // rebuilding.
    const bool open = co_await writable();
    if (!open) throw ks::Error(QStringLiteral("The folders are closed"));
    const QString name = folderName(path);
    const qint64 id = db_.addLibrary(name, path);
    reloadLibraries();
    co_return ks::Library{QStringLiteral("l") + QString::number(id), name};
}

QCoro::Task<void> LocalBackend::renameFolder(QString folderId, QString name) {
    std::function<QCoro::Task<void>()> rename = [this, folderId, name]() -> QCoro::Task<void> {
        // Looked up when the task runs, not when it is asked for: the folder may have been removed
        // during the wait.
        const auto path = pathForLibrary(folderId);
        if (!path) co_return;
        QString newName = name.trimmed();
        if (newName.isEmpty()) newName = folderName(*path);
        db_.renameLibrary(num(folderId), newName);
        reloadLibraries();
    };
    co_await whenQuiet(std::move(rename));
}

QCoro::Task<void> LocalBackend::removeFolder(QString folderId) {
    std::shared_ptr<SharedTask<void>> runningScan;
    // Clearing scanningId_ tells a drain that is still signing in or looking for the mount to skip
    // this folder. The scan is kept in a local because the drain drops scanRun_ when it ends.
    if (scanningId_ == folderId) {
        runningScan = scanRun_;
        if (cancel_) cancel_->cancel();
        scanningId_.reset();
        scanningWhole_ = false;
    }
    missed_.remove(folderId);
    std::erase_if(queue_, [&](const auto& entry) { return entry.first == folderId; });
    std::erase_if(seen_, [&](const auto& entry) { return entry.first == folderId; });
    unwatch(folderId);

    // Small folders are deleted on this thread. An in-memory database takes this way at any size,
    // because a second writer could not open it by path.
    if (dbPath_ == inMemory || trackCountFor(folderId) <= inPlaceRemovalLimit) {
        std::function<QCoro::Task<void>()> drop = [this, folderId]() -> QCoro::Task<void> {
            dropFolder(folderId);
            co_return;
        };
        co_await whenQuiet(std::move(drop));
        co_return;
    }
    // Hidden at once, while the rows are deleted later on another thread.
    removing_.insert(folderId);
    reloadLibraries();
    co_await removeBig(folderId, std::move(runningScan));
}

QCoro::Task<void> LocalBackend::removeBig(QString folderId, std::shared_ptr<SharedTask<void>> scan) {
    std::exception_ptr failure;
    try {
        // The cancelled scan has to end first, or it could write rows again after they were
        // deleted. How it ended does not matter.
        if (scan) {
            try {
                co_await scan->wait();
            } catch (...) {
            }
        }
        if (closed_) co_return;
        // Captures plain values and not the backend, as the deletion runs on another thread with
        // its own connection.
        std::function<QCoro::Task<void>()> remove = [path = dbPath_, number = num(folderId)]() -> QCoro::Task<void> {
            QFuture<bool> removed = ks::runOnNewThread<bool>([path, number] {
                ks::LocalDb writer = ks::LocalDb::openWriter(path);
                writer.removeLibrary(number);
                return true;
            });
            co_await removed;
        };
        co_await inRebuilds(std::move(remove));
    } catch (...) {
        failure = std::current_exception();
    }
    // Unmarked before the reload, so that after a failed removal the folder shows up in the list
    // again.
    removing_.remove(folderId);
    if (failure) {
        if (!closed_) reloadLibraries();
        std::rethrow_exception(failure);
    }
    if (!closed_) folderDropped(folderId);
}

void LocalBackend::dropFolder(const QString& folderId) {
    db_.removeLibrary(num(folderId));
    folderDropped(folderId);
}

void LocalBackend::folderDropped(const QString& folderId) {
    errors_.remove(folderId);
    // Raised before the reload, which notifies, so listeners already see the new number.
    ++revision_;
    reloadLibraries();
}

// The scan queue.

void LocalBackend::enqueue(const QString& folderId, std::optional<QStringList> paths) {
    // A folder has at most one entry and keeps its place in the queue. Paths for "a" and then for
    // "b" merge into one partial scan; a request without paths turns the entry into a whole scan,
    // and paths that come after that add nothing to it.
    const auto entry = std::find_if(queue_.begin(), queue_.end(), [&](const auto& e) { return e.first == folderId; });
    if (entry == queue_.end()) {
        queue_.emplace_back(folderId, std::move(paths));
    } else if (!paths) {
        entry->second.reset();
    } else if (entry->second) {
        entry->second->append(*paths);
    }
}

// A whole scan of the folder that is already running is enough. A partial one is not, so the
// request is queued behind it.
void LocalBackend::enqueueWhole(const QString& folderId) {
    if (scanningWhole_ && scanningId_ == folderId) return;
    enqueue(folderId, std::nullopt);
}

QCoro::Task<void> LocalBackend::rescanAll() {
    for (const ks::Library& library : libraries_) enqueueWhole(library.id);
    co_await run();
}

QCoro::Task<void> LocalBackend::rescanFolder(QString folderId) {
    enqueueWhole(folderId);
    co_await run();
}

QCoro::Task<void> LocalBackend::run() {
    // There is one drain at a time. Later callers join it, and its loop also picks up what they
    // have just queued.
    if (!draining_) draining_ = std::make_shared<SharedTask<void>>(drain());
    // The copy keeps the task alive, because the drain clears draining_ before it has ended.
    auto draining = draining_;
    co_await draining->wait();
}

// Answers 0 on a closed database instead of throwing, as a drain may begin after dispose().
qint64 LocalBackend::countAllTracks() {
    if (!db_.isOpen()) return 0;
    auto count = db_.db().prepare(QStringLiteral("SELECT COUNT(*) AS n FROM tracks"));
    count.step();
    return count.int64(0);
}

void LocalBackend::showProgress(const QString& folderId, bool partial) {
    scanning_ = true;
    updating_ = partial;
    scanName_ = nameOf(folderId);
    scanId_ = folderId;
}

void LocalBackend::hideProgress() {
    scanning_ = false;
    scanName_.reset();
    scanId_.reset();
}

void LocalBackend::finishDrain(qint64 startCount) {
    // generation_ goes up only if the drain may have changed the content: files read anew, an
    // index rebuilt, or a different number of tracks. revision_ goes up after each drain.
    if (scanChanged_ > 0 || std::exchange(reindexed_, false) || (!closed_ && countAllTracks() != startCount)) ++generation_;
    ++revision_;
    scanning_ = false;
    updating_ = false;
    scanName_.reset();
    scanId_.reset();
    notify();
}

// Works the queue until it is empty. A refused sign-in is noted for its folder and the loop goes
// on, while a scan that throws ends the drain and passes the failure to those waiting in run().
QCoro::Task<void> LocalBackend::drain() {
    // Lets run() store this task in draining_ first. With nothing to wait for, the drain could
    // otherwise finish and clear the member before the assignment, which would then leave a
    // finished task there.
    co_await yieldToEventLoop();
    lastError_.reset();
    scanFiles_ = 0;
    scanChanged_ = 0;
    const qint64 startCount = countAllTracks();

    while (!queue_.empty()) {
        const QString folderId = queue_.front().first;
        const std::optional<QStringList> paths = queue_.front().second;
        // Taken out before the scan, so a request that arrives meanwhile makes a new entry and is
        // not lost.
        queue_.erase(queue_.begin());
        const auto folderPath = pathForLibrary(folderId);
        if (!folderPath) continue;
        const bool partial = paths.has_value();
        // A scan of given paths stays out of sight until it reports a change; see onProgress
        // below.
        if (paths && !paths->isEmpty()) {
            hideProgress();
        } else {
            showProgress(folderId, partial);
        }
        errors_.remove(folderId);
        notify();
        scanningId_ = folderId;
        scanningWhole_ = !partial;

        if (shareSignIn) {
            std::exception_ptr refused;
            try {
                co_await shareSignIn(*folderPath);
            } catch (...) {
                refused = std::current_exception();
            }
            if (refused) {
                lastError_ = textOf(refused);
                errors_.insert(folderId, *lastError_);
                // Only an unreachable share is tried again on the timer; another refusal stays as
                // the error of the folder.
                if (isUnreachableShare(refused)) rewatch(folderId);
                scanningId_.reset();
                scanningWhole_ = false;
                notify();
                continue;
            }
        }

        // A folder on a share is read where the share is mounted here.
        QString diskFolder = *folderPath;
        // removeFolder() clears scanningId_, so this is tested again after each wait before the
        // scan starts.
        if (scanningId_ == folderId && ks::shareRoot(*folderPath)) {
            QCoro::Task<std::optional<QString>> finding = ks::folderOf(*folderPath);
            diskFolder = (co_await std::move(finding)).value_or(*folderPath);
        }

        if (scanningId_ == folderId) {
            // A whole scan also finds the changes that were missed, so no catch-up is due after
            // it.
            if (!partial) missed_.remove(folderId);
            // Asked for before the scan and not waited for, so that changes made during the scan
            // can be reported as well.
            detach(watch(folderId));
            // Progress counts start anew with each scan. If the first folder had 100 files and the
            // second reports 20, scanFiles_ shows 120.
            const qint64 baseFiles = scanFiles_;
            const qint64 baseChanged = scanChanged_;
            cancel_ = std::make_shared<ks::ScanCancel>();
            auto onProgress = [this, folderId, baseFiles, baseChanged, partial](const ks::ScanProgress& progress) {
                scanFiles_ = baseFiles + progress.seen;
                scanChanged_ = baseChanged + progress.changed;
                if (progress.error) {
                    lastError_ = *progress.error;
                    errors_.insert(folderId, *progress.error);
                }
                scanRebuilding(progress.rebuilding);
                if (!scanning_ && progress.changed > 0 && !progress.done) showProgress(folderId, partial);
                notify();
            };
            // The scan gets a bare pointer to the cancel object, which therefore has to live until
            // the scan has ended. removeFolder() only triggers it and leaves the release to the
            // lines below.
            scanRun_ = std::make_shared<SharedTask<void>>(ks::scanLibrary(artDir_, cancel_.get(), dbPath_, num(folderId),
                                                                          onProgress, paths, diskFolder,
                                                                          scanEnvironment_));
            auto scan = scanRun_;
            std::exception_ptr failure;
            try {
                co_await scan->wait();
            } catch (...) {
                failure = std::current_exception();
            }
            cancel_->dispose();
            cancel_.reset();
            scanRun_.reset();
            // Opens the latch even if the scan ended without reporting the end of its rebuild;
            // otherwise the rebuild chain would wait on it for good.
            scanRebuilding(false);
            if (failure) {
                scanningId_.reset();
                scanningWhole_ = false;
                // Cleared before finishDrain() notifies, so a listener that calls run() starts a
                // new drain. Folders still in the queue wait for that one.
                draining_.reset();
                finishDrain(startCount);
                std::rethrow_exception(failure);
            }
            if (reindexing_.remove(folderId)) reindexed_ = true;
            // A folder removed in place while its scan ran may have had rows written after the removal.
            if (!paths_.contains(folderId) && !removing_.contains(folderId) && !closed_) db_.removeLibrary(num(folderId));
        }
        scanningId_.reset();
        scanningWhole_ = false;
    }
    draining_.reset();
    finishDrain(startCount);
}

// Watching.

QCoro::Task<void> LocalBackend::signInAndWatch(QString folderId) {
    const auto path = pathForLibrary(folderId);
    if (!path || !resumed_) co_return;
    if (shareSignIn) {
        // life_ goes with the backend, so an expired pointer after the wait means that no member
        // may be touched.
        const std::weak_ptr<int> life = life_;
        std::exception_ptr refused;
        try {
            co_await shareSignIn(*path);
        } catch (...) {
            refused = std::current_exception();
        }
        if (life.expired()) co_return;
        if (refused) {
            errors_.insert(folderId, textOf(refused));
            notify();
            if (isUnreachableShare(refused)) rewatch(folderId);
            co_return;
        }
    }
    co_await watch(folderId);
}

QCoro::Task<void> LocalBackend::watch(QString folderId) {
    const auto path = pathForLibrary(folderId);
    // checking_ covers the time of the check below, when a second call would find no watch yet and
    // set up another.
    if (!path || !resumed_ || watches_.count(folderId) || checking_.contains(folderId)) co_return;
    checking_.insert(folderId);
    const std::weak_ptr<int> life = life_;
    const std::function<bool(const QString&)> isFolder = [](const QString& folder) { return QFileInfo(folder).isDir(); };
    const bool exists = co_await ks::pathExists(*path, clock_, isFolder);
    if (life.expired()) co_return;
    checking_.remove(folderId);
    // During the wait the folder may have been removed or have got its watch.
    if (pathForLibrary(folderId) != path || watches_.count(folderId)) co_return;
    if (!exists) {
        rewatch(folderId);
        co_return;
    }
    std::unique_ptr<platform::FolderWatch> watch;
    try {
        watch = watcher_.watch(*path);
    } catch (const platform::FolderWatchError& error) {
        watchFailed(error.failure(), QString::fromStdString(error.what()));
        rewatch(folderId);
        co_return;
    }
    connect(watch.get(), &platform::FolderWatch::changed, this,
            [this, folderId](const platform::FolderEvent& event) { onEvent(folderId, event); });
    connect(watch.get(), &platform::FolderWatch::missed, this, [this, folderId] { missedChanges(folderId); });
    connect(watch.get(), &platform::FolderWatch::failed, this,
            [this, folderId](platform::WatchFailure failure, const QString& reason) {
                watchFailed(failure, reason);
                rewatch(folderId);
            });
    watches_[folderId] = std::move(watch);
    // Ends a pending retry, as the watch now stands.
    watchTimers_.erase(folderId);
    // While there was no watch, changes went unseen; a whole scan makes up for them.
    if (missed_.contains(folderId)) startCatchUp(folderId);
}

void LocalBackend::watchFailed(platform::WatchFailure failure, const QString& reason) {
    // Shared by all instances, so running out of watches is logged once per process. Other
    // failures are logged each time.
    static std::atomic<bool> toldOutOfWatches{false};
    if (failure == platform::WatchFailure::OutOfWatches) {
        if (!toldOutOfWatches.exchange(true))
            ks::debugLog(QStringLiteral("the system has no folder watches left; folders are watched again every "
                                        "minute: %1")
                             .arg(reason));
        return;
    }
    ks::debugLog(QStringLiteral("a folder watch ended: %1").arg(reason));
}

void LocalBackend::startCatchUp(const QString& folderId) {
    auto timer = clock_.makeTimer();
    timer->onTimeout = [this, folderId] {
        watchTimers_.erase(folderId);
        // Skipped if a whole scan has cleared the mark in the meantime. If the watch is gone, the
        // mark stays and the next watch starts the catch-up.
        if (watches_.count(folderId) && missed_.remove(folderId)) {
            enqueue(folderId, std::nullopt);
            detach(run());
        }
    };
    timer->start(catchUpAfterMs);
    watchTimers_[folderId] = std::move(timer);
}

void LocalBackend::missedChanges(const QString& folderId) {
    missed_.insert(folderId);
    // A timer already running is enough: it is either a catch-up, or a retry whose new watch will
    // find the mark.
    if (!watchTimers_.count(folderId)) startCatchUp(folderId);
}

void LocalBackend::rewatch(const QString& folderId) {
    unwatch(folderId);
    if (!resumed_ || !paths_.contains(folderId)) return;
    // Marked now, because from here until the next watch no change is reported. Each failed try
    // leads back here, so the folder is tried again until it can be watched or is removed.
    missed_.insert(folderId);
    auto timer = clock_.makeTimer();
    timer->onTimeout = [this, folderId] {
        watchTimers_.erase(folderId);
        detach(signInAndWatch(folderId));
    };
    timer->start(rewatchAfterMs);
    watchTimers_[folderId] = std::move(timer);
}

void LocalBackend::unwatch(const QString& folderId) {
    if (const auto watch = watches_.find(folderId); watch != watches_.end()) {
        // The watch may be reporting right now: it goes once its report is over.
        watch->second->disconnect(this);
        watch->second.release()->deleteLater();
        watches_.erase(watch);
    }
    // Drops a retry or a catch-up that is still waiting.
    watchTimers_.erase(folderId);
}

void LocalBackend::onEvent(const QString& folderId, const platform::FolderEvent& event) {
    using Kind = platform::FolderEvent::Kind;
    if (event.isFolder && event.kind == Kind::Modified) return;
    const auto folderPath = pathForLibrary(folderId);
    if (!folderPath) return;
    auto entry = std::find_if(seen_.begin(), seen_.end(), [&](const auto& e) { return e.first == folderId; });
    if (entry == seen_.end()) entry = seen_.insert(seen_.end(), {folderId, {}});
    QStringList paths{event.path};
    // A move counts at both ends, and each is judged alone: a file moved out of the folder leaves
    // just its old path.
    if (event.kind == Kind::Moved && event.destination) paths.append(*event.destination);
    for (const QString& path : paths) {
        if (!isStrictlyInside(path, *folderPath)) continue;
        // A folder that appears, moves or goes counts whatever its name; a file only when it can be music.
        if (!event.isFolder && isIgnoredKind(path)) continue;
        if (!entry->second.contains(path)) entry->second.append(path);
    }
    // The timer starts with the first change and is not started again by later ones, so a steady
    // stream of events cannot put off the scan.
    if (!entry->second.isEmpty() && !seenTimer_) {
        seenTimer_ = clock_.makeTimer();
        seenTimer_->onTimeout = [this] { scanSeen(); };
        seenTimer_->start(seenSettleMs);
    }
}

void LocalBackend::scanSeen() {
    // Cleared so that the next event starts a new timer.
    seenTimer_.reset();
    for (const auto& [folderId, paths] : seen_) {
        // Cut down to the outermost paths, so a new folder and the files reported in it are
        // scanned once.
        if (!paths.isEmpty() && paths_.contains(folderId)) enqueue(folderId, outermost(paths));
    }
    seen_.clear();
    if (!queue_.empty()) detach(run());
}

// The rebuild chain.

QCoro::Task<void> LocalBackend::inRebuilds(std::function<QCoro::Task<void>()> task) {
    // Counted before the task is linked in, so afterRebuild() sees it from the start. The count
    // falls when the task ends, even by a failure, and rebuilds_ stays the tail that the next task
    // waits for.
    ++rebuildsPending_;
    auto mine = std::make_shared<SharedTask<void>>(chained(rebuilds_, std::move(task)));
    rebuilds_ = mine;
    detach(waitQuietly(mine, [this] { --rebuildsPending_; }));
    co_await mine->wait();
}

// Turns the flag a scan reports into a place in the chain: a task that just waits on a latch until
// the rebuild is over. Repeated reports of the same state do nothing.
void LocalBackend::scanRebuilding(bool rebuilding) {
    if (rebuilding && !scanRebuild_) {
        scanRebuild_ = std::make_shared<Latch>();
        std::function<QCoro::Task<void>()> hold = [latch = scanRebuild_]() -> QCoro::Task<void> {
            auto opened = latch->wait(); // named: GCC 12 destroys awaited temporaries twice
            co_await opened;
        };
        detach(inRebuilds(std::move(hold)));
    } else if (!rebuilding && scanRebuild_) {
        auto latch = std::move(scanRebuild_);
        // Cleared before the latch opens, since opening may resume coroutines that look at this
        // state.
        scanRebuild_.reset();
        latch->open();
    }
}

QCoro::Task<void> LocalBackend::afterRebuild() {
    // Tasks can be added during the wait, so the tail is read again until none is pending.
    while (rebuildsPending_ > 0 && rebuilds_) {
        auto tail = rebuilds_;
        try {
            co_await tail->wait();
        } catch (...) {
        }
        // The tail has ended but its count may not have dropped yet; giving way to the event loop
        // lets that happen instead of spinning here.
        if (tail == rebuilds_ && rebuildsPending_ > 0) co_await yieldToEventLoop();
    }
}

QCoro::Task<bool> LocalBackend::writable() {
    co_await afterRebuild();
    co_return !closed_;
}

// With nothing pending the task starts at once. After a wait that ended in closing, it is dropped
// without an error.
QCoro::Task<void> LocalBackend::whenQuiet(std::function<QCoro::Task<void>()> task) {
    if (rebuildsPending_ > 0) {
        co_await afterRebuild();
        if (closed_) co_return;
    }
    co_await task();
}

QCoro::Task<void> LocalBackend::rebuildAll() {
    std::function<QCoro::Task<void>()> rebuild = [this]() -> QCoro::Task<void> { co_await rebuildNow(); };
    co_await inRebuilds(std::move(rebuild));
}

QCoro::Task<void> LocalBackend::rebuildNow() {
    // The turn in the chain may come after dispose().
    if (closed_) co_return;
    QList<qint64> numbers;
    for (const ks::Library& library : libraries_) numbers.append(num(library.id));
    // Rebuilt through the open connection, on this thread; a database on disk gets a writer of its
    // own on a new thread.
    if (dbPath_ == inMemory) {
        for (const qint64 number : numbers) db_.rebuildIndex(number);
    } else {
        QFuture<bool> rebuilt = ks::runOnNewThread<bool>([path = dbPath_, numbers] {
            ks::LocalDb writer = ks::LocalDb::openWriter(path);
            for (const qint64 number : numbers) writer.rebuildIndexStaged(number);
            return true;
        });
        co_await rebuilt;
    }
    // Reached only if the rebuild succeeded; a failure leaves the number and backgrounds_ as they
    // were.
    ++indexGeneration_;
    backgrounds_.clear();
}


// The file is played as it is, so the wanted quality and codec have no effect. mediaKey is taken
// as a path on this machine.
QUrl LocalBackend::streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const {
    return QUrl::fromLocalFile(track.mediaKey);
}

} // namespace app
