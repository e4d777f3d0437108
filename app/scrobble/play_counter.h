#pragma once

#include "app/playback/queue_entry.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/time_values.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace app {

class PlayerService;
class ScrobbleService;

// Decides when the track that plays has been listened to long enough to count: half its length,
// at most four minutes, of time really spent playing (seeking forward brings the count no
// nearer). Each play is announced as now playing to every scrobble service when it begins and
// handed to them once it counts. Audiobooks are never counted. UI thread only; it lives as long
// as the program.
class PlayCounter : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 defaultCheckMs = 5'000;

    // The services in the order they are told (ListenBrainz, then Last.fm); each must outlive the
    // counter.
    PlayCounter(QList<ScrobbleService*> services, ks::Clock& clock, qint64 checkMs = defaultCheckMs,
                QObject* parent = nullptr);
    ~PlayCounter() override;

    // Follows this player from now on, and the services' changes too.
    void follow(PlayerService* player);
    // Measures the current play and counts it once it reaches its threshold.
    void check();

    // The listening time after which a track of that length counts.
    static ks::Duration thresholdFor(ks::Duration duration);

private:
    void onChange();
    void change();
    void begin();
    void stop();
    bool wanted() const;
    // The closed stretches and the open one.
    ks::Duration heard() const;

    QList<ScrobbleService*> services_;
    ks::Clock& clock_;
    qint64 checkMs_;
    QPointer<PlayerService> player_;
    QueueEntryPtr entry_;
    std::optional<qint64> playStartMs_;   // wall time the play began
    qint64 listenedMs_ = 0;               // closed stretches
    std::optional<qint64> stretchStartMs_; // steady time the open stretch began
    bool counted_ = false;
    ks::Duration lastPosition_{0};
    std::unique_ptr<ks::ClockTimer> timer_;
    bool handling_ = false;
};

} // namespace app
