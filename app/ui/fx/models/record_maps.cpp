/*
 * Converts library records to variant maps and back, with JSON text as the bridge between the
 * nlohmann and Qt types. Albums, tracks and artists go out through their own toJson and come back
 * through readRecord, which turns a failed conversion into none. Playlists skip JSON: their fields
 * are copied by hand in both directions, so a new playlist field has to be added to playlistMap
 * and playlistFrom alike.
 */
#include "app/ui/fx/models/record_maps.h"

#include <QJsonDocument>

namespace app {

// QVariantMap sorts by key, so the order kept by ordered_json is lost here. JSON that is not an
// object gives an empty map.
QVariantMap recordMap(const nlohmann::ordered_json& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json.dump())).toVariant().toMap();
}

nlohmann::json recordJson(const QVariantMap& map) {
    const QByteArray text = QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
    // With exceptions turned off, text that does not parse gives a discarded value, which fails
    // the is_object test in readRecord.
    return nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

namespace {
template <typename Record>
std::optional<Record> readRecord(const QVariantMap& map) {
    const nlohmann::json json = recordJson(map);
    if (!json.is_object()) return std::nullopt;
    try {
        return Record::fromJson(json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
} // namespace

QVariantMap albumMap(const ks::Album& album) {
    return recordMap(album.toJson());
}

QVariantMap trackMap(const ks::Track& track) {
    return recordMap(track.toJson());
}

QVariantMap artistMap(const ks::Artist& artist) {
    return recordMap(artist.toJson());
}

QVariantMap playlistMap(const ks::Playlist& playlist) {
    QVariantMap map{{QStringLiteral("id"), playlist.id},
                    {QStringLiteral("title"), playlist.title},
                    {QStringLiteral("trackCount"), playlist.trackCount},
                    {QStringLiteral("smart"), playlist.smart}};
    if (playlist.thumb) map.insert(QStringLiteral("thumb"), *playlist.thumb);
    if (playlist.summary) map.insert(QStringLiteral("summary"), *playlist.summary);
    return map;
}

std::optional<ks::Album> albumFrom(const QVariantMap& map) {
    return readRecord<ks::Album>(map);
}

std::optional<ks::Track> trackFrom(const QVariantMap& map) {
    return readRecord<ks::Track>(map);
}

std::optional<ks::Artist> artistFrom(const QVariantMap& map) {
    return readRecord<ks::Artist>(map);
}

std::optional<ks::Playlist> playlistFrom(const QVariantMap& map) {
    // The id must be present as a string. A missing title becomes empty, a missing trackCount 0
    // and a missing smart false.
    if (map.value(QStringLiteral("id")).typeId() != QMetaType::QString) return std::nullopt;
    ks::Playlist playlist;
    playlist.id = map.value(QStringLiteral("id")).toString();
    playlist.title = map.value(QStringLiteral("title")).toString();
    if (map.contains(QStringLiteral("thumb"))) playlist.thumb = map.value(QStringLiteral("thumb")).toString();
    if (map.contains(QStringLiteral("summary"))) playlist.summary = map.value(QStringLiteral("summary")).toString();
    playlist.trackCount = map.value(QStringLiteral("trackCount")).toLongLong();
    playlist.smart = map.value(QStringLiteral("smart")).toBool();
    return playlist;
}

} // namespace app
