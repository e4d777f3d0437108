// Albums, artists, genres and composers, the tracks of an album and by id, and stream addresses.

#include "app/backends/subsonic/subsonic_backend.h"

#include "app/backends/subsonic/subsonic_errors.h"
#include "ks_core/slices.h"

#include <QSet>

#include <algorithm>

namespace app {

using namespace subsonic;

namespace {

// The size asked of both the server and the stop test in albumList: a page shorter than this
// counts as the last one, so the two must stay the same number.
constexpr int albumPage = 500;
// A ceiling for a server whose pages never run out. At 500 albums a page it allows 2,500,000
// albums, after which albumList returns what it has without an error.
constexpr int mostAlbumPages = 5'000;

// By the lower-cased key in code-unit order, equal keys in their order, in time slices: each key is
// lowered once. Laid out in the list itself: a sorted copy would leave the whole list to be freed
// here at once.
template <typename T, typename KeyOf>
QCoro::Task<QList<T>> sortedByLowerKey(QList<T> list, KeyOf keyOf, const ks::Clock& clock) {
    // The key is compared by code units, not by the user's language: "abba" comes before "Zebra",
    // but "Éire" comes after both, as é has a higher code than z. The clock is held by reference,
    // so it must outlive the task.
    const auto lowerKey = [keyOf](const T& item) { return keyOf(item).toLower(); };
    co_return co_await ks::sortedInPlaceInSlices(std::move(list), lowerKey, clock);
}

} // namespace

// Reads one library page by page until a page is short or brings nothing new. An id listed twice
// is kept once, at its first place, and each kept album is entered in itemKinds_ and
// itemLibraries_, which later reads by id can draw on.
QCoro::Task<QList<ks::Album>> SubsonicBackend::albumList(ks::Library library, Params listParams) {
    // One page's albums as the server listed them, mapped on a worker when the page is large.
    struct Page {
        QList<ks::Album> albums;
    };
    // This may run on a worker, so it takes the library by value and touches no member of the
    // backend. The entries in the id tables are made further down, after the await.
    const auto pageOf = [library](const Json& envelope) {
        Page page;
        const Json& albums = member(member(envelope, "albumList2"), "album");
        // An answer without an album array gives an empty page, which ends the paging as a normal
        // last page would.
        if (!albums.is_array()) return page;
        page.albums.reserve(qsizetype(albums.size()));
        for (const Json& object : albums) page.albums.append(albumFrom(object, library));
        return page;
    };
    QList<ks::Album> result;
    ks::GrowingHash<QString, bool> seen;
    ks::Slicer slicer(clock_);
    for (int page = 0; page < mostAlbumPages; ++page) {
        Params params = listParams;
        params.append({QStringLiteral("size"), QString::number(albumPage)});
        // The offset is the number of distinct albums kept so far, not page times 500. If 3 of the
        // second 500 were repeats, the next request starts at 997, so it overlaps what was read
        // rather than skipping albums.
        params.append({QStringLiteral("offset"), QString::number(result.size())});
        params.append(folderParam(library));
        Page listed = co_await getConverted(QStringLiteral("getAlbumList2"), params, pageOf);
        QList<ks::Album>& albums = listed.albums;
        // Taken before the list is shrunk or moved away: the stop test below needs the number the
        // server sent, not the number kept.
        const qsizetype pageSize = albums.size();
        // The page keeps its new albums in place, so that no second list of them is made and none
        // is freed here.
        qsizetype kept = 0;
        for (qsizetype at = 0; at < pageSize; ++at) {
            if (slicer.isDue()) co_await guarded(life_, slicer.pause());
            ks::Album& album = albums[at];
            if (seen.contains(album.id)) continue;
            seen.insert(album.id, true);
            itemKinds_.insert(album.id, ks::ItemKind::album);
            itemLibraries_.insert(album.id, library.id);
            // Closes the gaps left by repeats. With a, b, c and b already seen, c moves from place
            // 2 to place 1 and kept ends at 2. The test avoids moving an album onto itself when
            // there is no gap yet.
            if (kept != at) albums[kept] = std::move(album);
            ++kept;
        }
        std::vector<QList<ks::Album>> fresh(1);
        // A page of the size asked for can never have 2000 repeats, so it is cut in place here.
        // The other branch matters only for a server that sends far more than 500 albums at once.
        if (pageSize - kept < 2000) {
            albums.resize(kept);
            fresh.front() = std::move(albums);
        } else {
            // Many albums listed before (a server that sends a page again): the new ones move out,
            // and the page is let go of apart.
            fresh.front().reserve(kept);
            for (qsizetype at = 0; at < kept; ++at) {
                if (slicer.isDue()) co_await guarded(life_, slicer.pause());
                fresh.front().append(std::move(albums[at]));
            }
            co_await guarded(life_, dropApart(std::move(albums)));
        }
        // Must be read before the next statement, which moves the contents of fresh away.
        const bool anyNew = !fresh.front().isEmpty();
        // Growing the list moves every album before the page: see ks::joinedLists.
        result = co_await guarded(life_, ks::joinedLists(std::move(result), std::move(fresh)));
        // A server that ignores the offset sends the same page again: stop at a page without news.
        if (pageSize < albumPage || !anyNew) break;
    }
    co_await guarded(life_, dropApart(std::move(seen)));
    co_return result;
}

QCoro::Task<QList<ks::Album>> SubsonicBackend::albums(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](ks::Library library) {
        return albumList(library, {{QStringLiteral("type"), QStringLiteral("alphabeticalByName")}});
    };
    QList<ks::Album> list = co_await acrossLibraries<ks::Album>(libraryIds, perLibrary);
    const auto sortTitle = [](const ks::Album& a) { return a.sortTitle; };
    // Handed out to be freed apart once the caller lets go: see wholeReads_.
    QList<ks::Album> sorted = co_await sortedByLowerKey(std::move(list), sortTitle, clock_);
    co_return wholeReads_.handOut(std::move(sorted));
}

