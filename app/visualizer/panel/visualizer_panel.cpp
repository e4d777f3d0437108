/*
 * Supplies the visualizer panel with its values and carries out its actions, on top of the
 * settings, the player and the preset library. Most getters read those objects afresh and fall
 * back to a default while they are absent; the panel itself keeps just passing states such as
 * hover, the open card and the forced tunnel. Actions that write to the settings or the library
 * emit nothing themselves: the change comes back through the signals connected in `setStores` and
 * `setPresets` and leaves as `changed`. Stores, presets and feed may be set in any order, but
 * `prepareTunnel` passes on what is there when it runs.
 */
#include "app/visualizer/panel/visualizer_panel.h"

#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/state/app_settings.h"
#include "ks_core/base/thousands.h"
#include "app/ui/now_playing/bar/now_playing_art.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "app/visualizer/tunnel_painter/tunnel_view.h"
#include "app/visualizer/analysis/visualizer_feed.h"

#include "ks_core/base/detached_task.h"

namespace app {

VisualizerPanelState::VisualizerPanelState(QObject* parent) : QObject(parent) {}

VisualizerPanelState::~VisualizerPanelState() = default;

QObject* VisualizerPanelState::stores() const { return stores_; }

void VisualizerPanelState::setStores(QObject* stores) {
    // An object of another type casts to null and is handled like clearing the stores.
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    // Must run while `settings_` still points to the old object; afterwards its signals could no
    // longer be cut and would go on refreshing this panel.
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    stores_ = tree;
    settings_ = tree ? tree->reachAs<AppSettings>("AppSettings") : nullptr;
    player_ = tree ? tree->reachAs<PlayerService>("PlayerService") : nullptr;
    // Every change of the settings (the switches, the speed, auto-next, favourites and hidden
    // presets) rebuilds the panel.
    if (settings_) connect(settings_, &AppSettings::changed, this, &VisualizerPanelState::changed);
    Q_EMIT storesChanged();
    Q_EMIT changed();
    loadIfShown();
}

QObject* VisualizerPanelState::presets() const { return presets_; }

void VisualizerPanelState::setPresets(QObject* presets) {
    auto* given = qobject_cast<MilkdropPresets*>(presets);
    if (given == presets_) return;
    // Without this, a library that is taken away and later given back would be connected twice and
    // announce each change twice.
    if (presets_) disconnect(presets_, nullptr, this, nullptr);
    presets_ = given;
    // Every change the library announces (history, scan progress, readiness) rebuilds the panel.
    if (presets_) connect(presets_, &MilkdropPresets::changed, this, &VisualizerPanelState::changed);
    Q_EMIT presetsChanged();
    Q_EMIT changed();
    loadIfShown();
}

void VisualizerPanelState::loadIfShown() {
    // Asked once the values the panel is made with are all in: a panel made in tunnel mode never
    // starts the scan, whichever of its values came first.
    QMetaObject::invokeMethod(this, [this] {
        // These conditions are read when the queued call runs, not when it was posted, so they see
        // the values set in between. Passing `this` as the context drops the call if the panel is
        // destroyed first.
        if (tunnel() || !presets_ || presets_->ready()) return;
        ks::runDetached(presets_->load(), QStringLiteral("milkdrop presets: "));
    }, Qt::QueuedConnection);
}

bool VisualizerPanelState::ready() const { return presets_ && presets_->ready(); }
// Stays false until the library is ready, so an unfinished scan is not shown as an empty library.
bool VisualizerPanelState::empty() const { return ready() && presets_->all().isEmpty(); }
bool VisualizerPanelState::unpacking() const { return presets_ && presets_->unpacking(); }

QString VisualizerPanelState::unpackText() const {
    return presets_ ? unpackLine(presets_->unpacked(), presets_->toUnpack()) : unpackLine(0, 0);
}

QString VisualizerPanelState::unpackLine(int unpacked, int toUnpack) {
    const QString line = QStringLiteral("Setting up presets…");
    // A total of 0 gives the bare line; 40 of 300 gives "Setting up presets… 40 of 300".
    if (toUnpack <= 0) return line;
    return line + QLatin1Char(' ') + ks::thousands(unpacked) + QStringLiteral(" of ") + ks::thousands(toUnpack);
}

bool VisualizerPanelState::hasCurrent() const { return presets_ && presets_->current().has_value(); }

QString VisualizerPanelState::presetName() const {
    const auto shown = presets_ ? presets_->current() : std::nullopt;
    // With no current preset, a general label stands in for the name.
    return shown ? shown->name() : QStringLiteral("Presets");
}

// Going back needs an earlier place in the history, so it is off at position 0. Going on needs
// just a preset in the library, even at the newest place.
bool VisualizerPanelState::canGoBack() const { return presets_ && presets_->position() > 0; }
bool VisualizerPanelState::canGoOn() const { return presets_ && !presets_->all().isEmpty(); }

bool VisualizerPanelState::favorite() const {
    const auto shown = presets_ ? presets_->current() : std::nullopt;
    // `shown` can hold a value only when `presets_` is set, so the pointer needs no second check
    // here or in the actions below.
    return shown && presets_->isFavorite(*shown);
}

QString VisualizerPanelState::favoriteTip() const {
    return favorite() ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites");
}

void VisualizerPanelState::previous() {
    // The condition is tested here too, so a call that does not come from an enabled button is
    // harmless; it also covers a missing library.
    if (canGoBack()) presets_->previous();
}

void VisualizerPanelState::next() {
    if (canGoOn()) presets_->next();
}

void VisualizerPanelState::toggleFavorite() {
    const auto shown = presets_ ? presets_->current() : std::nullopt;
    // The new state is the opposite of the library's state at the click, not of what was last
    // drawn.
    if (shown) ks::runDetached(presets_->setFavorite(*shown, !presets_->isFavorite(*shown)), QStringLiteral("milkdrop favorites: "));
}

void VisualizerPanelState::hideCurrent() {
    const auto shown = presets_ ? presets_->current() : std::nullopt;
    // Asks for the hiding and nothing else; no step to another preset is made here.
    if (shown) ks::runDetached(presets_->setHidden(*shown), QStringLiteral("milkdrop hidden: "));
}

QObject* VisualizerPanelState::feed() const { return feed_; }

void VisualizerPanelState::setFeed(QObject* feed) {
    auto* given = qobject_cast<VisualizerFeed*>(feed);
    if (given == feed_) return;
    feed_ = given;
    Q_EMIT feedChanged();
}

void VisualizerPanelState::setForceTunnel(bool on) {
    if (on == forceTunnel_) return;
    // Turning to the forced tunnel closes the presets card.
    if (on) presetsOpen_ = false;
    forceTunnel_ = on;
    Q_EMIT changed();
    loadIfShown();
}

bool VisualizerPanelState::tunnel() const {
    // The forced tunnel wins over the saved kind. Without settings and without force the answer is
    // false, the Milkdrop side.
    return forceTunnel_ || (settings_ && settings_->visualizerKind() == QLatin1String("tunnel"));
}

void VisualizerPanelState::setHovered(bool on) {
    if (on == hovered_) return;
    hovered_ = on;
    Q_EMIT changed();
}

void VisualizerPanelState::setKnobActive(bool on) {
    if (on == knobActive_) return;
    knobActive_ = on;
    Q_EMIT changed();
}

int VisualizerPanelState::speed() const { return settings_ ? settings_->visualizerSpeed() : defaultSpeed; }
bool VisualizerPanelState::mouse() const { return settings_ && settings_->visualizerMouse(); }
// Roll and auto-next count as on while there are no settings, whereas the mouse counts as off;
// hence the different forms of these tests.
bool VisualizerPanelState::roll() const { return !settings_ || settings_->visualizerRoll(); }
bool VisualizerPanelState::autoNext() const { return !settings_ || settings_->milkdropAutoNext(); }

QString VisualizerPanelState::autoNextTip() const {
    // The tip names what a click would do, so it describes the opposite of the present state.
    return autoNext() ? QStringLiteral("Stay on this preset") : QStringLiteral("Change preset every 30 seconds");
}

QObject* VisualizerPanelState::player() const { return player_; }

void VisualizerPanelState::openPanel(bool importing) {
    presetsOpen_ = true;
    // There is no test for an open card: calling this again switches an open card between browsing
    // and importing.
    importing_ = importing;
    Q_EMIT changed();
}

void VisualizerPanelState::closePanel() {
    // Importing keeps its value until the card is next opened.
    if (!presetsOpen_) return;
    presetsOpen_ = false;
    Q_EMIT changed();
}

void VisualizerPanelState::setSpeed(int speed) {
    // The new speed is not kept here: `speed()` goes on giving the settings' value until the write
    // has changed it. Without settings the call does nothing.
    if (settings_) ks::runDetached(settings_->setVisualizerSpeed(speed), QStringLiteral("visualizer speed: "));
}

void VisualizerPanelState::setMouse(bool on) {
    if (settings_) ks::runDetached(settings_->setVisualizerMouse(on), QStringLiteral("visualizer mouse: "));
}

void VisualizerPanelState::setRoll(bool on) {
    if (settings_) ks::runDetached(settings_->setVisualizerRoll(on), QStringLiteral("visualizer roll: "));
}

void VisualizerPanelState::toggleAutoNext() {
    if (settings_) ks::runDetached(settings_->setMilkdropAutoNext(!autoNext()), QStringLiteral("milkdrop auto-next: "));
}

void VisualizerPanelState::prepareTunnel(QObject* view) {
    auto* tunnel = qobject_cast<TunnelView*>(view);
    if (!tunnel) return;
    // The view receives the player and feed as they are now. `setStores` and `setFeed` do not pass
    // later ones on, so a view prepared earlier keeps what it was given.
    tunnel->setPlayer(player_);
    tunnel->setFeed(feed_);
    // The function is stored in the view, which may outlive both the panel and the stores, so it
    // captures a guarded pointer instead of `this`.
    QPointer<StoreTree> stores = stores_;
    tunnel->artFor = [stores](const ks::Track& track) -> std::optional<QUrl> {
        // Looked up on each call, so the library used is the one present when a track needs its
        // art; with no stores or state, a null library is passed.
        auto* state = stores ? stores->reachAs<AppState>("AppState") : nullptr;
        return NowPlayingArt::artFor(state ? state->library() : nullptr, track.thumb);
    };
}

} // namespace app
