#pragma once

#include "app/sources/server_source.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

namespace app {

class KsServerBackend;
class SecretStore;
class SubsonicBackend;

// A server's secret record: the texts of the JSON object under "server.<tag>".
using SecretRecord = QHash<QString, QString>;

// What reopening a saved server gave: a loaded backend, or the failure text for its entry.
struct Reopened {
    OwnedBackend backend;
    std::optional<QString> failure;
    bool signedOut = false; // the server refused the saved sign-in
};

// Opens one saved server again from its entry and its secret record. The app state calls it at
// start and on every retry; tests give the app state their own.
class ServerReopening {
public:
    virtual ~ServerReopening() = default;
    virtual QCoro::Task<Reopened> reopen(const ServerSource& source, SecretRecord secret) = 0;
    // Where an open backend of this kind lives, for probing it when it stops answering.
    virtual std::optional<QUrl> addressOf(ks::MusicBackend& backend) const;
};

// A KS Server opened with a sign-in token: the loaded backend, or the failure text and whether
// the server refused the sign-in.
struct KsServerOpened {
    std::unique_ptr<KsServerBackend> backend;
    std::optional<QString> failure;
    bool signedOut = false;
};

// Opens a KS Server: the address as ksServerUri makes it, the token trimmed, the key pinned when
// known. A backend that fails to load is closed before the failure is given.
QCoro::Task<KsServerOpened> openKsServer(QString address, QString token, std::optional<QString> key,
                                         std::optional<QString> serverId, bool byKey);

// A Subsonic server opened and loaded, or the failure text.
struct SubsonicOpened {
    std::unique_ptr<SubsonicBackend> backend;
    std::optional<QString> failure;
};
// `withPassword`: the server is known to take no tokens, and is signed in to with the password.
QCoro::Task<SubsonicOpened> openSubsonic(QString address, QString user, QString password,
                                         std::optional<QString> serverId, bool withPassword = false);

// Jellyfin, Emby, Subsonic and KS Servers, opened as the saved entry and its record say. Plex
// servers are opened by the app state, which holds the account they share.
class BackendReopening : public ServerReopening {
public:
    explicit BackendReopening(SecretStore& secrets) : secrets_(secrets) {}
    QCoro::Task<Reopened> reopen(const ServerSource& source, SecretRecord secret) override;
    std::optional<QUrl> addressOf(ks::MusicBackend& backend) const override;

    QCoro::Task<Reopened> reopenSubsonic(SavedServer saved, SecretRecord secret);
    QCoro::Task<Reopened> reopenJellyfin(SavedServer saved, SecretRecord secret);
    QCoro::Task<Reopened> reopenKsServer(SavedServer saved, SecretRecord secret);
    // The device id that every Jellyfin and Emby server gets, made and kept on first use.
    QCoro::Task<QString> jellyfinDevice();

    // The version sent with sign-ins: the build's, or "0.1.0" when that is unknown.
    static QString clientVersion();

private:
    SecretStore& secrets_;
};

// The address a typed text names: as it stands when it holds "://"; else with "http://" for a
// host on the local network and `away` + "://" for any other.
QUrl serverAddress(const QString& text, const QString& away = QStringLiteral("http"));
// A Subsonic server's address, or none when the text names no host. A text without a scheme
// gets http on the local network and `away` elsewhere: the earlier versions, whose saved
// addresses the migration reads, used http everywhere; a server added now uses https away from
// the local network unless the user typed http, so that the password never crosses the internet
// in the clear.
std::optional<QUrl> subsonicUri(const QString& text, const QString& away = QStringLiteral("https"));
// "subsonic:" + host in lower case + ":" + port (the scheme's when none) + the path without
// trailing "/".
QString subsonicKey(const QUrl& address);
std::optional<QString> subsonicId(const QString& text, const QString& away = QStringLiteral("https"));
// "ksserver:" + host in lower case + ":" + port.
QString ksServerKey(const QUrl& address);
// A KS Server's address: always https, port 3650 unless the text names one; none when the text
// names no host.
std::optional<QUrl> ksServerUri(const QString& text);
// "Can't reach <host>" for a failure of reaching the server, else "Could not connect: " and the
// failure's sentence.
QString couldNot(const std::exception_ptr& failure, const QUrl& address);

} // namespace app
