#include "app/ui/library/home/home_memory.h"

namespace app {

const QList<ks::Album>& HeroMemory::poolFor(const QList<ks::Album>& albums) {
    // Lists that share their items are the same list: a cached listing hands out the one it keeps.
    if (poolSource && poolSource->constData() == albums.constData() && poolSource->size() == albums.size())
        return pool;
    poolSource = albums;
    pool.clear();
    for (const ks::Album& album : albums)
        if (album.thumb && !album.thumb->isEmpty()) pool.append(album);
    return pool;
}

} // namespace app
