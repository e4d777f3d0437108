#pragma once

#include "app/core/combined/combined_parts.h"
#include "app/core/kept/tag_store.h"
#include "ks_core/models/album.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace app {

class CombinedBackend;

// Metadata edits through the combined library: the fields the owning source stores go to it, the
// others are kept in the kept-tags store, and album artists follow the track artists the user just
// changed when that leaves a whole album credited to the new artists.
class KeptEdits final : public CombinedEdits {
public:
    // Edits of artists made up from splits, handled by the split artists.
    using MadeUpEdits = std::function<QCoro::Task<void>(ks::MetadataEdit)>;

    // The store may be none: then every edit goes to its source whole. Both must outlive the part.
    KeptEdits(CombinedBackend& combined, TagStore* store);

    void setMadeUpEdits(MadeUpEdits edits) { madeUpEdits_ = std::move(edits); }

    // Fails with the routing error or the source's refusal before anything is kept, or with the
    // store's error after the source took its fields.
    QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) override;

    // Whether two lists of names are equal name by name, trimmed and case ignored.
    static bool sameNames(const QStringList& a, const QStringList& b);

private:
    // An album whose album artist may follow a change of its tracks' artists.
    struct Follow {
        ks::Album album;
        QStringList names;
        QList<ks::Track> tracks;
    };

    QCoro::Task<QList<Follow>> albumsToFollow(ks::MetadataEdit edit);
    QCoro::Task<TagStore::Identities> identities(ks::MusicBackend& source, ks::ItemKind kind, QStringList rawIds,
                                                 QStringList& albumIds);
    QCoro::Task<void> followArtists(ks::MetadataEdit edit, QList<Follow> follows);
    QCoro::Task<void> keepOnAlbums(ks::MetadataEdit edit, QStringList albumIds);
    QCoro::Task<void> editAlbumArtist(ks::Album album, QStringList names);

    CombinedBackend& combined_;
    TagStore* store_;
    MadeUpEdits madeUpEdits_;
};

} // namespace app
