/*
 * Turns raw inotify events on a folder tree into FolderEvent signals, using two threads. The
 * owner's thread reads the descriptor through the notifier, pairs up the halves of moves and
 * emits; a walker thread takes folders from a queue, adds watches for them and descends. A new or
 * moved folder seen by the first thread is queued for the second, and the maps between descriptors
 * and paths, guarded by one mutex, let events be named. A failure after construction ends in fail,
 * which stops the reading and reports once. On destruction the walker is joined before the
 * descriptor is closed.
 */
#include "platform/linux/inotify_folder_watch.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace platform {
namespace {

// The root is followed when it is a link (a library folder may be one); the folders below are not.
constexpr std::uint32_t rootMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// With IN_ONLYDIR from rootMask, a link fails with ENOTDIR instead of being followed, and addOne
// passes over that error below the root.
constexpr std::uint32_t folderMask = rootMask | IN_DONT_FOLLOW;

int systemAddWatch(int fd, const QByteArray& path, std::uint32_t mask) {
    return inotify_add_watch(fd, path.constData(), mask);
}

std::string systemText(int error) { return std::strerror(error); }

// The separator test keeps siblings apart: for the folder /a/b, /a/b/c is below it, but /a/bcd is
// not, as its character at index 4 is 'c'.
bool isStrictlyBelow(const QString& path, const QString& folder) {
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

} // namespace

InotifyFolderWatch::InotifyFolderWatch(const QString& root, AddWatch addWatch)
    : root_(QDir::cleanPath(root)), addWatch_(addWatch ? std::move(addWatch) : AddWatch(systemAddWatch)) {
    // Non-blocking, because readEvents reads until nothing is left and would otherwise hang on its
    // last read.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw FolderWatchError(error == EMFILE ? WatchFailure::OutOfWatches : WatchFailure::Other,
                               "No folder watch could be made: " + systemText(error));
    }
    // The destructor does not run when a constructor throws, so the descriptor has to be closed
    // here.
    try {
        addOne(root_);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &InotifyFolderWatch::readEvents);
    walker_ = std::thread([this] { walkAll(); });
    walkLater(root_);
}

InotifyFolderWatch::~InotifyFolderWatch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        walks_.clear();
    }
    walkWanted_.notify_all();
    // The walker uses fd_ and the maps, so it must have ended before the descriptor is closed;
    // addTree checks stopping_ at each folder to keep this wait short.
    if (walker_.joinable()) walker_.join();
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

int InotifyFolderWatch::folderCount() const {
    const std::lock_guard lock(mutex_);
    return int(pathOf_.size());
}

bool InotifyFolderWatch::walking() const {
    const std::lock_guard lock(mutex_);
    return walkRunning_ || !walks_.empty();
}

void InotifyFolderWatch::walkLater(const QString& folder) {
    {
        const std::lock_guard lock(mutex_);
        walks_.push_back(folder);
    }
    walkWanted_.notify_one();
}

void InotifyFolderWatch::walkAll() {
    while (true) {
        QString folder;
        {
            std::unique_lock lock(mutex_);
            walkWanted_.wait(lock, [this] { return stopping_ || !walks_.empty(); });
            if (stopping_) return;
            folder = walks_.front();
            walks_.pop_front();
            // Set under the same lock that takes the folder off the queue, so walking() cannot
            // report false between the two.
            walkRunning_ = true;
        }
        std::optional<FolderWatchError> failure;
        try {
            addTree(folder);
        } catch (const FolderWatchError& error) {
            failure = error;
        }
        {
            const std::lock_guard lock(mutex_);
            walkRunning_ = false;
            if (failure) walks_.clear(); // the watch ends: nothing more is added
        }
        if (failure) {
            // Reported on the thread the watch lives on; the watch waits for this thread before
            // it goes, and a report still queued then goes with it.
            QMetaObject::invokeMethod(
                this,
                [this, kind = failure->failure(), reason = QString::fromStdString(failure->what())] { fail(kind, reason); },
                Qt::QueuedConnection);
        }
    }
}

void InotifyFolderWatch::addOne(const QString& folder) {
    const std::lock_guard lock(mutex_);
    // Added and named under one lock: an event of the new watch is read only once its folder is known.
    const int wd = addWatch_(fd_, QFile::encodeName(folder), folder == root_ ? rootMask : folderMask);
    if (wd < 0) {
        const int error = errno;
        // A folder below that went again already, or that this user may not read, is left out.
        if (folder != root_ && (error == ENOENT || error == ENOTDIR || error == EACCES)) return;
        // Below the root the three "gone or unreadable" errors have already returned, so Gone can
        // only mean the root. ENOSPC is how inotify says that the user's limit of watches is
        // reached.
        const WatchFailure failure = error == ENOSPC ? WatchFailure::OutOfWatches
                                     : (error == ENOENT || error == ENOTDIR || error == EACCES) ? WatchFailure::Gone
                                                                                                 : WatchFailure::Other;
        throw FolderWatchError(failure, "The folder " + folder.toStdString() + " cannot be watched: " + systemText(error));
    }
    pathOf_.insert(wd, folder);
    watchOf_.insert(folder, wd);
}

void InotifyFolderWatch::addTree(const QString& folder) {
    if (stopping_) return;
    // The watch is added before the folder is listed: a subfolder made in between is then either
    // in the listing or reported as an event. One that is in both is added twice, which gives the
    // same descriptor again.
    if (folder != root_) addOne(folder);
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return;
    QStringList below;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        const QString path = folder + QLatin1Char('/') + QFile::decodeName(name);
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems do not tell the type in the listing. lstat rather than stat, so that a
        // link to a folder does not count as one.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
        }
        if (isFolder) below.append(path);
    }
    ::closedir(dir);
    // Descends only after closedir, so a deep tree does not hold one open directory per level.
    for (const QString& path : below) addTree(path);
}