QCoro::Task<QList<ks::Album>> SubsonicBackend::albumsForGenre(QString genre, ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this, genre](ks::Library library) {
        return albumList(library, {{QStringLiteral("type"), QStringLiteral("byGenre")}, {QStringLiteral("genre"), genre}});
    };
    QList<ks::Album> list = co_await acrossLibraries<ks::Album>(libraryIds, perLibrary);
    const auto sortTitle = [](const ks::Album& a) { return a.sortTitle; };
    // Handed out to be freed apart once the caller lets go: see wholeReads_.
    QList<ks::Album> sorted = co_await sortedByLowerKey(std::move(list), sortTitle, clock_);
    co_return wholeReads_.handOut(std::move(sorted));
}

QCoro::Task<std::optional<ks::Album>> SubsonicBackend::album(QString albumId) {
    // With several music folders the album's own folder is not in the answer: it is the one the
    // album was listed in, as for its tracks.
    const Params request0{{QStringLiteral("id"), albumId}};
    const Json envelope = co_await get(QStringLiteral("getAlbum"), request0);
    // A reference into the envelope, not a copy, so the envelope has to stay alive until the album
    // has been mapped.
    const Json& object = member(envelope, "album");
    if (!object.is_object()) co_return std::nullopt;
    co_return mappedAlbum(object, libraryForItem(object, albumId));
}

QCoro::Task<QList<ks::Album>> SubsonicBackend::albumsForArtist(QString artistId) {
    const Params request1{{QStringLiteral("id"), artistId}};
    const Json envelope = co_await get(QStringLiteral("getArtist"), request1);
    const ks::Library library = libraryFor(artistId);
    QList<ks::Album> list;
    // The pointers from objects lead into the envelope, which is why it is kept as a local for the
    // whole loop. A server that sends a lone album as an object instead of an array is covered
    // too.
    for (const Json* object : objects(member(envelope, "artist"), "album")) list.append(mappedAlbum(*object, library));
    sortByYear(list);
    co_return list;
}

QCoro::Task<QList<ks::Track>> SubsonicBackend::tracksForAlbum(QString albumId) {
    const Params request2{{QStringLiteral("id"), albumId}};
    const Json envelope = co_await get(QStringLiteral("getAlbum"), request2);
    // Entered only after the answer has arrived: when the request fails, the exception leaves
    // before the id is marked as an album.
    itemKinds_.insert(albumId, ks::ItemKind::album);
    QList<ks::Track> list = albumTracks(envelope, libraryFor(albumId));
    for (const ks::Track& t : list) itemKinds_.insert(t.id, ks::ItemKind::track);
    co_return list;
}

// Gives nothing for a track the server does not have and throws for other failures, so that a
// caller such as tracksById can tell a track that is gone from a read that went wrong.
QCoro::Task<std::optional<ks::Track>> SubsonicBackend::song(QString id) {
    const Params params{{QStringLiteral("id"), id}};
    try {
        const Json envelope = co_await get(QStringLiteral("getSong"), params);
        const Json& object = member(envelope, "song");
        if (!object.is_object()) co_return std::nullopt;
        const QString albumId = idText(member(object, "albumId"));
        co_return track(object, libraryForItem(object, albumId));
    } catch (...) {
        // Kept so that the very same exception can go on to the caller after the inner try has
        // thrown it once more just to learn its type.
        const auto failure = std::current_exception();
        bool absent = isNotFound(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const SubsonicHttpException& error) {
            // For an HTTP failure the status alone decides and replaces the earlier answer: 404 or
            // 501 means no such track, while a 500 is passed on. Any other type leaves the earlier
            // answer as it was.
            absent = error.status() == 404 || error.status() == 501;
        } catch (...) {
        }
        if (!absent) std::rethrow_exception(failure);
    }
    co_return std::nullopt;
}

