#pragma once

#include "platform/folder_watch.h"

#include <QHash>
#include <QSocketNotifier>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// The system call that adds one folder to an inotify instance, as inotify_add_watch: the watch
// descriptor, or -1 with errno set. Tests hand in one that runs out of watches. Called on the
// watch's walker thread for every folder but the root.
using AddWatch = std::function<int(int fd, const QByteArray& path, std::uint32_t mask)>;

// A recursive watch over inotify: one inotify watch per folder, folders that appear (made or
// moved in) are added as they come, folders that go are dropped. A queue overflow is reported as
// missed changes; a folder that cannot be added (no watches left, say) ends the watch.
//
// The root is added when the watch is made (a root that is a symbolic link is followed; links
// below it are not). The folders below it, and the trees that appear later, are walked and added
// on a walker thread of the watch's own, so that a large tree never holds up the thread that made
// the watch; their failures come as `failed`.
class InotifyFolderWatch final : public FolderWatch {
    Q_OBJECT

public:
    // Throws FolderWatchError when the root cannot be watched.
    InotifyFolderWatch(const QString& root, AddWatch addWatch);
    ~InotifyFolderWatch() override;

    int folderCount() const;
    // Whether folders are still being walked and added.
    bool walking() const;

private:
    struct Raw {
        int wd;
        std::uint32_t mask;
        std::uint32_t cookie;
        QString name;
    };

    void readEvents();
    void handle(const QList<Raw>& events);
    // Queues a walk of the folder for the walker thread: the folder itself unless it is the root,
    // and every folder below it.
    void walkLater(const QString& folder);
    void walkAll();
    // On the walker thread; throws FolderWatchError.
    void addTree(const QString& folder);
    void addOne(const QString& folder);
    void dropTree(const QString& folder);
    void fail(WatchFailure failure, const QString& reason);

    QString root_;
    AddWatch addWatch_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool ended_ = false;

    // Shared with the walker thread.
    mutable std::mutex mutex_;
    QHash<int, QString> pathOf_;
    QHash<QString, int> watchOf_;
    std::deque<QString> walks_;
    bool walkRunning_ = false;
    std::atomic<bool> stopping_{false};
    std::condition_variable walkWanted_;
    std::thread walker_;
};

class InotifyFolderWatcher final : public FolderWatcher {
public:
    explicit InotifyFolderWatcher(AddWatch addWatch = {});
    std::unique_ptr<FolderWatch> watch(const QString& folder) override;

private:
    AddWatch addWatch_;
};

} // namespace platform
