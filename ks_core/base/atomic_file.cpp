#include "ks_core/base/atomic_file.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace ks {
namespace {

QString reasonFromErrno() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void fail(const QString& target, const QString& reason) {
    throw Error(QStringLiteral("Could not write %1: %2.").arg(QFileInfo(target).fileName(), reason));
}

// The targets being written now. A second writer of one target waits for the first: both use the
// same ".tmp" sibling, and two at once would truncate each other's bytes.
class TargetLocks {
public:
    // Never destroyed: a writer on a thread of its own may still hold a lock while the
    // program's statics are torn down at exit.
    static TargetLocks& instance() {
        static auto* locks = new TargetLocks;
        return *locks;
    }

    void lock(const QString& key) {
        std::unique_lock guard(mutex_);
        released_.wait(guard, [&] { return !busy_.contains(key); });
        busy_.insert(key);
    }

    void unlock(const QString& key) {
        {
            std::lock_guard guard(mutex_);
            busy_.remove(key);
        }
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    QSet<QString> busy_;
};

// The one name of a target however it is written: the real path of its folder and its own name.
QString keyOf(const QString& target) {
    const QFileInfo info(target);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

class TargetLock {
public:
    explicit TargetLock(const QString& target) : key_(keyOf(target)) { TargetLocks::instance().lock(key_); }
    ~TargetLock() { TargetLocks::instance().unlock(key_); }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

private:
    QString key_;
};

// Makes the rename itself durable. The content is already in place, so a folder that cannot be
// synced (some network and FUSE file systems refuse it) is noted rather than failed.
void syncFolderOf(const QString& target) {
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        debugLog(QStringLiteral("could not open the folder of %1 to sync it: %2").arg(target, reasonFromErrno()));
        return;
    }
    if (::fsync(descriptor) != 0 && errno != EINVAL && errno != ENOTSUP)
        debugLog(QStringLiteral("could not sync the folder of %1: %2").arg(target, reasonFromErrno()));
    ::close(descriptor);
}

} // namespace

QString temporarySiblingOf(const QString& target) {
    return target + QStringLiteral(".tmp");
}

void writeFileAtomically(const QString& target, const std::function<void(QIODevice& out)>& write) {
    const TargetLock lock(target);
    const QString temporary = temporarySiblingOf(target);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(target, file.errorString());
    try {
        write(file);
        if (!file.flush()) fail(target, file.errorString());
        if (::fsync(file.handle()) != 0) fail(target, reasonFromErrno());
        file.close();
        if (file.error() != QFileDevice::NoError) fail(target, file.errorString());
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            fail(target, reasonFromErrno());
    } catch (...) {
        file.close();
        QFile::remove(temporary);
        throw;
    }
    syncFolderOf(target);
}

void writeFileAtomically(const QString& target, const QByteArray& bytes) {
    writeFileAtomically(target, [&](QIODevice& out) {
        if (out.write(bytes) != bytes.size()) fail(target, out.errorString());
    });
}

} // namespace ks
