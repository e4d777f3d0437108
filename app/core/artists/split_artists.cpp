/*
 * Puts the parts of split artists in the place of the whole in track, album and credit lists and
 * in artist lists, and fills in kept values and photos. References are looked up with splitOf and
 * expanded with splitRefs, where a part without an id gets one made from library and name. The
 * splits belong to the combined library; the short methods read them in place, while separate,
 * which suspends, works on a copy. artistOf and madeArtist note what they show, so that seen can
 * later give name and library for an id.
 */
#include "app/core/artists/split_artists.h"

#include "app/core/artists/artists_index.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/tag_store.h"
#include "ks_core/slices.h"
#include "ks_core/names.h"

#include <QSet>

#include <algorithm>

namespace app {
namespace {

using Field = ks::MetadataField;

QString keyOf(const QString& name) { return ks::nameKey(name); }

// A reference with an id never equals one without, even under the same name, and two of the same
// name with different ids both stay.
QString refKey(const ks::ArtistRef& ref) { return ref.id ? *ref.id : ks::caseFolded(ref.name); }

} // namespace

SplitArtists::SplitArtists(CombinedBackend& combined, const TagStore* store) : combined_(combined), store_(store) {}

// Keeps the order of the split's names, which is the order the parts are shown in.
QList<ks::ArtistRef> SplitArtists::splitRefs(const ks::ArtistSplit& split) {
    QList<ks::ArtistRef> refs;
    refs.reserve(split.names.size());
    for (const ks::SplitName& part : split.names)
        refs.append({part.name, part.id ? *part.id : ids::madeUpArtistId(split.libraryId, part.name)});
    return refs;
}

// A reference without an id is looked up under the id made from its name. The pointer leads into
// the combined library's splits, so it must not be held across anything that may replace them.
const ks::ArtistSplit* SplitArtists::splitOf(const ks::ArtistRef& ref, const QString& libraryId) const {
    const ArtistSplitMap& splits = combined_.splits();
    if (splits.isEmpty()) return nullptr;
    return splits.find(ref.id ? *ref.id : ids::madeUpArtistId(libraryId, ref.name));
}

QList<ks::ArtistRef> SplitArtists::apart(const QList<ks::ArtistRef>& refs, const QString& libraryId) const {
    if (combined_.splits().isEmpty()) return refs;
    QList<const ks::ArtistSplit*> found;
    found.reserve(refs.size());
    bool any = false;
    for (const ks::ArtistRef& ref : refs) {
        found.append(splitOf(ref, libraryId));
        any = any || found.last();
    }
    // With nothing to split the list goes back as it came, repeats included; repeats are dropped
    // only when the list is made anew.
    if (!any) return refs;
    QList<ks::ArtistRef> made;
    QSet<QString> seenKeys;
    const auto add = [&](const ks::ArtistRef& ref) {
        // If "A & B" is split into A and B and the list also names B by the same id, the result is
        // A, B and not A, B, B.
        const QString key = refKey(ref);
        if (seenKeys.contains(key)) return;
        seenKeys.insert(key);
        made.append(ref);
    };
    for (qsizetype i = 0; i < refs.size(); ++i) {
        if (!found[i]) {
            add(refs[i]);
            continue;
        }
        for (const ks::ArtistRef& part : splitRefs(*found[i])) add(part);
    }
    return made;
}

QList<ks::Credit> SplitArtists::creditsApart(const QList<ks::Credit>& credits, const QString& libraryId) const {
    if (combined_.splits().isEmpty()) return credits;
    QList<const ks::ArtistSplit*> found;
    found.reserve(credits.size());
    bool any = false;
    for (const ks::Credit& credit : credits) {
        found.append(splitOf({credit.name, credit.id}, libraryId));
        any = any || found.last();
    }
    if (!any) return credits;
    QList<ks::Credit> made;
    QSet<QString> seenKeys;
    for (qsizetype i = 0; i < credits.size(); ++i) {
        const ks::Credit& credit = credits[i];
        const QList<ks::ArtistRef> parts =
            found[i] ? splitRefs(*found[i]) : QList<ks::ArtistRef>{ks::ArtistRef{credit.name, credit.id}};
        for (const ks::ArtistRef& part : parts) {
            // Role and instrument belong to the key, so one person credited for guitar and for
            // vocals keeps both credits, while the same name in another letter case under one role
            // and instrument is dropped.
            const QString key = ks::toString(credit.role) + QLatin1Char('|') +
                                credit.instrument.value_or(QStringLiteral("null")) + QLatin1Char('|') +
                                ks::caseFolded(part.name);
            if (seenKeys.contains(key)) continue;
            seenKeys.insert(key);
            std::optional<QString> id = part.id;
            // A made-up id does not leave in a credit; such a part is given by name alone.
            if (id && ids::isMadeUpArtist(*id)) id.reset();
            made.append(ks::Credit{credit.role, part.name, id, credit.instrument});
        }
    }
    return made;
}

// References, where there are any, decide alone. Without them the artist id counts only if the
// artist line names the split artist too, since the line may name somebody else; last, the line
// itself is looked up by its made-up id. If nothing matches, the empty list goes back.
QList<ks::ArtistRef> SplitArtists::trackArtists(const QList<ks::ArtistRef>& refs, const std::optional<QString>& artistId,
                                                const QString& artistLine, const QString& libraryId) const {
    if (!refs.isEmpty()) return apart(refs, libraryId);
    const ArtistSplitMap& splits = combined_.splits();
    if (splits.isEmpty()) return refs;
    if (artistId)
        if (const ks::ArtistSplit* split = splits.find(*artistId); split && keyOf(split->name) == keyOf(artistLine))
            return splitRefs(*split);
    if (const ks::ArtistSplit* split = splits.find(ids::madeUpArtistId(libraryId, artistLine))) return splitRefs(*split);
    return refs;
}

QList<ks::ArtistRef> SplitArtists::albumArtists(const QList<ks::ArtistRef>& refs, const std::optional<QString>& artistId,
                                                const QString& libraryId) const {
    const ArtistSplitMap& splits = combined_.splits();
    if (splits.isEmpty()) return refs;
    // An album passes no artist line to compare with, so here the id alone is enough.
    if (refs.isEmpty() && artistId)
        if (const ks::ArtistSplit* split = splits.find(*artistId)) return splitRefs(*split);
    return apart(refs, libraryId);
}

QList<ks::ArtistSplit> SplitArtists::splitsNaming(const QString& artistId) const {
    QList<ks::ArtistSplit> naming;
    for (const ks::ArtistSplit& split : combined_.splits().all()) {
        // splitRefs fills in the made-up ids, so a part is found by either kind of id.
        const QList<ks::ArtistRef> parts = splitRefs(split);
        if (std::any_of(parts.cbegin(), parts.cend(), [&](const ks::ArtistRef& part) { return part.id == artistId; }))
            naming.append(split);
    }
    return naming;
}

// Makes the id of each part anew and compares, giving the spelling of the first split that
// matches. Parts with an id of their own are passed over.
std::optional<QString> SplitArtists::splitSpelling(const QString& madeUpId) const {
    for (const ks::ArtistSplit& split : combined_.splits().all())
        for (const ks::SplitName& part : split.names)
            if (!part.id && ids::madeUpArtistId(split.libraryId, part.name) == madeUpId) return part.name.trimmed();
    return std::nullopt;
}

// `key` must already be in the form ks::nameKey gives, as the part names are compared in that
// form.
std::optional<ks::Artist> SplitArtists::splitPartNamed(const QString& key, const ks::Library& library) {
    for (const ks::ArtistSplit& split : combined_.splits().all()) {
        if (split.libraryId != library.id) continue;
        for (const ks::SplitName& part : split.names)
            if (!part.id && keyOf(part.name) == key) return madeArtist(part.name, library);
    }
    return std::nullopt;
}

// Split artists always leave the list. With `madeUp` their parts are offered at its end, those
// with an id of their own only if `credited` is set too, and with a query only those whose name
// key contains the query's key.
QCoro::Task<QList<ks::Artist>> SplitArtists::separate(QList<ks::Artist> artists, bool credited, bool madeUp,
                                                      std::optional<QString> query) {
    // The splits may be replaced while this gives way: it goes on with those it began with.
    const ArtistSplitMap splits = combined_.splits();
    if (splits.isEmpty()) co_return artists;
    const std::optional<QString> wanted = query ? std::optional<QString>(keyOf(*query)) : std::nullopt;
    ks::Slicer slicer;
    // The parts the split artists offer, in order.
    bool any = false;
    QList<ks::Artist> offered;
    QSet<QString> offeredIds;
    for (const ks::Artist& artist : std::as_const(artists)) {
        if (slicer.isDue()) co_await slicer.pause();
        const ks::ArtistSplit* split = splits.find(artist.id);
        if (!split) continue;
        // Set before `madeUp` is tested: the split artist has to go even when its parts are not
        // offered.
        any = true;
        if (!madeUp) continue;
        for (const ks::SplitName& part : split->names) {
            if (part.id && !credited) continue;
            if (wanted && !keyOf(part.name).contains(*wanted)) continue;
            const QString id = part.id ? *part.id : ids::madeUpArtistId(split->libraryId, part.name);
            if (offeredIds.contains(id)) continue;
            offeredIds.insert(id);
            if (!part.id) {
                ks::Artist made = madeArtist(part.name, artist.library);
                // madeArtist makes the id from the listed artist's library. The id checked against
                // offeredIds is the one that must stand, or the test for listed parts below would
                // miss it.
                made.id = id;
                offered.append(std::move(made));
                continue;
            }
            // Only id, name and library are known of such a part. If the list holds the artist
            // itself, that fuller entry is kept and this one is left out below.
            ks::Artist plain;
            plain.id = id;
            plain.name = part.name;
            plain.sortName = part.name;
            plain.library = artist.library;
            offered.append(std::move(plain));
        }
    }
    if (!any) co_return artists;

    // The artists that are not split stay, closing up over the split ones in the list itself when
    // nobody else shares it; an offered part that stays as a listed artist is not offered again.
    const bool inPlace = artists.isDetached();
    // Taken once, as data() on an unshared list copies nothing and the list is not resized before
    // the loop ends.
    ks::Artist* const items = inPlace ? artists.data() : nullptr;
    QList<ks::Artist> stayed;
    if (!inPlace) stayed.reserve(artists.size() + offered.size());
    QSet<QString> listedParts;
    // The next free place. It never passes `i`, so moving an artist down never overwrites one
    // still to be read.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < artists.size(); ++i) {
        if (slicer.isDue()) co_await slicer.pause();
        const ks::Artist& artist = std::as_const(artists)[i];
        if (splits.find(artist.id)) continue;
        // For the list X, A, C with X split into A and B by their ids, A is noted here, and the
        // result is A, C, B.
        if (offeredIds.contains(artist.id)) listedParts.insert(artist.id);
        if (!inPlace) stayed.append(artist);
        else if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    if (inPlace) {
        artists.resize(kept);
        // Room for every offered part, an upper bound since those already listed are left out; the
        // appends below then never have to grow the list.
        co_await detail::reserveInSlices(artists, kept + offered.size(), slicer);
        for (ks::Artist& part : offered)
            if (!listedParts.contains(part.id)) artists.append(std::move(part));
        co_return std::move(artists);
    }
    for (ks::Artist& part : offered)
        if (!listedParts.contains(part.id)) stayed.append(std::move(part));
    co_await detail::releaseInSlices(artists, slicer);
    co_return stayed;
}

std::optional<Kept> SplitArtists::keptOf(const QString& tag, const QString& rawArtistId) const {
    if (!store_ || store_->isEmpty() || tag == openedTag) return std::nullopt;
    ks::MusicBackend* source = combined_.byTag(tag);
    if (!source) return std::nullopt;
    // The store goes by source id, not by tag, so a tag without a source has nothing kept.
    return store_->kept(source->sourceId(), ks::ItemKind::artist, rawArtistId);
}

std::optional<QString> SplitArtists::photoThumb(const QString& tag, const QString& rawArtistId) const {
    ArtistPhotosPort* photos = combined_.artistPhotos();
    if (!photos) return std::nullopt;
    ks::MusicBackend* source = combined_.byTag(tag);
    const std::optional<QString> name = photos->nameOf(source ? source->sourceId() : QString(), rawArtistId);
    if (!name) return std::nullopt;
    return ids::tag(tag, photoPrefix + *name);
}

// Lays the kept values over an artist whose ids are still in the form `mapId` expects. `kept` may
// be null; then only the ids are mapped and the sort name goes through KeptRewrite.
ks::Artist SplitArtists::withKept(const ks::Artist& artist, const IdMapper& mapId, const Kept* kept) const {
    ks::Artist shown = artist;
    shown.id = mapId(artist.id);
    QString name = artist.name;
    // A blank kept title is passed over, so an artist never loses its name to it.
    if (kept)
        if (const std::optional<QString> title = kept->text(Field::title); title && !title->trimmed().isEmpty())
            name = title->trimmed();
    shown.name = name;
    shown.sortName = KeptRewrite::sortOf(kept, artist.sortName, name, name != artist.name);
    shown.library = combined_.library(artist.library, mapId);
    if (artist.thumb) shown.thumb = mapId(*artist.thumb);
    if (artist.background) shown.background = mapId(*artist.background);
    // Asks whether a value is kept, not what it is: for rating and summary, whatever is kept
    // replaces the source's own.
    if (kept && kept->has(Field::rating)) shown.rating = kept->real(Field::rating);
    if (kept && kept->has(Field::summary)) shown.summary = kept->text(Field::summary);
    return shown;
}

ks::Artist SplitArtists::artistOf(const ks::Artist& artist, const QString& tag) {
    // Kept values and photos are looked up by the raw id, while `seen` goes by the tagged one.
    const std::optional<Kept> kept = keptOf(tag, artist.id);
    ks::Artist shown = withKept(artist, CombinedBackend::tagger(tag), kept ? &*kept : nullptr);
    noteSeen(shown.id, shown.name, shown.library.id);
    // Comes after withKept, so a photo wins over the thumb the source gave.
    if (std::optional<QString> thumb = photoThumb(tag, artist.id)) shown.thumb = std::move(thumb);
    return shown;
}

ks::Artist SplitArtists::madeArtist(const QString& name, const ks::Library& library) {
    ks::Artist made;
    made.id = ids::madeUpArtistId(library.id, name);
    const QString tag = ids::tagOf(made.id).value_or(QString());
    const QString rawId = ids::raw(made.id);
    made.name = name.trimmed();
    made.sortName = made.name;
    made.library = library;
    noteSeen(made.id, made.name, library.id);
    made.thumb = photoThumb(tag, rawId);
    const std::optional<Kept> kept = keptOf(tag, rawId);
    // The made-up id and the library are already in tagged form, so mapping them again would tag
    // them twice.
    const IdMapper same = [](const QString& id) { return id; };
    return withKept(made, same, kept ? &*kept : nullptr);
}

std::size_t SplitArtists::seenPartOf(const QString& id) {
    // A seed of its own: within a part, the part's own hash must still spread the ids.
    constexpr std::size_t seed = 0x9e3779b97f4a7c15u;
    return qHash(id, seed) % seenParts;
}

void SplitArtists::noteSeen(const QString& id, const QString& name, const QString& libraryId) {
    // A later note of an id replaces the earlier one. Growing rehashes only the part the id falls
    // in, not all ids noted so far.
    seen_[seenPartOf(id)].insert(id, {name, libraryId});
}

// Gives a copy, since a later noteSeen may move or replace the entry.
std::optional<SplitArtists::Seen> SplitArtists::seen(const QString& id) const {
    const QHash<QString, Seen>& part = seen_[seenPartOf(id)];
    const auto found = part.constFind(id);
    if (found == part.cend()) return std::nullopt;
    return *found;
}

} // namespace app
