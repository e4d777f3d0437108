#include "ks_core/tags/file_replacer.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ks {
namespace {

QString reasonOf(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Linux has no sharing violations; a busy file is the nearest thing to a file held by another program.
bool isSharingConflictCode(int code) { return code == EBUSY || code == ETXTBSY; }

// Blocks this thread, running its events, until `ms` have passed on `clock`.
void waitFor(Clock& clock, qint64 ms) {
    QEventLoop loop;
    bool due = false;
    auto timer = clock.makeTimer();
    timer->onTimeout = [&] {
        due = true;
        loop.quit();
    };
    timer->start(ms);
    while (!due) loop.exec();
}

[[noreturn]] void cannotWrite(const QString& target, const QString& reason) {
    throw Error(QStringLiteral("The new version of %1 could not be written: %2.").arg(target, reason));
}

void flushToDisk(const QString& path, const QString& target) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) cannotWrite(target, reasonOf(errno));
    const bool synced = ::fsync(descriptor) == 0;
    const int code = errno;
    ::close(descriptor);
    if (!synced) cannotWrite(target, reasonOf(code));
}

} // namespace

ReplaceFailure::ReplaceFailure(const QString& path, int osErrorCode, const QString& reason, bool sharingConflict)
    : Error(QStringLiteral("%1 could not be replaced with its new version: %2.").arg(path, reason)),
      path_(path),
      osErrorCode_(osErrorCode),
      sharingConflict_(sharingConflict) {}

void moveFileOver(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return;
    const int code = errno;
    throw ReplaceFailure(to, code, reasonOf(code), isSharingConflictCode(code));
}

FileReplacer::FileReplacer() : FileReplacer(moveFileOver, Clock::system()) {}

FileReplacer::FileReplacer(Move move, Clock& clock) : move_(std::move(move)), clock_(&clock) {}

void FileReplacer::replace(const QString& path, const std::function<void(const QString& newVersion)>& write) const {
    // Through a link the file it points to is replaced, not the link.
    const QFileInfo info(path);
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    struct stat status {};
    if (::stat(QFile::encodeName(target).constData(), &status) != 0) cannotWrite(target, reasonOf(errno));

    QTemporaryFile created(target + QStringLiteral(".XXXXXX.tmp"));
    created.setAutoRemove(false);
    if (!created.open()) cannotWrite(target, created.errorString());
    const QString newVersion = created.fileName();
    const bool permitted = ::fchmod(created.handle(), status.st_mode & 07777) == 0;
    const int permissionError = errno;
    created.close();
    try {
        if (!permitted) cannotWrite(target, reasonOf(permissionError));
        write(newVersion);
        flushToDisk(newVersion, target);
        moveWithRetries(newVersion, target);
    } catch (...) {
        QFile::remove(newVersion);
        throw;
    }
}

void FileReplacer::moveWithRetries(const QString& from, const QString& to) const {
    for (std::size_t attempt = 0;; ++attempt) {
        try {
            move_(from, to);
            return;
        } catch (const ReplaceFailure& failure) {
            if (!failure.isSharingConflict() || attempt == retryWaitsMs.size()) throw;
        }
        waitFor(*clock_, retryWaitsMs[attempt]);
    }
}

void copyRemainingBytes(QIODevice& from, QIODevice& to, const QString& path) {
    constexpr qint64 chunk = 1 << 20;
    while (!from.atEnd()) {
        const QByteArray bytes = from.read(chunk);
        if (bytes.isEmpty()) cannotWrite(path, from.errorString());
        if (to.write(bytes) != bytes.size()) cannotWrite(path, to.errorString());
    }
}

bool fileInUse(const std::exception& error, const QString& path) {
    const auto* failure = dynamic_cast<const ReplaceFailure*>(&error);
    if (!failure || !failure->isSharingConflict()) return false;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return false;
    return (status.st_mode & S_IWUSR) != 0;
}

} // namespace ks
