// The profile's lock as an advisory lock on an open file (flock): the kernel lets go of it with
// the last descriptor, whichever way the process ends.
#include "platform/profile_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

QString ProfileLock::fileName() { return QStringLiteral("kestrand.lock"); }

ProfileLock::Outcome ProfileLock::tryTake(const QString& folder, std::unique_ptr<ProfileLock>& lock) {
    lock.reset();
    if (folder.isEmpty() || !QDir().mkpath(folder)) return Outcome::unusable;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(fileName()));
    // The file holds nothing: only its lock counts, so it is never written or removed.
    const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return Outcome::unusable;
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(descriptor);
        return held ? Outcome::heldByAnother : Outcome::unusable;
    }
    lock.reset(new ProfileLock(descriptor));
    return Outcome::taken;
}

ProfileLock::~ProfileLock() { ::close(descriptor_); }

} // namespace platform
