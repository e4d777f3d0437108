#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

// One change below a watched folder.
struct FolderEvent {
    enum class Kind { Created, Modified, Deleted, Moved };

    Kind kind = Kind::Modified;
    QString path;
    std::optional<QString> destination; // where a move within the watched tree went
    bool isFolder = false;
};

// Why a watch could not start or has ended.
enum class WatchFailure {
    Gone,         // the watched folder was deleted, moved away or cannot be read
    OutOfWatches, // the system has no more watches to give this user
    Other,
};

class FolderWatchError : public std::runtime_error {
public:
    FolderWatchError(WatchFailure failure, const std::string& what) : std::runtime_error(what), failure_(failure) {}
    WatchFailure failure() const { return failure_; }

private:
    WatchFailure failure_;
};

// A recursive watch of one folder: every folder below it, those made later included. It reports
// on the thread that made it. After `failed` it reports nothing more.
class FolderWatch : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed(const platform::FolderEvent& event);
    // Changes were lost (the system's queue of them overflowed); the watch goes on.
    void missed();
    void failed(platform::WatchFailure failure, const QString& reason);
};

// Starts recursive folder watches.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // Throws FolderWatchError when the folder, or one of the folders below it, cannot be watched.
    virtual std::unique_ptr<FolderWatch> watch(const QString& folder) = 0;

    // The watcher of this machine.
    static FolderWatcher& system();
};

} // namespace platform
