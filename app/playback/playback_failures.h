#pragma once

#include "app/playback/queue_entry.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/time_values.h"
#include "ks_core/playback/media_player.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class PlayerService;

// What happens when a queued track cannot be opened. When its source answers (the file is broken
// or missing, its drive is there), the queue skips ahead to the next track; when the source
// cannot be reached (a server down or signed out, a share or drive gone), playback is held where
// it was and the source is probed after 3, 5, 10, 20 and then every 30 s until it answers, when
// playback resumes by itself. It also pauses when the player gives up on the rest of the queue.
// What the user should be told comes out of `message`. UI thread only.
class PlaybackFailures : public QObject {
    Q_OBJECT

public:
    static constexpr std::array<qint64, 5> scheduleMs{3'000, 5'000, 10'000, 20'000, 30'000};
    static constexpr std::chrono::seconds probeTimeout{4};

    // Whether the place of an address answers; sourceAnswers with a 4 s time-out unless a test
    // gives another.
    using Probe = std::function<QCoro::Task<bool>(QUrl address)>;

    explicit PlaybackFailures(PlayerService& service, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~PlaybackFailures() override;

    void attach();
    void setProbe(Probe probe) { probe_ = std::move(probe); }

    // "Could not open “<title>”." or, without a title, "Could not open the rest of the queue."
    static QString messageFor(const std::optional<QString>& title);
    // "D:" for a drive root such as "D:" or "D:\", any other root as it is.
    static QString volumeName(const QString& root);

    bool holding() const { return hold_ != nullptr; }
    std::optional<qint64> heldEntryId() const;
    bool handling() const { return handling_; }

Q_SIGNALS:
    void message(const QString& text);

private:
    struct Hold {
        QueueEntryPtr entry;
        ks::Duration position{0};
        QueueEntryPtr failed;
        std::optional<QUrl> address;
        QString place;
        bool signedOut = false;
        bool resume = false;
        qint64 toldMs = 0;
    };
    struct Last {
        ks::Duration position{0};
        qint64 entryId = 0;
        qint64 atMs = 0;
    };
    struct Failure {
        QList<QueueEntryPtr> loaded;
        int index = 0;
        bool wasPlaying = false;
        quint64 moves = 0;
    };
    struct Away {
        QString name;
        bool signedOut = false;
    };

    void onEvent(const ks::PlaybackEvent& event);
    void onGiveUp(std::optional<int> index);
    void onPosition();
    void onPlayer();
    QCoro::Task<void> drain();
    QCoro::Task<void> onLoadFailed(Failure failure);
    QCoro::Task<bool> answers(std::optional<QUrl> address);
    std::optional<Away> away(const QueueEntryPtr& entry) const;
    QString where(const QueueEntryPtr& entry, const std::optional<QUrl>& address) const;
    QCoro::Task<bool> holdAt(QueueEntryPtr entry, ks::Duration position);
    void scheduleRetry();
    void retryNow();
    void startRetry(qint64 delayMs);
    QCoro::Task<void> look();
    void release();
    void stopRetrying();
    bool isCurrent(const QueueEntryPtr& entry) const;

    PlayerService& service_;
    ks::Clock& clock_;
    Probe probe_;
    std::shared_ptr<Hold> hold_;
    bool handling_ = false;
    std::deque<Failure> pending_;
    int skipped_ = 0;
    std::optional<Last> last_;
    std::unique_ptr<ks::ClockTimer> retryTimer_;
    int retries_ = 0;
    // Moves on with every hold: a failure told before the latest hold belongs to the player's
    // own run through the entries that the hold ended, and is not handled.
    quint64 moves_ = 0;
    std::optional<quint64> lastFailureMoves_;
    bool attached_ = false;
};

} // namespace app
