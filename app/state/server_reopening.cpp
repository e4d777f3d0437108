/*
 * Turns a saved server and its secrets into a loaded backend, or into a sentence for the user.
 * reopen() chooses the path by the saved kind; each path checks the fields it needs, builds the
 * backend, awaits its load() and hands it over only when that succeeded. The free functions
 * complete typed addresses and build keys that stay the same across small differences in how an
 * address is written.
 */
#include "app/state/server_reopening.h"

#include "app/app_info.h"
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/plex/plex_backend.h"
#include "app/backends/subsonic/subsonic_backend.h"
#include "app/core/source_errors.h"
#include "app/state/secret_store.h"
#include "app/state/source_moves.h"
#include "ks_core/base/error.h"
#include "ks_core/shares/lan_host.h"

#include <QUuid>

namespace app {
namespace {

// QUrl gives -1 when the address names no port. Filling in the scheme's usual one makes an address
// with port 80 written out and the same http address without it share a key.
int portOf(const QUrl& address) {
    if (address.port() >= 0) return address.port();
    return address.scheme() == QStringLiteral("https") ? 443 : 80;
}

QString jellyfinLabel(const QString& kind) {
    return kind == QStringLiteral("emby") ? QStringLiteral("Emby") : QStringLiteral("Jellyfin");
}

} // namespace

QUrl serverAddress(const QString& text, const QString& away) {
    if (text.contains(QStringLiteral("://"))) return QUrl(text);
    // Parsed with a temporary scheme just to separate the host: "nas:4533/music" gives "nas". The
    // host then decides between plain http for the local network and the caller's "away" scheme
    // for anything else.
    const QString host = QUrl(QStringLiteral("http://") + text).host();
    return QUrl((ks::isLanHost(host) ? QStringLiteral("http") : away) + QStringLiteral("://") + text);
}

std::optional<QUrl> subsonicUri(const QString& text) {
    const QUrl address = serverAddress(text);
    // QUrl can hold a valid address that has no host, so both are tested; the key would be useless
    // without one.
    if (!address.isValid() || address.host().isEmpty()) return std::nullopt;
    return address;
}

QString subsonicKey(const QUrl& address) {
    QString path = address.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    // The scheme counts only through its default port, and slashes at the end are cut. Host "Nas"
    // over http with no port and path "/music/" gives "subsonic:nas:80/music". The path keeps its
    // case and its place in the key, so two servers under different paths of one host stay apart.
    return QStringLiteral("subsonic:%1:%2%3").arg(address.host().toLower()).arg(portOf(address)).arg(path);
}

std::optional<QString> subsonicId(const QString& text) {
    const auto address = subsonicUri(text);
    if (!address) return std::nullopt;
    return subsonicKey(*address);
}

QString ksServerKey(const QUrl& address) {
    // Unlike subsonicKey(), this leaves the path out: host and port alone tell these servers
    // apart.
    return QStringLiteral("ksserver:%1:%2").arg(address.host().toLower()).arg(portOf(address));
}

QString couldNot(const std::exception_ptr& failure, const QUrl& address) {
    if (isUnreachableFailure(failure)) return QStringLiteral("Can't reach ") + address.host();
    return QStringLiteral("Could not connect: ") + ks::messageOf(failure);
}

std::optional<QUrl> ServerReopening::addressOf(ks::MusicBackend&) const { return std::nullopt; }

std::optional<QUrl> BackendReopening::addressOf(ks::MusicBackend& backend) const {
    // qobject_cast gives null for a backend of another class, so each test falls through to the
    // next, and an unknown backend has no address.
    if (auto* subsonic = qobject_cast<SubsonicBackend*>(&backend)) return subsonic->baseAddress();
    if (auto* jellyfin = qobject_cast<JellyfinBackend*>(&backend)) return jellyfin->baseAddress();
    if (auto* plex = qobject_cast<PlexBackend*>(&backend)) return plex->uri(QString());
    return std::nullopt;
}

QString BackendReopening::clientVersion() {
    const QString version = AppInfo::plainVersion();
    return version.isEmpty() ? QStringLiteral("0.1.0") : version;
}

QCoro::Task<Reopened> BackendReopening::reopen(const ServerSource& source, SecretRecord secret) {
    const QString& kind = source.saved.kind;
    if (kind == QStringLiteral("subsonic")) co_return co_await reopenSubsonic(source.saved, std::move(secret));
    if (kind == QStringLiteral("jellyfin") || kind == QStringLiteral("emby"))
        co_return co_await reopenJellyfin(source.saved, std::move(secret));
    // Plex servers and KS Servers are reopened by their own sign-in flows, which are not part of
    // this version yet.
    co_return Reopened{{}, QStringLiteral("This version of Kestrand can't open this kind of server."), false};
}

QCoro::Task<Reopened> BackendReopening::reopenSubsonic(SavedServer saved, SecretRecord secret) {
    // Must stay ahead of the code below, which dereferences both optionals. For the password only
    // its presence is tested, so an empty one passes.
    if (!saved.url || !saved.user || !secret.contains(QStringLiteral("password")))
        co_return Reopened{{}, QStringLiteral("Navidrome is not set up"), false};
    // While the saved server still owes a move, its stored id is held back and the backend is
    // built without one.
    const std::optional<QString> serverId = source_moves::owesMove(saved) ? std::nullopt : saved.serverId;
    const QUrl address = serverAddress(*saved.url);
    if (!address.isValid() || address.host().isEmpty())
        co_return Reopened{{}, QStringLiteral("That does not look like a server address."), false};
    // Owned from the moment it is made, so the early return after a failed load() needs no cleanup
    // of its own.
    OwnedBackend backend(new SubsonicBackend(secret.value(QStringLiteral("password")), serverId, address, *saved.user));
    std::exception_ptr failure;
    try {
        co_await static_cast<SubsonicBackend&>(*backend).load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return Reopened{{}, couldNot(failure, address), false};
    co_return Reopened{std::move(backend), std::nullopt, false};
}

QCoro::Task<QString> BackendReopening::jellyfinDevice() {
    const QString key = secret_keys::jellyfinDeviceId;
    const std::optional<QString> stored = co_await secrets_.read(key);
    // An empty stored id counts as none. A new one is stored before it is returned, so later
    // connections find the same id instead of making another.
    if (stored && !stored->isEmpty()) co_return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await secrets_.set(key, made);
    co_return made;
}

QCoro::Task<Reopened> BackendReopening::reopenJellyfin(SavedServer saved, SecretRecord secret) {
    const QString label = jellyfinLabel(saved.kind);
    if (!saved.url || !saved.userId || !secret.contains(QStringLiteral("token")))
        co_return Reopened{{}, label + QStringLiteral(" is not set up"), false};
    // Stands outside the try block below: a failure of the secret store is passed on as an
    // exception and is not reported as a connection problem.
    const QString device = co_await jellyfinDevice();
    const QUrl address = serverAddress(*saved.url);
    const JellyfinFlavor flavor = saved.kind == QStringLiteral("emby") ? JellyfinFlavor::emby : JellyfinFlavor::jellyfin;
    OwnedBackend backend(new JellyfinBackend(clientVersion(), device, flavor, address,
                                             secret.value(QStringLiteral("token")), *saved.userId));
    std::exception_ptr failure;
    try {
        co_await static_cast<JellyfinBackend&>(*backend).load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Rethrown to sort it by type. A JellyfinHttpException carries a status, and 401 gets its
        // own sentence because signing in again is what helps; other statuses show the exception's
        // message. Any other exception falls through the empty handler to couldNot(), which tells
        // an unreachable server from the rest.
        try {
            std::rethrow_exception(failure);
        } catch (const JellyfinHttpException& refused) {
            if (refused.status() == 401)
                co_return Reopened{{}, label + QStringLiteral(" signed you out. Edit the connection to sign in again."), false};
            co_return Reopened{{}, QStringLiteral("Could not connect: ") + refused.message(), false};
        } catch (...) {
        }
        co_return Reopened{{}, couldNot(failure, address), false};
    }
    // Can only be asked once load() has succeeded. An account that signs in but sees no library is
    // reported as a failure, and the backend is let go on return.
    if (backend->libraries().isEmpty())
        co_return Reopened{{}, label + QStringLiteral(" has no music library for you any more."), false};
    co_return Reopened{std::move(backend), std::nullopt, false};
}

} // namespace app
