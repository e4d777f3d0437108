#pragma once

#include "app/state/turned_off.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QSet>
#include <QString>

namespace app {

// What becomes of the queue once servers were removed: nothing, emptied (every entry came from
// a removed server), or the removed servers' tracks taken out.
struct GoneFromQueue {
    enum class Step { none, clear, remove };
    Step step = Step::none;
    QSet<OffKey> tracks; // for remove: (track kind, id) of each gone track
};

// An entry is gone when its track's id carries a server tag that none of the saved servers has.
GoneFromQueue goneFromQueue(const QList<ks::Track>& queue, const QSet<QString>& savedTags);

} // namespace app
