/*
 * Asks the finder for similar names, then matches them against the library's artist listing; a
 * std::exception on the way is logged and yields an empty list.
 */
#include "app/start/similar_in_library.h"

#include "app/playback/radio_mix.h"
#include "app/state/library_listings.h"
#include "app/suggestions/suggestion_finder.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

namespace app {

// Parameters come by value so that the coroutine owns them across its suspensions.
QCoro::Task<QList<ks::Artist>> similarInLibrary(bool online, QPointer<SuggestionFinder> finder,
                                                QPointer<ks::MusicBackend> library, qint64 libraryVersion, QString name, ks::LibraryFilter libraries) {
    if (!online || !finder || !library) co_return QList<ks::Artist>();
    try {
        const QStringList names = co_await finder->similarArtistNames(name);
        // The library may be deleted during the wait above, which nulls its QPointer, so it is
        // tested again before being dereferenced.
        if (names.isEmpty() || !library) co_return QList<ks::Artist>();
        LibraryListings& listings = LibraryListings::of(*library, libraryVersion);
        const QList<ks::Artist> artists = co_await listings.artists(std::move(libraries));
        co_return artistsNamed(names, artists);
    } catch (const std::exception& failure) {
        // The radio goes on without similar artists.
        ks::debugLog(QStringLiteral("similar artists for a radio: ") + ks::messageOf(failure));
    }
    co_return QList<ks::Artist>();
}

} // namespace app
