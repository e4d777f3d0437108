#pragma once

#include "ks_core/cast/cast_load.h"
#include "ks_core/cast/speaker_kind.h"
#include "ks_core/models/time_values.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace ks {

// One answer of a speaker to a reading.
struct CastReading {
    CastState state = CastState::stopped;
    Duration position{0};
    Duration duration{0};
    QString uri; // the address the device plays; empty when it names none

    bool operator==(const CastReading&) const = default;
};

// The live control channel to one speaker. It connects on its first operation and keeps its
// connection or HTTP client until `close`. Refusals of the device are CastRefused; time-outs and
// lost connections are ordinary errors. UI thread only.
class CastSpeaker {
public:
    virtual ~CastSpeaker() = default;

    virtual QString name() const = 0;
    virtual QCoro::Task<CastReading> read() = 0;
    // The current item, from its start, without starting playback.
    virtual QCoro::Task<void> setTrack(CastLoad load) = 0;
    // What the speaker moves to by itself when the current item ends; none clears it.
    virtual QCoro::Task<void> setNext(std::optional<CastLoad> load) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> seek(Duration position) = 0;
    // 0 to 100; 0 when the speaker has no volume control.
    virtual QCoro::Task<int> volume() = 0;
    // The level is clamped to 0 to 100 first.
    virtual QCoro::Task<void> setVolume(int level) = 0;
    // Hands the device back when casting ends.
    virtual QCoro::Task<void> release() = 0;
    // Frees the connection at once; the speaker is not used afterwards.
    virtual void close() = 0;
};

} // namespace ks
