/*
 * Replaces a file by writing a complete new version beside it and renaming that over the old one,
 * so that a reader finds either the old bytes or the new ones. FileReplacer::replace drives the
 * steps: resolve links, sweep leftovers, create and lock the new version, copy the permissions,
 * let the caller fill it, sync it, move it. Errors before the move become a plain Error, those of
 * the move a ReplaceFailure, whose sharing flag decides on retries here and on fileInUse for
 * callers. The lock on the new version is what the writer shares with the sweep, which may run in
 * another process.
 */
#include "ks_core/tags/file_replacer.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    // The flag is what ends the wait: the loop is entered again if something else quits it, and
    // never entered if the timer fires within start().
    bool due = false;
    auto timer = clock.makeTimer();
    timer->onTimeout = [&] {
        due = true;
        loop.quit();
    };
    timer->start(ms);
    while (!due) loop.exec();
}

constexpr qsizetype uniquePartLength = 6; // the "XXXXXX" of the name's template
constexpr qint64 leftoverAgeMs = 60'000;

// The name of the file a new version named `name` was to replace, or nothing when the name is not
// of the form "<file name>.XXXXXX.tmp".
std::optional<QString> replacedNameOf(const QString& name) {
    const QLatin1String suffix(".tmp");
    // The position of the dot before the unique part. For "song.flac.Ab3dE9.tmp", 20 characters
    // long, it is 20 - 4 - 6 - 1 = 9, and the first 9 characters are "song.flac". A stem below 1
    // leaves no file name and could not be used as an index.
    const qsizetype stem = name.size() - suffix.size() - uniquePartLength - 1;
    if (stem < 1 || !name.endsWith(suffix) || name.at(stem) != QLatin1Char('.')) return std::nullopt;
    for (qsizetype i = stem + 1; i < stem + 1 + uniquePartLength; ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return std::nullopt;
    }
    return name.left(stem);
}

// An open descriptor, closed when it goes.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    // Not copyable, since two owners would close the same number twice, and by then it could
    // belong to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void cannotWrite(const QString& target, const QString& reason) {
    throw Error(QStringLiteral("The new version of %1 could not be written: %2.").arg(target, reason));
}

// Opens the file anew by its path, because the caller's `write` used handles of its own. The sync
// covers the file's data whichever descriptor wrote it.
void flushToDisk(const QString& path, const QString& target) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) cannotWrite(target, reasonOf(errno));
    const bool synced = ::fsync(descriptor) == 0;
    // Kept before close(), which may overwrite errno.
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
    // A rename is a single step only within one file system, which is why new versions are made in
    // the target's own folder.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return;
    const int code = errno;
    throw ReplaceFailure(to, code, reasonOf(code), isSharingConflictCode(code));
}

FileReplacer::FileReplacer() : FileReplacer(moveFileOver, Clock::system()) {}

// Only a pointer to the clock is kept, so the clock must outlive the replacer.
FileReplacer::FileReplacer(Move move, Clock& clock) : move_(std::move(move)), clock_(&clock) {}

