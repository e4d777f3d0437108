#pragma once

#include "ks_core/models/lyrics.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace ks {
class MusicBackend;
}

namespace app {

// What the lyrics service needs of the combined library.
class LyricsLibrary {
public:
    virtual ~LyricsLibrary() = default;

    // The source ids of all its sources joined with "+": it changes when a source comes or goes.
    virtual QString sourceId() const = 0;
    // The lyrics of the track's own source (the file's tags and sidecars, or the server's lyrics),
    // routed by the track's tagged id; fails when no connected source owns the id.
    virtual QCoro::Task<std::optional<ks::Lyrics>> lyrics(ks::Track track) = 0;
    // The connected source that owns a tagged id, or none.
    virtual ks::MusicBackend* ownerOf(const QString& id) const = 0;
};

} // namespace app
