/*
 * Answers artist questions that span several sources: each source is asked for its own artists,
 * the answers get combined ids, and artists from the index, from the user's splits and from kept
 * values are laid over them. The index, split and kept helpers are optional pointers, and a null
 * one simply drops its layer. Ids that come in are combined ones, so they are routed to a source
 * and stripped to raw ids before that source sees them. Nearly every step may suspend, so long
 * walks run in slices, and composers checks that the library is still there before it touches
 * members again.
 */
#include "app/core/combined/combined_artist_views.h"

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/gone_error.h"
#include "ks_core/slices.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace app {
namespace {

// Compares by the key that the index and the hash lookups below also use, so a match here cannot
// disagree with theirs.
bool sameName(const QString& a, const QString& b) { return ArtistsIndex::keyOf(a) == ArtistsIndex::keyOf(b); }

// The library id goes into the hash because the same name in two libraries means two artists.
// Unequal pairs can still share a hash, so a hit has to be confirmed on the items.
std::size_t nameHash(const QString& libraryId, const QString& key) { return qHashMulti(0, libraryId, key); }

// The positions of a list, found by a hash of what they are looked up by; a lookup compares the
// items themselves. No key text is held per item: tens of thousands of them let go together leave
// the allocator as many small blocks, which it gathers up in one go at its next large request.
class PositionsByHash {
public:
    // Room is the number of positions expected. Adding more still works, but then the containers
    // grow and move their contents in one go.
    explicit PositionsByHash(qsizetype room) {
        first_.reserve(room);
        next_.reserve(std::size_t(room));
    }

    // Adds the next position; positions count from 0.
    void add(std::size_t hash) {
        // The position is counted here, not passed in, so the caller must add exactly one hash per
        // list item, in list order. One missed add would shift every later position against the
        // list.
        const qsizetype position = qsizetype(next_.size());
        const auto at = first_.find(hash);
        if (at == first_.end()) {
            first_.insert(hash, position);
            next_.push_back(-1);
        } else {
            // Positions with the same hash form a chain, newest first, and the old head must be
            // stored before it is overwritten. Adding hashes 7, 9, 7 leaves next_ as -1, -1, 0 and
            // first_[7] as 2, so a search for 7 tests position 2, then 0.
            next_.push_back(*at);
            *at = position;
        }
    }

    // Whether the test holds for a position added under the hash.
    template <typename Test>
    bool any(std::size_t hash, Test test) const {
        const auto at = first_.constFind(hash);
        if (at == first_.cend()) return false;
        // Each link leads to a lower position, so the walk ends at -1 at the latest.
        for (qsizetype position = *at; position >= 0; position = next_[std::size_t(position)])
            if (test(position)) return true;
        return false;
    }

private:
    QHash<std::size_t, qsizetype> first_; // the last position added under each hash
    std::vector<qsizetype> next_;         // the position added before it under the same hash, or -1
};

} // namespace

// The reference and the three pointers are kept but not owned. They must outlive this object and
// its running coroutines.
CombinedArtistViews::CombinedArtistViews(CombinedBackend& combined, ArtistsIndexing* indexing,
                                         MadeUpArtistsPort* madeUp, KeptArtistsPort* kept)
    : combined_(combined), indexing_(indexing), madeUp_(madeUp), kept_(kept) {}

