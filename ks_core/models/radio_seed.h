#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace ks {

struct Album;
struct Artist;
struct Track;

enum class RadioKind { track, album, artist, genre };

// The kind's name, its JSON form ("track").
QString toString(RadioKind kind);
std::optional<RadioKind> radioKindFromString(const QString& name);

// What a radio starts from. Its JSON form is kept by the saved radios and the saved queue.
struct RadioSeed {
    RadioKind kind = RadioKind::track;
    QString id; // of the track, album or artist; the genre's name for a genre
    QString title;
    std::optional<QString> thumb;
    std::optional<QString> artistId;
    std::optional<QString> artistName;
    std::optional<QString> albumId;
    QStringList genres;

    static RadioSeed track(const Track& track);
    static RadioSeed album(const Album& album);
    static RadioSeed artist(const Artist& artist);
    static RadioSeed genre(const QString& name);

    friend bool operator==(const RadioSeed&, const RadioSeed&) = default;

    // All eight keys, absent values as null.
    nlohmann::ordered_json toJson() const;
    // Nothing when the value is not an object, "kind" is not one of the four names or "id" or
    // "title" is not a text, so that a saved radio that cannot be read is skipped. A present
    // "thumb", "artistId", "artistName" or "albumId" that is not a text fails with a
    // JsonFormatError; "genres" keeps only its texts.
    static std::optional<RadioSeed> fromJson(const nlohmann::json& value);
    static std::optional<RadioSeed> fromJson(const nlohmann::ordered_json& value);
};

} // namespace ks
