#pragma once

#include "ks_core/models/artist_ref.h"
#include "ks_core/models/library.h"
#include "ks_core/models/time_values.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace ks {

struct Track;

// One album of a source. Its JSON form is also what a KS Server sends.
struct Album {
    QString id;
    QString title;
    QString sortTitle = title; // the title when the source has no sort form
    QString artistName;        // the album artist line
    std::optional<QString> artistId;
    QList<ArtistRef> artists; // album artists one by one
    bool compilation = false; // a various-artists compilation
    Library library;
    std::optional<QString> thumb;
    std::optional<qint64> year;
    QStringList genres;
    std::optional<double> rating; // 0 to 10
    std::optional<QString> summary;
    std::optional<TimePoint> added;
    std::optional<qint64> trackCount;
    std::optional<QString> narrator;
    std::optional<QString> series;
    std::optional<double> seriesPart;
    std::optional<QString> releaseType; // one of the names releaseTypeOf gives
    std::optional<qint64> originalYear;
    std::optional<QString> label;

    // The values copyWith may lay over an album; an absent one keeps the album's own.
    struct Replacements {
        std::optional<QList<ArtistRef>> artists;
        std::optional<bool> compilation;
        std::optional<QStringList> genres;
        std::optional<QString> label;
        std::optional<qint64> originalYear;
        std::optional<QString> releaseType;
    };
    Album copyWith(const Replacements& replacements) const;

    nlohmann::ordered_json toJson() const;
    // Fails with a JsonFormatError on a missing required key or a value of the wrong type;
    // "compilation" is yes only for JSON true and "addedMs" is no time unless it is an integer.
    static Album fromJson(const nlohmann::json& map);
    static Album fromJson(const nlohmann::ordered_json& map);

    // The album a track implies. The track must have an album id.
    static Album ofTrack(const Track& track);

    // The album artists, or one reference made from the artist line.
    QList<ArtistRef> credits() const;
    // The title, or "Unknown album" when it is blank.
    QString name() const;
};

} // namespace ks