// Both lists are taken by value, so the coroutine owns them across its pauses. An index artist is
// checked against the given artists and also against index artists already appended, so duplicates
// within the index list are dropped too.
QCoro::Task<QList<ks::Artist>> CombinedArtistViews::plusIndexed(QList<ks::Artist> artists, QList<ks::Artist> indexed) {
    if (indexed.isEmpty()) co_return artists;
    ks::Slicer slicer;
    // Room for every index artist, made before the walk: growing the list at an append would
    // move it whole in one go.
    const qsizetype room = artists.size() + indexed.size();
    co_await detail::reserveInSlices(artists, room, slicer);
    // A const view of the same growing list: reads through it never detach the list, and positions
    // of artists appended later are found through it as well.
    const auto& listed = std::as_const(artists);
    PositionsByHash byId(room);
    PositionsByHash byName(room);
    // Both lookups get one entry per artist in list order, which makes a position in either of
    // them an index into the list.
    for (const ks::Artist& artist : listed) {
        byId.add(qHash(artist.id));
        byName.add(nameHash(artist.library.id, ArtistsIndex::keyOf(artist.name)));
        if (slicer.isDue()) co_await slicer.pause();
    }
    for (const ks::Artist& artist : std::as_const(indexed)) {
        const std::size_t idHash = qHash(artist.id);
        const QString key = ArtistsIndex::keyOf(artist.name);
        const std::size_t namedHash = nameHash(artist.library.id, key);
        // The name is tried only when the id is new. With "Ann" listed in library 1, an index
        // artist "Ann" of library 1 is dropped even under another id, while "Ann" of library 2 is
        // added if its id is new. The key of a listed artist is worked out again at each hash hit,
        // as the lookup stores none.
        const bool known = byId.any(idHash, [&](qsizetype at) { return listed[at].id == artist.id; }) ||
                           byName.any(namedHash, [&](qsizetype at) {
                               return listed[at].library.id == artist.library.id && ArtistsIndex::keyOf(listed[at].name) == key;
                           });
        if (!known) {
            // These three calls belong together: the append creates the position that both adds
            // then count. Skipping one add would misalign that lookup.
            artists.append(artist);
            byId.add(idHash);
            byName.add(namedHash);
        }
        if (slicer.isDue()) co_await slicer.pause();
    }
    // The index artists are let go in slices here, since the end of the coroutine would otherwise
    // free what is left of them in one go.
    co_await detail::releaseInSlices(indexed, slicer);
    co_return std::move(artists);
}

QString CombinedArtistViews::madeUpArtistId(const QString& libraryId, const QString& name) {
    return ids::madeUpArtistId(libraryId, name);
}

// With a split helper the whole job is handed over. Without one, only the id, the library and the
// pictures that are set get tagged, and every other field is copied unchanged.
ks::Artist CombinedArtistViews::artistOf(const ks::Artist& artist, const QString& tag) {
    if (madeUp_) return madeUp_->artistOf(artist, tag);
    ks::Artist shown = artist;
    const IdMapper tagged = CombinedBackend::tagger(tag);
    shown.id = tagged(artist.id);
    shown.library = combined_.library(artist.library, tagged);
    if (shown.thumb) shown.thumb = tagged(*shown.thumb);
    if (shown.background) shown.background = tagged(*shown.background);
    return shown;
}

// The library must already be the combined one, because its id becomes part of the made-up id.
ks::Artist CombinedArtistViews::madeArtist(const QString& name, const ks::Library& library) {
    if (madeUp_) return madeUp_->madeArtist(name, library);
    ks::Artist artist;
    artist.id = madeUpArtistId(library.id, name);
    artist.name = name.trimmed();
    artist.sortName = artist.name;
    artist.library = library;
    return artist;
}

// The entry and the source's libraries both carry raw ids and are compared as such; tagging
// happens only once a match is found.
std::optional<ks::Artist> CombinedArtistViews::indexArtist(const QString& tag, const ks::MusicBackend& source,
                                                           const IndexedArtist& entry) {
    const QList<ks::Library> libraries = source.libraries();
    const auto own = std::find_if(libraries.cbegin(), libraries.cend(),
                                  [&entry](const ks::Library& each) { return each.id == entry.library; });
    // The end test must come first, as the second test reads through the iterator. A library that
    // the source no longer lists yields no artist, just like one that is switched off.
    if (own == libraries.cend() || combined_.isOff(tag, *own)) return std::nullopt;
    const IdMapper tagged = CombinedBackend::tagger(tag);
    const ks::Library library = combined_.library(*own, tagged);
    // An entry without a source id is known by name only, so it becomes a made-up artist of the
    // tagged library.
    if (!entry.id) return madeArtist(entry.name, library);
    ks::Artist artist;
    artist.id = tagged(*entry.id);
    artist.name = entry.name;
    artist.sortName = entry.name;
    artist.library = library;
    // The helper is given the combined ids, which are the ones handed out, not the raw ones from
    // the entry.
    if (madeUp_) madeUp_->noteSeen(artist.id, artist.name, library.id);
    return artist;
}

