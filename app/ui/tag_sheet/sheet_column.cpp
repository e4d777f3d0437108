/*
 * Describes the tag sheet's columns in one table, from which their names, labels, fields and
 * widths are read. A row's position in the table is the numeric value of its `SheetColumn`, so a
 * lookup is a plain index and the list of all columns is a count over the rows. The rows must
 * therefore stay in the order of the enumerators. The groups at the end name their columns one by
 * one, so a new column joins none of them by itself.
 */
#include "app/ui/tag_sheet/sheet_column.h"

namespace app {

using ks::MetadataField;

namespace {

// A column with a set width; `flex`, `minWidth` and `bookOnly` keep their defaults. The field is
// optional because the file column has no metadata behind it.
SheetColumnInfo fixed(const char* name, const char* label, std::optional<MetadataField> field, int width,
                      bool numeric = false, bool extra = false, bool clearable = false) {
    SheetColumnInfo info;
    info.name = QString::fromLatin1(name);
    info.label = QString::fromLatin1(label);
    info.field = field;
    info.width = width;
    info.numeric = numeric;
    info.extra = extra;
    info.clearable = clearable;
    return info;
}

// A column with a flex factor and a least width. Its field is required, and `numeric` and
// `clearable` keep their defaults.
SheetColumnInfo flexible(const char* name, const char* label, MetadataField field, int flex, int minWidth,
                         bool extra = false, bool bookOnly = false) {
    SheetColumnInfo info;
    info.name = QString::fromLatin1(name);
    info.label = QString::fromLatin1(label);
    info.field = field;
    info.flex = flex;
    info.minWidth = minWidth;
    info.extra = extra;
    info.bookOnly = bookOnly;
    return info;
}

const QList<SheetColumnInfo>& table() {
    // The closing flags go by position and differ between the two helpers: "true, true, true" in a
    // fixed row means numeric, extra and clearable, while "false, true" in a flexible row means
    // not extra, but for books only.
    static const QList<SheetColumnInfo> infos{
        fixed("file", "File", std::nullopt, 250),
        fixed("track", "Track", MetadataField::trackNumber, 64, true),
        fixed("disc", "Disc", MetadataField::discNumber, 56, true),
        flexible("title", "Title", MetadataField::title, 5, 180),
        flexible("artist", "Artist", MetadataField::artist, 3, 140),
        flexible("album", "Album", MetadataField::album, 3, 140),
        flexible("albumArtist", "Album artist", MetadataField::albumArtist, 3, 140),
        fixed("year", "Year", MetadataField::year, 68, true),
        flexible("genre", "Genre", MetadataField::genres, 2, 120),
        flexible("composer", "Composer", MetadataField::composer, 3, 140),
        flexible("narrator", "Narrator", MetadataField::narrator, 2, 120, false, true),
        flexible("series", "Series", MetadataField::series, 2, 120, false, true),
        flexible("conductor", "Conductor", MetadataField::conductor, 2, 120, true),
        flexible("lyricist", "Lyricist", MetadataField::lyricist, 2, 120, true),
        flexible("grouping", "Grouping", MetadataField::grouping, 2, 120, true),
        flexible("discSubtitle", "Disc subtitle", MetadataField::discSubtitle, 2, 120, true),
        fixed("originalYear", "Original year", MetadataField::originalYear, 96, true, true, true),
        flexible("mood", "Mood", MetadataField::moods, 2, 120, true),
        fixed("bpm", "BPM", MetadataField::bpm, 64, true, true, true),
        flexible("comment", "Comment", MetadataField::comment, 3, 160, true),
    };
    return infos;
}

} // namespace

// Value 3 gives the "title" row, after file, track and disc. The index is not checked, so the
// column must have a row; the reference stays valid because the table is static.
const SheetColumnInfo& columnInfo(SheetColumn column) { return table()[static_cast<int>(column)]; }

const QList<SheetColumn>& allColumns() {
    static const QList<SheetColumn> columns = [] {
        QList<SheetColumn> all;
        for (int index = 0; index < table().size(); ++index) all.append(static_cast<SheetColumn>(index));
        return all;
    }();
    return columns;
}

QString toString(SheetColumn column) { return columnInfo(column).name; }

std::optional<SheetColumn> sheetColumnFromString(const QString& name) {
    // Compares the exact name, not the label: "albumArtist" is found, "Album artist" gives none.
    for (SheetColumn column : allColumns())
        if (columnInfo(column).name == name) return column;
    return std::nullopt;
}

QString columnLabel(SheetColumn column, bool books) {
    // Only the label changes for books; `toString` still answers "artist" for the column shown as
    // "Author".
    if (books) {
        if (column == SheetColumn::artist) return QStringLiteral("Author");
        if (column == SheetColumn::album) return QStringLiteral("Book");
        if (column == SheetColumn::track) return QStringLiteral("Part");
    }
    return columnInfo(column).label;
}

bool isNames(SheetColumn column) {
    return column == SheetColumn::composer || column == SheetColumn::conductor || column == SheetColumn::lyricist;
}

bool holdsNames(SheetColumn column) {
    // Wider than `isNames`: artist and album artist count here, but not there.
    return column == SheetColumn::artist || column == SheetColumn::albumArtist || isNames(column);
}

bool holdsGenres(SheetColumn column) { return column == SheetColumn::genre || column == SheetColumn::mood; }

} // namespace app
