/*
 * Runs one text search over all sources of the combined library and builds a single result from
 * the answers. `search` starts the lookup in the artists indexes, asks the sources meanwhile, then
 * cuts and tags each answer and passes the merged lists through the made-up artists and the kept
 * values. Each stage works on what the stage before it left, so their order decides which copy of
 * an item stays and which artists can still be split. The comparisons made here rely on the text
 * that `search` trims and lower-cases once.
 */
#include "app/core/combined/combined_search.h"

#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_artist_views.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_following.h"

#include "ks_core/base/log.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace app {
namespace {

// `text` must already be lower-cased, as only the name is folded here. An empty text is held by
// every name.
bool holds(const QString& name, const QString& text) { return name.toLower().contains(text); }

QSet<QString> idsOf(const auto& items) {
    QSet<QString> ids;
    for (const auto& item : items) ids.insert(item.id);
    return ids;
}

// What the new artists of a pass that may add some are worth here: the ones that were there stay,
// added ones only when their name holds the text.
QList<ks::Artist> addedMatching(QList<ks::Artist> after, const QSet<QString>& before, const QString& text) {
    // The name test is only for ids missing from `before`, so an artist that a source returned for
    // some other reason stays even when its name lacks the text.
    after.removeIf([&](const ks::Artist& artist) { return !before.contains(artist.id) && !holds(artist.name, text); });
    return after;
}

// The index artists after the listed ones, each unless an artist of its id, or of its library and
// name key, is listed already.
void appendIndexed(QList<ks::Artist>& listed, const QList<ks::Artist>& indexed) {
    // Both sets grow with each append, so index artists that share a library and a name key
    // collapse into the first of them. The same name in two libraries stays as two artists.
    QSet<QString> ids = idsOf(listed);
    QSet<std::pair<QString, QString>> names;
    for (const ks::Artist& artist : listed) names.insert({artist.library.id, ArtistsIndex::keyOf(artist.name)});
    for (const ks::Artist& artist : indexed) {
        const std::pair<QString, QString> name{artist.library.id, ArtistsIndex::keyOf(artist.name)};
        if (ids.contains(artist.id) || names.contains(name)) continue;
        ids.insert(artist.id);
        names.insert(name);
        listed.append(artist);
    }
}

// `keep` of the ranking: the entry goes in after every entry whose key is not greater, unless
// that place is at or past the limit; the list never holds more than the limit.
void keep(std::vector<const IndexedArtist*>& list, const IndexedArtist* entry, int limit) {
    // Walking back over strictly greater keys only puts an equal key behind the earlier ones,
    // which keeps ties in scan order. With limit 2 and the keys b and d held, c takes place 1 and
    // pushes d out, while e would get place 2 and is refused.
    std::size_t place = list.size();
    while (place > 0 && CombinedBackend::cmp(list[place - 1]->key, entry->key) > 0) --place;
    if (place >= std::size_t(limit)) return;
    list.insert(list.begin() + std::ptrdiff_t(place), entry);
    if (list.size() > std::size_t(limit)) list.pop_back();
}

// The source's items that pass its library filter, at most `limit` of them; all without a filter.
template <typename T, typename LibraryOf>
QList<T> cut(const QList<T>& items, const ks::LibraryFilter& filter, int limit, LibraryOf libraryOf) {
    // No filter means no restriction, while an empty set lets nothing pass. `search` asks an
    // unfiltered source for just `limit` items, so the answer is handed on uncut.
    if (!filter) return items;
    QList<T> kept;
    for (const T& item : items) {
        if (kept.size() >= limit) break;
        if (filter->contains(libraryOf(item))) kept.append(item);
    }
    return kept;
}

} // namespace

// The references and pointers are kept but not owned, so they must outlive the searcher. A null
// pointer switches off the stage that needs it.
CombinedSearcher::CombinedSearcher(CombinedBackend& combined, CombinedArtistViews& views, ArtistsIndexing* indexing,
                                   MadeUpArtistsPort* madeUp, KeptArtistsPort* kept, KeptFollowing* following)
    : combined_(combined), views_(views), indexing_(indexing), madeUp_(madeUp), kept_(kept), following_(following) {}