QCoro::Task<QList<ks::Artist>> CombinedArtistViews::indexedArtists(ks::LibraryFilter scope, bool composers) {
    QList<ks::Artist> found;
    if (!indexing_) co_return found;
    // The loop holds its own copy of the source list through every co_await inside it.
    for (const CombinedBackend::TaggedSource& each : combined_.sources()) {
        if (!CombinedBackend::isServerTag(each.tag)) continue;
        const ks::LibraryFilter filter = combined_.filterFor(each.tag, *each.source, scope);
        // An unset filter means no limit, while an empty set means that nothing of this source is
        // wanted, so its index is not even asked for.
        if (filter && filter->isEmpty()) continue;
        const ArtistsIndexPtr index = co_await indexing_->indexOf(each.source);
        // A source without an index adds nothing and does not fail the others.
        if (!index) continue;
        ks::Slicer slicer(ks::Clock::system(), combined_.life());
        for (const IndexedArtist& entry : index->artists()) {
            if (slicer.isDue()) co_await slicer.pause();
            if (composers ? !entry.isComposer() : !entry.isArtist()) continue;
            // The filter holds raw library ids, as the entry does, so this test must come before
            // any tagging.
            if (filter && !filter->contains(entry.library)) continue;
            if (std::optional<ks::Artist> artist = indexArtist(each.tag, *each.source, entry))
                found.append(std::move(*artist));
        }
    }
    co_return found;
}

// The first hit wins, in this order: a split part, the source's own artist, the index, then kept
// values. Finding the route throws when the library's source is not connected, but a split part is
// returned before that can happen.
QCoro::Task<std::optional<ks::Artist>> CombinedArtistViews::artistNamed(QString name, ks::Library library) {
    const QString key = ArtistsIndex::keyOf(name);
    if (madeUp_)
        if (std::optional<ks::Artist> part = madeUp_->splitPartNamed(key, library)) co_return part;
    const CombinedBackend::Route route = combined_.route(library.id);
    // The source knows only its raw library id, so it gets a library rebuilt with that id.
    const ks::Library own{route.raw, library.name};
    const std::optional<ks::Artist> listed = co_await route.source->artistNamed(name, own);
    if (listed) co_return artistOf(*listed, route.tag);
    // The index entry can still yield no artist, for example when its library is off; the search
    // then goes on to the kept values.
    if (CombinedBackend::isServerTag(route.tag) && indexing_) {
        const ArtistsIndexPtr index = co_await indexing_->indexOf(route.source);
        if (index)
            if (const IndexedArtist* entry = index->named(route.raw, key))
                if (std::optional<ks::Artist> artist = indexArtist(route.tag, *route.source, *entry)) co_return artist;
    }
    if (kept_ && combined_.keeping()) {
        for (const ks::Artist& artist : kept_->keptMadeUp(KeptArtistsPort::KeptTest::titled))
            if (artist.library.id == library.id && sameName(artist.name, name)) co_return artist;
        const ks::LibraryFilter scope = QSet<QString>{library.id};
        // The order decides which artist is returned when a name is kept in several roles: album
        // artists come before composers, and composers before credits.
        static constexpr KeptArtistsPort::KeptNames inOrder[] = {KeptArtistsPort::KeptNames::albumArtists,
                                                                 KeptArtistsPort::KeptNames::composers,
                                                                 KeptArtistsPort::KeptNames::credits};
        for (const KeptArtistsPort::KeptNames names : inOrder) {
            // No artists are passed as known, so none is left out as already listed. The key
            // serves as the query, and each result is still compared by library and exact key.
            const QList<ks::Artist> made = co_await kept_->madeUpFor(QList<ks::Artist>(), names, key, scope);
            for (const ks::Artist& artist : made)
                if (artist.library.id == library.id && ArtistsIndex::keyOf(artist.name) == key) co_return artist;
        }
    }
    co_return std::nullopt;
}

