/*
 * Answers the button row's questions straight from the player and the stores, and sends clicks
 * back as detached tasks on the player. Nothing is kept but guarded pointers: the changed signals
 * of the player, state and settings are passed on as this object's own changed, and QML then reads
 * the properties again. Setting the stores can also supply the player, and the getters fall back
 * to a plain answer when a pointer is null.
 */
#include "app/ui/now_playing/bar/transport_row.h"

#include "app/commands/app_command.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/start/store_tree.h"
#include "ks_core/base/detached_task.h"

#include <algorithm>

namespace app {

TransportRowModel::TransportRowModel(QObject* parent) : QObject(parent) {}

TransportRowModel::~TransportRowModel() = default;

double TransportRowModel::gapFor(double width) {
    // A width of 304 leaves 60, so each gap is 10; 340 and wider give 16, 244 and narrower give 0.
    return std::clamp((width - 244) / 6, 0.0, 16.0);
}

int TransportRowModel::balance(bool leftShown, bool rightShown, bool visualizerShown) {
    // The left button alone gives -1, a slot at the end; all three shown give 1 + 1 - 1 = 1, a
    // slot at the start.
    return int(rightShown) + int(visualizerShown) - int(leftShown);
}

QObject* TransportRowModel::service() const { return player_.data(); }

void TransportRowModel::setService(QObject* service) { setPlayer(qobject_cast<PlayerService*>(service)); }

void TransportRowModel::setPlayer(PlayerService* player) {
    if (player == player_) return;
    if (player_) disconnect(player_, nullptr, this, nullptr);
    player_ = player;
    listen(player);
    Q_EMIT changed();
}

QObject* TransportRowModel::stores() const { return stores_.data(); }

void TransportRowModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    // The old stores are disconnected while their pointers are still held; otherwise a store that
    // lives on would keep raising changed here.
    for (QObject* old : {static_cast<QObject*>(state_.data()), static_cast<QObject*>(settings_.data())})
        if (old) disconnect(old, nullptr, this, nullptr);
    stores_ = tree;
    state_ = tree ? tree->reachAs<AppState>("AppState") : nullptr;
    // The filter is not listened to, since no property here depends on it; playPause reads it.
    filter_ = tree ? tree->reachAs<LibraryFilter>("LibraryFilter") : nullptr;
    settings_ = tree ? tree->reachAs<AppSettings>("AppSettings") : nullptr;
    listen(state_);
    listen(settings_);
    // Adopts the tree's player if none is set; a player set earlier stays. This comes after the
    // stores are in place because setPlayer raises changed at once, and listeners then read them
    // through the getters.
    if (!player_ && tree) setPlayer(tree->reachAs<PlayerService>("PlayerService"));
    Q_EMIT changed();
}

void TransportRowModel::listen(QObject* object) {
    // The text form of connect lets one function serve unrelated classes; the signal is looked up
    // by name at run time, so an object passed here must declare changed().
    if (object) connect(object, SIGNAL(changed()), this, SIGNAL(changed()));
}

bool TransportRowModel::hasTrack() const { return player_ && player_->currentEntry(); }
bool TransportRowModel::book() const { return player_ && player_->audiobookLoaded(); }
bool TransportRowModel::playing() const { return player_ && player_->playing(); }
bool TransportRowModel::shuffled() const { return player_ && player_->shuffled(); }
QString TransportRowModel::repeat() const { return toString(player_ ? player_->repeat() : RepeatMode::off); }
bool TransportRowModel::playEnabled() const { return player_ && state_ && state_->library(); }

QString TransportRowModel::tip(const QString& label, const QString& command) const {
    return settings_ ? commandTip(label, command, settings_->keymap()) : commandTip(label, command, Keymap());
}

QString TransportRowModel::shuffleTip() const { return tip(QStringLiteral("Shuffle"), QStringLiteral("playback.shuffle")); }

QString TransportRowModel::previousTip() const {
    return book() ? QStringLiteral("Back 15 s") : QStringLiteral("Previous");
}

QString TransportRowModel::nextTip() const {
    return book() ? QStringLiteral("Forward 30 s") : QStringLiteral("Next");
}

QString TransportRowModel::repeatTip() const {
    switch (player_ ? player_->repeat() : RepeatMode::off) {
    case RepeatMode::one: return QStringLiteral("Repeat one");
    case RepeatMode::all: return QStringLiteral("Repeat list");
    case RepeatMode::off: break;
    }
    return tip(QStringLiteral("Repeat"), QStringLiteral("playback.repeat"));
}

QString TransportRowModel::playLabel() const { return playing() ? QStringLiteral("Pause") : QStringLiteral("Play"); }

QString TransportRowModel::playTip() const { return tip(playLabel(), QStringLiteral("playback.playPause")); }

QString TransportRowModel::visualizerLabel(bool open) {
    return open ? QStringLiteral("Close visualizer") : QStringLiteral("Visualizer");
}

QString TransportRowModel::visualizerTip() const { return tip(visualizerLabel(false), QStringLiteral("view.visualizer")); }

QString TransportRowModel::closeVisualizerTip() const {
    return tip(visualizerLabel(true), QStringLiteral("view.visualizer"));
}

void TransportRowModel::toggleShuffle() {
    if (player_) ks::runDetached(player_->setShuffle(!player_->shuffled()), QStringLiteral("shuffle: "));
}

void TransportRowModel::previous() {
    if (hasTrack()) ks::runDetached(player_->previous(), QStringLiteral("previous track: "));
}

void TransportRowModel::next() {
    if (hasTrack()) ks::runDetached(player_->next(), QStringLiteral("next track: "));
}

void TransportRowModel::cycleRepeat() {
    if (player_) ks::runDetached(player_->cycleRepeat(), QStringLiteral("repeat: "));
}

void TransportRowModel::playPause() {
    // Passing this check means player_, state_ and the library are there, which the calls below
    // rely on.
    if (!playEnabled()) return;
    // The scope is read now, at the click.
    const QPointer<LibraryFilter> filter = filter_;
    ks::runDetached(player_->playPause(state_->library(),
                                       [filter]() -> ks::LibraryFilter {
                                           // No selection yields nullopt, which stays distinct
                                           // from the empty set of a selection without items.
                                           if (!filter || !filter->selected()) return std::nullopt;
                                           const QStringList items = filter->selected()->items();
                                           return QSet<QString>(items.begin(), items.end());
                                       }),
                    QStringLiteral("play or pause: "));
}

} // namespace app
