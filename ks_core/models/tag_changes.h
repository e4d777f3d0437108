#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace ks {

// One set of tag edits for one audio file. An absent field leaves the file's tag as it is; an
// empty text or list removes the tag. The JSON form is stored with the waiting tag writes and
// sent to the KS Server as a track's changes; the cover bytes never go into it.
struct TagChanges {
    std::optional<QString> title;
    std::optional<QString> album;
    std::optional<QString> artist; // the artist line
    std::optional<QStringList> artists;
    std::optional<QString> albumArtist;
    std::optional<QStringList> albumArtists;
    std::optional<bool> compilation;
    std::optional<qint64> trackNumber;
    std::optional<qint64> discNumber;
    std::optional<qint64> year;
    std::optional<QStringList> genres;
    std::optional<QStringList> composers;
    std::optional<QString> narrator; // shares the composers' tag
    std::optional<QString> series;
    std::optional<QString> seriesPart; // as text, such as "2" or "1.5"
    std::optional<QStringList> conductors;
    std::optional<QStringList> lyricists;
    std::optional<QString> grouping;
    std::optional<QString> discSubtitle;
    std::optional<qint64> originalYear;
    std::optional<QStringList> moods;
    std::optional<QString> comment;
    std::optional<qint64> bpm;
    std::optional<QString> releaseType;
    std::optional<QString> label;
    bool removeCover = false;        // remove every picture, when no new cover is given
    std::optional<QByteArray> cover; // a new front cover as an encoded image

    friend bool operator==(const TagChanges&, const TagChanges&) = default;

    bool isEmpty() const;

    // The composers, or else the narrator, as single names (splitNames); nothing when neither is set.
    std::optional<QStringList> composerNames() const;

    // These changes with later ones laid over them.
    TagChanges then(const TagChanges& later) const;

    // Exactly the present fields, in their fixed order; "removeCover" only when set.
    nlohmann::ordered_json toJson() const;
    // Each key must hold its type or null, or the read fails with a JsonFormatError; "removeCover"
    // is set only by JSON true. The cover comes from where it was kept beside the JSON.
    static TagChanges fromJson(const nlohmann::json& map, const std::optional<QByteArray>& cover = std::nullopt);
    static TagChanges fromJson(const nlohmann::ordered_json& map,
                               const std::optional<QByteArray>& cover = std::nullopt);
};

} // namespace ks
