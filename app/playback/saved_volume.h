#pragma once

#include <QCoroTask>

namespace app {

class Preferences;

// The local volume and the level that unmuting restores, kept under "playback.volume" and
// "playback.volumeUnmuted" (real numbers from 0 to 1). Without preferences it reads nothing and
// writes nothing.
class SavedVolume {
public:
    explicit SavedVolume(Preferences* preferences = nullptr) : preferences_(preferences) {}

    // The stored volume when it is a number from 0 to 1, else 1.0.
    double level() const;
    // The stored unmute level when it is a number from 0 to 1 other than 0, else 1.0.
    double unmuted() const;
    QCoro::Task<void> save(double level, double unmuted);

private:
    Preferences* preferences_;
};

} // namespace app
