#pragma once

#include "ks_core/models/metadata_field.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace app {

// The tag sheet's columns, in the order in which they are offered, shown, checked and stored.
enum class SheetColumn {
    file,
    track,
    disc,
    title,
    artist,
    album,
    albumArtist,
    year,
    genre,
    composer,
    narrator,
    series,
    conductor,
    lyricist,
    grouping,
    discSubtitle,
    originalYear,
    mood,
    bpm,
    comment,
};

inline size_t qHash(SheetColumn column, size_t seed = 0) { return ::qHash(static_cast<int>(column), seed); }

// What the grid and the model know of a column: its heading, whether it is offered only on
// request or only in a book sheet, the field it edits, its kind of value and its width (a fixed
// width, or a share of what remains with a smallest width).
struct SheetColumnInfo {
    QString name;
    QString label;
    bool extra = false;
    bool clearable = false;
    std::optional<ks::MetadataField> field;
    bool numeric = false;
    bool bookOnly = false;
    std::optional<int> width;
    int flex = 0;
    int minWidth = 0;
};

const SheetColumnInfo& columnInfo(SheetColumn column);
// Every column in declaration order.
const QList<SheetColumn>& allColumns();

QString toString(SheetColumn column);
std::optional<SheetColumn> sheetColumnFromString(const QString& name);

// The heading the model names a column by in its messages: a book sheet reads "Author", "Book"
// and "Part" for the artist, album and track columns.
QString columnLabel(SheetColumn column, bool books);

// Composer, conductor and lyricist: lists of names like the artist columns.
bool isNames(SheetColumn column);
// The columns stored as a list of names (artist, album artist and the isNames columns).
bool holdsNames(SheetColumn column);
// Genre and mood: lists of items joined with ", ".
bool holdsGenres(SheetColumn column);

} // namespace app
