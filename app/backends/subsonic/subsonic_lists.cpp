// Searches, appearances and credits, recent, random and radio lists, favourites and gone tracks.

#include "app/backends/subsonic/subsonic_backend.h"

#include "app/backends/subsonic/subsonic_errors.h"
#include "app/core/json_answer.h"

#include <QSet>

#include <algorithm>
#include <random>

namespace app {

using namespace subsonic;

namespace {

// An artist without a `roles` list does not count as a composer, so a server that sends no roles
// yields an empty composer list.
bool isComposer(const Json& artist) {
    const Json& roles = member(artist, "roles");
    return roles.is_array() &&
           std::any_of(roles.begin(), roles.end(), [](const Json& r) { return r.is_string() && r.get<std::string>() == "composer"; });
}

} // namespace

// Sends one search3 request for each selected library, or a single unscoped one, then reads the
// playlists and folds the answers into one result. A blank query returns an empty result before
// anything is sent.
QCoro::Task<ks::SearchResults> SubsonicBackend::search(QString query, int limit, ks::LibraryFilter libraryIds) {
    const QString trimmed = query.trimmed();
    ks::SearchResults results;
    if (trimmed.isEmpty()) co_return results;

    // Each search answers with its library, or none when the search was not scoped.
    struct Found {
        std::optional<ks::Library> library;
        Json result;
    };
    // A coroutine copies its parameters into its own frame, while captures stay in the lambda
    // object. Handing the captures to an inner lambda as arguments makes the task independent of
    // how long `find` lives.
    const auto find = [this, trimmed, limit](std::optional<ks::Library> library) -> QCoro::Task<Found> {
        return [](SubsonicBackend* self, QString trimmed, int limit, std::optional<ks::Library> library) -> QCoro::Task<Found> {
            Params params{{QStringLiteral("query"), trimmed},
                          {QStringLiteral("artistCount"), QString::number(limit)},
                          {QStringLiteral("albumCount"), QString::number(limit)},
                          {QStringLiteral("songCount"), QString::number(limit)}};
            if (library) params.append(folderParam(*library));
            Json envelope = co_await self->get(QStringLiteral("search3"), params);
            Json result = member(envelope, "searchResult3");
            // An answer without a result object counts as a search with no hits, not as an error.
            if (!result.is_object()) result = Json::object();
            co_return Found{library, std::move(result)};
        }(this, trimmed, limit, std::move(library));
    };
    // A QCoro task starts running when it is created, so the requests of all libraries are under
    // way before the first one is awaited.
    std::vector<QCoro::Task<Found>> running;
    if (!libraryIds) {
        running.push_back(find(std::nullopt));
    } else {
        for (const ks::Library& library : select(libraryIds)) running.push_back(find(library));
    }
    std::vector<Found> found;
    std::exception_ptr failure;
    // Each task is awaited even after another has failed, so that none is still running when this
    // frame ends. The first failure is kept and thrown after the loop, which means that one
    // failing library fails the whole search.
    for (auto& task : running) {
        try {
            found.push_back(co_await task);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);

    // The playlists are read without a library parameter and matched here by name, ignoring case,
    // so the library filter has no effect on them. A failure of this request fails the search as
    // well.
    const Json lists = co_await get(QStringLiteral("getPlaylists"));
    for (const Json* object : objects(member(lists, "playlists"), "playlist")) {
        if (results.playlists.size() >= limit) break;
        if (textOf(member(*object, "name")).toLower().contains(trimmed.toLower())) results.playlists.append(playlistFrom(*object));
    }

    // Builds one result list out of all answers: `key` names the array to read, `map` turns an
    // object into an item and `only`, when not null, narrows the choice. The "artist" array is
    // read twice this way, once for the artists and once, through isComposer, for the composers.
    const auto hits = [&](const char* key, const auto& map, bool (*only)(const Json&)) {
        using Item = std::decay_t<decltype(map(std::declval<const Json&>(), std::declval<const ks::Library&>()))>;
        QList<Item> list;
        QSet<QString> taken;
        for (const Found& f : found) {
            const Json& members = member(f.result, key);
            if (!members.is_array()) continue;
            for (const Json& object : members) {
                // The filter runs before the id is noted, so an artist whose entry in one library
                // lacks the composer role can still be taken from the answer of another.
                if (!object.is_object() || (only && !only(object))) continue;
                const QString id = textOf(member(object, "id"));
                // The same id can come back from several libraries; the first one wins, in the
                // order in which the searches were started.
                if (taken.contains(id)) continue;
                taken.insert(id);
                // A scoped search knows its library. For an unscoped one it is worked out from the
                // item: by the album id for a song, by the item's own id otherwise.
                const ks::Library library =
                    f.library ? *f.library
                              : libraryForItem(object, std::string_view(key) == "song" ? textOf(member(object, "albumId")) : id);
                list.append(map(object, library));
            }
        }
        // Each library may bring up to `limit` items, so the joined list can be longer: with a
        // limit of 20 and three libraries, up to 60 items are cut to 20, and those of the first
        // libraries stay.
        if (list.size() > limit) list.resize(limit);
        return list;
    };
    const auto artist = [this](const Json& o, const ks::Library& l) { return mappedArtist(o, l); };
    const auto album = [this](const Json& o, const ks::Library& l) { return mappedAlbum(o, l); };
    const auto song = [this](const Json& o, const ks::Library& l) { return track(o, l); };
    results.artists = hits("artist", artist, nullptr);
    results.albums = hits("album", album, nullptr);
    results.tracks = hits("song", song, nullptr);
    results.composers = hits("artist", artist, &isComposer);
    co_return results;
}

// Reads an artist and makes sure that it has a name. A null result means that the server does not
// know the artist or gives it no name; callers test for it with is_null() before they touch
// "name".
QCoro::Task<SubsonicBackend::Json> SubsonicBackend::artistWithName(QString artistId) {
    std::optional<Json> answer;
    const Params params{{QStringLiteral("id"), artistId}};
    try {
        answer.emplace(co_await get(QStringLiteral("getArtist"), params));
    } catch (...) {
        // Only the Subsonic error 70 is taken for "no such artist". The rest is thrown on, so a
        // failed request is not mistaken for an absent artist.
        if (!isNotFound(std::current_exception())) throw;
    }
    Json artist;
    if (!answer) co_return artist;
    artist = member(*answer, "artist");
    if (!artist.is_object()) artist = Json::object();
    const QString name = textOf(member(artist, "name")).trimmed();
    if (name.isEmpty()) co_return Json();
    // Written back trimmed and as a text, whatever type the server sent. Callers rely on this when
    // they read it with get<std::string>(), which throws on other types.
    artist["name"] = name.toStdString();
    co_return artist;
}

// Returns up to `limit` songs found by a query, out of a list that is kept under `key` and grows
// as needed. appearsOn and creditedOn both use the artist id as key, so the second of them goes on
// from the songs the first has read instead of starting again.
QCoro::Task<std::vector<SubsonicBackend::Json>> SubsonicBackend::songsMatching(QString key, QString query, int limit) {
    const qint64 now = clock_.monotonicMs();
    // Old searches of all keys are dropped on each call. The age counts from when a search was
    // made, not from its last use. A read still under way holds its own shared_ptr and finishes on
    // the dropped entry.
    for (auto it = songSearches_.begin(); it != songSearches_.end();) {
        if (now - it->second->madeAtMs > timing_.songSearchLifetimeMs) it = songSearches_.erase(it);
        else ++it;
    }
    auto& entry = songSearches_[key];
    // The query is stored only when the entry is made. A later call with the same key goes on with
    // that first query, so one key must stand for one query.
    if (!entry) {
        entry = std::make_shared<SongSearch>();
        entry->query = query;
        entry->madeAtMs = now;
    }
    // Copied out of the map because other calls may add or erase entries while this one waits,
    // which can leave the reference `entry` dangling.
    const std::shared_ptr<SongSearch> search = entry;
    // The queue keeps reads of one search from asking for the same page.
    const auto read = [this, search, limit]() -> QCoro::Task<std::vector<Json>> {
        return [](SubsonicBackend* self, std::shared_ptr<SongSearch> search, int limit) -> QCoro::Task<std::vector<Json>> {
            // Reads pages of 500 until the list is long enough or the server has no more. A limit
            // of 2,000 takes four full pages from an empty list; a later call with 6,000 goes on
            // at songOffset 2000 and needs at most eight more.
            while (!search->exhausted && qsizetype(search->songs.size()) < limit) {
                const Params params{{QStringLiteral("query"), search->query},
                                    {QStringLiteral("artistCount"), QStringLiteral("0")},
                                    {QStringLiteral("albumCount"), QStringLiteral("0")},
                                    {QStringLiteral("songCount"), QStringLiteral("500")},
                                    {QStringLiteral("songOffset"), QString::number(search->songs.size())}};
                const Json envelope = co_await self->get(QStringLiteral("search3"), params);
                const auto page = objects(member(envelope, "searchResult3"), "song");
                for (const Json* s : page) search->songs.push_back(*s);
                // A page that is not full is the last one. With exactly 1,000 matches and a higher
                // limit, a third and empty page ends the reading.
                if (page.size() < 500) search->exhausted = true;
            }
            // The shared list may already be longer than this caller asked for, after a call with
            // a higher limit, so each caller gets a copy of its own first `limit` songs.
            const auto end = search->songs.begin() + std::min<qsizetype>(limit, qsizetype(search->songs.size()));
            co_return std::vector<Json>(search->songs.begin(), end);
        }(this, search, limit);
    };
    co_return co_await JsonAnswer::oneAtATime(search->gate.get(), read);
}

// Puts together an album object from what a song says about its album, in the shape mappedAlbum
// reads, which spares a request for each album. What a song does not tell about its album, such as
// the number of songs, is left out.
ks::Album SubsonicBackend::albumOfSong(const Json& song, const QString& albumId) {
    const auto albumArtists = objects(song, "albumArtists");
    Json object = Json::object();
    object["id"] = albumId.toStdString();
    object["name"] = member(song, "album");
    const Json& display = member(song, "displayAlbumArtist");
    // The display name goes first, then the name of the first album artist; with neither the field
    // is null.
    object["artist"] = !display.is_null() ? display : (albumArtists.empty() ? Json() : member(*albumArtists.front(), "name"));
    object["artistId"] = albumArtists.empty() ? Json() : member(*albumArtists.front(), "id");
    object["artists"] = member(song, "albumArtists");
    object["coverArt"] = member(song, "coverArt");
    object["year"] = member(song, "year");
    return mappedAlbum(object, libraryForItem(song, albumId));
}

// Finds albums that are not the artist's own but hold a song the artist performs. The songs come
// from a text search for the artist's name, which also finds songs that merely share the words, so
// each must list this very id among its `artists`. Without OpenSubsonic support the answer is
// empty and nothing is sent.
QCoro::Task<QList<ks::Album>> SubsonicBackend::appearsOn(QString artistId) {
    if (!openSubsonic_) co_return QList<ks::Album>{};
    const Json artist = co_await artistWithName(artistId);
    if (artist.is_null()) co_return QList<ks::Album>{};
    // The albums getArtist lists as the artist's own; they are left out below.
    QSet<QString> own;
    for (const Json* a : objects(artist, "album")) own.insert(textOf(member(*a, "id")));
    const std::vector<Json> songs =
        co_await songsMatching(artistId, QString::fromStdString(artist["name"].get<std::string>()), 2'000);
    QList<ks::Album> taken;
    QSet<QString> takenIds;
    for (const Json& s : songs) {
        const QString albumId = textOf(member(s, "albumId"));
        if (albumId.isEmpty() || own.contains(albumId) || takenIds.contains(albumId)) continue;
        const auto performers = objects(s, "artists");
        if (std::none_of(performers.begin(), performers.end(),
                         [&](const Json* p) { return textOf(member(*p, "id")) == artistId; }))
            continue;
        // Noted only after the performer test, so an album whose first song lacks the artist can
        // still be taken because of a later song.
        takenIds.insert(albumId);
        taken.append(albumOfSong(s, albumId));
    }
    sortByYear(taken);
    co_return taken;
}

// Groups albums by the role in which their songs credit the artist. One album may stand under
// several roles: a song that names the artist as composer and as producer puts its album once in
// each of the two lists.
QCoro::Task<ks::CreditedAlbums> SubsonicBackend::creditedOn(QString artistId) {
    if (!openSubsonic_) co_return ks::CreditedAlbums{};
    const Json artist = co_await artistWithName(artistId);
    if (artist.is_null()) co_return ks::CreditedAlbums{};
    const std::vector<Json> songs =
        co_await songsMatching(artistId, QString::fromStdString(artist["name"].get<std::string>()), 6'000);
    // The id sets run beside the lists: an album is added to a role only when its id is new to
    // that role's set, however many of its songs carry the credit.
    QHash<ks::CreditRole, QList<ks::Album>> byRole;
    QHash<ks::CreditRole, QSet<QString>> idsByRole;
    for (const Json& s : songs) {
        const QString albumId = textOf(member(s, "albumId"));
        if (albumId.isEmpty()) continue;
        for (const Json* contributor : objects(s, "contributors")) {
            // `artist` may be a single object or a list; of a list only the first entry is
            // compared.
            const auto credited = objects(*contributor, "artist");
            if (credited.empty() || textOf(member(*credited.front(), "id")) != artistId) continue;
            const Json& roleValue = member(*contributor, "role");
            // A role for which creditRoleNamed gives nothing is filed under `other`, so the album
            // is still shown.
            const auto role =
                ks::creditRoleNamed(roleValue.is_string() ? std::optional(textOf(roleValue)) : std::nullopt).value_or(ks::CreditRole::other);
            if (idsByRole[role].contains(albumId)) continue;
            idsByRole[role].insert(albumId);
            byRole[role].append(albumOfSong(s, albumId));
        }
    }
    ks::CreditedAlbums result;
    // Only roles in this list reach the result. A new CreditRole must be added here too, or its
    // albums are collected above and then left out.
    for (const ks::CreditRole role : {ks::CreditRole::composer, ks::CreditRole::conductor, ks::CreditRole::performer,
                                      ks::CreditRole::lyricist, ks::CreditRole::arranger, ks::CreditRole::producer,
                                      ks::CreditRole::engineer, ks::CreditRole::mixer, ks::CreditRole::remixer,
                                      ks::CreditRole::other}) {
        if (!byRole.contains(role)) continue;
        QList<ks::Album> albums = byRole.value(role);
        sortByYear(albums);
        result[role] = albums;
    }
    co_return result;
}

// Sends one list request for one library and maps what comes back. `outer` names the member of the
// envelope and `inner` the array inside it, such as "albumList2" and "album". T picks the mapper;
// a type other than Track and Album is mapped as an artist.
template <typename T>
QCoro::Task<QList<T>> SubsonicBackend::listedIn(ks::Library library, QString method, Params params, const char* outer,
                                                const char* inner) {
    // `params` is this call's own copy, so the folder added for one library does not end up in the
    // request for the next.
    params.append(folderParam(library));
    const Json envelope = co_await get(method, params);
    QList<T> list;
    for (const Json* object : objects(member(envelope, outer), inner)) {
        if constexpr (std::is_same_v<T, ks::Track>) list.append(track(*object, library));
        else if constexpr (std::is_same_v<T, ks::Album>) list.append(mappedAlbum(*object, library));
        else list.append(mappedArtist(*object, library));
    }
    co_return list;
}

// Each library is asked for `limit` albums, since one alone may have to fill the list. The joined
// list is then cut to `limit` in the order acrossLibraries gives.
QCoro::Task<QList<ks::Album>> SubsonicBackend::recentlyPlayed(ks::LibraryFilter libraryIds, int limit) {
    const Params params{{QStringLiteral("type"), QStringLiteral("recent")}, {QStringLiteral("size"), QString::number(limit)}};
    const auto perLibrary = [this, params](ks::Library library) {
        return listedIn<ks::Album>(library, QStringLiteral("getAlbumList2"), params, "albumList2", "album");
    };
    QList<ks::Album> list = co_await acrossLibraries<ks::Album>(libraryIds, perLibrary);
    if (list.size() > limit) list.resize(limit);
    co_return list;
}

QCoro::Task<QList<ks::Album>> SubsonicBackend::recentlyAdded(int limit, ks::LibraryFilter libraryIds) {
    const Params params{{QStringLiteral("type"), QStringLiteral("newest")}, {QStringLiteral("size"), QString::number(limit)}};
    const auto perLibrary = [this, params](ks::Library library) {
        return listedIn<ks::Album>(library, QStringLiteral("getAlbumList2"), params, "albumList2", "album");
    };
    QList<ks::Album> list = co_await acrossLibraries<ks::Album>(libraryIds, perLibrary);
    // Each answer covers one library only, so the joined list is sorted anew, latest first. Albums
    // without a date count as the oldest possible and go to the end; the stable sort leaves equal
    // dates in the order they came.
    std::stable_sort(list.begin(), list.end(), [](const ks::Album& a, const ks::Album& b) {
        return a.added.value_or(ks::TimePoint::min()) > b.added.value_or(ks::TimePoint::min());
    });
    if (list.size() > limit) list.resize(limit);
    co_return list;
}

QCoro::Task<QList<ks::Track>> SubsonicBackend::randomTracks(ks::LibraryFilter libraryIds, int count) {
    const Params params{{QStringLiteral("size"), QString::number(count)}};
    const auto perLibrary = [this, params](ks::Library library) {
        return listedIn<ks::Track>(library, QStringLiteral("getRandomSongs"), params, "randomSongs", "song");
    };
    QList<ks::Track> list = co_await acrossLibraries<ks::Track>(libraryIds, perLibrary);
    // Shuffling has to come before the cut. With a count of 50 and two libraries that each send
    // 50, cutting first would leave only tracks of one library.
    std::shuffle(list.begin(), list.end(), random_);
    // resize() must not get a negative size; a negative count gives an empty list.
    if (list.size() > count) list.resize(std::max(count, 0));
    co_return list;
}

// A genre seed draws random songs of the genre given in `seed.id`, library by library. For the
// other kinds the id is that of an item, and the server is asked for songs similar to it. Both
// ways ask for 100 songs.
QCoro::Task<QList<ks::Track>> SubsonicBackend::radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int) {
    if (seed.kind == ks::RadioKind::genre) {
        const Params params{{QStringLiteral("size"), QStringLiteral("100")}, {QStringLiteral("genre"), seed.id}};
        const auto perLibrary = [this, params](ks::Library library) {
            return listedIn<ks::Track>(library, QStringLiteral("getRandomSongs"), params, "randomSongs", "song");
        };
        QList<ks::Track> list = co_await acrossLibraries<ks::Track>(libraryIds, perLibrary);
        if (list.size() > 100) list.resize(100);
        co_return list;
    }
    const Params request{{QStringLiteral("id"), seed.id}, {QStringLiteral("count"), QStringLiteral("100")}};
    const Json envelope = co_await get(QStringLiteral("getSimilarSongs2"), request);
    QList<ks::Track> list;
    for (const Json* s : objects(member(envelope, "similarSongs2"), "song")) {
        // The similar songs are asked for without a folder, so the library of each song is worked
        // out from its album and the filter is applied to the answer. Fewer than 100 tracks may be
        // left.
        const ks::Library library = libraryForItem(*s, textOf(member(*s, "albumId")));
        // The kind is noted before the filter, so also for songs that the filter then drops.
        itemKinds_.insert(textOf(member(*s, "id")), ks::ItemKind::track);
        ks::Track t = trackFrom(*s, library);
        if (!libraryIds || libraryIds->contains(t.library.id)) list.append(std::move(t));
    }
    co_return list;
}

// getStarred2 answers with songs, albums and artists together. Each of the three favourite methods
// sends its own request and reads one of those arrays.
QCoro::Task<QList<ks::Track>> SubsonicBackend::favoriteTracks(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](ks::Library library) {
        return listedIn<ks::Track>(library, QStringLiteral("getStarred2"), {}, "starred2", "song");
    };
    co_return co_await acrossLibraries<ks::Track>(libraryIds, perLibrary);
}

QCoro::Task<QList<ks::Album>> SubsonicBackend::favoriteAlbums(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](ks::Library library) {
        return listedIn<ks::Album>(library, QStringLiteral("getStarred2"), {}, "starred2", "album");
    };
    co_return co_await acrossLibraries<ks::Album>(libraryIds, perLibrary);
}

QCoro::Task<QList<ks::Artist>> SubsonicBackend::favoriteArtists(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](ks::Library library) {
        return listedIn<ks::Artist>(library, QStringLiteral("getStarred2"), {}, "starred2", "artist");
    };
    co_return co_await acrossLibraries<ks::Artist>(libraryIds, perLibrary);
}

