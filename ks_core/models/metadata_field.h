#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>

#include <optional>

namespace ks {

// The editable metadata fields. The names are also their stored form (the kept-tags database
// keys kept values by them), so they never change.
enum class MetadataField {
    title,
    sortTitle,
    artist,
    album,
    albumArtist,
    year,
    trackNumber,
    discNumber,
    genres,
    summary,
    composer,
    narrator,
    series,
    seriesPart,
    compilation,
    conductor,
    lyricist,
    grouping,
    discSubtitle,
    originalYear,
    moods,
    comment,
    bpm,
    releaseType,
    label,
    rating,
};

QString toString(MetadataField field);
std::optional<MetadataField> metadataFieldFromString(const QString& name);

inline size_t qHash(MetadataField field, size_t seed = 0) { return ::qHash(static_cast<int>(field), seed); }

using MetadataFieldSet = QSet<MetadataField>;

} // namespace ks
