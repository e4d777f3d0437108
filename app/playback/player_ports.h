#pragma once

// What the player service asks of its neighbours that are built elsewhere: the play log, the
// track places and the audiobook side. The start-up code binds the real ones; until then the
// service goes without (nothing logged, no places, no audiobook).

#include "app/playback/queue_entry.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace app {

class CombinedBackend;

// The log of recently played tracks.
class PlayLogPort {
public:
    virtual ~PlayLogPort() = default;
    virtual void mark(const QString& trackId) = 0;
    // When the log last saw the track played, or none.
    virtual std::optional<ks::TimePoint> loggedAt(const QString& trackId) const = 0;
};

// Where listening stopped in each track, for resuming.
class TrackPlacesPort {
public:
    virtual ~TrackPlacesPort() = default;
    virtual std::optional<ks::Duration> placeOf(const ks::Track& track) const = 0;
    virtual void keep(const ks::Track& track, ks::Duration position) = 0;
};

// The audiobook side, while the music queue may be parked.
class AudiobookPort {
public:
    virtual ~AudiobookPort() = default;
    virtual bool loaded() const = 0;
    virtual bool loading() const = 0;
    // Brings the parked music queue back into the player; false when no audiobook plays.
    virtual QCoro::Task<bool> backToQueue() = 0;
    // Play while an audiobook is loaded.
    virtual QCoro::Task<void> resume() = 0;
    // The player state changed (sleep timer, finished flag).
    virtual void playerStateChanged() = 0;
    // The present place goes to the bookshelf (after a change of speed).
    virtual void tellPlace() = 0;
    // A paused place was told by a seek or skip.
    virtual void tellPaused(ks::Duration position, std::optional<int> part) = 0;
    // A playback event of the loaded audiobook (for following its chapters).
    virtual void playbackEvent(const ks::PlaybackEvent& event) { Q_UNUSED(event); }
};

} // namespace app