// Once a descriptor is out of pathOf_, handle skips events still queued for it. The kernel may
// have removed the watch already, so the result of inotify_rm_watch is not looked at.
void InotifyFolderWatch::dropTree(const QString& folder) {
    const std::lock_guard lock(mutex_);
    for (auto it = watchOf_.begin(); it != watchOf_.end();) {
        if (it.key() == folder || isStrictlyBelow(it.key(), folder)) {
            inotify_rm_watch(fd_, it.value());
            pathOf_.remove(it.value());
            it = watchOf_.erase(it);
        } else {
            ++it;
        }
    }
}

void InotifyFolderWatch::fail(WatchFailure failure, const QString& reason) {
    // Both handle and a report queued by the walker can arrive here; only the first one is
    // emitted.
    if (ended_) return;
    ended_ = true;
    notifier_->setEnabled(false);
    {
        const std::lock_guard lock(mutex_);
        walks_.clear();
    }
    Q_EMIT failed(failure, reason);
}

void InotifyFolderWatch::readEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    // Everything waiting is gathered before handling, so the two halves of a move are matched even
    // when they fall into different reads.
    QList<Raw> events;
    while (true) {
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length <= 0) break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            events.append({event->wd, event->mask, event->cookie,
                           event->len > 0 ? QFile::decodeName(event->name) : QString()});
            // The name is padded with zero bytes that len counts: an event with len 16 takes 16 +
            // 16 = 32 bytes.
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    handle(events);
}

void InotifyFolderWatch::handle(const QList<Raw>& events) {
    // A receiver of any signal emitted below may delete this watch, so no member is touched after
    // an emit until this pointer has been checked.
    QPointer<InotifyFolderWatch> alive(this);
    QList<bool> used(events.size(), false);
    for (qsizetype i = 0; i < events.size() && alive && !ended_; ++i) {
        if (used[i]) continue;
        const Raw& raw = events[i];
        // Tested before the lookup, since an overflow event belongs to no watch and has no folder
        // in pathOf_.
        if (raw.mask & IN_Q_OVERFLOW) {
            Q_EMIT missed();
            continue;
        }
        QString at;
        {
            const std::lock_guard lock(mutex_);
            const auto folder = pathOf_.constFind(raw.wd);
            if (folder == pathOf_.cend()) continue;
            at = *folder;
        }
        if (raw.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
            // For a folder below the root the parent's watch reports the same change with a name,
            // so only the root matters here.
            if (at == root_) fail(WatchFailure::Gone, QStringLiteral("The watched folder %1 is gone").arg(at));
            continue;
        }
        if (raw.name.isEmpty()) continue;
        FolderEvent event;
        event.path = at + QLatin1Char('/') + raw.name;
        event.isFolder = (raw.mask & IN_ISDIR) != 0;
        if (raw.mask & IN_CREATE) {
            event.kind = FolderEvent::Kind::Created;
        } else if (raw.mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
            event.kind = FolderEvent::Kind::Modified;
        } else if (raw.mask & IN_DELETE) {
            event.kind = FolderEvent::Kind::Deleted;
        } else if (raw.mask & IN_MOVED_FROM) {
            // A move within the tree comes as a pair with one cookie; without its other half it
            // left the tree.
            event.kind = FolderEvent::Kind::Deleted;
            for (qsizetype j = i + 1; j < events.size(); ++j) {
                const Raw& to = events[j];
                if (used[j] || !(to.mask & IN_MOVED_TO) || to.cookie != raw.cookie) continue;
                QString toFolder;
                {
                    const std::lock_guard lock(mutex_);
                    const auto found = pathOf_.constFind(to.wd);
                    // The destination's watch was dropped meanwhile, so the event stays a Deleted.
                    if (found == pathOf_.cend()) break;
                    toFolder = *found;
                }
                used[j] = true;
                event.kind = FolderEvent::Kind::Moved;
                event.destination = toFolder + QLatin1Char('/') + to.name;
                break;
            }
            // Watches follow the folder, not its path, so the old ones would go on reporting under
            // the old name. They must go before the new path is walked: adding a folder that is
            // still watched returns its old descriptor, which a later drop would remove.
            if (event.isFolder) dropTree(event.path);
        } else if (raw.mask & IN_MOVED_TO) {
            event.kind = FolderEvent::Kind::Created;
        } else {
            continue;
        }
        const std::optional<QString> newFolder =
            !event.isFolder                                 ? std::nullopt
            : event.kind == FolderEvent::Kind::Created ? std::optional<QString>(event.path)
            : event.kind == FolderEvent::Kind::Moved   ? event.destination
                                                       : std::nullopt;
        if (event.isFolder && event.kind == FolderEvent::Kind::Deleted) dropTree(event.path);
        Q_EMIT changed(event);
        if (!alive || ended_) return;
        if (newFolder) walkLater(*newFolder);
    }
}

// An empty addWatch is passed on as it is; each InotifyFolderWatch then uses the system call.
InotifyFolderWatcher::InotifyFolderWatcher(AddWatch addWatch) : addWatch_(std::move(addWatch)) {}

std::unique_ptr<FolderWatch> InotifyFolderWatcher::watch(const QString& folder) {
    return std::make_unique<InotifyFolderWatch>(folder, addWatch_);
}

FolderWatcher& FolderWatcher::system() {
    static InotifyFolderWatcher watcher;
    return watcher;
}

} // namespace platform
