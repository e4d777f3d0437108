#pragma once

#include "ks_core/models/track.h"

#include <QString>

namespace ks {

// One entry of a playlist.
struct PlaylistItem {
    QString itemId; // the entry's own id within the playlist, to remove or move it
    Track track;
};

} // namespace ks
