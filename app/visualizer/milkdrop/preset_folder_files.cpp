/*
 * Resolves the presets folder once to its canonical path, then creates files below it through open
 * folder descriptors instead of full path strings. partsOf splits and checks a relative name;
 * write enters its folders one by one, fills a temporary sibling and renames it to the final name.
 * copy adds an early look for an existing file and the reading of the source, then hands over to
 * write. Failed system calls become ks::Error with the text for errno, so errno must survive any
 * cleanup that runs before the error is built.
 */
#include "app/visualizer/milkdrop/preset_folder_files.h"

#include "ks_core/base/error.h"
#include "ks_core/base/picked_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

// Reads errno when called, so no other system call may come between the failure and this.
QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

ks::Error fileFailure(const QString& what, const QString& path) {
    // The three values go in with one arg call, so a "%1" within a path is not taken for a
    // placeholder.
    return ks::Error(QStringLiteral("Could not %1 \"%2\": %3.").arg(what, path, systemReason()));
}

// Closes a descriptor when it goes.
struct FolderDescriptor {
    int fd = -1;
    explicit FolderDescriptor(int value) : fd(value) {}
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;
    ~FolderDescriptor() {
        // A failed open leaves -1 here, which is not closed.
        if (fd >= 0) ::close(fd);
    }
};

// A name for the ".tmp" sibling that no other writer of this process uses at the same time.
QByteArray tmpSiblingName(const QByteArray& name) {
    // The process id keeps processes apart and the atomic counter keeps threads apart: in process
    // 812 the first name for "a.milk" is "a.milk.812-1.tmp".
    static std::atomic<quint64> counter{0};
    return name + '.' + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++counter) + ".tmp";
}

// A null character would end the C string given to the system calls early, so the name used would
// differ from the name checked.
bool validNamePart(const QString& part) {
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..") && !part.contains(QChar(0));
}

// One write call may take fewer bytes than asked: of 10 bytes it may take 4, and the loop goes on
// with the other 6. Empty input returns true without a call.
bool writeWholeFile(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0) {
            // Interrupted by a signal before anything was written, so the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

} // namespace

PresetFolderFiles::PresetFolderFiles(const QString& folder)
    : folder_(folder), canonical_(QFileInfo(folder).canonicalFilePath()) {
    // canonicalFilePath gives an empty string for a path that does not exist.
    if (canonical_.isEmpty()) throw ks::Error(QStringLiteral("The presets folder \"%1\" is not there.").arg(folder));
}

bool PresetFolderFiles::isInside(const QString& path) const {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A path that does not exist has no canonical form and counts as outside.
    if (canonical.isEmpty()) return false;
    // The added slash keeps a neighbour such as "/p/presets2" from passing as inside "/p/presets".
    return canonical == canonical_ || canonical.startsWith(canonical_ + QLatin1Char('/'));
}

std::optional<QStringList> PresetFolderFiles::partsOf(const QString& relative) {
    // Empty parts are kept by the split and then refused: "/a" gives "" and "a", and an empty name
    // gives one empty part. "a/b.milk" passes as two parts.
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (!std::all_of(parts.begin(), parts.end(), validNamePart)) return std::nullopt;
    return parts;
}

PresetFolderFiles::Outcome PresetFolderFiles::write(const QStringList& parts, const QByteArray& bytes, bool replace) const {
    // Checked here too, because copy passes its parts on without a check of its own.
    if (parts.isEmpty() || !std::all_of(parts.begin(), parts.end(), validNamePart)) return Outcome::outside;
    // Used for error messages only; the file itself is reached through the descriptors.
    const QString target = canonical_ + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    auto folder = std::make_unique<FolderDescriptor>(::open(QFile::encodeName(canonical_).constData(),
                                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder->fd < 0) throw fileFailure(QStringLiteral("open the folder"), canonical_);
    // Each folder on the way is made when missing and entered without following a link, so that
    // a link inside the presets folder never leads a write out of it.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray name = QFile::encodeName(parts[i]);
        // EEXIST is no failure: the openat below decides whether what is there is a folder that
        // can be entered.
        if (::mkdirat(folder->fd, name.constData(), 0755) != 0 && errno != EEXIST)
            throw fileFailure(QStringLiteral("create the folder"), parts.mid(0, i + 1).join(QLatin1Char('/')));
        const int inner = ::openat(folder->fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            // A link in the way reads as "not a folder" with O_DIRECTORY: it is not followed.
            struct stat link {};
            // fstatat may overwrite errno, so the reason openat failed is kept for the message.
            const int kept = errno;
            if (kept == ELOOP || (::fstatat(folder->fd, name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)))
                return Outcome::outside;
            errno = kept;
            throw fileFailure(QStringLiteral("open the folder"), parts.mid(0, i + 1).join(QLatin1Char('/')));
        }
        // The outer folder is closed only now, once the inner one is open.
        folder = std::make_unique<FolderDescriptor>(inner);
    }
    const QByteArray name = QFile::encodeName(parts.last());
    struct stat there {};
    // Not following links makes even a dangling link count as a file that is there. This test
    // spares a needless temporary file; the rename below settles a race with another writer.
    if (!replace && ::fstatat(folder->fd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) return Outcome::existed;

    const QByteArray tmp = tmpSiblingName(name);
    {
        // O_EXCL refuses a name that is already taken. The inner block closes the file before it
        // is renamed.
        FolderDescriptor file(::openat(folder->fd, tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (file.fd < 0) throw fileFailure(QStringLiteral("create"), target + QStringLiteral(".tmp"));
        if (!writeWholeFile(file.fd, bytes)) {
            const int kept = errno;
            ::unlinkat(folder->fd, tmp.constData(), 0);
            errno = kept;
            throw fileFailure(QStringLiteral("write"), target);
        }
    }
    // With RENAME_NOREPLACE the kernel tests for an existing name and renames in one step, so a
    // file that appeared since the test above is kept and gives EEXIST. With 0 the old file is
    // replaced in one step.
    const unsigned flags = replace ? 0 : RENAME_NOREPLACE;
    if (::renameat2(folder->fd, tmp.constData(), folder->fd, name.constData(), flags) != 0) {
        const int kept = errno;
        ::unlinkat(folder->fd, tmp.constData(), 0);
        if (kept == EEXIST) return Outcome::existed;
        errno = kept;
        throw fileFailure(QStringLiteral("save"), target);
    }
    return Outcome::written;
}

PresetFolderFiles::Outcome PresetFolderFiles::copy(const QString& source, const QStringList& parts) const {
    const QFileInfo there(canonical_ + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    // exists() follows links and is false for a dangling one, so isSymLink is asked as well.
    // Testing first avoids reading a source that would not be written.
    if (there.exists() || there.isSymLink()) return Outcome::existed;
    return write(parts, ks::readPickedFile(source, sizeLimit), false);
}

} // namespace app