// The pointers returned lead into `entries` and are good only while that vector lives unchanged.
// With the text "an" and limit 2, the keys "anna", "brand" and "dan" give "anna", then "brand".
std::vector<const IndexedArtist*> CombinedSearcher::bestMatches(const std::vector<IndexedArtist>& entries,
                                                                const QString& text, int limit,
                                                                const std::function<bool(const IndexedArtist&)>& test) {
    std::vector<const IndexedArtist*> starts;
    std::vector<const IndexedArtist*> others;
    // A negative limit would become a huge std::size_t in `keep` and lift the bound.
    if (limit <= 0) return starts;
    for (const IndexedArtist& entry : entries) {
        if (!entry.key.contains(text) || !test(entry)) continue;
        // Each group is capped at `limit` by itself, because how many of the second group are
        // needed is known only after the whole scan.
        keep(entry.key.startsWith(text) ? starts : others, &entry, limit);
    }
    for (const IndexedArtist* entry : others) {
        if (starts.size() >= std::size_t(limit)) break;
        starts.push_back(entry);
    }
    return starts;
}

QCoro::Task<ks::SearchResults> CombinedSearcher::search(QString query, int limit, ks::LibraryFilter scope) {
    // The sources get `query` as it was typed; `text` is the form for the comparisons made here.
    const QString text = query.trimmed().toLower();
    // A QCoro task starts running at the call and not at its co_await, so the index lookup goes on
    // while the sources are asked.
    QCoro::Task<IndexedMatches> indexing = indexedMatches(text, limit, scope);

    const auto ask = [query, limit](ks::MusicBackend& source, ks::LibraryFilter filter) {
        // A filtered answer is cut only after it arrives, so more is asked for: limit 20 and 3
        // libraries make 60, which leaves room for items the cut drops. The max keeps the factor
        // at 1 or more when a source lists no libraries.
        const int n = filter ? limit * std::max<int>(1, int(source.libraries().size())) : limit;
        return source.search(query, n, std::move(filter));
    };
    CombinedBackend::Answers<ks::SearchResults> answers;
    std::exception_ptr failure;
    try {
        answers = co_await combined_.each(scope, ask, true);
    } catch (...) {
        // A catch handler may not hold a co_await, so the failure is stored and dealt with below.
        failure = std::current_exception();
    }
    // Stands before the wait for the index part, so what it throws leaves at once.
    ks::rethrowIfGone(failure);
    // The index part runs on its own; it is seen to its end before a failure leaves.
    IndexedMatches indexed = co_await indexing;
    if (failure) std::rethrow_exception(failure);

    // `found` points into `answers`, which must stay unchanged until the last loop over `cuts` is
    // done.
    struct Cut {
        QString tag;
        ks::LibraryFilter filter;
        const ks::SearchResults* found;
    };
    std::vector<Cut> cuts;
    for (const auto& [tag, found] : answers) {
        ks::MusicBackend* source = combined_.byTag(tag);
        // A tag that `byTag` does not resolve gets no filter, and its answer is then merged whole.
        cuts.push_back({tag, source ? combined_.filterFor(tag, *source, scope) : ks::LibraryFilter{}, &found});
    }
    const auto libraryId = [](const auto& item) { return item.library.id; };

    ks::SearchResults merged;
    for (const Cut& each : cuts)
        for (const ks::Track& track : cut(each.found->tracks, each.filter, limit, libraryId))
            merged.tracks.append(combined_.trackOf(track, each.tag));

    for (const Cut& each : cuts)
        for (const ks::Artist& artist : cut(each.found->artists, each.filter, limit, libraryId))
            merged.artists.append(views_.artistOf(artist, each.tag));
    appendIndexed(merged.artists, indexed.artists);
    // Runs after the index artists are in, so that those are split as well.
    merged.artists = co_await separated(std::move(merged.artists), text, false);

    for (const Cut& each : cuts)
        for (const ks::Album& album : cut(each.found->albums, each.filter, limit, libraryId))
            merged.albums.append(combined_.albumOf(album, each.tag));

    // Ids on both sides went through `trackOf` and can be compared. The set grows in the loop, so
    // an id repeated among the index tracks is added once.
    QSet<QString> trackIds = idsOf(merged.tracks);
    for (const ks::Track& track : indexed.tracks)
        if (!trackIds.contains(track.id)) {
            trackIds.insert(track.id);
            merged.tracks.append(track);
        }

    for (const Cut& each : cuts) {
        // Playlists belong to no library: all of them stay, or the first `limit` under a filter.
        const QList<ks::Playlist> playlists = each.filter ? each.found->playlists.mid(0, limit) : each.found->playlists;
        for (const ks::Playlist& playlist : playlists)
            merged.playlists.append(withMappedIds(playlist, CombinedBackend::tagger(each.tag)));
    }

    for (const Cut& each : cuts)
        for (const ks::Artist& composer : cut(each.found->composers, each.filter, limit, libraryId))
            merged.composers.append(views_.artistOf(composer, each.tag));
    appendIndexed(merged.composers, indexed.composers);
    merged.composers = co_await separated(std::move(merged.composers), text, true);

    // Comes last, so that the kept stage sees the ids of everything merged before and does not add
    // a kept item a second time.
    co_return co_await withKeptMatches(std::move(merged), text, std::move(scope), limit);
}

