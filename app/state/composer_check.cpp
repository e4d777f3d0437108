/*
 * Reads the composers of the chosen libraries and stores whether there are any, per filter key. A
 * run first compares a key of the backend, its versions and the library choices with the last one,
 * and after the wait checks that its key is still the newest.
 */
#include "app/state/composer_check.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/library_listings.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <algorithm>

namespace app {

QCoro::Task<void> ComposerCheck::run(AppState& app, const LibraryFilter& filter, AppSettings& settings) {
    CombinedBackend* library = app.library();
    if (!library) co_return;
    ks::LibraryFilter selected;
    if (const std::optional<TextSet> chosen = filter.selected()) {
        const QStringList ids = chosen->items();
        selected = QSet<QString>(ids.begin(), ids.end());
    }
    QStringList books = settings.bookLibraries();
    // Sorted so that the same book libraries in another order give the same key.
    std::sort(books.begin(), books.end());
    const Key key{library, app.libraryVersion(), library->artistsVersion(),
                  LibraryListings::choiceKey(selected) + QLatin1Char('|') + books.join(QLatin1Char('\n'))};
    if (last_ == key) co_return;
    // Set before the wait, so an equal run that starts meanwhile returns at once.
    last_ = key;
    const std::weak_ptr<int> alive = alive_;
    const QString scope = app.filterKey();
    try {
        LibraryListings& listings = LibraryListings::of(*library, key.libraryVersion);
        const QList<ks::Artist> composers =
            co_await listings.musicComposers(selected, QSet<QString>(books.begin(), books.end()));
        // The alive test comes first: last_ is a member and may be read only while the object
        // exists.
        if (alive.expired() || last_ != key) co_return; // gone, or a newer run began meanwhile
        co_await settings.setHasComposers(scope, !composers.isEmpty());
    } catch (...) {
        if (alive.expired()) co_return;
        ks::debugLog(QStringLiteral("composers not read: ") + ks::messageOf(std::current_exception()));
    }
}

} // namespace app
