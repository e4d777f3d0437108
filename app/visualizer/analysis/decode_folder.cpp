/*
 * Gives each process its own decode folder, named by its process id under a common root, and
 * clears away those of processes that have ended. `prepare` has to succeed before the folder is
 * used; its first call in a process also runs `sweep`, which reads the ids back from the folder
 * names.
 */
#include "app/visualizer/analysis/decode_folder.h"

#include "ks_core/base/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <utility>

namespace app {

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

bool makePrivateFolder(const QString& path) {
    const QFileInfo info(path);
    // A link is refused, because setting permissions would act on its target.
    if (info.isSymLink()) return false;
    if (!info.exists() && !QDir().mkpath(path)) return false;
    // Looked up anew after mkpath; an existing folder has its permissions narrowed too.
    return QFileInfo(path).isDir() && QFile::setPermissions(path, ownerOnly);
}

// Signal 0 is not delivered and only tests for the process. EPERM means that it exists under
// another user. Ids of 0 and below would address process groups.
bool processRuns(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

} // namespace

QString DecodeFolder::root() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) base = QDir(QDir::homePath()).filePath(QStringLiteral(".cache/kestrand"));
    return QDir(base).filePath(QStringLiteral("decodes"));
}

QString DecodeFolder::ofThisProcess() {
    return QDir(root()).filePath(QString::number(QCoreApplication::applicationPid()));
}

bool DecodeFolder::prepare() {
    static bool swept = false;
    if (!std::exchange(swept, true)) sweep();
    // The cache folder itself is made as usual; only the decode folders are private.
    const QString base = root();
    if (!QDir().mkpath(QFileInfo(base).absolutePath())) return false;
    return makePrivateFolder(base) && makePrivateFolder(ofThisProcess());
}

void DecodeFolder::sweep() {
    const QDir base(root());
    if (!base.exists()) return;
    const qint64 self = QCoreApplication::applicationPid();
    const QFileInfoList entries = base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.fileName().toLongLong(&isPid);
        // Folders not named by a number are left alone. If an ended process's id is in use again,
        // its folder stays until a later sweep.
        if (!isPid || pid == self || processRuns(pid)) continue;
        if (!QDir(entry.absoluteFilePath()).removeRecursively())
            ks::debugLog(QStringLiteral("decode folder sweep: %1 could not be removed").arg(entry.absoluteFilePath()));
    }
}

} // namespace app