QCoro::Task<QList<ks::Artist>> CombinedSearcher::separated(QList<ks::Artist> artists, QString text, bool credited) {
    if (!madeUp_) co_return artists;
    // The ids are taken before `artists` is moved away; they are what tells listed artists from
    // added parts afterwards.
    const QSet<QString> before = idsOf(artists);
    QList<ks::Artist> apart = co_await madeUp_->separate(std::move(artists), credited, true);
    co_return addedMatching(std::move(apart), before, text);
}

QCoro::Task<CombinedSearcher::IndexedMatches> CombinedSearcher::indexedMatches(QString text, int limit,
                                                                                ks::LibraryFilter scope) {
    IndexedMatches matches;
    // An empty text is part of every key and would match the whole index.
    if (text.isEmpty() || !indexing_) co_return matches;

    struct Indexed {
        CombinedBackend::TaggedSource source;
        ks::LibraryFilter filter;
        QCoro::Task<ArtistsIndexPtr> index;
    };
    // Every index is asked at once; they are used in source order.
    std::vector<Indexed> asked;
    for (const CombinedBackend::TaggedSource& each : combined_.sources()) {
        if (!CombinedBackend::isServerTag(each.tag)) continue;
        ks::LibraryFilter filter = combined_.filterFor(each.tag, *each.source, scope);
        // An empty set means that the scope covers no library of this source, so its index need
        // not be asked for.
        if (filter && filter->isEmpty()) continue;
        asked.push_back({each, std::move(filter), indexing_->indexOf(each.source)});
    }
    // `asked` must not grow from here on: `filter`, `tag` and `each` refer into it and are used
    // across suspensions.
    for (Indexed& each : asked) {
        // The entries that `bestMatches` returns point into this index, so it is held for the
        // whole turn of the loop.
        const ArtistsIndexPtr index = co_await each.index;
        if (!index) continue;
        const ks::LibraryFilter& filter = each.filter;
        const auto covers = [&filter](const IndexedArtist& entry) { return !filter || filter->contains(entry.library); };
        const QString& tag = each.source.tag;
        ks::MusicBackend& source = *each.source.source;

        QStringList gathered;
        // Artists and composers each get the full limit, so the entries are scanned once per role.
        for (const IndexedArtist* entry : bestMatches(index->artists(), text, limit, [&](const IndexedArtist& e) {
                 return covers(e) && e.isArtist();
             })) {
            std::optional<ks::Artist> artist = views_.indexArtist(tag, source, *entry);
            if (!artist) continue;
            matches.artists.append(std::move(*artist));
            // The track ids of one server are capped together, in rank order of its artists: with
            // limit 50, a first artist with 40 tracks leaves room for 10 of the next. Composers
            // bring no tracks.
            if (gathered.size() < limit) gathered += entry->trackIds().mid(0, limit - gathered.size());
        }
        for (const IndexedArtist* entry : bestMatches(index->artists(), text, limit, [&](const IndexedArtist& e) {
                 return covers(e) && e.isComposer();
             }))
            if (std::optional<ks::Artist> composer = views_.indexArtist(tag, source, *entry))
                matches.composers.append(std::move(*composer));
        if (gathered.isEmpty()) continue;

        QList<ks::Track> tracks;
        bool read = true;
        // A failed read costs only the tracks of this server; its artists and composers are
        // already in `matches`.
        try {
            tracks = co_await source.tracksById(gathered);
        } catch (const std::exception& error) {
            // Comes before the logging, so that what it rethrows ends the lookup instead of
            // passing for a failed read.
            ks::rethrowIfGone(std::current_exception());
            ks::debugLog(QStringLiteral("the tracks of the artists found in the index could not be read: ") +
                         QString::fromUtf8(error.what()));
            read = false;
        }
        if (!read) continue;
        // `tracksById` is given no library filter, so tracks of libraries that are off are dropped
        // here.
        for (const ks::Track& track : tracks)
            if (!combined_.isOff(tag, track.library)) matches.tracks.append(combined_.trackOf(track, tag));
    }
    co_return matches;
}