// Tags and merges the sources' composers, then adds index artists, applies splits and adds kept
// values. The life is checked after these steps and before members are used again.
QCoro::Task<QList<ks::Artist>> CombinedArtistViews::composers(ks::LibraryFilter scope) {
    // Some of the steps' pauses do not watch the library: when it closed during one, nothing of
    // it may be touched afterwards.
    const std::weak_ptr<const void> life = combined_.life();
    const QString closed = QStringLiteral("The library closed before it answered.");
    // Shared with the callback, which keeps the first failure and ignores later ones.
    auto firstFailure = std::make_shared<std::exception_ptr>();
    const CombinedBackend::OnFailure remember = [firstFailure](const std::exception_ptr& failure) {
        if (!*firstFailure) *firstFailure = failure;
    };
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter filter) {
        return source.composers(std::move(filter));
    };
    CombinedBackend::Answers<QList<ks::Artist>> answers = co_await combined_.each(scope, ask, false, remember);
    ks::Slicer slicer(ks::Clock::system(), combined_.life());
    qsizetype room = 0;
    for (const auto& answer : answers) room += answer.second.size();
    QList<ks::Artist> merged;
    merged.reserve(room);
    for (auto& [tag, artists] : answers) {
        for (const ks::Artist& artist : std::as_const(artists)) {
            merged.append(artistOf(artist, tag));
            if (slicer.isDue()) co_await slicer.pause();
        }
        co_await detail::releaseInSlices(artists, slicer);
    }
    // By the lower-cased sort name, worked out once per composer. Named, not passed as a
    // temporary: see ks::sortedInSlices.
    const auto sortKey = [](const ks::Artist& artist) { return artist.sortName.toLower(); };
    merged = co_await ks::sortedInPlaceInSlices(std::move(merged), sortKey);
    ks::throwIfGone(life, closed);
    // A failure surfaces only if no source delivered a composer: one failing server beside another
    // with three composers still gives those three. The test stands before the index artists are
    // added, so they cannot hide the failure.
    if (merged.isEmpty() && *firstFailure) std::rethrow_exception(*firstFailure);
    QList<ks::Artist> indexed = co_await indexedArtists(scope, true);
    merged = co_await plusIndexed(std::move(merged), std::move(indexed));
    ks::throwIfGone(life, closed);
    if (madeUp_) merged = co_await madeUp_->separate(std::move(merged), true, true);
    ks::throwIfGone(life, closed);
    if (kept_ && combined_.keeping()) merged = co_await kept_->withKept(std::move(merged), scope, true, true);
    // Sorted a second time because the steps since the first sort add artists behind the sorted
    // ones. Only local values are used here, so no further life check is needed.
    co_return co_await ks::sortedInPlaceInSlices(std::move(merged), sortKey);
}

