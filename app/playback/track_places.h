#pragma once

#include "app/playback/player_ports.h"
#include "app/state/insertion_map.h"
#include "ks_core/base/clock.h"

#include <QString>

#include <memory>

namespace app {

class Preferences;

// Where each track was left, so that it can start again there: at most 2,000 places, under
// "playback.trackPlaces" as one JSON object of track id to [position ms, kept at ms since the
// epoch], oldest first, written 2 s after the last change. A stop in a track's first second or
// its last 3 s forgets its place. UI thread only.
class TrackPlaces final : public TrackPlacesPort {
public:
    struct Place {
        ks::Duration at{0};
        qint64 keptAtMs = 0; // when it was kept, milliseconds since the epoch
    };

    static constexpr size_t limit = 2000;
    static constexpr qint64 quietMs = 2000;
    static const QString key;

    TrackPlaces(Preferences& preferences, ks::Clock& clock = ks::Clock::system());
    ~TrackPlaces() override;

    // Reads the stored places. A value that cannot be read keeps the places read before the
    // failure and is set aside.
    void read();

    void keep(const ks::Track& track, ks::Duration position) override;
    std::optional<ks::Duration> placeOf(const ks::Track& track) const override;
    // Writes a pending change now.
    void flush();

    const InsertionMap<QString, Place>& places() const { return places_; }
    bool writePending() const { return saveTimer_ && saveTimer_->isActive(); }

private:
    void save();

    Preferences& preferences_;
    ks::Clock& clock_;
    InsertionMap<QString, Place> places_;
    std::unique_ptr<ks::ClockTimer> saveTimer_;
};

} // namespace app
