#pragma once

#include "platform/folder_watch.h"

#include <QHash>
#include <QSocketNotifier>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// The system call that adds one folder to an inotify instance, as inotify_add_watch: the watch
// descriptor, or -1 with errno set. Tests hand in one that runs out of watches.
using AddWatch = std::function<int(int fd, const QByteArray& path, std::uint32_t mask)>;

// A recursive watch over inotify: one inotify watch per folder, folders that appear (made or
// moved in) are added as they come, folders that go are dropped. A queue overflow is reported as
// missed changes; a folder that cannot be added (no watches left, say) ends the watch.
class InotifyFolderWatch final : public FolderWatch {
    Q_OBJECT

public:
    // Throws FolderWatchError when the tree cannot be watched whole.
    InotifyFolderWatch(const QString& root, AddWatch addWatch);
    ~InotifyFolderWatch() override;

    int folderCount() const { return int(pathOf_.size()); }

private:
    struct Raw {
        int wd;
        std::uint32_t mask;
        std::uint32_t cookie;
        QString name;
    };

    void readEvents();
    void handle(const QList<Raw>& events);
    // Adds the folder and every folder below it; throws FolderWatchError.
    void addTree(const QString& folder);
    void addOne(const QString& folder);
    void dropTree(const QString& folder);
    void fail(WatchFailure failure, const QString& reason);

    QString root_;
    AddWatch addWatch_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QHash<int, QString> pathOf_;
    QHash<QString, int> watchOf_;
    bool ended_ = false;
};

class InotifyFolderWatcher final : public FolderWatcher {
public:
    explicit InotifyFolderWatcher(AddWatch addWatch = {});
    std::unique_ptr<FolderWatch> watch(const QString& folder) override;

private:
    AddWatch addWatch_;
};

} // namespace platform