QCoro::Task<ks::SearchResults> CombinedSearcher::withKeptMatches(ks::SearchResults results, QString text,
                                                                 ks::LibraryFilter scope, int limit) {
    // An empty text would match every kept item in scope, so it adds nothing.
    if (!combined_.keeping() || text.isEmpty()) co_return results;
    const auto inScope = [&scope](const ks::Library& library) { return CombinedBackend::inScope(library, scope); };
    const auto anyHit = [&text](const QString& title, const QList<ks::ArtistRef>& credits) {
        return holds(title, text) ||
               std::any_of(credits.cbegin(), credits.cend(), [&](const ks::ArtistRef& ref) { return holds(ref.name, text); });
    };

    if (following_) {
        QSet<QString> albumIds = idsOf(results.albums);
        const QList<KeptAlbum> keptAlbums = co_await following_->keptAlbums();
        for (const KeptAlbum& kept : keptAlbums) {
            const ks::Album& album = kept.album;
            if (!inScope(album.library) || albumIds.contains(album.id) || !anyHit(album.title, album.credits())) continue;
            albumIds.insert(album.id);
            results.albums.append(album);
        }
        QSet<QString> trackIds = idsOf(results.tracks);
        const QList<KeptTrack> keptTracks = co_await following_->keptTracks();
        for (const KeptTrack& kept : keptTracks) {
            const ks::Track& track = kept.track;
            if (!inScope(track.library) || trackIds.contains(track.id) || !anyHit(track.title, track.credits())) continue;
            trackIds.insert(track.id);
            results.tracks.append(track);
        }
    }
    if (!kept_) co_return results;

    // Taken before the list is moved into `withKept`, since added artists must pass the name test
    // and listed ones need not.
    const QSet<QString> artistsBefore = idsOf(results.artists);
    QList<ks::Artist> artists = co_await kept_->withKept(std::move(results.artists), scope, false, true);
    results.artists = addedMatching(std::move(artists), artistsBefore, text);

    // Read after the pass above, so that an artist it has just added is not repeated below.
    QSet<QString> artistIds = idsOf(results.artists);
    QSet<QString> trackIds = idsOf(results.tracks);
    for (const ks::Artist& artist : kept_->keptMadeUp(KeptArtistsPort::KeptTest::titled)) {
        if (!inScope(artist.library) || !holds(artist.name, text) || artistIds.contains(artist.id)) continue;
        artistIds.insert(artist.id);
        // Appended before its tracks are read, so a failed read leaves the artist in the results
        // without tracks.
        results.artists.append(artist);
        QList<ks::Track> tracks;
        try {
            tracks = co_await combined_.tracksForArtist(artist.id);
        } catch (const std::exception& error) {
            ks::rethrowIfGone(std::current_exception());
            ks::debugLog(QStringLiteral("the tracks of a made-up artist could not be read: ") + QString::fromUtf8(error.what()));
        }
        // The limit holds for each made-up artist by itself, not for all their tracks together.
        for (const ks::Track& track : tracks.mid(0, limit))
            if (!trackIds.contains(track.id)) {
                trackIds.insert(track.id);
                results.tracks.append(track);
            }
    }

    const QSet<QString> composersBefore = idsOf(results.composers);
    QList<ks::Artist> composers = co_await kept_->withKept(std::move(results.composers), scope, true, true);
    results.composers = addedMatching(std::move(composers), composersBefore, text);
    co_return results;
}

} // namespace app
