#pragma once

#include "platform/update_installation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace ks {
class Clock;
}

namespace app {

using platform::InstallerLaunch;

// What the updater needs to know of the platform it runs on.
struct UpdateTarget {
    QString feedFile = QStringLiteral("latest.json");
    // Only a copy its package installed keeps itself current.
    bool installed = false;
    // The program and arguments that install a verified installer: given its path, whether the
    // program is to start again once installed, and its expected digest. Empty when this platform
    // or build has no installer command.
    std::function<std::optional<InstallerLaunch>(const QString& path, bool relaunch, const QString& sha512)> installerCommand;

    // This platform's target: the installed copy's mark, and the build's installer command.
    static UpdateTarget ofThisPlatform();
};

// What the updater is made with besides the app's version and the settings.
struct UpdaterParts {
    UpdateTarget target;
    // The update service's base addresses, the first tried first.
    QList<QUrl> origins;
    // The 32 bytes of the Ed25519 key that every installer's signature is checked against.
    QByteArray publicKey;
    QString downloadFolder;
    ks::Clock* clock = nullptr; // the system's when none
    // The orderly quit of the program, for a restart that installs.
    std::function<void()> quit;

    // This build's: its two origins and its public key (settings of the build), the platform's
    // target and the default download folder.
    static UpdaterParts ofThisBuild(std::function<void()> quit);
};

// The folder of downloaded installers: "kestrand-update" in the user's cache folder.
QString defaultDownloadDir();

} // namespace app
