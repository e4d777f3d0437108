/*
 * Describes this program and computer to Plex servers through a fixed set of request headers. The
 * client identifier is read from the secret store, or made and stored there, before an identity is
 * handed out; after that the headers are built from the members alone.
 */
#include "app/backends/plex/plex_identity.h"

#include <QSysInfo>
#include <QUuid>

namespace app {

PlexDevice PlexDevice::thisComputer() {
#if defined(Q_OS_WIN)
    const QString platform = QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    const QString platform = QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
    const QString platform = QStringLiteral("Linux");
#else
    // On other systems the kernel's name stands in for the platform name.
    const QString platform = QSysInfo::kernelType();
#endif
    return PlexDevice{platform, QSysInfo::kernelVersion(), platform, QSysInfo::machineHostName()};
}

PlexIdentity::PlexIdentity(QString clientIdentifier, PlexDevice device)
    : clientIdentifier_(std::move(clientIdentifier)), device_(std::move(device)) {}

QCoro::Task<PlexIdentity> PlexIdentity::load(PlexSecrets& secrets, PlexDevice device) {
    std::optional<QString> stored = co_await secrets.read(QString::fromLatin1(clientIdKey));
    // An empty stored text counts as missing. The new identifier is written before the identity is
    // returned, so if the write throws, no caller gets an identifier that was not kept.
    if (!stored || stored->isEmpty()) {
        // QUuid::createUuid makes a version-4 identifier from the system's random source.
        stored = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        co_await secrets.write(QString::fromLatin1(clientIdKey), *stored);
    }
    co_return PlexIdentity(*stored, std::move(device));
}

plex::Headers PlexIdentity::headers(const std::optional<QString>& token) const {
    plex::Headers headers{
        {"Accept", "application/json"},
        {"X-Plex-Client-Identifier", clientIdentifier_.toUtf8()},
        {"X-Plex-Product", product},
        {"X-Plex-Version", version},
        {"X-Plex-Platform", device_.platform.toUtf8()},
        {"X-Plex-Platform-Version", device_.platformVersion.toUtf8()},
        {"X-Plex-Device", device_.device.toUtf8()},
        {"X-Plex-Device-Name", device_.deviceName.toUtf8()},
        {"X-Plex-Provides", "player"},
    };
    if (token) headers.append({"X-Plex-Token", token->toUtf8()});
    return headers;
}

} // namespace app
