/*
 * Chooses one connected server as home and runs a single turned-off sync against it. Every
 * update() picks again from the current backends, and the sync is replaced only when the choice
 * differs. The store's hook hands each change to the running sync, or to the stored queue of the
 * last home when there is none.
 */
#include "app/backends/ksserver/ks_home.h"

#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_turned_off_sync.h"
#include "app/sources/app_state.h"
#include "app/state/preferences.h"
#include "ks_core/base/detached_task.h"

namespace app {

KsHome::KsHome(AppState& state, TurnedOff& store, Preferences& preferences, QObject* parent)
    : KsHome([&state] { return state.serverBackends(); }, store, preferences, ks::Clock::system(), parent) {
    connect(&state, &AppState::changed, this, &KsHome::update);
}

KsHome::KsHome(Backends backends, TurnedOff& store, Preferences& preferences, ks::Clock& clock, QObject* parent)
    : QObject(parent), backends_(std::move(backends)), store_(store), preferences_(preferences), clock_(clock) {
    store_.setChangeHook([this](const QList<TurnedOffChange>& changes) { changed(changes); });
    update();
}

KsHome::~KsHome() {
    // The hook captures this object, so it has to go before the object does.
    store_.setChangeHook({});
    if (sync_) sync_->stop();
}

KsServerBackend* KsHome::home() const { return home_.data(); }

KsServerBackend* KsHome::of(const QList<ks::MusicBackend*>& backends) {
    KsServerBackend* first = nullptr;
    for (ks::MusicBackend* backend : backends) {
        auto* server = qobject_cast<KsServerBackend*>(backend);
        if (!server || !server->me()) continue;
        const QStringList features = server->features();
        if (!features.contains(QStringLiteral("state-turned-off")) || !features.contains(QStringLiteral("events"))) continue;
        if (server->me()->owner) return server;
        // Only remembered, as an owner's server later in the list still wins: for member, member,
        // owner the third is returned.
        if (!first) first = server;
    }
    return first;
}

void KsHome::update() {
    KsServerBackend* home = of(backends_());
    // When the home backend was destroyed, home_ has turned null by itself and equals a null
    // choice, yet its sync still runs. The second test lets that case through to be stopped.
    if (home == home_ && (home || !sync_)) return;
    if (sync_) {
        sync_->stop();
        sync_.reset();
    }
    home_ = home;
    if (!home) return; // "ksserver.home" keeps the last home for the changes made meanwhile
    ks::runDetached(preferences_.setString(QString::fromLatin1(homeKey), home->sourceId()),
                    QStringLiteral("turned off, home not kept: "));
    sync_ = std::make_unique<KsTurnedOffSync>(*home, store_, preferences_, clock_);
    ks::runDetached(sync_->start(), QStringLiteral("turned off: "));
}

void KsHome::changed(const QList<TurnedOffChange>& changes) {
    // A sync can outlive its backend until the next update(), so both are checked.
    if (sync_ && home_) {
        sync_->changed(changes);
        return;
    }
    if (const auto home = preferences_.getString(QString::fromLatin1(homeKey)); home && !home->isEmpty())
        KsTurnedOffSync::queue(preferences_, *home, changes, clock_);
}

} // namespace app
