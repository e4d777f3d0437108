#pragma once

#include "app/cast/cast_item.h"
#include "ks_core/cast/cast_speaker.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class CastSessionPort;

using ks::CastSpeaker;

// What a session calls back on the player that made it.
struct CastHooks {
    // The item after the current one, to line up on the speaker; none when nothing follows.
    std::function<std::optional<CastItem>()> following;
    // The speaker moved on to this item by itself.
    std::function<QCoro::Task<void>(CastItem item)> advanced;
    // Anything of the session changed (item, phase, play wish, position).
    std::function<void(CastSessionPort* session)> changed;
};

// Where a load starts: evaluated when the speaker starts the track.
using CastStartAt = std::function<ks::Duration()>;

// One speaker playing one item with the next one lined up. The speaker protocols and the file
// host that serves the items belong to the casting subsystem; the castable player relies only on
// this. UI thread only.
class CastSessionPort {
public:
    virtual ~CastSessionPort() = default;

    virtual CastSpeaker& speaker() = 0;
    // The item loaded last, or none.
    virtual std::optional<CastItem> item() const = 0;
    // Whether a track is set on the speaker now.
    virtual bool hasTrack() const = 0;
    // Whether the speaker is meant to play.
    virtual bool playWish() const = 0;
    virtual CastPhase phase() const = 0;
    // The loaded item's position: the last reading plus the time since, while meant to play and
    // ready, capped at the item's duration when known.
    virtual ks::Duration position() const = 0;

    // Starts the periodic reading of the speaker.
    virtual void start() = 0;
    // Sets the item on the speaker and starts it at the position; a newer load or a stop cancels
    // an older one.
    virtual QCoro::Task<void> load(CastItem item, bool play, CastStartAt at) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> seek(ks::Duration position) = 0;
    // Keeps the position, clears the loaded and next items, phase idle.
    virtual QCoro::Task<void> stop() = 0;
    // Lines up the item of the next-item hook when it is not lined up already.
    virtual QCoro::Task<void> lineUp() = 0;
    // 0 to 100; calls made while one is in flight fold into the last.
    virtual void setVolume(int volume) = 0;
    // Once: ends the session on the speaker and closes it.
    virtual QCoro::Task<void> end() = 0;
};

// Makes a session for a speaker with the player's hooks.
using CastConnect = std::function<std::shared_ptr<CastSessionPort>(CastHooks hooks)>;

} // namespace app
