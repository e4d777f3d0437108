#include "app/suggestions/suggestion.h"

namespace app {

namespace {

std::optional<QString> textAt(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

void putText(nlohmann::ordered_json& json, const char* key, const std::optional<QString>& value) {
    if (value) json[key] = value->toStdString();
}

} // namespace

QUrl Suggestion::artistPage() const {
    QUrl url(QStringLiteral("https://musicbrainz.org"));
    url.setPath(QStringLiteral("/artist/") + artistId);
    return url;
}

std::optional<QUrl> Suggestion::albumPage() const {
    if (!releaseGroupId || releaseGroupId->isEmpty()) return std::nullopt;
    QUrl url(QStringLiteral("https://musicbrainz.org"));
    url.setPath(QStringLiteral("/release-group/") + *releaseGroupId);
    return url;
}

nlohmann::ordered_json Suggestion::toJson() const {
    nlohmann::ordered_json json = {
        {"artistId", artistId.toStdString()}, {"name", name.toStdString()}, {"seed", seed.toStdString()}};
    putText(json, "albumTitle", albumTitle);
    putText(json, "releaseGroupId", releaseGroupId);
    putText(json, "coverUrl", coverUrl);
    return json;
}

Suggestion Suggestion::fromJson(const nlohmann::json& json) {
    Suggestion made;
    if (!json.is_object()) return made;
    made.artistId = textAt(json, "artistId").value_or(QString());
    made.name = textAt(json, "name").value_or(QString());
    made.seed = textAt(json, "seed").value_or(QString());
    made.albumTitle = textAt(json, "albumTitle");
    made.releaseGroupId = textAt(json, "releaseGroupId");
    made.coverUrl = textAt(json, "coverUrl");
    return made;
}

const QList<ListenService>& listenServices() {
    static const QList<ListenService> all = {ListenService::spotify, ListenService::tidal, ListenService::appleMusic,
                                             ListenService::youtubeMusic};
    return all;
}

QString labelOf(ListenService service) {
    switch (service) {
    case ListenService::spotify: return QStringLiteral("Spotify");
    case ListenService::tidal: return QStringLiteral("Tidal");
    case ListenService::appleMusic: return QStringLiteral("Apple Music");
    case ListenService::youtubeMusic: return QStringLiteral("YouTube Music");
    }
    return {};
}

QString toString(ListenService service) {
    switch (service) {
    case ListenService::spotify: return QStringLiteral("spotify");
    case ListenService::tidal: return QStringLiteral("tidal");
    case ListenService::appleMusic: return QStringLiteral("appleMusic");
    case ListenService::youtubeMusic: return QStringLiteral("youtubeMusic");
    }
    return {};
}

std::optional<ListenService> listenServiceFromString(const QString& name) {
    for (ListenService service : listenServices())
        if (toString(service) == name) return service;
    return std::nullopt;
}

bool isWebAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

} // namespace app
