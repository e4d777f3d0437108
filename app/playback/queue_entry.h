#pragma once

#include "ks_core/models/stream_codec.h"
#include "ks_core/models/stream_quality.h"
#include "ks_core/models/track.h"
#include "ks_core/playback/media_player.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// One item of the play queue. Entries are told apart by their id, never by their track: the same
// track may stand in the queue several times. The audio sources in the player carry their entry
// as their tag, and the queue lists share the very same objects, so a track completed or read
// again shows everywhere at once.
struct QueueEntry {
    qint64 id = 0;
    ks::Track track;
    bool isExplicit = false;         // put in by hand: play next, add to queue, play now, opened files
    std::optional<QString> from;      // the label of the context it came from
    std::optional<QString> fromThumb; // that context's thumbnail
    // What that context was started from, when it has an identity of its own (a playlist's
    // `playlistContextId`): two contexts may carry the same label.
    std::optional<QString> fromId;
    ks::StreamQuality quality = ks::StreamQuality::original;
    std::optional<ks::StreamCodec> codec;

    // The next id of the one counter of the process; it only grows.
    static qint64 takeId();
};

using QueueEntryPtr = std::shared_ptr<QueueEntry>;

// The context id of a queue started from the playlist of that id.
QString playlistContextId(const QString& playlistId);

enum class RepeatMode { off, all, one };

QString toString(RepeatMode mode); // "off", "all", "one"
std::optional<RepeatMode> repeatModeFromString(const QString& name);
// The player's loop mode for the repeat mode.
ks::LoopMode loopModeOf(RepeatMode mode);

} // namespace app

Q_DECLARE_METATYPE(app::QueueEntryPtr)
