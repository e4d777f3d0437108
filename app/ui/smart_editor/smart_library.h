#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>

namespace app {

class CombinedBackend;

// Every track and every album of the combined library, as the smart-playlist editor evaluates
// its rules against them.
struct SmartLibrary {
    QList<ks::Track> tracks;
    QList<ks::Album> albums;
};

// Reads both lists of the whole library at once through the shared listings of that library
// revision, so that repeated calls read the library once; fails when either read fails.
QCoro::Task<SmartLibrary> smartLibrary(CombinedBackend& backend, qint64 revision);

} // namespace app
