#pragma once

#include "app/core/shared_outcome.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace app {

class CombinedBackend;

// Reads of the albums an artist appears on and is credited on that a caller already started
// (an artist page shares its own); failures end them empty.
using PendingAppears = std::shared_ptr<SharedOutcome<QList<ks::Album>>>;
using PendingCredited = std::shared_ptr<SharedOutcome<ks::CreditedAlbums>>;

// Starts the reads of the albums the artist appears on and is credited on.
PendingAppears startAppearsOn(CombinedBackend& library, const QString& artistId);
PendingCredited startCreditedOn(CombinedBackend& library, const QString& artistId);

// How many albums' tracks are read at the same time when an artist's tracks are gathered.
inline constexpr int artistAlbumBatch = 8;

// The albums on which the artist is a guest or is credited, each once (keyed by id, in the order
// first met: the appears-on albums, then the credited ones role by role; a later copy takes the
// earlier one's place). A failed read counts as no albums.
QCoro::Task<QList<ks::Album>> albumsCreditedTo(CombinedBackend& library, ks::Artist artist, PendingAppears appears = {},
                                               PendingCredited credited = {});

// The tracks to play or list for an artist: the source's own tracks of the artist, or when it
// lists none, the tracks that credit the artist on the albums it is credited on (read a batch of
// albums at a time). Failures of those reads reach the caller.
QCoro::Task<QList<ks::Track>> tracksOfArtist(CombinedBackend& library, ks::Artist artist, PendingAppears appears = {},
                                             PendingCredited credited = {});

} // namespace app
