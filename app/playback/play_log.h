#pragma once

#include "app/playback/player_ports.h"
#include "app/state/insertion_map.h"
#include "ks_core/base/clock.h"

#include <QString>

#include <memory>

namespace app {

class Preferences;

// When each track last started playing, for spreading recently played tracks in shuffles and
// endless play: at most 3,000 tracks, each kept 60 days, under "playback.playLog" as one JSON
// object of track id to milliseconds since the epoch, oldest first. Marks are written after 3 s
// of quiet. Without preferences it keeps its marks in memory only. UI thread only.
class PlayLog final : public PlayLogPort {
public:
    static constexpr size_t limit = 3000;
    static constexpr qint64 keptMs = qint64{60} * 24 * 3600 * 1000;
    static constexpr qint64 quietMs = 3000;
    static const QString key;

    // Reads the stored log; an unreadable one starts the log empty and is set aside.
    explicit PlayLog(Preferences* preferences = nullptr, ks::Clock& clock = ks::Clock::system());
    ~PlayLog() override;

    void mark(const QString& trackId) override;
    std::optional<ks::TimePoint> loggedAt(const QString& trackId) const override;
    // Writes the whole log now, whether or not a write was pending.
    void flush();

    // Track id to milliseconds since the epoch, oldest first.
    const InsertionMap<QString, qint64>& times() const { return times_; }
    bool writePending() const { return saveTimer_ && saveTimer_->isActive(); }

private:
    void read();
    void trim();

    Preferences* preferences_;
    ks::Clock& clock_;
    InsertionMap<QString, qint64> times_;
    std::unique_ptr<ks::ClockTimer> saveTimer_;
};

} // namespace app
