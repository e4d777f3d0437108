#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QStringList>

namespace kstest {

// The ids of listed items, in their order.
inline QStringList idsOf(const QList<ks::Track>& tracks) {
    QStringList ids;
    for (const ks::Track& track : tracks) ids.append(track.id);
    return ids;
}

inline QStringList idsOf(const QList<ks::Album>& albums) {
    QStringList ids;
    for (const ks::Album& album : albums) ids.append(album.id);
    return ids;
}

} // namespace kstest
