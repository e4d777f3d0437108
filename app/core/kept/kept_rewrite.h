#pragma once

#include "app/core/combined/combined_items.h"
#include "app/core/combined/combined_parts.h"
#include "app/core/kept/kept.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist_ref.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/track.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/ordered_map.hpp>

#include <optional>

namespace app {

class TagStore;

// The artists made up from split credits, laid over the references of an item. Built with the
// split artists; without it every reference stays as its source gave it.
class SplitArtistsLayer {
public:
    virtual ~SplitArtistsLayer() = default;
    virtual QList<ks::ArtistRef> albumArtists(const QList<ks::ArtistRef>& refs, const std::optional<QString>& artistId,
                                              const QString& libraryId) const = 0;
    virtual QList<ks::ArtistRef> trackArtists(const QList<ks::ArtistRef>& refs, const std::optional<QString>& artistId,
                                              const QString& artistLine, const QString& libraryId) const = 0;
    virtual QList<ks::Credit> creditsApart(const QList<ks::Credit>& credits, const QString& libraryId) const = 0;
};

// The rewrite every track and album passes on its way out of the combined library: ids tagged,
// made-up artists applied and renamed, and the values kept for the item (and, for a few track
// fields, for the track's album) laid over the source's. For a field the source's value comes
// first, then its file's tags (already laid over when the item gets here), then the item's own
// kept value, then the album's.
class KeptRewrite final : public ItemRewrite {
public:
    // The store and the layer may be none; both must outlive the rewrite.
    explicit KeptRewrite(const TagStore* store, const SplitArtistsLayer* splits = nullptr);

    ks::Track track(const CombinedBackend& combined, const ks::Track& track, const QString& tag) const override;
    ks::Album album(const CombinedBackend& combined, const ks::Album& album, const QString& tag) const override;

    // The item's kept values, or none: none for the opened files and for tags no source answers to.
    std::optional<Kept> kept(const CombinedBackend& combined, const QString& tag, ks::ItemKind kind,
                             const QString& rawId) const;

    // The rewrite of one track or album with the given id mapper and kept values.
    ks::Track rewritten(const CombinedBackend& combined, const ks::Track& source, const IdMapper& mapId,
                        const Kept* own, const Kept* album) const;
    ks::Album rewritten(const CombinedBackend& combined, const ks::Album& source, const IdMapper& mapId,
                        const Kept* kept) const;

    // The names the user gave made-up artists of server sources, by tagged made-up artist id.
    const QHash<QString, QString>& aliases(const CombinedBackend& combined) const;

    // What a list of kept names makes of the current artist line and references.
    struct Named {
        std::optional<QString> firstId;
        QString line;
        QList<ks::ArtistRef> refs;
    };
    static Named named(const QStringList& keptNames, const QString& line, const QList<ks::ArtistRef>& refs);
    // The credits with that role's credits replaced by the names (composers first of all).
    static QList<ks::Credit> withRole(const QList<ks::Credit>& credits, ks::CreditRole role, const QStringList& names);
    // The sort title to hand out.
    static QString sortOf(const Kept* kept, const QString& sourceSort, const QString& title, bool titleChanged);
    // The references with renamed made-up artists; every rename made goes into `renames`.
    static QList<ks::ArtistRef> shownAs(const QList<ks::ArtistRef>& refs, const QString& libraryId,
                                        const QHash<QString, QString>& aliases,
                                        nlohmann::ordered_map<QString, QString>& renames);
    // The line with each renamed name replaced where it stands as a whole name.
    static QString lineShown(const QString& line, const nlohmann::ordered_map<QString, QString>& renames);

private:
    // The item's kept values in the store's cache, or null.
    const Kept* keptIn(const CombinedBackend& combined, const QString& tag, ks::ItemKind kind,
                       const QString& rawId) const;
    // The source id behind the tag, or null for the opened files and tags no source answers to;
    // kept while the combined library's sources stay the same.
    const QString* sourceIdOf(const CombinedBackend& combined, const QString& tag) const;

    const TagStore* store_;
    const SplitArtistsLayer* splits_;
    mutable QHash<QString, QString> aliases_;
    mutable const CombinedBackend* aliasesOf_ = nullptr;
    mutable qint64 aliasesStamp_ = -1;
    mutable quint64 aliasesSources_ = 0;
    mutable const CombinedBackend* sourceOf_ = nullptr;
    mutable quint64 sourceGeneration_ = 0;
    mutable QString sourceTag_;
    mutable std::optional<QString> sourceId_;
};

} // namespace app
