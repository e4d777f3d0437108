/*
 * Answers the library's questions by turning them into item queries and mapping the JSON answers
 * to tracks, albums, artists and genres. Most reads define a query for one library and hand it to
 * acrossLibraries, which gives one joined list; since the server sorts or limits each library
 * separately, many reads then sort or cut that list again. Mapping needs to know an item's
 * library, so items found without one have it looked up through learnLibraries before libraryFor
 * or knownLibrary is asked. albumList and artistItems also note each item's library in
 * itemLibraries_ as they go. The credit and appearance reads at the end first collect album ids
 * from tracks and then fetch those albums.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"

#include "ks_core/models/artist_ref.h"
#include "ks_core/slices.h"

#include <algorithm>

// The reads of a Jellyfin or Emby source: tracks, albums, artists, genres, search, lists, and the
// albums an artist appears or is credited on.
namespace app {

namespace {

using Json = nlohmann::ordered_json;
using jellyfin::member;
using jellyfin::Query;

// The form in which names are compared throughout this code. A missing name becomes an empty
// string, which callers treat as no name at all.
QString lowerTrimmedName(const Json& item) { return jellyfin::textAt(item, "Name").value_or(QString()).trimmed().toLower(); }

// Gives a value only for a real JSON string; a missing key, null or number gives none, so callers
// can skip the item.
std::optional<QString> textOf(const Json& item, const char* key) {
    const Json& value = member(item, key);
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

// An album without a year counts as year 0 and comes first: 1999, none, 1987 becomes none, 1987,
// 1999. The sort is stable, so albums of one year keep the order in which they were joined.
template <typename T>
void sortByYear(QList<T>& list) {
    std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.year.value_or(0) < b.year.value_or(0); });
}

// Lower-cases both names at each comparison, which is affordable for genres and one genre's
// albums; the full album and artist lists use the sliced sort with ready keys instead.
bool lowerLess(const QString& a, const QString& b) { return a.toLower() < b.toLower(); }

// The artists by their lower-cased sort names, each worked out once, in slices: a server may list
// tens of thousands.
QCoro::Task<QList<ks::Artist>> sortedByName(QList<ks::Artist> artists) {
    const auto keyOf = [](const ks::Artist& artist) { return artist.sortName.toLower(); };
    co_return co_await ks::sortedInPlaceInSlices(std::move(artists), keyOf);
}

} // namespace

// Tracks.

QCoro::Task<QList<ks::Track>> JellyfinBackend::tracks(ks::LibraryFilter libraryIds) {
    // Each library's tracks come sorted by the server; the joined list is not sorted again here.
    const auto perLibrary = [this](const ks::Library& library) {
        return trackList(library, {{QStringLiteral("SortBy"), QStringLiteral("SortName")}});
    };
    QList<ks::Track> all = co_await acrossLibraries<ks::Track>(libraryIds, perLibrary);
    co_return wholeReads_.handOut(std::move(all));
}

// Streams one library: each page of items is parsed into tracks, passed through learnAlbums and
// handed to onBatch, so the caller gets tracks while the later pages are still to come.
QCoro::Task<void> JellyfinBackend::readLibrary(ks::Library library, ks::TrackBatch onBatch) {
    const Query extra{{QStringLiteral("Fields"), trackFieldsValue()}, {QStringLiteral("SortBy"), QStringLiteral("SortName")}};
    const Query query = in(library, QStringLiteral("Audio"), extra);
    // Taken into a local so that the parser captures plain values and not the backend, and can run
    // away from it.
    const bool isEmby = emby();
    const ItemParser<ks::Track> parser = [library, isEmby](const Json& item) {
        return jellyfin::trackFrom(item, library, isEmby);
    };
    const OnPage<ks::Track> onPage = [this, library, onBatch](QList<ks::Track> page) -> QCoro::Task<void> {
        QList<ks::Track> learned = co_await learnAlbums(std::move(page), library);
        // The batch is awaited before the page's handler ends, so a slow receiver holds back the
        // handler and not just its own work.
        co_await guarded(life_, onBatch(std::move(learned)));
    };
    // The returned list is not needed here, because the tracks have already gone out through
    // onBatch.
    co_await itemsAs<ks::Track>(QStringLiteral("Items"), query, parser, onPage);
}

QCoro::Task<void> JellyfinBackend::readTracks(ks::LibraryFilter libraryIds, ks::TrackBatch onBatch, std::optional<qint64>) {
    // One library after another: a library's batches are all delivered before the next library is
    // begun.
    for (const ks::Library& library : select(libraryIds)) co_await readLibrary(library, onBatch);
}

QCoro::Task<qint64> JellyfinBackend::trackTotal(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](const ks::Library& library) -> QCoro::Task<QList<qint64>> {
        // A limit of 0 asks for no items, only for the total that comes with the answer.
        const Query query = in(library, QStringLiteral("Audio"), {{QStringLiteral("Limit"), QStringLiteral("0")}});
        const Json answer = co_await get(QStringLiteral("Items"), query);
        // acrossLibraries joins lists, so the single number is wrapped in one. A missing total
        // counts as 0; libraries with 1200 and 300 tracks give 1500.
        co_return QList<qint64>{jellyfin::integer(member(answer, "TotalRecordCount")).value_or(0)};
    };
    qint64 total = 0;
    const QList<qint64> counts = co_await acrossLibraries<qint64>(libraryIds, perLibrary);
    for (const qint64 count : counts) total += count;
    co_return total;
}

// Maps raw items whose library is not known beforehand. The result holds one track per object in
// the same order, duplicates included; playlistItems depends on that to match tracks with entries.
QCoro::Task<QList<ks::Track>> JellyfinBackend::tracksOfItems(std::vector<Json> objects) {
    QStringList albumIds;
    for (const Json& object : objects)
        if (const std::optional<QString> albumId = textOf(object, "AlbumId")) albumIds.append(*albumId);
    // Must come before the loop below, where libraryFor is asked for each album without waiting
    // for the server.
    co_await learnLibraries(albumIds);
    QList<ks::Track> found;
    // An object without an album asks with an empty id and still yields a track, so no position is
    // lost.
    for (const Json& object : objects) found.append(track(object, libraryFor(textOf(object, "AlbumId").value_or(QString()))));
    co_return found;
}

QCoro::Task<QList<ks::Track>> JellyfinBackend::tracksById(QStringList ids) {
    if (ids.isEmpty()) co_return {};
    // The people of each track make the answer much larger, so they are asked for only in small
    // reads. The test is on the whole list, not on a batch: 50 ids include them, 51 do not.
    const QString fields = trackFieldsValue() + (ids.size() <= 50 ? QStringLiteral(",People") : QString());
    std::vector<Json> objects;
    // Ids are sent 100 at a time to keep the query short; 230 ids make three requests. The result
    // follows the server's answers, not the order asked, and an id the server does not return is
    // simply absent.
    for (qsizetype start = 0; start < ids.size(); start += 100) {
        const Query query{{QStringLiteral("UserId"), userId_},
                          {QStringLiteral("Ids"), ids.mid(start, 100).join(u',')},
                          {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
                          {QStringLiteral("Recursive"), QStringLiteral("true")},
                          {QStringLiteral("Fields"), fields}};
        const Json answer = co_await get(QStringLiteral("Items"), query);
        // Copied, because the pointers lead into an answer that ends with this round of the loop.
        for (const Json* object : jellyfin::objectsAt(answer, "Items")) objects.push_back(*object);
    }
    co_return co_await tracksOfItems(std::move(objects));
}

QCoro::Task<QList<ks::Track>> JellyfinBackend::randomTracks(ks::LibraryFilter libraryIds, int count) {
    const auto perLibrary = [this, count](const ks::Library& library) -> QCoro::Task<QList<ks::Track>> {
        // Every library is asked for the full count, since any one of them may have too few tracks
        // to fill its share.
        const Query extra{{QStringLiteral("SortBy"), QStringLiteral("Random")},
                          {QStringLiteral("Limit"), QString::number(count)},
                          {QStringLiteral("Fields"), trackFieldsValue()}};
        const Json answer = co_await get(QStringLiteral("Items"), in(library, QStringLiteral("Audio"), extra));
        QList<ks::Track> found;
        for (const Json* object : jellyfin::objectsAt(answer, "Items")) found.append(track(*object, library));
        co_return found;
    };
    QList<ks::Track> joined = co_await acrossLibraries<ks::Track>(libraryIds, perLibrary);
    // A Fisher-Yates shuffle: each place from the last down swaps with one at or before it.
    // Without it the cut below would take the first libraries' tracks only. With a count of 20,
    // two libraries may give 40 tracks, which are mixed and cut to 20.
    for (qsizetype i = joined.size() - 1; i > 0; --i) joined.swapItemsAt(i, random_.bounded(i + 1));
    // A negative count would be no valid size, so it is raised to 0 and gives an empty list.
    if (joined.size() > count) joined.resize(std::max(count, 0));
    co_return joined;
}

QCoro::Task<QList<ks::Track>> JellyfinBackend::radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int) {
    // A radio has a fixed length of its own; the count passed in has no part in it.
    constexpr int limit = 100;
    // A genre seed is a filter value and not an item, so it gets random tracks of that genre
    // instead of an instant mix.
    if (seed.kind == ks::RadioKind::genre) {
        const auto perLibrary = [this, seed](const ks::Library& library) -> QCoro::Task<QList<ks::Track>> {
            const Query extra{{QStringLiteral("Genres"), seed.id},
                              {QStringLiteral("SortBy"), QStringLiteral("Random")},
                              {QStringLiteral("Limit"), QString::number(limit)},
                              {QStringLiteral("Fields"), trackFieldsValue()}};
            const Json answer = co_await get(QStringLiteral("Items"), in(library, QStringLiteral("Audio"), extra));
            QList<ks::Track> found;
            for (const Json* object : jellyfin::objectsAt(answer, "Items")) found.append(track(*object, library));
            co_return found;
        };
        QList<ks::Track> joined = co_await acrossLibraries<ks::Track>(libraryIds, perLibrary);
        // The limit applied to each library by itself, so two libraries can give 200 tracks before
        // this cut.
        if (joined.size() > limit) joined.resize(limit);
        co_return joined;
    }
    const Query query{{QStringLiteral("UserId"), userId_},
                      {QStringLiteral("Limit"), QString::number(limit)},
                      {QStringLiteral("Fields"), trackFieldsValue()}};
    const Json answer = co_await get(QStringLiteral("Items/") + jellyfin::segment(seed.id) + QStringLiteral("/InstantMix"), query);
    // A mix may hold items of other kinds; only audio can be mapped to tracks.
    std::vector<Json> audio;
    for (const Json* object : jellyfin::objectsAt(answer, "Items"))
        if (textOf(*object, "Type") == QStringLiteral("Audio")) audio.push_back(*object);
    QList<ks::Track> mix = co_await tracksOfItems(std::move(audio));
    // The mix request names no library, so the choice is applied afterwards, once tracksOfItems
    // has found each track's library. The mix can therefore end up shorter than the limit.
    if (libraryIds) mix.removeIf([&libraryIds](const ks::Track& t) { return !libraryIds->contains(t.library.id); });
    co_return mix;
}

// Albums, artists and genres.

QCoro::Task<QList<ks::Album>> JellyfinBackend::albumList(ks::Library library, Query extra) {
    // The fields are part of the common query and the caller's sort or filter is merged with it,
    // so callers pass only what sets their list apart.
    const Query fields{{QStringLiteral("Fields"), QString::fromLatin1(jellyfin::albumFields)}};
    // Mapped as each page is read, on the page's worker when it is large; here only their
    // libraries are noted, a slice at a time.
    const ItemParser<ks::Album> parser = [library](const Json& item) { return jellyfin::albumFrom(item, library); };
    QList<ks::Album> mapped =
        co_await itemsAs<ks::Album>(QStringLiteral("Items"), jellyfin::merged(in(library, QStringLiteral("MusicAlbum"), fields), extra), parser);
    ks::Slicer slicer;
    // Read through as_const because a loop over a non-const Qt list may detach, copying the whole
    // list if it is shared.
    for (const ks::Album& each : std::as_const(mapped)) {
        // Remembers where the album was found, so that a later question about this id can be
        // answered from the map.
        itemLibraries_.insert(each.id, library.id);
        // A large library would keep the thread busy for long, so the loop pauses whenever its
        // slice of time is used up.
        if (slicer.isDue()) co_await guarded(life_, slicer.pause());
    }
    co_return mapped;
}

// The counterpart of albumList for artists and persons. The caller gives the path and the whole
// query, because artists, composers and favourites are listed at different addresses with
// different filters.
QCoro::Task<QList<ks::Artist>> JellyfinBackend::artistItems(ks::Library library, QString path, Query query) {
    // Mapped as each page is read; here only their libraries are noted, a slice at a time.
    const ItemParser<ks::Artist> parser = [library](const Json& item) { return jellyfin::artistFrom(item, library); };
    QList<ks::Artist> mapped = co_await itemsAs<ks::Artist>(std::move(path), std::move(query), parser);
    ks::Slicer slicer;
    for (const ks::Artist& each : std::as_const(mapped)) {
        // Artists and persons are noted in the same map as albums, under their own ids.
        itemLibraries_.insert(each.id, library.id);
        if (slicer.isDue()) co_await guarded(life_, slicer.pause());
    }
    co_return mapped;
}

QCoro::Task<QList<ks::Album>> JellyfinBackend::albums(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](const ks::Library& library) {
        return albumList(library, {{QStringLiteral("SortBy"), QStringLiteral("SortName")}});
    };
    QList<ks::Album> joined = co_await acrossLibraries<ks::Album>(libraryIds, perLibrary);
    // Sorting again is needed although each library came sorted: A, C from one and B, D from
    // another join as A, C, B, D.
    const auto keyOf = [](const ks::Album& a) { return a.sortTitle.toLower(); };
    // Laid out in the list's own buffer: a sorted copy would leave the whole list to be let go of here.
    co_return co_await ks::sortedInPlaceInSlices(std::move(joined), keyOf);
}

QCoro::Task<std::optional<ks::Album>> JellyfinBackend::album(QString albumId) {
    const QStringList asked{albumId};
    // knownLibrary only looks up what is already known, so the library has to be learned first.
    co_await learnLibraries(asked);
    const std::optional<ks::Library> library = knownLibrary(albumId);
    // An album in no known library gives nothing, and its item is not requested at all.
    if (!library) co_return std::nullopt;
    const Json object = co_await item(albumId);
    co_return album(object, *library);
}

QCoro::Task<QList<ks::Artist>> JellyfinBackend::artists(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](const ks::Library& library) {
        // ParentId keeps the answer to one library, which is also the library each artist found is
        // mapped with.
        const Query query{{QStringLiteral("UserId"), userId_},
                          {QStringLiteral("ParentId"), library.id},
                          {QStringLiteral("Fields"), QString::fromLatin1(jellyfin::artistFields)}};
        return artistItems(library, QStringLiteral("Artists/AlbumArtists"), query);
    };
    QList<ks::Artist> joined = co_await acrossLibraries<ks::Artist>(libraryIds, perLibrary);
    co_return co_await sortedByName(std::move(joined));
}

// Emby treats composers as a type of artist, Jellyfin as a type of person. The query fits only the
// matching address, "Artists" on Emby and "Persons" otherwise, so a caller has to choose the path
// by the same test, as composers and search do.
JellyfinBackend::Query JellyfinBackend::composersIn(const ks::Library& library, const std::optional<QString>& searchTerm) const {
    Query query{{QStringLiteral("UserId"), userId_}, {QStringLiteral("ParentId"), library.id}};
    if (emby())
        query.append({QStringLiteral("ArtistType"), QStringLiteral("Composer")});
    else
        query.append({QStringLiteral("PersonTypes"), QStringLiteral("Composer")});
    // Search passes a term, the full composer list does not; both add their own fields afterwards.
    if (searchTerm) query.append({QStringLiteral("SearchTerm"), *searchTerm});
    return query;
}

QCoro::Task<QList<ks::Artist>> JellyfinBackend::composers(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](const ks::Library& library) {
        Query query = composersIn(library, std::nullopt);
        query.append({QStringLiteral("Fields"), QString::fromLatin1(jellyfin::artistFields)});
        return artistItems(library, emby() ? QStringLiteral("Artists") : QStringLiteral("Persons"), query);
    };
    QList<ks::Artist> joined = co_await acrossLibraries<ks::Artist>(libraryIds, perLibrary);
    co_return co_await sortedByName(std::move(joined));
}

QCoro::Task<QList<ks::Genre>> JellyfinBackend::genres(ks::LibraryFilter libraryIds) {
    const QList<ks::Library> chosen = select(libraryIds);
    // All requests are started before any is awaited, so the libraries are read side by side
    // instead of in turn.
    std::vector<QCoro::Task<Json>> running;
    for (const ks::Library& library : chosen) running.push_back(get(QStringLiteral("Genres"), in(library, QStringLiteral("MusicAlbum"))));
    std::vector<Json> answers;
    co_await jellyfin::detail::waitAll<Json>(running, &answers);
    QList<ks::Genre> found;
    // Holds positions in found rather than pointers, since appending can move the list's elements
    // in memory.
    QHash<QString, qsizetype> index;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        for (const Json* object : jellyfin::objectsAt(answers[i], "Items")) {
            const std::optional<QString> name = textOf(*object, "Name");
            if (!name) continue;
            auto at = index.constFind(*name);
            // Names are matched exactly, so "Rock" from two libraries is one genre with both
            // libraries, while "rock" stays a genre of its own next to it.
            if (at == index.constEnd()) {
                at = index.insert(*name, found.size());
                found.append({*name, {}});
            }
            // Relies on answers[i] belonging to chosen[i], as the requests were started in the
            // order of chosen.
            found[*at].libraries.append(chosen[qsizetype(i)]);
        }
    }
    // The genres stand in the order of first sight, library by library, until this sort; names
    // that differ only in case keep that order.
    std::stable_sort(found.begin(), found.end(), [](const ks::Genre& a, const ks::Genre& b) { return lowerLess(a.name, b.name); });
    co_return found;
}

QCoro::Task<QList<ks::Album>> JellyfinBackend::albumsForGenre(QString genre, ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this, genre](const ks::Library& library) {
        return albumList(library, {{QStringLiteral("Genres"), genre}, {QStringLiteral("SortBy"), QStringLiteral("SortName")}});
    };
    QList<ks::Album> joined = co_await acrossLibraries<ks::Album>(libraryIds, perLibrary);
    // Merges the sorted lists of the single libraries into one order.
    std::stable_sort(joined.begin(), joined.end(), [](const ks::Album& a, const ks::Album& b) { return lowerLess(a.sortTitle, b.sortTitle); });
    co_return joined;
}

QCoro::Task<QList<ks::Album>> JellyfinBackend::albumsForArtist(QString artistId) {
    const auto perLibrary = [this, artistId](const ks::Library& library) {
        return albumList(library, {{QStringLiteral("AlbumArtistIds"), artistId},
                                   {QStringLiteral("SortBy"), QStringLiteral("ProductionYear,SortName")}});
    };
    // No filter is passed, so the artist's albums are gathered from the libraries without the
    // caller's choice playing a part.
    QList<ks::Album> joined = co_await acrossLibraries<ks::Album>(std::nullopt, perLibrary);
    // The server has sorted by year and then name. Sorting stably by year alone joins the
    // libraries and keeps the name order within a year of each one.
    sortByYear(joined);
    co_return joined;
}

QCoro::Task<QList<ks::Track>> JellyfinBackend::tracksForArtist(QString artistId) {
    const auto perLibrary = [this, artistId](const ks::Library& library) {
        // Sorted by the server so that tracks run album by album, in disc and track order; the
        // joined list is left as it is.
        return trackList(library, {{QStringLiteral("AlbumArtistIds"), artistId},
                                   {QStringLiteral("SortBy"), QStringLiteral("ProductionYear,Album,ParentIndexNumber,IndexNumber,SortName")}});
    };
    co_return co_await acrossLibraries<ks::Track>(std::nullopt, perLibrary);
}

QCoro::Task<QList<ks::Track>> JellyfinBackend::tracksForAlbum(QString albumId) {
    const Query query{{QStringLiteral("UserId"), userId_},
                      {QStringLiteral("ParentId"), albumId},
                      {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
                      {QStringLiteral("Recursive"), QStringLiteral("true")},
                      {QStringLiteral("SortBy"), QStringLiteral("ParentIndexNumber,IndexNumber,SortName")},
                      {QStringLiteral("Fields"), trackFieldsValue() + QStringLiteral(",People")}};
    const QList<Json> found = co_await items(QStringLiteral("Items"), query);
    const QStringList asked{albumId};
    // The tracks share one album, so its library is learned once and used for all of them; this
    // has to happen before libraryFor is asked.
    co_await learnLibraries(asked);
    const ks::Library library = libraryFor(albumId);
    QList<ks::Track> mapped;
    for (const Json& object : found) mapped.append(track(object, library));
    co_return mapped;
}

// Search and lists.

QCoro::Task<ks::SearchResults> JellyfinBackend::search(QString query, int limit, ks::LibraryFilter libraryIds) {
    const QString term = query.trimmed();
    // Blank text ends here, before any request; otherwise the server would be asked without a real
    // search term.
    if (term.isEmpty()) co_return ks::SearchResults{};
    const QString limitText = QString::number(limit);
    // Each of these lambdas searches one library and maps its hits at once; acrossLibraries runs
    // them for the chosen libraries.
    const auto artistsIn = [this, term, limitText](const ks::Library& library) -> QCoro::Task<QList<ks::Artist>> {
        const Query q{{QStringLiteral("UserId"), userId_}, {QStringLiteral("ParentId"), library.id},
                      {QStringLiteral("SearchTerm"), term}, {QStringLiteral("Limit"), limitText},
                      {QStringLiteral("Fields"), QString::fromLatin1(jellyfin::artistFields)}};
        const Json answer = co_await get(QStringLiteral("Artists/AlbumArtists"), q);
        QList<ks::Artist> found;
        for (const Json* object : jellyfin::objectsAt(answer, "Items")) found.append(artist(*object, library));
        co_return found;
    };
    const auto albumsIn = [this, term, limitText](const ks::Library& library) -> QCoro::Task<QList<ks::Album>> {
        const Query extra{{QStringLiteral("SearchTerm"), term}, {QStringLiteral("Limit"), limitText},
                          {QStringLiteral("Fields"), QString::fromLatin1(jellyfin::albumFields)}};
        const Json answer = co_await get(QStringLiteral("Items"), in(library, QStringLiteral("MusicAlbum"), extra));
        QList<ks::Album> found;
        for (const Json* object : jellyfin::objectsAt(answer, "Items")) found.append(album(*object, library));
        co_return found;
    };
    const auto tracksIn = [this, term, limitText](const ks::Library& library) -> QCoro::Task<QList<ks::Track>> {
        const Query extra{{QStringLiteral("SearchTerm"), term}, {QStringLiteral("Limit"), limitText},
                          {QStringLiteral("Fields"), trackFieldsValue()}};
        const Json answer = co_await get(QStringLiteral("Items"), in(library, QStringLiteral("Audio"), extra));
        QList<ks::Track> found;
        for (const Json* object : jellyfin::objectsAt(answer, "Items")) found.append(track(*object, library));
        co_return found;
    };
    const auto composersOf = [this, term, limitText](const ks::Library& library) -> QCoro::Task<QList<ks::Artist>> {
        // composersIn chooses the filter for the server's kind, and the path below must follow the
        // same test.
        Query q = composersIn(library, term);
        q.append({QStringLiteral("Limit"), limitText});
        q.append({QStringLiteral("Fields"), QString::fromLatin1(jellyfin::artistFields)});
        const Json answer = co_await get(emby() ? QStringLiteral("Artists") : QStringLiteral("Persons"), q);
        QList<ks::Artist> found;
        for (const Json* object : jellyfin::objectsAt(answer, "Items")) found.append(artist(*object, library));
        co_return found;
    };
    // Playlists belong to the user and not to a library, so this query has no ParentId and the
    // library filter does not narrow it.
    const Query playlistQuery{{QStringLiteral("UserId"), userId_}, {QStringLiteral("SearchTerm"), term},
                              {QStringLiteral("IncludeItemTypes"), QStringLiteral("Playlist")},
                              {QStringLiteral("Recursive"), QStringLiteral("true")}, {QStringLiteral("Limit"), limitText},
                              {QStringLiteral("Fields"), QStringLiteral("ChildCount,Overview")}};

    // The five searches are started here and awaited below, so they overlap and the wait is near
    // that of the slowest, not the sum of all.
    auto artistsTask = acrossLibraries<ks::Artist>(libraryIds, artistsIn);
    auto albumsTask = acrossLibraries<ks::Album>(libraryIds, albumsIn);
    auto tracksTask = acrossLibraries<ks::Track>(libraryIds, tracksIn);
    auto playlistsTask = get(QStringLiteral("Items"), playlistQuery);
    auto composersTask = acrossLibraries<ks::Artist>(libraryIds, composersOf);

    // Every search is awaited even after one has failed. Leaving earlier would destroy the lambdas
    // above while coroutines made from them might still be running. The first failure in the order
    // of the awaits is the one reported.
    std::exception_ptr failure;
    QList<ks::Artist> foundArtists, foundComposers;
    QList<ks::Album> foundAlbums;
    QList<ks::Track> foundTracks;
    Json playlistAnswer;
    try { foundArtists = co_await artistsTask; } catch (...) { if (!failure) failure = std::current_exception(); }
    try { foundAlbums = co_await albumsTask; } catch (...) { if (!failure) failure = std::current_exception(); }
    try { foundTracks = co_await tracksTask; } catch (...) { if (!failure) failure = std::current_exception(); }
    try { playlistAnswer = co_await playlistsTask; } catch (...) { if (!failure) failure = std::current_exception(); }
    try { foundComposers = co_await composersTask; } catch (...) { if (!failure) failure = std::current_exception(); }
    if (failure) std::rethrow_exception(failure);

    // An artist present in several libraries is found once in each, so only the first hit per id
    // is kept. Ids 1, 2, 1, 3 with a limit of 3 give 1, 2, 3; cutting to the limit first would
    // have lost the last.
    const auto distinct = [limit](const QList<ks::Artist>& list) {
        QList<ks::Artist> kept;
        QSet<QString> ids;
        for (const ks::Artist& a : list) {
            if (kept.size() >= limit) break;
            if (ids.contains(a.id)) continue;
            ids.insert(a.id);
            kept.append(a);
        }
        return kept;
    };
    ks::SearchResults results;
    results.artists = distinct(foundArtists);
    // Each library could give up to the limit, so the joined list is cut again; hits of the first
    // libraries in the list come first.
    results.albums = foundAlbums.mid(0, limit);
    results.tracks = foundTracks.mid(0, limit);
    // As in playlists, video playlists are left out and those without a media type stay.
    for (const Json* object : jellyfin::objectsAt(playlistAnswer, "Items"))
        if (textOf(*object, "MediaType") != QStringLiteral("Video")) results.playlists.append(jellyfin::playlistFrom(*object));
    results.composers = distinct(foundComposers);
    co_return results;
}

QCoro::Task<QList<ks::Album>> JellyfinBackend::recentlyPlayed(ks::LibraryFilter libraryIds, int limit) {
    // Several recent tracks often belong to one album, so five are read for each album wanted: a
    // limit of 20 reads 100 tracks per library. Fewer albums come out when long albums were played
    // through. The product is made in 64 bits so that a large limit cannot overflow.
    const QString played = QString::number(qint64(limit) * 5);
    const auto perLibrary = [this, played](const ks::Library& library) -> QCoro::Task<QList<ks::Track>> {
        const Query extra{{QStringLiteral("Filters"), QStringLiteral("IsPlayed")},
                          {QStringLiteral("SortBy"), QStringLiteral("DatePlayed")},
                          {QStringLiteral("SortOrder"), QStringLiteral("Descending")},
                          {QStringLiteral("Limit"), played},
                          {QStringLiteral("Fields"), trackFieldsValue()}};
        const Json answer = co_await get(QStringLiteral("Items"), in(library, QStringLiteral("Audio"), extra));
        QList<ks::Track> found;
        for (const Json* object : jellyfin::objectsAt(answer, "Items")) found.append(track(*object, library));
        co_return found;
    };
    QList<ks::Track> tracksPlayed = co_await acrossLibraries<ks::Track>(libraryIds, perLibrary);
    // Puts the libraries' lists into one order, latest first. A track without a play time counts
    // as the earliest possible and goes to the end.
    std::stable_sort(tracksPlayed.begin(), tracksPlayed.end(), [](const ks::Track& a, const ks::Track& b) {
        return a.lastPlayed.value_or(ks::TimePoint::min()) > b.lastPlayed.value_or(ks::TimePoint::min());
    });
    QStringList albumIds;
    // Takes the albums in the order of their latest played track, each once, and stops at the
    // limit. Tracks without an album are passed over.
    for (const ks::Track& t : tracksPlayed) {
        if (albumIds.size() >= limit) break;
        if (t.albumId && !albumIds.contains(*t.albumId)) albumIds.append(*t.albumId);
    }
    // Without ids there is nothing to fetch, and the query would lack the filter that narrows it
    // to these albums.
    if (albumIds.isEmpty()) co_return {};
    const Query query{{QStringLiteral("UserId"), userId_},
                      {QStringLiteral("Ids"), albumIds.join(u',')},
                      {QStringLiteral("IncludeItemTypes"), QStringLiteral("MusicAlbum")},
                      {QStringLiteral("Recursive"), QStringLiteral("true")},
                      {QStringLiteral("Fields"), QString::fromLatin1(jellyfin::albumFields)}};
    const Json answer = co_await get(QStringLiteral("Items"), query);
    // The pointers lead into answer, which therefore has to live until the loop below is done.
    QHash<QString, const Json*> byId;
    for (const Json* object : jellyfin::objectsAt(answer, "Items"))
        if (const std::optional<QString> id = textOf(*object, "Id")) byId.insert(*id, object);
    QList<ks::Album> found;
    // Walks the ids and not the answer, because the server need not return albums in the order of
    // the ids. An album it did not return is left out.
    for (const QString& id : albumIds)
        if (const Json* object = byId.value(id)) found.append(album(*object, libraryFor(id)));
    co_return found;
}

QCoro::Task<QList<ks::Album>> JellyfinBackend::recentlyAdded(int limit, ks::LibraryFilter libraryIds) {
    const QString limitText = QString::number(limit);
    const auto perLibrary = [this, limitText](const ks::Library& library) -> QCoro::Task<QList<ks::Album>> {
        // Asks each library for its newest albums up to the full limit, as all of the newest may
        // lie in a single library.
        const Query extra{{QStringLiteral("SortBy"), QStringLiteral("DateCreated")},
                          {QStringLiteral("SortOrder"), QStringLiteral("Descending")},
                          {QStringLiteral("Limit"), limitText},
                          {QStringLiteral("Fields"), QString::fromLatin1(jellyfin::albumFields)}};
        const Json answer = co_await get(QStringLiteral("Items"), in(library, QStringLiteral("MusicAlbum"), extra));
        QList<ks::Album> found;
        for (const Json* object : jellyfin::objectsAt(answer, "Items")) found.append(album(*object, library));
        co_return found;
    };
    QList<ks::Album> joined = co_await acrossLibraries<ks::Album>(libraryIds, perLibrary);
    // With a limit of 10, two libraries give up to 20 albums, which are ordered by date here and
    // cut to the newest 10. An album without a date goes last.
    std::stable_sort(joined.begin(), joined.end(), [](const ks::Album& a, const ks::Album& b) {
        return a.added.value_or(ks::TimePoint::min()) > b.added.value_or(ks::TimePoint::min());
    });
    co_return joined.mid(0, limit);
}

QCoro::Task<QList<ks::Track>> JellyfinBackend::favoriteTracks(ks::LibraryFilter libraryIds) {
    // The server filters and sorts within each library; the favourites are then joined without
    // another sort.
    const auto perLibrary = [this](const ks::Library& library) {
        return trackList(library, {{QStringLiteral("Filters"), QStringLiteral("IsFavorite")},
                                   {QStringLiteral("SortBy"), QStringLiteral("SortName")}});
    };
    co_return co_await acrossLibraries<ks::Track>(libraryIds, perLibrary);
}

QCoro::Task<QList<ks::Album>> JellyfinBackend::favoriteAlbums(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](const ks::Library& library) {
        return albumList(library, {{QStringLiteral("Filters"), QStringLiteral("IsFavorite")},
                                   {QStringLiteral("SortBy"), QStringLiteral("SortName")}});
    };
    co_return co_await acrossLibraries<ks::Album>(libraryIds, perLibrary);
}

QCoro::Task<QList<ks::Artist>> JellyfinBackend::favoriteArtists(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](const ks::Library& library) {
        // The artist address is asked with an IsFavorite parameter of its own, where the item
        // queries use the Filters list.
        const Query query{{QStringLiteral("UserId"), userId_}, {QStringLiteral("ParentId"), library.id},
                          {QStringLiteral("IsFavorite"), QStringLiteral("true")},
                          {QStringLiteral("Fields"), QString::fromLatin1(jellyfin::artistFields)}};
        return artistItems(library, QStringLiteral("Artists/AlbumArtists"), query);
    };
    co_return co_await acrossLibraries<ks::Artist>(libraryIds, perLibrary);
}

QCoro::Task<std::optional<ks::Artist>> JellyfinBackend::artistNamed(QString name, ks::Library library) {
    // The search term goes out with its case kept; only the comparison uses the lowered form. A
    // blank name matches no artist and sends no request.
    const QString key = name.trimmed().toLower();
    if (key.isEmpty()) co_return std::nullopt;
    const Query query{{QStringLiteral("UserId"), userId_}, {QStringLiteral("ParentId"), library.id},
                      {QStringLiteral("SearchTerm"), name.trimmed()},
                      {QStringLiteral("Fields"), QString::fromLatin1(jellyfin::artistFields)}};
    const QList<Json> found = co_await items(QStringLiteral("Artists"), query);
    // A search also returns names that merely contain the term, so the first artist whose whole
    // name is equal, apart from case and outer spaces, is taken. If none is, there is no answer.
    for (const Json& object : found)
        if (lowerTrimmedName(object) == key) co_return artist(object, library);
    co_return std::nullopt;
}

// Asks for each id by itself and reports only those the server answers with 404. Any other failure
// leaves the track out of the result, so a server that is down does not make tracks look deleted.
QCoro::Task<QSet<QString>> JellyfinBackend::tracksGone(QStringList ids) {
    QSet<QString> gone;
    for (const QString& id : ids) {
        try {
            co_await item(id);
        } catch (const JellyfinHttpException& failure) {
            if (failure.status() == 404) gone.insert(id);
        } catch (const SourceGone&) {
            throw;
        } catch (const std::exception&) {
            // Unreachable or unreadable: not known to be gone.
        }
    }
    co_return gone;
}

// Appearances and credits.

QCoro::Task<QList<ks::Album>> JellyfinBackend::albumsByIds(ks::Library library, QStringList albumIds) {
    QList<ks::Album> found;
    // Fetches 50 albums per request: 120 ids make requests of 50, 50 and 20, and no ids make none.
    // Albums come back in the order of the batches, so callers sort them.
    for (qsizetype start = 0; start < albumIds.size(); start += 50) {
        const Query extra{{QStringLiteral("Ids"), albumIds.mid(start, 50).join(u',')}};
        found.append(co_await albumList(library, extra));
    }
    co_return found;
}

QCoro::Task<QList<ks::Album>> JellyfinBackend::appearsOn(QString artistId) {
    const Json subject = co_await item(artistId);
    // A person stands in credits rather than among a track's artists; creditedOn covers those.
    if (textOf(subject, "Type") == QStringLiteral("Person")) co_return {};
    const QString name = lowerTrimmedName(subject);
    const auto perLibrary = [this, artistId, name](const ks::Library& library) -> QCoro::Task<QList<ks::Album>> {
        // The artist may also be listed under joint names with ids of their own. These are
        // collected here, and the tracks of every one of them are looked at.
        QStringList ids{artistId};
        if (!name.isEmpty()) {
            const Query q{{QStringLiteral("UserId"), userId_}, {QStringLiteral("ParentId"), library.id},
                          {QStringLiteral("SearchTerm"), name}};
            const QList<Json> others = co_await items(QStringLiteral("Artists"), q);
            for (const Json& other : others) {
                const std::optional<QString> id = textOf(other, "Id");
                if (!id || ids.contains(*id)) continue;
                QStringList parts = ks::ArtistRef::split(jellyfin::textAt(other, "Name").value_or(QString()));
                for (QString& part : parts) part = part.toLower();
                // A part has to equal the name as a whole. If a joint name splits into "ann" and
                // "bob", it counts for an artist named bob but not for one named bo.
                if (parts.contains(name)) ids.append(*id);
            }
        }
        QStringList albumIds;
        for (const QString& id : ids) {
            // Only album and artist ids are read from these tracks, so images and user data are
            // switched off to keep the answers small.
            const Query q{{QStringLiteral("UserId"), userId_}, {QStringLiteral("ParentId"), library.id},
                          {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
                          {QStringLiteral("Recursive"), QStringLiteral("true")}, {QStringLiteral("ArtistIds"), id},
                          {QStringLiteral("EnableImages"), QStringLiteral("false")},
                          {QStringLiteral("EnableUserData"), QStringLiteral("false")}};
            const QList<Json> found = co_await items(QStringLiteral("Items"), q);
            for (const Json& object : found) {
                const std::optional<QString> albumId = textOf(object, "AlbumId");
                if (!albumId) continue;
                // Looks for an id in one of the item's lists of linked objects; a missing list is
                // expected to hold no match.
                const auto hasId = [&object](const char* key, const QString& wanted) {
                    for (const Json* entry : jellyfin::objectsAt(object, key))
                        if (textOf(*entry, "Id") == wanted) return true;
                    return false;
                };
                // The artist's own albums are not appearances. The test uses the id asked about
                // and not the joint one, so an album credited to a joint name as album artist is
                // still listed.
                if (hasId("AlbumArtists", artistId)) continue;
                // The id must stand among the track's artists themselves, and an album with
                // several such tracks is noted once.
                if (hasId("ArtistItems", id) && !albumIds.contains(*albumId)) albumIds.append(*albumId);
            }
        }
        co_return co_await albumsByIds(library, albumIds);
    };
    QList<ks::Album> joined = co_await acrossLibraries<ks::Album>(std::nullopt, perLibrary);
    // Albums arrive in order of discovery and library by library, so they are put in order of year
    // at the end.
    sortByYear(joined);
    co_return joined;
}

// Jellyfin keeps persons apart from artists, with ids of their own, so an artist's credits have to
// be looked for under the persons of the same name. The id asked about is always the first in the
// list.
QCoro::Task<QStringList> JellyfinBackend::personIds(QString artistId) {
    const Json subject = co_await item(artistId);
    const QString name = lowerTrimmedName(subject);
    QStringList ids{artistId};
    // A person is already the right kind of item, and without a name there is nothing to search
    // for.
    if (textOf(subject, "Type") == QStringLiteral("Person") || name.isEmpty()) co_return ids;
    const Query q{{QStringLiteral("UserId"), userId_}, {QStringLiteral("SearchTerm"), name}};
    const QList<Json> persons = co_await items(QStringLiteral("Persons"), q);
    for (const Json& person : persons) {
        const std::optional<QString> id = textOf(person, "Id");
        // The search can return longer names too, so only a person with exactly this name counts,
        // and no id is listed twice.
        if (id && lowerTrimmedName(person) == name && !ids.contains(*id)) ids.append(*id);
    }
    co_return ids;
}

QCoro::Task<ks::CreditedAlbums> JellyfinBackend::creditedOn(QString artistId) {
    QStringList ids{artistId};
    // Emby finds composers by artist id, so the id asked about is enough there.
    if (!emby()) ids = co_await personIds(artistId);
    using Pairs = QList<QPair<ks::CreditRole, ks::Album>>;
    const bool isEmby = emby();
    const auto perLibrary = [this, ids, isEmby](const ks::Library& library) -> QCoro::Task<QList<Pairs>> {
        // albumIds keeps the albums in order of discovery, roles the distinct roles for each. If
        // one track credits the artist as composer and conductor and another as composer, the
        // album is listed once with two roles.
        QStringList albumIds;
        QHash<QString, QList<ks::CreditRole>> roles;
        for (const QString& id : ids) {
            // Each server needs its own filter together with the field that carries the credits,
            // since the roles are read from that field below.
            const Query extra = isEmby ? Query{{QStringLiteral("ArtistIds"), id}, {QStringLiteral("Fields"), QStringLiteral("Composers")}}
                                       : Query{{QStringLiteral("PersonIds"), id}, {QStringLiteral("Fields"), QStringLiteral("People")}};
            Query q = in(library, QStringLiteral("Audio"), extra);
            q.append({QStringLiteral("EnableImages"), QStringLiteral("false")});
            q.append({QStringLiteral("EnableUserData"), QStringLiteral("false")});
            const QList<Json> found = co_await items(QStringLiteral("Items"), q);
            for (const Json& object : found) {
                const std::optional<QString> albumId = textOf(object, "AlbumId");
                if (!albumId) continue;
                const QList<ks::Credit> credits = isEmby ? jellyfin::composerCredits(object) : jellyfin::peopleCredits(object);
                for (const ks::Credit& credit : credits) {
                    // A track also lists the credits of other people; only those under the id
                    // searched for count.
                    if (credit.id != id) continue;
                    if (!albumIds.contains(*albumId)) albumIds.append(*albumId);
                    // The reference is used up before the next lookup, which could insert an entry
                    // and move the hash's contents.
                    QList<ks::CreditRole>& albumRoles = roles[*albumId];
                    if (!albumRoles.contains(credit.role)) albumRoles.append(credit.role);
                }
            }
        }
        Pairs pairs;
        const QList<ks::Album> credited = co_await albumsByIds(library, albumIds);
        // An album with two roles gives two pairs, so it appears in the result under both.
        for (const ks::Album& a : credited)
            for (const ks::CreditRole role : roles.value(a.id)) pairs.append({role, a});
        // acrossLibraries joins lists, so each library's pairs are wrapped as a single element of
        // one.
        co_return QList<Pairs>{pairs};
    };
    const QList<Pairs> perLibraryPairs = co_await acrossLibraries<Pairs>(std::nullopt, perLibrary);
    ks::CreditedAlbums result;
    // Roles are picked out by this list, so a role that is not in it would be dropped from the
    // result; a new role has to be added here too.
    for (const ks::CreditRole role : {ks::CreditRole::composer, ks::CreditRole::conductor, ks::CreditRole::performer,
                                      ks::CreditRole::lyricist, ks::CreditRole::arranger, ks::CreditRole::producer,
                                      ks::CreditRole::engineer, ks::CreditRole::mixer, ks::CreditRole::remixer,
                                      ks::CreditRole::other}) {
        QList<ks::Album> list;
        for (const Pairs& pairs : perLibraryPairs)
            for (const auto& [pairRole, a] : pairs)
                if (pairRole == role) list.append(a);
        // A role without albums gets no key, so whoever reads the result finds only roles that
        // have something to show.
        if (list.isEmpty()) continue;
        sortByYear(list);
        result[role] = list;
    }
    co_return result;
}

} // namespace app
