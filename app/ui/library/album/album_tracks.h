#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace ks {
class MusicBackend;
}

namespace app {

// Reads the tracks of `count` items, item after item in their order (`read(i)` reads item i),
// several at a time but never more than `atOnce` together. When one read fails, the whole call
// fails with its error once the reads under way have ended; no read starts after a failure.
QCoro::Task<QList<ks::Track>> tracksOfEach(qsizetype count, std::function<QCoro::Task<QList<ks::Track>>(qsizetype)> read,
                                           int atOnce = 8);

// The tracks of albums, album after album in the given order, each album's tracks as its source
// gives them. The albums are read several at a time, but never more than `atOnce` together, so
// that playing a page of albums does not flood a server. When one read fails, the whole call
// fails with its error once the reads under way have ended. The library must outlive the call.
QCoro::Task<QList<ks::Track>> tracksOfAlbums(ks::MusicBackend& library, QStringList albumIds, int atOnce = 8);

// The tracks of the first `limit` albums, read as tracksOfAlbums reads them. Once the library is
// gone no more reads start, and the albums not read yet give no tracks.
QCoro::Task<QList<ks::Track>> tracksOfFirstAlbums(QPointer<ks::MusicBackend> library, QList<ks::Album> albums, int limit);

// The ids of the first `count` albums.
QStringList firstAlbumIds(const QList<ks::Album>& albums, qsizetype count);

} // namespace app
