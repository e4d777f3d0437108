#pragma once

#include "app/playback/queue_entry.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// A queue as it was stored, to be put back at start-up.
struct SavedQueue {
    struct Entry {
        ks::Track track;
        bool isExplicit = false;
    };
    struct Origin {
        std::optional<QString> from;
        std::optional<QString> fromThumb;
        std::optional<QString> fromId;
    };

    QList<Entry> entries;
    ks::LibraryFilter endlessLibraries;
    bool endless = false;
    // One per entry, in order; none when the queue was stored before entries had origins.
    std::optional<QList<Origin>> origins;
    int index = 0;
    QString label;
    ks::Duration position{0};
    std::optional<QString> radioLabel;
    std::optional<ks::RadioSeed> radioSeed;
    RepeatMode repeat = RepeatMode::off;
    bool shuffle = false;
    std::optional<QString> thumb;
};

} // namespace app