QCoro::Task<QList<ks::Artist>> CombinedArtistViews::favoriteArtists(ks::LibraryFilter scope) {
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter filter) {
        return source.favoriteArtists(std::move(filter));
    };
    const CombinedBackend::Answers<QList<ks::Artist>> answers = co_await combined_.each(scope, ask);
    QList<ks::Artist> merged;
    for (const auto& [tag, artists] : answers)
        for (const ks::Artist& artist : artists) merged.append(artistOf(artist, tag));
    // Made-up artists are not asked for here nor from withKept; those that belong among the
    // favourites come from the rated ones below.
    if (madeUp_) merged = co_await madeUp_->separate(std::move(merged), false, false);
    if (kept_ && combined_.keeping()) {
        merged = co_await kept_->withKept(std::move(merged), scope, false, false);
        QSet<QString> listed;
        for (const ks::Artist& artist : merged) listed.insert(artist.id);
        for (const ks::Artist& artist : kept_->keptMadeUp(KeptArtistsPort::KeptTest::rated)) {
            // The rated made-up artists are fetched without a scope, so scope and duplicates are
            // both tested here. Ids and scope are combined ones on both sides.
            if (!CombinedBackend::inScope(artist.library, scope) || listed.contains(artist.id)) continue;
            listed.insert(artist.id);
            merged.append(artist);
        }
    }
    co_return merged;
}

QCoro::Task<QList<ks::Album>> CombinedArtistViews::albumsOf(QString artistId) {
    QList<ks::Album> albums;
    // No source has a made-up artist, and asking for its route would throw, so the empty list is
    // returned first.
    if (CombinedBackend::isMadeUpArtist(artistId)) co_return albums;
    const CombinedBackend::Route route = combined_.route(artistId);
    const QList<ks::Album> own = co_await route.source->albumsForArtist(route.raw);
    // The source is asked by artist alone, so albums of switched-off libraries are left out one by
    // one here.
    for (const ks::Album& album : own)
        if (!combined_.isOff(route.tag, album.library)) albums.append(combined_.albumOf(album, route.tag));
    co_return albums;
}

// Collects the artist's own albums, then those of split artists with a part that refers to it,
// then applies the kept album artists. For a made-up artist the first step is empty, so its albums
// come from the other two.
QCoro::Task<QList<ks::Album>> CombinedArtistViews::albumsForArtist(QString artistId) {
    // Must run before the split artists are looked up, as it makes the made-up artist's name and
    // library known.
    if (CombinedBackend::isMadeUpArtist(artistId) && madeUp_) co_await madeUp_->learnIndexed(artistId);
    const QStringList naming = madeUp_ ? madeUp_->splitArtistsNaming(artistId) : QStringList();
    QList<ks::Album> albums = co_await albumsOf(artistId);
    if (!naming.isEmpty()) {
        QSet<QString> listed;
        for (const ks::Album& album : albums) listed.insert(album.id);
        for (const QString& splitId : naming) {
            const QList<ks::Album> theirs = co_await albumsOf(splitId);
            for (const ks::Album& album : theirs) {
                // An album that several of these artists share is listed once, at its first place.
                if (listed.contains(album.id)) continue;
                listed.insert(album.id);
                albums.append(album);
            }
        }
    }
    co_return co_await withKeptAlbums(artistId, std::move(albums));
}

// With albums a and b, away holding a, and into holding b and c, the result is b, c: a is taken
// out, b is already listed and c goes to the end.
QCoro::Task<QList<ks::Album>> CombinedArtistViews::withKeptAlbums(QString artistId, QList<ks::Album> albums) {
    if (!kept_ || !combined_.keeping()) co_return albums;
    const KeptArtistsPort::Shift shift = co_await kept_->keptShift(artistId);
    if (shift.away.isEmpty() && shift.into.isEmpty()) co_return albums;
    QList<ks::Album> shifted;
    QSet<QString> listed;
    for (const ks::Album& album : albums) {
        if (shift.away.contains(album.id)) continue;
        shifted.append(album);
        listed.insert(album.id);
    }
    // Away is not consulted here, so an album found in both sets leaves its old place and comes
    // back at the end.
    for (const ks::Album& album : shift.into) {
        if (listed.contains(album.id)) continue;
        listed.insert(album.id);
        shifted.append(album);
    }
    co_return shifted;
}

} // namespace app
