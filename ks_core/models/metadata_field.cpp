#include "ks_core/models/metadata_field.h"

#include <array>
#include <utility>

namespace ks {
namespace {

constexpr std::array<std::pair<MetadataField, const char*>, 26> fieldNames{{
    {MetadataField::title, "title"},
    {MetadataField::sortTitle, "sortTitle"},
    {MetadataField::artist, "artist"},
    {MetadataField::album, "album"},
    {MetadataField::albumArtist, "albumArtist"},
    {MetadataField::year, "year"},
    {MetadataField::trackNumber, "trackNumber"},
    {MetadataField::discNumber, "discNumber"},
    {MetadataField::genres, "genres"},
    {MetadataField::summary, "summary"},
    {MetadataField::composer, "composer"},
    {MetadataField::narrator, "narrator"},
    {MetadataField::series, "series"},
    {MetadataField::seriesPart, "seriesPart"},
    {MetadataField::compilation, "compilation"},
    {MetadataField::conductor, "conductor"},
    {MetadataField::lyricist, "lyricist"},
    {MetadataField::grouping, "grouping"},
    {MetadataField::discSubtitle, "discSubtitle"},
    {MetadataField::originalYear, "originalYear"},
    {MetadataField::moods, "moods"},
    {MetadataField::comment, "comment"},
    {MetadataField::bpm, "bpm"},
    {MetadataField::releaseType, "releaseType"},
    {MetadataField::label, "label"},
    {MetadataField::rating, "rating"},
}};

} // namespace

QString toString(MetadataField field) {
    for (const auto& [value, name] : fieldNames)
        if (value == field) return QLatin1String(name);
    return {};
}

std::optional<MetadataField> metadataFieldFromString(const QString& name) {
    for (const auto& [value, known] : fieldNames)
        if (name == QLatin1String(known)) return value;
    return std::nullopt;
}

} // namespace ks
