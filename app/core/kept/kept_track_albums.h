#pragma once

#include "app/core/kept/kept_following.h"
#include "ks_core/models/album.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace app {

class CombinedBackend;

// The albums of the kept tracks that pass `test`, each read once through the combined library, in
// the tracks' order. Albums already in `present` are left out, and those read are added to it; an
// album that cannot be read is logged and left out.
QCoro::Task<QList<ks::Album>> albumsOfKeptTracks(CombinedBackend& combined, QList<KeptTrack> tracks,
                                                 std::function<bool(const KeptTrack&)> test, QSet<QString>* present);

} // namespace app
