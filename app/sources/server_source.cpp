/*
 * Keeps the live state of one saved server and the name it is shown under. setBackend and
 * takeBackend move the connection in and out and keep the offline time in step with it; setError
 * holds the failure texts.
 */
#include "app/sources/server_source.h"

#include <QUrl>

namespace app {

void LaterDelete::operator()(ks::MusicBackend* backend) const {
    if (backend) backend->deleteLater();
}

void ServerSource::setBackend(OwnedBackend backend, const QDateTime& now) {
    backend_ = std::move(backend);
    if (backend_) {
        offlineSince_.reset();
        lastError_.reset();
        signedOut = false;
    } else if (!offlineSince_) {
        // The first loss counts: offline since 10:00, a failed attempt at 10:05 keeps 10:00.
        offlineSince_ = now;
    }
}

OwnedBackend ServerSource::takeBackend(const QDateTime& now) {
    // Moving out leaves backend_ null, so backend() gives null from here on.
    OwnedBackend taken = std::move(backend_);
    if (!offlineSince_) offlineSince_ = now;
    return taken;
}

void ServerSource::setError(std::optional<QString> error) {
    error_ = std::move(error);
    if (error_) lastError_ = error_;
}

std::optional<QString> ServerSource::kindLabel(const QString& kind) {
    if (kind == QStringLiteral("plex")) return QStringLiteral("Plex");
    if (kind == QStringLiteral("subsonic")) return QStringLiteral("Navidrome");
    if (kind == QStringLiteral("jellyfin")) return QStringLiteral("Jellyfin");
    if (kind == QStringLiteral("emby")) return QStringLiteral("Emby");
    if (kind == QStringLiteral("ksserver")) return QStringLiteral("KS Server");
    return std::nullopt;
}

QString ServerSource::ownName() const {
    QString name = saved.name;
    if (name.isEmpty()) name = kindLabel(saved.kind).value_or(QStringLiteral("Server"));
    if (saved.kind == QStringLiteral("subsonic") && saved.url) {
        // Without a scheme QUrl would not find the host. The name "Home" at "nas:4533" becomes
        // "Home on nas".
        const QString text = saved.url->contains(QStringLiteral("://")) ? *saved.url : QStringLiteral("http://") + *saved.url;
        const QString host = QUrl(text).host();
        if (!host.isEmpty()) name += QStringLiteral(" on ") + host;
    }
    return name;
}

QString ServerSource::name() const { return saved.label.value_or(ownName()); }

} // namespace app
