/*
 * Turns a saved server entry and its secret record into a loaded backend, or into a sentence that
 * tells why there is none. The address helpers make one URL out of the typed text, and from it the
 * key that names the server. BackendReopening::reopen picks a path by the entry's kind; each path
 * checks that entry and record hold what it needs, builds the backend, awaits load() and hands it
 * out when that went well. Failures while loading come back as text, not as exceptions.
 */
#include "app/sources/server_reopening.h"

#include "app/start/app_info.h"
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/backends/plex/plex_backend.h"
#include "app/backends/subsonic/subsonic_backend.h"
#include "app/core/source_errors.h"
#include "app/state/secret_store.h"
#include "app/sources/source_moves.h"
#include "ks_core/base/error.h"
#include "ks_core/shares/lan_host.h"

#include <QUuid>

#include <nlohmann/json.hpp>

namespace app {
namespace {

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
    // A scheme is put in front to find the host, because QUrl would read the "nas" of a bare
    // "nas:4533" as the scheme.
    const QString host = QUrl(QStringLiteral("http://") + text).host();
    return QUrl((ks::isLanHost(host) ? QStringLiteral("http") : away) + QStringLiteral("://") + text);
}

std::optional<QUrl> subsonicUri(const QString& text, const QString& away) {
    const QUrl address = serverAddress(text, away);
    if (!address.isValid() || address.host().isEmpty()) return std::nullopt;
    return address;
}

QString subsonicKey(const QUrl& address) {
    QString path = address.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return QStringLiteral("subsonic:%1:%2%3").arg(address.host().toLower()).arg(portOf(address)).arg(path);
}

std::optional<QString> subsonicId(const QString& text, const QString& away) {
    const auto address = subsonicUri(text, away);
    if (!address) return std::nullopt;
    return subsonicKey(*address);
}

// The path plays no part, unlike in subsonicKey. An address from ksServerUri has its port named,
// so a bare "nas" gives "ksserver:nas:3650".
QString ksServerKey(const QUrl& address) {
    return QStringLiteral("ksserver:%1:%2").arg(address.host().toLower()).arg(portOf(address));
}

std::optional<QUrl> ksServerUri(const QString& text) {
    QUrl address = serverAddress(text);
    if (!address.isValid() || address.host().isEmpty()) return std::nullopt;
    const bool portNamed = address.port() >= 0;
    address.setScheme(QStringLiteral("https"));
    if (!portNamed) address.setPort(3650);
    return address;
}

QString couldNot(const std::exception_ptr& failure, const QUrl& address) {
    if (isUnreachableFailure(failure)) return QStringLiteral("Can't reach ") + address.host();
    return QStringLiteral("Could not connect: ") + ks::messageOf(failure);
}

std::optional<QUrl> ServerReopening::addressOf(ks::MusicBackend&) const { return std::nullopt; }

// Asks the open backend itself, not the saved entry. qobject_cast gives null for another class, so
// an unknown backend has no address to probe.
std::optional<QUrl> BackendReopening::addressOf(ks::MusicBackend& backend) const {
    if (auto* subsonic = qobject_cast<SubsonicBackend*>(&backend)) return subsonic->baseAddress();
    if (auto* jellyfin = qobject_cast<JellyfinBackend*>(&backend)) return jellyfin->baseAddress();
    if (auto* plex = qobject_cast<PlexBackend*>(&backend)) return plex->uri(QString());
    if (auto* ks = qobject_cast<KsServerBackend*>(&backend)) return ks->address();
    return std::nullopt;
}

QString BackendReopening::clientVersion() {
    const QString version = AppInfo::plainVersion();
    return version.isEmpty() ? QStringLiteral("0.1.0") : version;
}

// Reads `source` before the first wait and not after: the coroutines below take the entry by
// value, so their copy lasts while the server answers.
QCoro::Task<Reopened> BackendReopening::reopen(const ServerSource& source, SecretRecord secret) {
    const QString& kind = source.saved.kind;
    if (kind == QStringLiteral("subsonic")) co_return co_await reopenSubsonic(source.saved, std::move(secret));
    if (kind == QStringLiteral("jellyfin") || kind == QStringLiteral("emby"))
        co_return co_await reopenJellyfin(source.saved, std::move(secret));
    if (kind == QStringLiteral("ksserver")) co_return co_await reopenKsServer(source.saved, std::move(secret));
    // Plex servers share the account's sign-in: the app state reopens them together.
    co_return Reopened{{}, QStringLiteral("This version of Kestrand can't open this kind of server."), false};
}

QCoro::Task<SubsonicOpened> openSubsonic(QString address, QString user, QString password, std::optional<QString> serverId,
                                         bool withPassword) {
    const std::optional<QUrl> uri = subsonicUri(address);
    if (!uri) co_return SubsonicOpened{{}, QStringLiteral("That does not look like a server address.")};
    auto backend = std::make_unique<SubsonicBackend>(password, serverId, *uri, user);
    if (withPassword) backend->setSignIn(subsonic::SignIn::password);
    std::exception_ptr failure;
    try {
        co_await backend->load();
    } catch (...) {
        failure = std::current_exception();
    }
    // `backend` is set exactly when `failure` is not, which lets callers test the pointer alone. A
    // backend that failed to load is destroyed with this coroutine.
    if (failure) co_return SubsonicOpened{{}, couldNot(failure, *uri)};
    co_return SubsonicOpened{std::move(backend), std::nullopt};
}

QCoro::Task<KsServerOpened> openKsServer(QString address, QString token, std::optional<QString> key,
                                         std::optional<QString> serverId, bool byKey) {
    const std::optional<QUrl> uri = ksServerUri(address);
    if (!uri) co_return KsServerOpened{{}, QStringLiteral("That does not look like a server address."), false};
    auto backend = std::make_unique<KsServerBackend>(std::move(key), std::move(serverId), *uri, byKey, token.trimmed());
    std::exception_ptr failure;
    try {
        co_await backend->load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return KsServerOpened{std::move(backend), std::nullopt, false};
    backend->close();
    try {
        // Rethrown to sort the failure by its type. A KsServerException brings its own sentence
        // and tells whether the sign-in was refused; anything else passes the empty handler and
        // gets couldNot's text, with signedOut false.
        std::rethrow_exception(failure);
    } catch (const KsServerException& refused) {
        co_return KsServerOpened{{}, refused.message(), refused.signedOut()};
    } catch (...) {
    }
    co_return KsServerOpened{{}, couldNot(failure, *uri), false};
}

QCoro::Task<Reopened> BackendReopening::reopenSubsonic(SavedServer saved, SecretRecord secret) {
    if (!saved.url || !saved.user || !secret.contains(QStringLiteral("password")))
        co_return Reopened{{}, QStringLiteral("Navidrome is not set up"), false};
    // While the entry's sourceId differs from what its serverId and user make, the server id is
    // held back. With serverId "A" and user "ann", sourceId "subsonic:A:ann" passes "A" on;
    // "subsonic:nas:80" passes none.
    const std::optional<QString> serverId = source_moves::owesMove(saved) ? std::nullopt : saved.serverId;
    SubsonicOpened opened = co_await openSubsonic(*saved.url, *saved.user, secret.value(QStringLiteral("password")), serverId,
                                                  saved.passwordSignIn.value_or(false));
    if (!opened.backend) co_return Reopened{{}, opened.failure, false};
    // The owner changes from a plain unique_ptr to one with LaterDelete, so the pointer is
    // released and wrapped again.
    co_return Reopened{OwnedBackend(opened.backend.release()), std::nullopt, false};
}

QCoro::Task<Reopened> BackendReopening::reopenKsServer(SavedServer saved, SecretRecord secret) {
    if (!saved.url) co_return Reopened{{}, QStringLiteral("KS Server is not set up"), false};
    // An entry stored before the token existed holds its setup code in its place.
    QString token = secret.value(QStringLiteral("token"));
    // QHash::value() gives an empty text for a missing name, so a missing and an empty token are
    // treated alike. With no setup code either, the entry counts as signed out without asking the
    // server.
    if (token.isEmpty()) token = secret.value(QStringLiteral("setupCode"));
    if (token.isEmpty()) co_return Reopened{{}, QStringLiteral("Signed out."), true};
    std::optional<QString> key;
    if (secret.contains(QStringLiteral("key"))) key = secret.value(QStringLiteral("key"));
    KsServerOpened opened =
        co_await openKsServer(*saved.url, token, key, saved.serverId, KsServerBackend::byKey(saved.sourceId));
    if (!opened.backend) co_return Reopened{{}, opened.failure, opened.signedOut};
    // The key is pinned on first use and sent back at every later opening.
    if (!key && opened.backend->key()) {
        // The record is stored as one JSON text, so its other members are copied along; writing
        // the key alone would lose the token, and the next opening would find the user signed out.
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        for (auto it = secret.cbegin(); it != secret.cend(); ++it) record[it.key().toStdString()] = it.value().toStdString();
        record["key"] = opened.backend->key()->toStdString();
        co_await secrets_.set(saved.secretKey(), QString::fromStdString(record.dump()));
    }
    co_return Reopened{OwnedBackend(opened.backend.release()), std::nullopt, false};
}

QCoro::Task<QString> BackendReopening::jellyfinDevice() {
    const QString key = secret_keys::jellyfinDeviceId;
    const std::optional<QString> stored = co_await secrets_.read(key);
    if (stored && !stored->isEmpty()) co_return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await secrets_.set(key, made);
    co_return made;
}

QCoro::Task<Reopened> BackendReopening::reopenJellyfin(SavedServer saved, SecretRecord secret) {
    const QString label = jellyfinLabel(saved.kind);
    if (!saved.url || !saved.userId || !secret.contains(QStringLiteral("token")))
        co_return Reopened{{}, label + QStringLiteral(" is not set up"), false};
    const QString device = co_await jellyfinDevice();
    const QUrl address = serverAddress(*saved.url);
    const JellyfinFlavor flavor = saved.kind == QStringLiteral("emby") ? JellyfinFlavor::emby : JellyfinFlavor::jellyfin;
    // Owned through LaterDelete from the start, so each failing exit below ends the backend with
    // deleteLater().
    OwnedBackend backend(new JellyfinBackend(clientVersion(), device, flavor, address,
                                             secret.value(QStringLiteral("token")), *saved.userId));
    std::exception_ptr failure;
    try {
        co_await static_cast<JellyfinBackend&>(*backend).load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const JellyfinHttpException& refused) {
            // 401 means that the token is not accepted, so the text sends the user to the
            // connection to sign in. Other HTTP statuses, such as 503, keep the exception's
            // message.
            if (refused.status() == 401)
                co_return Reopened{{}, label + QStringLiteral(" signed you out. Edit the connection to sign in again."), false};
            co_return Reopened{{}, QStringLiteral("Could not connect: ") + refused.message(), false};
        } catch (...) {
        }
        co_return Reopened{{}, couldNot(failure, address), false};
    }
    // A load that went well may still bring no library; the entry then counts as failed and the
    // backend is dropped.
    if (backend->libraries().isEmpty())
        co_return Reopened{{}, label + QStringLiteral(" has no music library for you any more."), false};
    co_return Reopened{std::move(backend), std::nullopt, false};
}

} // namespace app
