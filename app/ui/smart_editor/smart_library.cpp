/*
 * Fills one value with the tracks and albums of a library revision, taken from the listings shared
 * for it; an exception from either await leaves the coroutine, so no half-filled value is
 * returned.
 */
#include "app/ui/smart_editor/smart_library.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/library_listings.h"

namespace app {

QCoro::Task<SmartLibrary> smartLibrary(CombinedBackend& backend, qint64 revision) {
    LibraryListings& listings = LibraryListings::of(backend, revision);
    // Both reads start before either is awaited.
    QCoro::Task<QList<ks::Track>> tracksRead = listings.tracks(std::nullopt);
    QCoro::Task<QList<ks::Album>> albumsRead = listings.albums(std::nullopt);
    SmartLibrary library;
    library.tracks = co_await std::move(tracksRead);
    library.albums = co_await std::move(albumsRead);
    co_return library;
}

} // namespace app
