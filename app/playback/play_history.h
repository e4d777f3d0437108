#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace app {

class CombinedBackend;
class PlayerService;
class Preferences;

// One start of a track. Plays are told apart by identity only.
struct Play {
    ks::Track track;
    ks::TimePoint at;
    QString source; // the id of the source the track came from

    // {"track", "at" (milliseconds since the epoch), "source"}.
    nlohmann::ordered_json toJson() const;
};

using PlayPtr = std::shared_ptr<const Play>;

// The recently played list: one play per track start, newest first, at most 500, under
// "playback.history" as one JSON array, written after 3 s of quiet. UI thread only.
class PlayHistory : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype limit = 500;
    static constexpr qint64 quietMs = 3000;
    static const QString key;

    // Reads the stored history; elements that cannot be read are skipped, and a value that is
    // not an array at all starts the history empty and is set aside.
    explicit PlayHistory(Preferences& preferences, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~PlayHistory() override;

    // Records the plays of this service from now on, and no longer of one followed before.
    void follow(PlayerService* service);
    void add(const ks::Track& track, const CombinedBackend* backend);
    QList<PlayPtr> plays() const { return plays_; }
    // The plays whose track the present library still gives to the play's source.
    QList<PlayPtr> playsFor(const CombinedBackend* backend) const;
    void remove(const PlayPtr& play);
    // Empties the history and gives back what it held, for an undo.
    QList<PlayPtr> clear();
    // Takes those of the plays that are in the history out of it, and gives them back for an
    // undo: a view that clears what it shows leaves the plays of sources it does not show alone.
    QList<PlayPtr> clearPlays(const QList<PlayPtr>& plays);
    // The undo of a clear: puts back those of the plays that are not in the list.
    void restore(const QList<PlayPtr>& plays);
    // Writes now when a write is pending.
    void flush();
    // Stops following and drops a pending write.
    void dispose();
    bool writePending() const { return pending_; }

    // The source id of the track id in the library: its tag before the first "~" looked up in
    // the library's sources; none without one.
    static std::optional<QString> sourceOf(const CombinedBackend* backend, const QString& trackId);

Q_SIGNALS:
    void changed();

private:
    void read();
    void onPlayer();
    void noteChange();
    void trim();

    Preferences& preferences_;
    ks::Clock& clock_;
    QList<PlayPtr> plays_;
    std::unique_ptr<ks::ClockTimer> saveTimer_;
    bool pending_ = false;
    QPointer<PlayerService> service_;
    QMetaObject::Connection watch_;
    std::optional<QString> lastRecorded_;
};

} // namespace app
