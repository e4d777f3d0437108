/*
 * Names the album columns and decides the sort a column click leads to, using startingWith()
 * whenever the column changes.
 */
#include "app/state/album_sort.h"

namespace app {

QString labelOf(AlbumColumn column) {
    switch (column) {
    case AlbumColumn::title: return QStringLiteral("Title");
    case AlbumColumn::artist: return QStringLiteral("Artist");
    case AlbumColumn::year: return QStringLiteral("Year");
    case AlbumColumn::added: return QStringLiteral("Added");
    case AlbumColumn::library: return QStringLiteral("Library");
    }
    return {};
}

AlbumSort AlbumSort::next(AlbumColumn clicked) const {
    if (clicked == column) return {column, !ascending};
    return startingWith(clicked);
}

AlbumSort AlbumSort::startingWith(AlbumColumn column) {
    // From title ascending, a click on year gives year descending, and a second click gives year
    // ascending.
    const bool newestFirst = column == AlbumColumn::year || column == AlbumColumn::added;
    return {column, !newestFirst};
}

} // namespace app
