#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/item_kind.h"
#include "ks_core/models/library.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/track.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// One item the metadata editor edits or the tag sheet reads: its id, its library, its values
// field by field and what the editor shows of it. The factories fix which fields a kind offers
// (21 for a track, 13 for an album, 3 for an artist) and where each value comes from. Only
// `values` changes after creation: a save or a value brought back from the source replaces it
// field by field.
struct EditTarget {
    ks::ItemKind kind = ks::ItemKind::track;
    QString id;
    ks::Library library;
    ks::MetadataValues values;
    std::optional<QString> thumb;
    std::optional<QString> background; // artists only
    std::optional<QString> file;       // tracks only
    std::optional<double> rating;
    QString name;                      // the title, or the artist's name
    std::optional<QString> artistName; // the artist line
    std::optional<QString> albumArtist; // tracks: the album-artist line when it differs
    std::optional<QString> albumId;     // tracks only
    QStringList genres;
    std::optional<ks::Track> track;

    static EditTarget ofTrack(const ks::Track& track);
    static EditTarget ofAlbum(const ks::Album& album);
    static EditTarget ofArtist(const ks::Artist& artist);

    // The value the target holds for the field; none when it has none (or does not offer it).
    std::optional<ks::MetadataValue> value(ks::MetadataField field) const;
};

} // namespace app
