#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace app {

class CombinedBackend;
class PlayerService;
class Preferences;

// Keeps the music queue across restarts under "queue.state": the entries with their context
// labels, the current index and place, shuffle, repeat, endless play and its radio. It writes
// 800 ms after the service's last change, every 5 s while playing and once more at quit; the
// parked music queue is what is kept while an audiobook plays. UI thread only.
class QueuePersistence : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 quietMs = 800;
    static constexpr qint64 periodMs = 5000;
    static const QString key;

    QueuePersistence(PlayerService& service, Preferences& preferences, ks::Clock& clock = ks::Clock::system(),
                     QObject* parent = nullptr);
    ~QueuePersistence() override;

    void attach();
    void detach();
    // Writes the present state now.
    QCoro::Task<void> saveNow();

    // Puts the stored queue back when the service has none and the stored sources still apply;
    // true when it did. A stored value that cannot be read is set aside.
    QCoro::Task<bool> restoreFor(CombinedBackend* library);
    // Whether every track still comes from a source with the stored source id; the state is the
    // decoded object (or a stored sources object of the same form).
    static bool stillApplies(const nlohmann::ordered_json& state, const CombinedBackend* library,
                             const QList<ks::Track>& tracks);

    // The state to write now, or none when nothing is to be written.
    std::optional<nlohmann::ordered_json> stateNow() const;

private:
    void onChange();
    void save();

    PlayerService& service_;
    Preferences& preferences_;
    ks::Clock& clock_;
    QMetaObject::Connection watch_;
    std::unique_ptr<ks::ClockTimer> quiet_;
    std::unique_ptr<ks::ClockTimer> period_;
    // Whether the stored state holds a queue that this run knows of, so that a cleared queue is
    // stored as cleared, while an empty service at start-up leaves the stored queue alone.
    bool holdsQueue_ = false;
};

} // namespace app