void FileReplacer::replace(const QString& path, const std::function<void(const QString& newVersion)>& write) const {
    // Through a link the file it points to is replaced, not the link.
    const QFileInfo info(path);
    // A dangling link does not count as existing and keeps its own path; the stat below then
    // fails, and nothing is created.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    struct stat status {};
    if (::stat(QFile::encodeName(target).constData(), &status) != 0) cannotWrite(target, reasonOf(errno));
    removeStaleNewVersionsOf(target);

    QTemporaryFile created(target + QStringLiteral(".XXXXXX.tmp"));
    // The file must outlive this object, since it is to become the target; the handler below
    // removes it on failure instead.
    created.setAutoRemove(false);
    if (!created.open()) cannotWrite(target, created.errorString());
    const QString newVersion = created.fileName();
    // Held until the new version has taken the file's place or is gone: the lock tells the sweep
    // of leftovers that this one is being written.
    ::flock(created.handle(), LOCK_EX);
    // A flock lock belongs to the open file description, which the duplicate shares, so closing
    // `created` does not drop it. Being declared outside the try block, it also outlasts the
    // removal in the handler.
    const Descriptor lock(::dup(created.handle()));
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644. A failure
    // is only noted here and thrown inside the try block, so that the new file is removed.
    const bool permitted = ::fchmod(created.handle(), status.st_mode & 07777) == 0;
    const int permissionError = errno;
    created.close();
    try {
        if (!permitted) cannotWrite(target, reasonOf(permissionError));
        write(newVersion);
        // Synced before the move, or a crash could leave the target's name on a file whose bytes
        // never reached the disk.
        flushToDisk(newVersion, target);
        moveWithRetries(newVersion, target);
    } catch (...) {
        QFile::remove(newVersion);
        throw;
    }
}

void FileReplacer::moveWithRetries(const QString& from, const QString& to) const {
    // Up to seven moves with six waits between them, 500 ms in all. The seventh failure, at
    // attempt 6, is rethrown, as is at once a failure that is no sharing conflict.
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

bool removeStaleNewVersion(const QString& path) {
    // Asked of every file a scan meets: the end of the name rules out nearly all of them cheaply.
    if (!path.endsWith(QLatin1String(".tmp"))) return false;
    const QFileInfo info(path);
    const auto replaced = replacedNameOf(info.fileName());
    if (!replaced) return false;
    const QString folder = info.path();
    if (!QFileInfo(folder + QLatin1Char('/') + *replaced).isFile()) return false;
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the open from hanging on a named pipe.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0 || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0) return false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(file.fd, &opened) != 0 || ::lstat(name.constData(), &named) != 0) return false;
    // The name may have passed to another file between the open and the lock, for instance when a
    // writer finished its move. Only if the locked file is still the one at this name may the name
    // be unlinked.
    if (!S_ISREG(opened.st_mode) || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) return false;
    const qint64 modifiedMs = qint64(opened.st_mtim.tv_sec) * 1000 + opened.st_mtim.tv_nsec / 1'000'000;
    // A modification time in the future gives a negative age, so such a file is kept.
    if (QDateTime::currentMSecsSinceEpoch() - modifiedMs < leftoverAgeMs) return false;
    return ::unlink(name.constData()) == 0;
}

void removeStaleNewVersionsOf(const QString& target) {
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QLatin1Char('.');
    const QDir folder = info.dir();
    // The filter is fixed, so that brackets or stars in the target's name are not taken as
    // wildcards. Hidden files are listed because the leftovers of a dot file are hidden too.
    for (const QString& name : folder.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        // The prefix alone is not enough: "a.flac.x.Ab3dE9.tmp" starts with "a.flac." but belongs
        // to "a.flac.x".
        if (name.startsWith(prefix) && replacedNameOf(name) == info.fileName()) removeStaleNewVersion(folder.filePath(name));
    }
}

void copyRemainingBytes(QIODevice& from, QIODevice& to, const QString& path) {
    constexpr qint64 chunk = 1 << 20;
    while (!from.atEnd()) {
        const QByteArray bytes = from.read(chunk);
        // An empty read before the end counts as an error; otherwise the loop would never finish.
        if (bytes.isEmpty()) cannotWrite(path, from.errorString());
        if (to.write(bytes) != bytes.size()) cannotWrite(path, to.errorString());
    }
}

bool fileInUse(const std::exception& error, const QString& path) {
    const auto* failure = dynamic_cast<const ReplaceFailure*>(&error);
    if (!failure || !failure->isSharingConflict()) return false;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return false;
    // Looks at the owner's write bit alone: a file of mode 0444 is not reported as in use, even
    // after a sharing conflict.
    return (status.st_mode & S_IWUSR) != 0;
}

} // namespace ks
