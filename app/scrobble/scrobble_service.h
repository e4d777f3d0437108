#pragma once

#include "app/core/lyrics/shared_task.h"
#include "app/scrobble/listen.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace app {

class Preferences;

// What the two scrobble services share: the queue of plays waiting to be submitted, kept in the
// preferences under "<id>.pending" so that it outlives the program; the send loop that submits it
// in batches, oldest first, backing off while the service cannot be reached or is busy; the
// now-playing announcements; and the refusal of the user's credentials, which stops all sending
// until the user connects again. An observable store: it says `changed` on every change. UI
// thread only.
class ScrobbleService : public QObject {
    Q_OBJECT

public:
    static constexpr int mostQueued = 5000;
    static constexpr qint64 shortestRetryMs = 30'000;
    static constexpr qint64 longestRetryMs = 1'800'000;
    // How long the text of a save may take to make on its thread.
    static constexpr qint64 saveBuildLimitMs = 10'000;

    ~ScrobbleService() override;

    QString id() const { return id_; }
    QString queueKey() const { return id_ + QStringLiteral(".pending"); }

    // Connected and switched on: plays are taken.
    bool counting() const { return connected() && sending_; }
    bool sending() const { return sending_; }
    void setSending(bool on);
    // The service turned the user's credentials down: plays are still queued, none is sent.
    bool refused() const { return refused_; }
    qint64 generation() const { return generation_; }
    // The plays waiting, oldest first.
    const QList<Listen>& queue() const { return queue_; }
    // A send loop runs, or one is scheduled.
    bool sendingNow() const { return loopRunning_; }
    bool retryScheduled() const;
    // The delay the back-off chose last; zero after a success.
    qint64 backOffMs() const { return backOffMs_; }

    // Appends the stored queue to the plays waiting, then sends. A stored text that cannot be read
    // is kept once under "<id>.pending.bad", so that the next save does not lose what it held.
    void loadQueue();
    // A play the counter counted: queued, saved and sent, when the service takes it.
    void counted(const Listen& listen);
    // A play that has just begun, announced as now playing without waiting.
    void started(const Listen& listen);
    // Completes once the most recent write of the queue has (a failed one is only logged).
    QCoro::Task<void> lastSave() const;

Q_SIGNALS:
    void changed();

protected:
    ScrobbleService(QString id, Preferences& preferences, ks::Clock& clock, QObject* parent);

    virtual bool connected() const = 0;
    virtual int batchSize() const = 0;
    // Whether the service takes this play at all.
    virtual bool takes(const Listen& listen) const;
    // Submits plays, or announces one; both fail with ScrobbleError for what the service answered.
    virtual QCoro::Task<void> submit(QList<Listen> batch) = 0;
    virtual QCoro::Task<void> announce(Listen listen) = 0;

    // The user connected (again): a refusal is forgotten and the waiting plays are sent.
    void connectedAgain();
    // The user disconnected: the waiting plays and their stored copy go.
    QCoro::Task<void> forgetQueue();
    // The credentials were turned down by a request that began in `generation`.
    void refuse(qint64 generation);

    // Each subclass clears it first thing in its destructor, so that a request its members end
    // on their way out finds the service gone; its own coroutines check it after each wait.
    void goingAway() { *alive_ = false; }
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Preferences& preferences_;
    ks::Clock& clock_;

private:
    void send();
    static QCoro::Task<void> sendLoop(ScrobbleService* self, std::shared_ptr<bool> alive);
    static QCoro::Task<void> announceLoose(ScrobbleService* self, std::shared_ptr<bool> alive, Listen listen);
    void later(std::optional<qint64> delayMs);
    void dropSent(qint64 firstSerial, qsizetype count);
    void save();
    static QCoro::Task<void> saveRounds(ScrobbleService* self, std::shared_ptr<bool> alive);
    void keepUnreadable(const std::string& text, const QString& failure);

    QString id_;
    bool refused_ = false;
    bool sending_ = true;
    qint64 generation_ = 0;
    QList<Listen> queue_;
    qint64 firstSerial_ = 0; // the number of the play at the head of the queue; each play gets the next
    bool loopRunning_ = false;
    std::unique_ptr<ks::ClockTimer> retry_;
    qint64 backOffMs_ = 0;
    quint64 savesAsked_ = 0;
    quint64 savesDone_ = 0; // of those, the ones a finished round covered
    bool saving_ = false;
    std::shared_ptr<SharedTask<void>> lastSave_; // the rounds that cover every save asked
};

} // namespace app
