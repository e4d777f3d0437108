#pragma once

#include "app/backends/plex/plex_auth.h"
#include "app/backends/plex/plex_identity.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <optional>

namespace app {

// One address of a media server.
struct PlexConnection {
    QUrl uri; // scheme, host and port
    bool local = false;
    bool relay = false;
};

// One media server the account can use.
struct PlexServer {
    QString name;
    QString clientIdentifier;
    QString accessToken;
    bool owned = false;
    QList<PlexConnection> connections; // in the account service's order
};

// Lists the account's media servers and picks the best address of one.
class PlexResources {
public:
    static constexpr qint64 probeLimitMs = 5'000;

    explicit PlexResources(PlexIdentity identity, PlexAccountSites sites = PlexAccountSites::standard(),
                           ks::Clock& clock = ks::Clock::system());

    QCoro::Task<QList<PlexServer>> servers(QString accountToken);

    // The address that answers, local before remote before relay; nothing when none answers.
    // Addresses that would carry the token over plain http off the local network are never asked.
    QCoro::Task<std::optional<PlexConnection>> pickConnection(PlexServer server);

    // Whether the token may be sent to the address: https, or any address on the local network.
    static bool mayCarryToken(const QUrl& address);

private:
    PlexIdentity identity_;
    PlexAccountSites sites_;
    ks::Clock& clock_;
    QNetworkAccessManager network_;
};

} // namespace app
