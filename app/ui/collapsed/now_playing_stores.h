#pragma once

#include <QObject>
#include <QPointer>

namespace app {

class AppSettings;
class AppState;
class PlayerService;
class RatingsStore;
class StoreTree;

// The stores a now-playing view reads: the player, the settings, the app's state and the ratings.
struct NowPlayingStores {
    QPointer<PlayerService> player;
    QPointer<AppSettings> settings;
    QPointer<AppState> state;
    QPointer<RatingsStore> ratings;

    // Takes the stores of `tree`, and has each one's changes call the listener's storeChanged()
    // slot, after letting go of the stores taken before.
    void follow(StoreTree& tree, QObject* listener);
};

} // namespace app
