#include "platform/file_trash.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {
namespace {

std::optional<int> codeOf(int error) {
    switch (error) {
    case ENOENT: return file_error::notFound;
    case ENOTDIR: return file_error::pathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return file_error::accessDenied;
    case EBUSY:
    case ETXTBSY: return file_error::inUse;
    default: return std::nullopt;
    }
}

// The freedesktop trash: the home trash under XDG_DATA_HOME, or the trash at the top of the
// file's own file system, with a ".trashinfo" entry that names where the file was.
class DesktopTrash final : public FileTrash {
public:
    QCoro::Task<void> trash(QString path) override {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> done = promise->future();
        QThread* thread = QThread::create([promise, path] {
            // Qt makes the home trash only inside an existing data folder, and without one it
            // falls back to folders relative to the working directory.
            QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
            QFile file(path);
            const bool moved = file.moveToTrash();
            if (!moved || QFileInfo::exists(path)) {
                const QString result = QString::number(int(file.error()));
                promise->setException(std::make_exception_ptr(
                    FileSystemFailure(QStringLiteral("The Trash did not take it (") + result + QStringLiteral(")"), path)));
            }
            promise->finish();
        });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        co_await done;
    }

    bool canTrash(const QString& path) const override {
        if (path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\"))) return false;
        if (QDir::isRelativePath(path)) return false;
        const QStorageInfo storage(QFileInfo(path).absolutePath());
        if (!storage.isValid()) return false;
        static const QList<QByteArray> network{"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ncpfs"};
        if (network.contains(storage.fileSystemType())) return false;
        const QString root = storage.rootPath();
        return !root.startsWith(QLatin1String("/media/")) && !root.startsWith(QLatin1String("/run/media/"));
    }
};

} // namespace

void renameFile(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return;
    const int error = errno;
    throw FileSystemFailure(QString::fromLocal8Bit(std::strerror(error)), from, codeOf(error));
}

FileTrash& FileTrash::system() {
    static DesktopTrash trash;
    return trash;
}

} // namespace platform
