#include "app/state/album_sort.h"

namespace app {

AlbumSort AlbumSort::next(AlbumColumn clicked) const {
    if (clicked == column) return {column, !ascending};
    const bool newestFirst = clicked == AlbumColumn::year || clicked == AlbumColumn::added;
    return {clicked, !newestFirst};
}

} // namespace app
