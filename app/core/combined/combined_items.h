#pragma once

// The ids of records rewritten one by one: into the combined library's tagged ids when items
// leave it, and back into a source's raw ids when they go to their source.

#include "ks_core/models/album.h"
#include "ks_core/models/library.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/track.h"

#include <QString>

#include <functional>

namespace app {

// A raw id to the id handed out (a tagger), or a tagged id back to its raw id.
using IdMapper = std::function<QString(const QString&)>;
// A library with its id mapped and its name as the user sees it.
using LibraryShown = std::function<ks::Library(const ks::Library&)>;

// The track with every id it carries mapped: its own, its album's and album artist's, the ids of
// its artist and album-artist references and credits, and its picture key; the library as shown.
// Every value stays.
ks::Track withMappedIds(const ks::Track& track, const IdMapper& mapId, const LibraryShown& libraryShown);
// The album likewise: its id, artist id, album-artist references, picture key and library.
ks::Album withMappedIds(const ks::Album& album, const IdMapper& mapId, const LibraryShown& libraryShown);
// The playlist with its id and cover key mapped, every other field copied.
ks::Playlist withMappedIds(const ks::Playlist& playlist, const IdMapper& mapId);
// The seed with its id, thumbnail, artist id and album id mapped; title, artist name, genres and
// kind stay.
ks::RadioSeed withMappedIds(const ks::RadioSeed& seed, const IdMapper& mapId);

} // namespace app
