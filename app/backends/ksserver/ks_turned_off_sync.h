#pragma once

#include "app/state/turned_off.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace app {

class KsServerBackend;
class Preferences;
class ServerSocketChanges;

// Keeps the turned-off items in step with the home KS Server: this computer's changes go out as
// a queue of operations kept in the preferences (so that a restart goes on where it stopped),
// and the changes of other devices since the last revision seen come back into the store. Runs
// on a change here, on another device's change announced by the server's event socket, and
// every 5 minutes. Items of this computer's folders and opened files are never synced.
// No failure reaches the user: each is a debug-log line, and the next run tries again.
class KsTurnedOffSync : public QObject {
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;

    static constexpr qint64 periodMs = 300'000;
    static constexpr qsizetype batchSize = 500;
    // A stored item longer than this, as UTF-8 JSON, is not synced.
    static constexpr qsizetype longestValue = 4'000;

    KsTurnedOffSync(KsServerBackend& backend, TurnedOff& store, Preferences& preferences,
                    ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~KsTurnedOffSync() override;

    // Loads the stored queue, hands over this computer's items the first time, syncs once, then
    // follows the event socket and the period.
    QCoro::Task<void> start();
    // Ends the sync; a send or pull under way ends at its next step.
    void stop();
    // Queues the operations of local changes and syncs.
    void changed(const QList<TurnedOffChange>& changes);
    // Sends the queue, then, when it is empty, pulls. Never two passes at once: a call during a
    // pass makes exactly one more pass after it.
    QCoro::Task<void> sync();

    // Appends operations to the stored queue of a server that has no running sync.
    static void queue(Preferences& preferences, const QString& sourceId, const QList<TurnedOffChange>& changes,
                      ks::Clock& clock = ks::Clock::system());
    // The change an item of the server's state stands for, or none for one that cannot be read
    // or belongs to this computer's own sources.
    static std::optional<TurnedOffChange> changeOf(const Json& item);
    // One operation per change that is synced; `at`: when the changes were made.
    static std::vector<Json> operationsOf(const QList<TurnedOffChange>& changes, qint64 at);
    // "at" in base 36, a counter and a random UUID: unique, and ordered by time.
    static QString operationId(qint64 at);
    // Percent-encoding as of a URI component, with "~" encoded too (it separates the key's parts).
    static QString encoded(const QString& text);
    // The strict reverse; none for a malformed escape or bytes that are not UTF-8.
    static std::optional<QString> decoded(const QString& text);
    // Whether items of the source are synced: all but "local" and "opened".
    static bool kept(const QString& source);

    static QString queueKeyOf(const QString& sourceId);
    static QString revKeyOf(const QString& sourceId);
    static QString givenKeyOf(const QString& sourceId);

    // The operations not yet accepted, oldest first.
    const std::vector<Json>& queued() const { return queue_; }
    bool stopped() const { return stopped_; }

private:
    static std::vector<Json> readQueue(const Preferences& preferences, const QString& sourceId);
    static void saveQueue(Preferences& preferences, const QString& sourceId, const std::vector<Json>& queue);
    void enqueue(const QList<TurnedOffChange>& changes, std::optional<qint64> at);
    void save();
    QCoro::Task<bool> send();
    QCoro::Task<bool> sendOneByOne(qsizetype count);
    QCoro::Task<void> pull();
    bool isOthers(const std::optional<Json>& event) const;

    QPointer<KsServerBackend> backend_;
    QString sourceId_;
    TurnedOff& store_;
    Preferences& preferences_;
    ks::Clock& clock_;
    std::vector<Json> queue_;
    QPointer<ServerSocketChanges> feed_;
    std::unique_ptr<ks::ClockTimer> timer_;
    bool started_ = false;
    bool stopped_ = false;
    bool sending_ = false;
    bool pulling_ = false;
    bool again_ = false;
};

} // namespace app