// Finds an artist by its exact name, apart from case and outer blanks. The search also returns
// near matches, so up to 20 hits are compared here: " night choir" accepts "Night Choir" but not
// "Night Choir Live". The first match wins.
QCoro::Task<std::optional<ks::Artist>> SubsonicBackend::artistNamed(QString name, ks::Library library) {
    const QString trimmed = name.trimmed();
    const QString wanted = trimmed.toLower();
    if (wanted.isEmpty()) co_return std::nullopt;
    Params params{{QStringLiteral("query"), trimmed},
                  {QStringLiteral("artistCount"), QStringLiteral("20")},
                  {QStringLiteral("albumCount"), QStringLiteral("0")},
                  {QStringLiteral("songCount"), QStringLiteral("0")}};
    params.append(folderParam(library));
    const Json envelope = co_await get(QStringLiteral("search3"), params);
    for (const Json* a : objects(member(envelope, "searchResult3"), "artist")) {
        if (textOf(member(*a, "name")).trimmed().toLower() == wanted) co_return mappedArtist(*a, library);
    }
    co_return std::nullopt;
}

// Starts the reads of all albums at once and awaits them in album order, so the tracks come out
// album by album, whichever answer arrives first. As in search, all reads are awaited before the
// first failure is thrown.
QCoro::Task<QList<ks::Track>> SubsonicBackend::tracksForArtist(QString artistId) {
    const QList<ks::Album> list = co_await albumsForArtist(artistId);
    std::vector<QCoro::Task<QList<ks::Track>>> reads;
    for (const ks::Album& a : list) reads.push_back(tracksForAlbum(a.id));
    QList<ks::Track> all;
    std::exception_ptr failure;
    for (auto& read : reads) {
        try {
            all.append(co_await read);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return all;
}

// Asks for each id in turn. A track counts as gone only when the server answers with the Subsonic
// error 70; other failures leave it out of the set, so an outage does not make tracks look
// deleted.
QCoro::Task<QSet<QString>> SubsonicBackend::tracksGone(QStringList ids) {
    QSet<QString> gone;
    for (const QString& id : ids) {
        const Params params{{QStringLiteral("id"), id}};
        try {
            co_await get(QStringLiteral("getSong"), params);
        } catch (const SourceGone&) {
            // This clause must stand before the catch-all below, which would swallow the exception
            // and go on to the next id.
            throw;
        } catch (...) {
            if (isNotFound(std::current_exception())) gone.insert(id);
        }
    }
    co_return gone;
}

} // namespace app
