/*
 * Looks up the four stores in a store tree and moves the listener's change connections over to
 * them.
 */
#include "app/ui/collapsed/now_playing_stores.h"

#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/ratings_store.h"
#include "app/start/store_tree.h"

#include <initializer_list>

namespace app {

void NowPlayingStores::follow(StoreTree& tree, QObject* listener) {
    // Must run before the fields are overwritten, as they name the old senders. A store found
    // again would otherwise call the slot twice per change.
    for (QObject* old : std::initializer_list<QObject*>{player, settings, state, ratings})
        if (old) QObject::disconnect(old, nullptr, listener, nullptr);
    player = tree.reachAs<PlayerService>("PlayerService");
    settings = tree.reachAs<AppSettings>("AppSettings");
    state = tree.reachAs<AppState>("AppState");
    ratings = tree.reachAs<RatingsStore>("RatingsStore");
    // Connecting by name lets four unrelated types share one loop.
    for (QObject* object : std::initializer_list<QObject*>{player, settings, state, ratings})
        if (object) QObject::connect(object, SIGNAL(changed()), listener, SLOT(storeChanged()));
}

} // namespace app