// Keeps the order of the ids and leaves out those the server does not know, so the result can be
// shorter than the request and must not be matched to it by position.
QCoro::Task<QList<ks::Track>> SubsonicBackend::tracksById(QStringList ids) {
    QList<ks::Track> found;
    for (qsizetype from = 0; from < ids.size(); from += 4) {
        std::vector<QCoro::Task<std::optional<ks::Track>>> group;
        // A QCoro task starts when it is created, so up to four requests are under way together.
        // Ten ids go out as groups of 4, 4 and 2, each group starting once the one before has been
        // awaited.
        for (qsizetype i = from; i < std::min(from + 4, ids.size()); ++i) group.push_back(song(ids[i]));
        std::exception_ptr failure;
        for (auto& task : group) {
            try {
                if (auto t = co_await task) found.append(std::move(*t));
            } catch (...) {
                // Only the first failure is kept, and the loop goes on so that the rest of the
                // group is awaited before it is thrown. Later groups are then not started, and the
                // tracks found so far are not returned.
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }
    co_return found;
}

QCoro::Task<QList<ks::Artist>> SubsonicBackend::artists(ks::LibraryFilter libraryIds) {
    const auto perLibrary = [this](ks::Library library) -> QCoro::Task<QList<ks::Artist>> {
        // The coroutine is a lambda without captures that gets its values as parameters.
        // Parameters are copied into the coroutine's frame, whereas captures live in the lambda
        // object, which may be gone when the coroutine resumes.
        return [](SubsonicBackend* self, ks::Library library) -> QCoro::Task<QList<ks::Artist>> {
            const auto artistsOf = [library](const Json& envelope) {
                QList<ks::Artist> list;
                const Json& index = member(member(envelope, "artists"), "index");
                if (!index.is_array()) return list;
                // The artists come grouped under index entries. The groups are flattened here, and
                // an entry without an artist array is passed over without failing the read.
                for (const Json& entry : index) {
                    const Json& artists = member(entry, "artist");
                    if (!artists.is_array()) continue;
                    for (const Json& object : artists)
                        if (object.is_object()) list.append(artistFrom(object, library));
                }
                return list;
            };
            QList<ks::Artist> list = co_await self->getConverted(QStringLiteral("getArtists"), folderParam(library), artistsOf);
            ks::Slicer slicer(self->clock_);
            // A copy in the coroutine's own frame, so the loop does not have to reach through self
            // for it at each pause.
            const SourceLife::Token life = self->life_;
            for (const ks::Artist& artist : std::as_const(list)) {
                if (slicer.isDue()) co_await guarded(life, slicer.pause());
                self->itemKinds_.insert(artist.id, ks::ItemKind::artist);
                self->itemLibraries_.insert(artist.id, library.id);
            }
            co_return list;
        }(this, library);
    };
    QList<ks::Artist> list = co_await acrossLibraries<ks::Artist>(libraryIds, perLibrary);
    const auto sortName = [](const ks::Artist& a) { return a.sortName; };
    co_return co_await sortedByLowerKey(std::move(list), sortName, clock_);
}

QCoro::Task<QList<ks::Genre>> SubsonicBackend::genres(ks::LibraryFilter libraryIds) {
    const Json envelope = co_await get(QStringLiteral("getGenres"));
    // The request carries no folder, so the answer cannot say which library a genre belongs to:
    // each genre is given the whole selection.
    const QList<ks::Library> chosen = select(libraryIds);
    QList<ks::Genre> list;
    for (const Json* genre : objects(member(envelope, "genres"), "genre")) {
        // Leaves out genres with nothing in them. A missing count is 0, so a genre with 0 albums
        // and 3 songs stays, and one with neither count goes. A count sent as text throws, as
        // asInteger is strict.
        if (asInteger(*genre, "albumCount").value_or(0) < 1 && asInteger(*genre, "songCount").value_or(0) < 1) continue;
        const Json& value = member(*genre, "value");
        if (!value.is_string()) throw ks::Error(QStringLiteral("The Subsonic answer could not be read: a genre has no name."));
        list.append({QString::fromStdString(value.get<std::string>()), chosen});
    }
    const auto name = [](const ks::Genre& g) { return g.name; };
    co_return co_await sortedByLowerKey(std::move(list), name, clock_);
}

QCoro::Task<QList<ks::Artist>> SubsonicBackend::composers(ks::LibraryFilter libraryIds) {
    if (!openSubsonic_) co_return QList<ks::Artist>{};
    const auto perLibrary = [this](ks::Library library) -> QCoro::Task<QList<ks::Artist>> {
        return [](SubsonicBackend* self, ks::Library library) -> QCoro::Task<QList<ks::Artist>> {
            QList<ks::Artist> found;
            QSet<QString> seen;
            try {
                // At most 200 pages of 500, so 100,000 artists for each library. The offset here
                // follows the page number, not the number of artists kept.
                for (int page = 0; page < 200; ++page) {
                    Params params{{QStringLiteral("query"), QString()},
                                  {QStringLiteral("artistCount"), QStringLiteral("500")},
                                  {QStringLiteral("artistOffset"), QString::number(500 * page)},
                                  {QStringLiteral("albumCount"), QStringLiteral("0")},
                                  {QStringLiteral("songCount"), QStringLiteral("0")}};
                    params.append(folderParam(library));
                    const Json envelope = co_await self->get(QStringLiteral("search3"), params);
                    const auto artists = objects(member(envelope, "searchResult3"), "artist");
                    bool anyNew = false;
                    for (const Json* artist : artists) {
                        const QString id = idText(member(*artist, "id"));
                        if (seen.contains(id)) continue;
                        // Noted before the roles are looked at, so an artist who is no composer
                        // still counts as news. Otherwise a full page without composers would end
                        // the search too early.
                        seen.insert(id);
                        anyNew = true;
                        const Json& roles = member(*artist, "roles");
                        const bool composer = roles.is_array() && std::any_of(roles.begin(), roles.end(), [](const Json& r) {
                                                  return r.is_string() && r.get<std::string>() == "composer";
                                              });
                        if (composer) found.append(self->mappedArtist(*artist, library));
                    }
                    if (artists.size() < 500 || !anyNew) break;
                }
            } catch (...) {
                if (!isMissingFeature(std::current_exception())) throw;
                // Composers already found on earlier pages of this library are given up too: a
                // server without the feature yields an empty list, not a partial one.
                co_return QList<ks::Artist>{};
            }
            co_return found;
        }(this, library);
    };
    QList<ks::Artist> list = co_await acrossLibraries<ks::Artist>(libraryIds, perLibrary);
    const auto sortName = [](const ks::Artist& a) { return a.sortName; };
    co_return co_await sortedByLowerKey(std::move(list), sortName, clock_);
}

QCoro::Task<qint64> SubsonicBackend::trackTotal(ks::LibraryFilter libraryIds) {
    const QList<ks::Album> all = co_await albums(libraryIds);
    qint64 total = 0;
    // Adds up the counts the albums carry instead of reading the tracks, so an album without a
    // count adds 0. It costs a full read of the album list.
    for (const ks::Album& a : all) total += a.trackCount.value_or(0);
    co_return total;
}

// Streams and pictures.

std::optional<ks::StreamCodec> SubsonicBackend::transcodeFor(const ks::Track& track,
                                                             std::optional<ks::StreamCodec> preferred,
                                                             ks::StreamQuality quality) const {
    const std::optional<int> target = ks::musicBitrate(quality);
    if (!target) return std::nullopt;
    // A track already at or below the target is sent as it is: 192 kbit/s against a target of 256
    // is not transcoded. A bit rate of 0 or none counts as unknown and goes on to transcoding.
    if (track.bitrate.value_or(0) > 0 && *track.bitrate <= *target) return std::nullopt;
    const QList<ks::StreamCodec> codecs = transcodeCodecs();
    if (preferred && codecs.contains(*preferred)) return preferred;
    return codecs.value(0);
}

QUrl SubsonicBackend::streamUri(const ks::Track& track, ks::StreamQuality quality,
                                std::optional<ks::StreamCodec> codec) const {
    const auto transcode = transcodeFor(track, codec, quality);
    Params params{{QStringLiteral("id"), track.id}};
    if (transcode) {
        // The bit rate has a value here, because transcodeFor names a codec only after finding one
        // for this same quality.
        params.append({QStringLiteral("maxBitRate"), QString::number(*ks::musicBitrate(quality))});
        params.append({QStringLiteral("format"), ks::toString(*transcode)});
    } else {
        params.append({QStringLiteral("format"), QStringLiteral("raw")});
    }
    return uri(QStringLiteral("stream"), params);
}

std::optional<QUrl> SubsonicBackend::imageUri(const QString& pictureKey, int sizePx) const {
    if (pictureKey.isEmpty()) return std::nullopt;
    return uri(QStringLiteral("getCoverArt"), {{QStringLiteral("id"), pictureKey}, {QStringLiteral("size"), QString::number(sizePx)}});
}

} // namespace app
