#include "ks_core/base/picked_file.h"

#include "ks_core/base/clock.h"
#include "ks_core/base/own_thread_call.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ks {
namespace {

using Steady = std::chrono::steady_clock;

// How much longer than the read's own limit a waiter gives a thread that the file system holds.
constexpr std::chrono::milliseconds readerGrace{500};
constexpr qint64 chunkBytes = 64 * 1024;

QString shownName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QString quoted(const QString& path) { return QStringLiteral("\u201c%1\u201d").arg(shownName(path)); }

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// What a file of this kind is called in a sentence.
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("a file of a special kind");
}

QString sizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024) return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024) return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

Error unreadable(const QString& path, int error) {
    return Error(QStringLiteral("%1 could not be read: %2.").arg(quoted(path), reasonOf(error)));
}

NotARegularFile notAFile(const QString& path, mode_t mode) {
    const QString kind = kindOf(mode);
    return NotARegularFile(QStringLiteral("%1 is %2, not a file, so it was not read.").arg(quoted(path), kind), kind);
}

PickedFileTooLarge tooLarge(const QString& path, qint64 sizeLimit) {
    return PickedFileTooLarge(
        QStringLiteral("%1 is larger than %2, so it was not read.").arg(quoted(path), sizeText(sizeLimit)));
}

Error tookTooLong(const QString& path, std::chrono::milliseconds timeLimit) {
    const auto seconds = std::max<qint64>(1, std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count());
    return Error(QStringLiteral("Reading %1 took longer than %2 %3, so it was stopped.")
                     .arg(quoted(path))
                     .arg(seconds)
                     .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds")));
}

// The status of what stands at the path, links followed; none when nothing does.
std::optional<struct stat> statusOf(const QString& path) {
    struct stat status {};
    if (path.isEmpty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return status;
}

struct Descriptor {
    int fd;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

QByteArray readPickedFile(const QString& path, qint64 sizeLimit, std::chrono::milliseconds timeLimit) {
    const Steady::time_point deadline = Steady::now() + timeLimit;
    // Looked at first, so that a device is never opened (opening some of them does something);
    // then opened without blocking, so that what came in its place between the two cannot hold
    // the open, and looked at again.
    const std::optional<struct stat> named = statusOf(path);
    if (!named) throw unreadable(path, errno);
    if (!S_ISREG(named->st_mode)) throw notAFile(path, named->st_mode);
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) throw unreadable(path, errno);
    struct stat opened {};
    if (::fstat(file.fd, &opened) != 0) throw unreadable(path, errno);
    if (!S_ISREG(opened.st_mode)) throw notAFile(path, opened.st_mode);
    if (opened.st_size > sizeLimit) throw tooLarge(path, sizeLimit);
    // Reads of a regular file do not heed O_NONBLOCK; it is cleared all the same, so that they are
    // plain reads on any file system.
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);

    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<qint64>(opened.st_size, sizeLimit) + 1));
    qsizetype filled = 0;
    // One byte past the limit tells a file that grew since it was looked at.
    while (filled <= sizeLimit) {
        const qint64 wanted = std::min<qint64>(chunkBytes, sizeLimit + 1 - filled);
        bytes.resize(filled + qsizetype(wanted));
        const ssize_t got = ::read(file.fd, bytes.data() + filled, size_t(wanted));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw unreadable(path, errno);
        }
        if (got == 0) break;
        filled += qsizetype(got);
        if (Steady::now() > deadline) throw tookTooLong(path, timeLimit);
    }
    if (filled > sizeLimit) throw tooLarge(path, sizeLimit);
    bytes.resize(filled);
    return bytes;
}

QCoro::Task<QByteArray> readPickedFileInBackground(QString path, qint64 sizeLimit, std::chrono::milliseconds timeLimit) {
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    std::function<QByteArray()> read = [path, sizeLimit, timeLimit] { return readPickedFile(path, sizeLimit, timeLimit); };
    QCoro::Task<std::optional<QByteArray>> reading =
        callInOwnThread<QByteArray>(std::move(read), Clock::system(), (timeLimit + readerGrace).count());
    std::optional<QByteArray> bytes = co_await std::move(reading);
    if (!bytes) throw tookTooLong(path, timeLimit);
    co_return std::move(*bytes);
}

void checkPickedTarget(const QString& path) {
    const std::optional<struct stat> status = statusOf(path);
    if (!status) {
        if (errno == ENOENT) return;
        throw Error(QStringLiteral("Nothing could be saved as %1: %2.").arg(quoted(path), reasonOf(errno)));
    }
    if (!S_ISREG(status->st_mode))
        throw Error(QStringLiteral("%1 is %2, not a file, so nothing was saved there.").arg(quoted(path), kindOf(status->st_mode)));
}

} // namespace ks
