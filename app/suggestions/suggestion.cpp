/*
 * Builds the web links, the search phrase and the saved form of a suggestion. Both page links go
 * through one helper that escapes the id, and the album link is none when the release group id is
 * unset or empty. Saving leaves out optional texts that are unset. Reading takes an entry that is
 * missing or not a text as empty or unset, so a damaged entry does not spoil its neighbours.
 */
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

// The MusicBrainz web site, whose pages the suggestions link to.
const char* const musicBrainzWebHost = "musicbrainz.org";

QUrl musicBrainzPage(const char* kind, const QString& id) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(musicBrainzWebHost));
    // The id is escaped first, so a slash or question mark in it stays inside its one path
    // segment. TolerantMode then keeps those escapes; the default mode would take each percent
    // sign literally and escape it again.
    url.setPath(QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id)),
                QUrl::TolerantMode);
    return url;
}

} // namespace

QUrl Suggestion::artistPage() const { return musicBrainzPage("artist", artistId); }

std::optional<QUrl> Suggestion::albumPage() const {
    if (!releaseGroupId || releaseGroupId->isEmpty()) return std::nullopt;
    return musicBrainzPage("release-group", *releaseGroupId);
}

QString Suggestion::searchQuery() const {
    if (!albumTitle || albumTitle->isEmpty()) return name;
    return name + QLatin1Char(' ') + *albumTitle;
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
    // Anything but an object gives a suggestion whose texts are all empty or unset.
    if (!json.is_object()) return made;
    made.artistId = textAt(json, "artistId").value_or(QString());
    made.name = textAt(json, "name").value_or(QString());
    made.seed = textAt(json, "seed").value_or(QString());
    made.albumTitle = textAt(json, "albumTitle");
    made.releaseGroupId = textAt(json, "releaseGroupId");
    made.coverUrl = textAt(json, "coverUrl");
    return made;
}

bool isWebAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

} // namespace app
