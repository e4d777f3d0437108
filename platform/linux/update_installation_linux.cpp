#include "platform/update_installation.h"

#include "update_build_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool UpdateInstallation::isInstalledCopy() { return isInstalledCopy(QCoreApplication::applicationDirPath()); }

bool UpdateInstallation::isInstalledCopy(const QString& programFolder) {
    const QDir prefix(QDir(programFolder).absoluteFilePath(QStringLiteral("..")));
    return QFileInfo(prefix.filePath(QStringLiteral("share/kestrand/installed"))).isFile();
}

QStringList UpdateInstallation::builtInCommand() {
    QStringList command;
    for (const char* argument : ks_update_installer_command)
        if (argument) command.append(QString::fromUtf8(argument));
    return command;
}

std::optional<InstallerLaunch> UpdateInstallation::launchFor(const QStringList& command, const QString& file,
                                                             bool relaunch) {
    if (command.isEmpty() || command.first().isEmpty()) return std::nullopt;
    InstallerLaunch launch{command.first(), command.mid(1)};
    if (relaunch) launch.arguments.append(QStringLiteral("--relaunch"));
    launch.arguments.append(file);
    return launch;
}

QString UpdateInstallation::makePrivateFolder(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDir().mkpath(QFileInfo(absolute).absolutePath());
    const QByteArray name = QFile::encodeName(absolute);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QStringLiteral("The folder %1 could not be made: %2.").arg(absolute, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return QStringLiteral("The folder %1 could not be looked at: %2.").arg(absolute, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(info.st_mode)) return QStringLiteral("%1 is a link, not a folder of this user's own.").arg(absolute);
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("%1 is not a folder.").arg(absolute);
    if (info.st_uid != ::geteuid()) return QStringLiteral("The folder %1 belongs to another user.").arg(absolute);
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) return QStringLiteral("Other users can reach the folder %1.").arg(absolute);
    if ((info.st_mode & S_IRWXU) != S_IRWXU) return QStringLiteral("The folder %1 cannot be written to.").arg(absolute);
    return {};
}

} // namespace platform
