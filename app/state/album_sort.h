#pragma once

#include "app/state/settings_enums.h"

namespace app {

// The columns an album page sorts by.
enum class AlbumColumn { title, artist, year, added, library };

template <>
struct EnumNames<AlbumColumn> {
    static constexpr auto names = std::to_array<const char*>({"title", "artist", "year", "added", "library"});
};

// The column's label ("Title", "Artist", "Year", "Added", "Library"); the sort chip says "Date
// added" for the added column.
QString labelOf(AlbumColumn column);

// The order of an album page.
struct AlbumSort {
    AlbumColumn column = AlbumColumn::added;
    bool ascending = false;

    // The sort after a click on a column: the same column turns round; another one starts in its
    // own first direction, newest first for the year and the date added.
    AlbumSort next(AlbumColumn clicked) const;
    // A column in its own first direction: ascending, but newest first for the year and the date added.
    static AlbumSort startingWith(AlbumColumn column);

    friend bool operator==(const AlbumSort&, const AlbumSort&) = default;
};

} // namespace app
