#pragma once

#include "ks_core/models/artist_ref.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/library.h"
#include "ks_core/models/optional_real.h"
#include "ks_core/models/time_values.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace ks {

// One playable item of a source. Its JSON form is also a file and wire format (the saved queue,
// the play history, the KS Server's answers), so keys, types and omission rules are fixed.
//
// Two tracks are the same track when their ids are equal; there is deliberately no operator==.
// Lists of library size hold one of these per track: the optional reals take 8 bytes each
// (OptionalReal), not the 16 of std::optional<double>.
struct Track {
    QString id;
    QString title;
    QString sortTitle = title; // the title when the source has no sort form
    QString artistName;        // the artist line as one text
    QList<ArtistRef> artists;  // the performing artists one by one
    QString albumTitle;
    std::optional<QString> albumId;
    std::optional<QString> artistId;
    std::optional<QString> albumArtist; // the album artist line
    QList<ArtistRef> albumArtists;
    Duration duration{};
    QString mediaKey; // the file path for local files, the item or media-part key for servers
    Library library;
    std::optional<QString> thumb; // the source's key of the picture
    std::optional<qint64> index;  // track number on its disc
    std::optional<qint64> discNumber;
    std::optional<qint64> year;
    std::optional<QString> codec;
    std::optional<qint64> bitrate; // kbit/s
    std::optional<double> rating;  // 0 to 10, ten half stars; absent is unrated
    std::optional<qint64> sampleRate;
    std::optional<qint64> bitDepth;
    OptionalReal gain;      // ReplayGain track gain, dB
    OptionalReal albumGain; // dB
    OptionalReal peak;      // linear, 1.0 is full scale
    OptionalReal albumPeak;
    std::optional<TimePoint> lastPlayed;
    std::optional<qint64> playCount;
    std::optional<TimePoint> added;
    std::optional<QString> file;
    QStringList genres;
    QList<Credit> contributors; // in the source's order
    std::optional<QString> work;
    std::optional<QString> movementName;
    std::optional<qint64> movementNumber;
    std::optional<qint64> movementCount;
    std::optional<QString> grouping;
    std::optional<QString> series;
    OptionalReal seriesPart; // may be fractional, such as 1.5
    std::optional<QString> discSubtitle;
    std::optional<qint64> originalYear;
    QStringList moods;
    std::optional<QString> comment;
    std::optional<qint64> bpm;

    // The values copyWith may lay over a track; an absent one keeps the track's own, so these
    // fields can be set this way but never cleared.
    struct Replacements {
        std::optional<QList<ArtistRef>> albumArtists;
        std::optional<double> albumGain;
        std::optional<double> albumPeak;
        std::optional<QList<ArtistRef>> artists;
        std::optional<qint64> bitDepth;
        std::optional<qint64> bitrate;
        std::optional<qint64> bpm;
        std::optional<QString> comment;
        std::optional<QList<Credit>> contributors;
        std::optional<QString> discSubtitle;
        std::optional<double> gain;
        std::optional<QStringList> genres;
        std::optional<QString> grouping;
        std::optional<QStringList> moods;
        std::optional<qint64> movementCount;
        std::optional<QString> movementName;
        std::optional<qint64> movementNumber;
        std::optional<qint64> originalYear;
        std::optional<double> peak;
        std::optional<qint64> sampleRate;
        std::optional<QString> series;
        std::optional<double> seriesPart;
        std::optional<QString> work;
    };
    Track copyWith(const Replacements& replacements) const;

    nlohmann::ordered_json toJson() const;
    // toJson with only the composer credits kept: the form of the saved queue and audiobook records.
    nlohmann::ordered_json toSavedJson() const;
    // Fails with a JsonFormatError on a missing required key or a value of the wrong type, except
    // where the form is tolerant: the time keys, the legacy "composer" text and credit roles.
    static Track fromJson(const nlohmann::json& map);
    static Track fromJson(const nlohmann::ordered_json& map);

    QList<Credit> contributorsAs(CreditRole role) const;
    QList<Credit> composers() const { return contributorsAs(CreditRole::composer); }
    // The composers' names, each once, joined with ", "; nothing without a composer credit.
    std::optional<QString> composer() const;
    // The performing artists, or one reference made from the artist line.
    QList<ArtistRef> credits() const;
    // The album title, or "Unknown album" when it is blank.
    QString albumName() const;
};

} // namespace ks
