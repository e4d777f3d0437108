#pragma once

#include "app/state/turned_off.h"
#include "ks_core/base/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace ks {
class MusicBackend;
}

namespace app {

class AppState;
class KsServerBackend;
class KsTurnedOffSync;
class Preferences;

// Picks the home KS Server among the connected ones, through which the turned-off items follow
// the user across devices, and keeps one turned-off sync running for it. Changes made while no
// home is connected wait in the stored queue of the last home ("ksserver.home").
class KsHome : public QObject {
    Q_OBJECT

public:
    using Backends = std::function<QList<ks::MusicBackend*>()>;

    static constexpr const char* homeKey = "ksserver.home";

    // Follows the application state's servers.
    KsHome(AppState& state, TurnedOff& store, Preferences& preferences, QObject* parent = nullptr);
    // Follows the backends `backends` gives each time `update` runs.
    KsHome(Backends backends, TurnedOff& store, Preferences& preferences, ks::Clock& clock = ks::Clock::system(),
           QObject* parent = nullptr);
    ~KsHome() override;

    // The signed-in KS Servers that keep turned-off state and send events; the first where the
    // account is the owner's, else the first; none without one.
    static KsServerBackend* of(const QList<ks::MusicBackend*>& backends);

    // Picks the home again; a new home stops the old sync and starts its own.
    void update();
    // The turned-off store's change hook.
    void changed(const QList<TurnedOffChange>& changes);

    KsServerBackend* home() const;
    KsTurnedOffSync* sync() const { return sync_.get(); }

private:
    Backends backends_;
    TurnedOff& store_;
    Preferences& preferences_;
    ks::Clock& clock_;
    QPointer<KsServerBackend> home_;
    std::unique_ptr<KsTurnedOffSync> sync_;
};

} // namespace app
