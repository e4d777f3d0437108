// The user's audio playlists on a Plex server: listed, read, made, renamed, filled, reordered,
// given a cover and deleted.
#include "app/backends/plex/plex_answer.h"
#include "app/backends/plex/plex_backend.h"

#include "app/core/json_answer.h"

namespace app {
namespace {

using plex::Json;

QString playlistPath(const QString& id) { return QStringLiteral("/playlists/") + plex::pathSegment(id); }

} // namespace

QString PlexBackend::itemsUri(const QStringList& trackIds) const {
    return QStringLiteral("server://") + machineIdentifier_ +
           QStringLiteral("/com.plexapp.plugins.library/library/metadata/") + trackIds.join(QLatin1Char(','));
}

QCoro::Task<QList<ks::Playlist>> PlexBackend::playlists() {
    const Query audio{{QStringLiteral("playlistType"), QStringLiteral("audio")}};
    const Json answer = co_await getJson(QStringLiteral("/playlists"), audio);
    QList<ks::Playlist> found;
    for (const Json& item : plex::metadataOf(answer)) found.append(plex::playlistOf(item));
    co_return found;
}

QCoro::Task<QList<ks::PlaylistItem>> PlexBackend::playlistItems(QString playlistId) {
    const Json answer = co_await getJson(playlistPath(playlistId) + QStringLiteral("/items"));
    QStringList entryIds;
    QList<ks::Track> tracks;
    for (const Json& item : plex::metadataOf(answer)) {
        if (!plex::isTrack(item)) continue;
        const Json* entryId = plex::member(item, "playlistItemID");
        entryIds.append(entryId ? plex::textForm(*entryId) : QString());
        tracks.append(plex::trackOf(item, plex::libraryFor(item, sections_)));
    }
    const QList<ks::Track> kept = co_await formatted(tracks);
    // The kept tracks are those not held for deletion, in the same order.
    QList<ks::PlaylistItem> items;
    qsizetype next = 0;
    for (qsizetype i = 0; i < tracks.size() && next < kept.size(); ++i) {
        if (kept[next].id != tracks[i].id) continue;
        items.append(ks::PlaylistItem{entryIds[i], kept[next]});
        ++next;
    }
    co_return items;
}

QCoro::Task<ks::Playlist> PlexBackend::createPlaylist(QString name, QStringList trackIds) {
    const Query query{{QStringLiteral("type"), QStringLiteral("audio")},
                      {QStringLiteral("smart"), QStringLiteral("0")},
                      {QStringLiteral("title"), name},
                      {QStringLiteral("uri"), itemsUri(trackIds)}};
    const plex::Answer answer = co_await send("POST", QStringLiteral("/playlists"), query);
    const Json made = JsonAnswer::parseText(QString::fromUtf8(answer.body));
    const Json items = plex::metadataOf(made);
    if (items.empty()) throw ks::Error(QStringLiteral("%1 did not give back the playlist it made.").arg(name_));
    co_return plex::playlistOf(items[0]);
}

QCoro::Task<void> PlexBackend::renamePlaylist(QString playlistId, QString name, std::optional<QString> summary) {
    Query query{{QStringLiteral("title"), name}};
    if (summary) query.append({QStringLiteral("summary"), *summary});
    co_await send("PUT", playlistPath(playlistId), query);
}

QCoro::Task<void> PlexBackend::deletePlaylist(QString playlistId) { co_await send("DELETE", playlistPath(playlistId)); }

QCoro::Task<void> PlexBackend::addToPlaylist(QString playlistId, QStringList trackIds) {
    if (trackIds.isEmpty()) co_return;
    const Query query{{QStringLiteral("uri"), itemsUri(trackIds)}};
    co_await send("PUT", playlistPath(playlistId) + QStringLiteral("/items"), query);
}

QCoro::Task<void> PlexBackend::removeFromPlaylist(QString playlistId, QString itemId) {
    co_await send("DELETE", playlistPath(playlistId) + QStringLiteral("/items/") + plex::pathSegment(itemId));
}

QCoro::Task<void> PlexBackend::movePlaylistItem(QString playlistId, QString itemId, std::optional<QString> afterItemId) {
    const QString path = playlistPath(playlistId) + QStringLiteral("/items/") + plex::pathSegment(itemId) +
                         QStringLiteral("/move");
    std::optional<Query> query;
    if (afterItemId) query = Query{{QStringLiteral("after"), *afterItemId}};
    co_await send("PUT", path, query);
}

QCoro::Task<void> PlexBackend::setPlaylistCover(QString playlistId, QByteArray picture) {
    co_await upload(playlistPath(playlistId) + QStringLiteral("/posters"), std::move(picture),
                    QStringLiteral("Cover upload failed (%1)"));
}

} // namespace app
