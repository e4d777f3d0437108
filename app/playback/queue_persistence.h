#pragma once

#include "app/playback/queue_entry.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QPromise>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

class CombinedBackend;
class PlayerService;
class Preferences;

// Keeps the music queue across restarts under "queue.state": the entries with their context
// labels, the current index and place, shuffle, repeat, endless play and its radio. It writes
// 800 ms after the service's last change, every 5 s while playing and once more at quit; the
// parked music queue is what is kept while an audiobook plays. UI thread only.
//
// A long queue must not hold the UI thread: a save copies what it needs of the entries there in
// short slices, makes the JSON text on a thread of its own and hands it to the preferences, which
// write the file on theirs. Saves run one at a time; saves asked for while one runs are folded
// into one more, which takes the state as it is when it starts.
class QueuePersistence : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 quietMs = 800;
    static constexpr qint64 periodMs = 5000;
    // The longest the JSON text of a save may take to make.
    static constexpr qint64 buildLimitMs = 60'000;
    static const QString key;

    QueuePersistence(PlayerService& service, Preferences& preferences, ks::Clock& clock = ks::Clock::system(),
                     QObject* parent = nullptr);
    ~QueuePersistence() override;

    void attach();
    void detach();
    // Writes the present state now; completes once it is stored (or its save failed, which is
    // logged).
    QCoro::Task<void> saveNow();

    // Puts the stored queue back when the service has none and the stored sources still apply;
    // true when it did. A stored value that cannot be read is set aside.
    QCoro::Task<bool> restoreFor(CombinedBackend* library);
    // Whether every track still comes from a source with the stored source id; the state is the
    // decoded object (or a stored sources object of the same form).
    static bool stillApplies(const nlohmann::ordered_json& state, const CombinedBackend* library,
                             const QList<ks::Track>& tracks);

private:
    // What a save takes of the service on the UI thread: every member but the entries, and the
    // entries themselves.
    struct Taken {
        nlohmann::ordered_json head;
        QList<QueueEntryPtr> entries;
    };
    std::optional<Taken> takeNow() const;

    void onChange();
    // Asks for a save of the state as it will be when the save starts.
    void save();
    QCoro::Task<void> saveRounds();
    QCoro::Task<void> saveRound();
    void settleWaiters();

    PlayerService& service_;
    Preferences& preferences_;
    ks::Clock& clock_;
    QMetaObject::Connection watch_;
    std::unique_ptr<ks::ClockTimer> quiet_;
    std::unique_ptr<ks::ClockTimer> period_;
    // Whether the stored state holds a queue that this run knows of, so that a cleared queue is
    // stored as cleared, while an empty service at start-up leaves the stored queue alone.
    bool holdsQueue_ = false;
    qint64 asked_ = 0;   // saves asked for so far
    qint64 done_ = 0;    // of those, the ones a finished save covered
    bool saving_ = false;
    std::vector<std::pair<qint64, std::shared_ptr<QPromise<void>>>> waiters_; // saveNow calls
};

} // namespace app
