/*
 * Collects the values an Updater is constructed with, from the platform, the build's settings and
 * the user's cache location; a part that is absent stays empty, and the updater judges from that
 * whether it can update at all.
 */
#include "app/updates/update_target.h"

#include "app/updates/installer_signature.h"

#include <QDir>
#include <QStandardPaths>

namespace app {

UpdateTarget UpdateTarget::ofThisPlatform() {
    UpdateTarget target;
    target.installed = platform::UpdateInstallation::isInstalledCopy();
    const QStringList command = platform::UpdateInstallation::builtInCommand();
    // Without a command `installerCommand` stays an empty function, which Updater's constructor
    // reads as not updatable.
    if (!command.isEmpty())
        target.installerCommand = [command](const QString& path, bool relaunch, const QString&) {
            return platform::UpdateInstallation::launchFor(command, path, relaunch);
        };
    return target;
}

UpdaterParts UpdaterParts::ofThisBuild(std::function<void()> quit) {
    UpdaterParts parts;
    parts.target = UpdateTarget::ofThisPlatform();
    // An empty origin is skipped, so a build with one origin probes just that one, and with none
    // the list is empty and the updater is `dev`.
    for (const char* origin : {KS_UPDATE_ORIGIN, KS_UPDATE_FALLBACK_ORIGIN})
        if (*origin) parts.origins.append(QUrl(QString::fromUtf8(origin)));
    parts.publicKey = publicKeyOfHex(QStringLiteral(KS_UPDATE_PUBLIC_KEY));
    parts.downloadFolder = defaultDownloadDir();
    parts.quit = std::move(quit);
    return parts;
}

QString defaultDownloadDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) base = QDir(QDir::homePath()).filePath(QStringLiteral(".cache/kestrand"));
    return QDir(base).filePath(QStringLiteral("kestrand-update"));
}

} // namespace app
