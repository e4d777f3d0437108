/*
 * Converts metadata fields to their stored names and back by searching one table, with case
 * counting in the lookup.
 */
#include "ks_core/models/metadata_field.h"

#include "ks_core/models/enum_names.h"

namespace ks {
namespace {

// A new field needs a row here and a larger size. Without the row its name comes out empty, with
// no compile error. With a size one too large, the spare row is zero-filled, and its null name
// would make an empty text read as title. Renaming a row would make the lookup of the old name
// give nothing.
constexpr EnumNameTable<MetadataField, 26> fieldNames{{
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

QString toString(MetadataField field) { return nameIn(fieldNames, field); }

std::optional<MetadataField> metadataFieldFromString(const QString& name) { return valueIn(fieldNames, name); }

} // namespace ks
