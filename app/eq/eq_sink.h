#pragma once

#include <QCoroTask>
#include <QString>

namespace app {

// The equalizer's way to the players of the playback bridge.
class EqSink {
public:
    virtual ~EqSink() = default;

    // Sets "af" on every player and remembers it for players made later; completes when all are set.
    virtual QCoro::Task<void> setFilterString(QString af) = 0;
    // Sends one filter command to every player; false when a playing player refused it.
    virtual QCoro::Task<bool> sendCommand(QString key, QString value, QString target) = 0;
    // Only remembers "af" for players made later; the players are not touched.
    virtual void keepFilterString(QString af) = 0;
    virtual bool anyPlaying() const = 0;
};

} // namespace app
