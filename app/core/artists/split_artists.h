#pragma once

#include "app/core/combined/combined_items.h"
#include "app/core/kept/kept.h"
#include "app/core/kept/kept_rewrite.h"
#include "ks_core/artist_split.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/artist_ref.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/library.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace app {

class CombinedBackend;
class TagStore;

// The user's artist splits laid over what the combined library hands out: a written artist
// ("Ann & Bo") shows as its parts wherever it appears, and a part that no source has becomes a
// made-up artist whose id encodes its library and name (ids::madeUpArtistId). No source is ever
// asked about a made-up artist; its kept values live in the kept-tags store under the raw part of
// its id, like those of any artist.
//
// It also makes the artist records the combined library hands out (a source's artist with its
// kept values and picture, a made-up artist) and remembers under which name and library each
// artist id was last handed out. The splits are read from the combined library on every call, so
// every list built after the app state replaced them shows the new ones. UI thread only.
class SplitArtists final : public SplitArtistsLayer {
public:
    struct Seen {
        QString name;
        QString libraryId; // tagged
    };

    // The store may be none; both must outlive this.
    SplitArtists(CombinedBackend& combined, const TagStore* store);

    // The references laid over tracks and albums by the kept rewrite.
    QList<ks::ArtistRef> albumArtists(const QList<ks::ArtistRef>& refs, const std::optional<QString>& artistId,
                                      const QString& libraryId) const override;
    QList<ks::ArtistRef> trackArtists(const QList<ks::ArtistRef>& refs, const std::optional<QString>& artistId,
                                      const QString& artistLine, const QString& libraryId) const override;
    // The credits with every split artist replaced by its parts, each (role, instrument, name)
    // once; credits never carry made-up ids.
    QList<ks::Credit> creditsApart(const QList<ks::Credit>& credits, const QString& libraryId) const override;

    // The parts of a split, in order: the part's own id, else its made-up id in the split's library.
    static QList<ks::ArtistRef> splitRefs(const ks::ArtistSplit& split);
    // The split of the artist: by the reference's id, or without one by the made-up id of its name.
    const ks::ArtistSplit* splitOf(const ks::ArtistRef& ref, const QString& libraryId) const;
    // The list with every split artist replaced by its parts, each (id, else lower-cased name)
    // once; the list itself when nothing in it is split.
    QList<ks::ArtistRef> apart(const QList<ks::ArtistRef>& refs, const QString& libraryId) const;
    // Every split one of whose parts is the artist, in the map's order.
    QList<ks::ArtistSplit> splitsNaming(const QString& artistId) const;
    // The trimmed name of the first split part without id whose made-up id is this one.
    std::optional<QString> splitSpelling(const QString& madeUpId) const;
    // The made-up artist of the first split part without id of that library whose name key is `key`.
    std::optional<ks::Artist> splitPartNamed(const QString& key, const ks::Library& library);

    // The artists with split ones replaced: each split artist leaves, and (with `madeUp`) its parts
    // follow the artists that stayed, once each by id, parts without id as made-up artists and
    // (with `credited`) parts with an id as plain artists; with a query, only parts whose name key
    // holds it.
    // The list itself when nothing in it is split; the walk gives way to the event loop in slices.
    QCoro::Task<QList<ks::Artist>> separate(QList<ks::Artist> artists, bool credited, bool madeUp,
                                            std::optional<QString> query = std::nullopt);

    // A source's artist as handed out: kept values applied, ids tagged, the kept picture as thumb.
    ks::Artist artistOf(const ks::Artist& artist, const QString& tag);
    // The made-up artist of the name in the (tagged) library, with its kept values and picture.
    ks::Artist madeArtist(const QString& name, const ks::Library& library);
    // The artist with its kept values laid over and its ids mapped.
    ks::Artist withKept(const ks::Artist& artist, const IdMapper& mapId, const Kept* kept) const;
    // The kept values of an artist of the tag's source, or none (opened files, no store, no source).
    std::optional<Kept> keptOf(const QString& tag, const QString& rawArtistId) const;

    // The name and library under which an artist id was last handed out.
    void noteSeen(const QString& id, const QString& name, const QString& libraryId);
    std::optional<Seen> seen(const QString& id) const;

private:
    std::optional<QString> photoThumb(const QString& tag, const QString& rawArtistId) const;
    static std::size_t seenPartOf(const QString& id);

    CombinedBackend& combined_;
    const TagStore* store_;
    // Tens of thousands of ids, held in parts by their hash: growing one part rehashes a few
    // hundred ids, where one table would rehash them all at once.
    static constexpr std::size_t seenParts = 64;
    std::array<QHash<QString, Seen>, seenParts> seen_;
};

} // namespace app
