/*
 * Reads a library from a KS Server as JSON over HTTP and builds the addresses of its audio files
 * and pictures. Paged lists go through getConverted(), which sends one request, checks its status
 * and has the body turned into records; all() and readTracks() repeat it with the cursor from the
 * last answer until an answer carries none. Other reads take one JSON answer and pick it apart
 * with listAt(), itemsOf() and mapped(). libs() turns a library filter into the one query value
 * these requests share. The long track read watches alive_ across its waits, because the backend
 * can go while a coroutine is suspended.
 */
#include "app/backends/ksserver/ks_server_backend.h"

#include "app/backends/ksserver/ks_server_exception.h"
#include "app/core/json_answer.h"
#include "app/core/unreadable_answer.h"
#include "ks_core/base/error.h"
#include "ks_core/base/gone_error.h"
#include "ks_core/base/joined_lists.h"

#include <QUrlQuery>

#include <algorithm>

namespace app {

namespace {

// One answer becomes one batch in readTracks(), so this also sets how many tracks its caller is
// handed at a time, as long as the server keeps to the limit.
constexpr int trackPage = 500;
constexpr int itemPage = 1000;
// The ids travel in the query string, so this also bounds the length of one address.
constexpr int idsPerRequest = 500;

// Gives one record per entry, in the order of the entries. The space is reserved first, so the
// list doesn't have to grow while it is filled.
template <typename T>
QList<T> mapped(const std::vector<nlohmann::ordered_json>& items) {
    QList<T> records;
    records.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items) records.append(T::fromJson(item));
    return records;
}

// A missing or null "next" marks the last page. A value of another kind throws instead of ending
// the read, since a list cut off there would look complete to the caller.
std::optional<QString> nextOf(const nlohmann::ordered_json& answer) {
    const auto next = answer.find("next");
    if (next == answer.end() || next->is_null()) return std::nullopt;
    if (!next->is_string()) throw ks::Error(QStringLiteral("The KS Server sent a list this app can't read."));
    return QString::fromStdString(next->get<std::string>());
}

// The list at `key`, each entry an object; a missing key is an empty list.
std::vector<nlohmann::ordered_json> listAt(const nlohmann::ordered_json& answer, const char* key) {
    std::vector<nlohmann::ordered_json> objects;
    const auto list = answer.find(key);
    // A null under the key counts as a missing key.
    if (list == answer.end() || list->is_null()) return objects;
    if (!list->is_array()) throw ks::Error(QStringLiteral("The KS Server sent a list this app can't read."));
    for (const auto& item : *list) {
        // One entry of another kind fails the whole list, so that a caller doesn't take a
        // shortened list for the full one.
        if (!item.is_object()) throw ks::Error(QStringLiteral("The KS Server sent a list this app can't read."));
        objects.push_back(item);
    }
    return objects;
}

} // namespace

// No filter gives no value, and the callers then leave the "library" parameter out. A filter that
// holds an empty set is a different case: it gives an empty string, and the parameter is still
// sent. The set {b, a} gives "a,b".
std::optional<QString> KsServerBackend::libs(const ks::LibraryFilter& libraryIds) {
    if (!libraryIds) return std::nullopt;
    QStringList ids(libraryIds->begin(), libraryIds->end());
    ids.sort(); // a set has no order of its own; a fixed one keeps the requests the same
    return ids.join(QLatin1Char(','));
}

// The records and the cursor are taken from the same answer, so the cursor leads on from exactly
// these records.
template <typename T>
KsServerBackend::Page<T> KsServerBackend::pageOf(const Json& answer) {
    return Page<T>{mapped<T>(itemsOf(answer)), nextOf(answer)};
}

// Sends one GET and gives back what `convert` makes of the parsed body; the return type is deduced
// from `convert`, with references stripped so the task holds a value of its own. Path, query and
// converter are taken by value because a coroutine keeps its parameters in its frame: a reference
// to a caller's temporary could dangle once the call has suspended.
template <typename Convert>
auto KsServerBackend::getConverted(QString path, Query query, Convert convert)
    -> QCoro::Task<std::decay_t<std::invoke_result_t<Convert&, Json>>> {
    try {
        KsAnswer answer = co_await http_->send(requestOf("GET", apiUri(path, query)));
        // Checked before the body is parsed as a list, since an error answer has another shape.
        if (answer.status != 200) throw KsServerException::of(answer);
        // Handed over whole: a large body is then freed where it is parsed.
        QByteArray body = std::move(answer.body);
        // Named, not a temporary inside the co_await: GCC 12 destroys such a function twice.
        const JsonAnswer::TextOf textOf = JsonAnswer::utf8Text;
        co_return co_await JsonAnswer::read(std::move(body), textOf, this, convert);
    } catch (const UnreadableAnswer& failure) {
        // Retold with the lead of this backend. Exceptions of other types leave the method as they
        // are.
        throw failure.toldAs(unreadableLead());
    }
}

// Reads a list to its end and returns it in one piece, in page order. With a limit of 1000 and
// 2500 items, a server that fills its pages is asked three times: once without a cursor, then with
// the cursor of the first and of the second answer. An exception on a later page loses the earlier
// ones too, so no partial list comes back.
template <typename T>
QCoro::Task<QList<T>> KsServerBackend::all(QString path, Query query) {
    QList<T> items;
    std::optional<QString> cursor;
    // Captures nothing, so running it doesn't depend on the backend still being there.
    const auto convert = [](const Json& answer) { return pageOf<T>(answer); };
    while (true) {
        // Copied afresh for each page: appending to one shared query would leave the earlier
        // cursors in it.
        Query page = query;
        page.append({QStringLiteral("limit"), QString::number(itemPage)});
        if (cursor) page.append({QStringLiteral("cursor"), *cursor});
        Page<T> read = co_await getConverted(path, page, convert);
        items.append(std::move(read.items));
        cursor = std::move(read.next);
        if (!cursor) break;
    }
    co_return items;
}

// Built on readTracks(): collects its batches, joins them and passes the result through
// wholeReads_.
QCoro::Task<QList<ks::Track>> KsServerBackend::tracks(ks::LibraryFilter libraryIds) {
    // The pages are kept apart and joined on a thread of their own: one list grown page by page
    // moved every track again at each growth, holding the UI thread for tens of milliseconds.
    std::vector<QList<ks::Track>> pages;
    // Named, not a temporary inside the co_await: GCC 12 destroys such a lambda twice.
    const ks::TrackBatch collect = [&pages](QList<ks::Track> page) -> QCoro::Task<void> {
        pages.push_back(std::move(page));
        co_return;
    };
    // `collect` refers to `pages` in this frame. That holds because the read is awaited here, so
    // the frame outlives every call to it.
    co_await readTracks(std::move(libraryIds), collect);
    qsizetype total = 0;
    for (const QList<ks::Track>& page : pages) total += page.size();
    // The weak pointer lives in this frame, so it can be asked after the join without touching the
    // backend. The check has to stay between the join and wholeReads_, which is a member and gone
    // with the backend.
    const std::weak_ptr<int> alive = alive_;
    QList<ks::Track> collected;
    collected = co_await ks::joinedLists(std::move(collected), std::move(pages), total);
    if (alive.expired()) throw ks::GoneError(QStringLiteral("The KS Server source went while its tracks were read."));
    co_return wholeReads_.handOut(std::move(collected));
}

// Hands the tracks over page by page instead of returning them. The last parameter has no name and
// no effect here: the libraries are read in full whatever it holds.
QCoro::Task<void> KsServerBackend::readTracks(ks::LibraryFilter libraryIds, ks::TrackBatch onBatch,
                                              std::optional<qint64>) {
    const std::optional<QString> library = libs(libraryIds);
    std::optional<QString> cursor;
    const std::weak_ptr<int> alive = alive_;
    while (true) {
        Query query{{QStringLiteral("limit"), QString::number(trackPage)}};
        if (cursor) query.append({QStringLiteral("cursor"), *cursor});
        if (library) query.append({QStringLiteral("library"), *library});
        const auto convert = [](const Json& answer) { return pageOf<ks::Track>(answer); };
        Page<ks::Track> page = co_await getConverted(QStringLiteral("tracks"), query, convert);
        // Awaited before the next request goes out, so a slow receiver holds the reading back and
        // pages don't pile up. Batches arrive one at a time and in order.
        co_await onBatch(std::move(page.items));
        cursor = std::move(page.next);
        // The backend may have gone while the batch was handled. The loop then ends without an
        // exception, before the next turn would use its members.
        if (!cursor || alive.expired()) break;
    }
}

// Asks in chunks: 1200 ids make requests of 500, 500 and 200, as mid() stops at the end of the
// list. No ids means no request and an empty list. An id the server doesn't return is simply
// absent from the result, which tracksGone() relies on.
QCoro::Task<QList<ks::Track>> KsServerBackend::tracksById(QStringList ids) {
    QList<ks::Track> found;
    for (qsizetype from = 0; from < ids.size(); from += idsPerRequest) {
        const QStringList chunk = ids.mid(from, idsPerRequest);
        const Query query{{QStringLiteral("ids"), chunk.join(u',')}};
        const auto convert = [](const Json& answer) { return mapped<ks::Track>(itemsOf(answer)); };
        QList<ks::Track> tracks = co_await getConverted(QStringLiteral("tracks"), query, convert);
        found.append(std::move(tracks));
    }
    co_return found;
}

// Starts with all the ids and strikes out those the server still returns: asking for a, b and c
// and getting a and c back leaves b. A failed request throws out of tracksById(), so an
// unreachable server doesn't make every track look gone.
QCoro::Task<QSet<QString>> KsServerBackend::tracksGone(QStringList ids) {
    QSet<QString> gone(ids.begin(), ids.end());
    for (const ks::Track& track : co_await tracksById(ids)) gone.remove(track.id);
    co_return gone;
}

QCoro::Task<QList<ks::Track>> KsServerBackend::tracksForAlbum(QString albumId) {
    // The album and its tracks come in one answer; album() asks the same path and takes the other
    // half.
    const auto answer = co_await getJsonOrNull(QStringLiteral("albums/") + idInPath(albumId));
    if (!answer || !answer->is_object()) co_return QList<ks::Track>{};
    co_return mapped<ks::Track>(listAt(*answer, "tracks"));
}

QCoro::Task<std::optional<ks::Album>> KsServerBackend::album(QString albumId) {
    const auto answer = co_await getJsonOrNull(QStringLiteral("albums/") + idInPath(albumId));
    if (!answer || !answer->is_object()) co_return std::nullopt;
    const auto album = answer->find("album");
    // An answer without an album object counts as no album, not as an error.
    if (album == answer->end() || !album->is_object()) co_return std::nullopt;
    co_return ks::Album::fromJson(*album);
}

QCoro::Task<QList<ks::Track>> KsServerBackend::tracksForArtist(QString artistId) {
    const Query query{{QStringLiteral("artist"), artistId}};
    co_return co_await all<ks::Track>(QStringLiteral("tracks"), query);
}

// The counts are refreshed before they are summed. No filter sums all libraries, an empty filter
// gives 0, and an id without a count adds 0: a filter of a and b, with 1200 kept for a and nothing
// for b, gives 1200.
QCoro::Task<qint64> KsServerBackend::trackTotal(ks::LibraryFilter libraryIds) {
    co_await refreshLibraries();
    qint64 total = 0;
    if (libraryIds) {
        for (const QString& id : *libraryIds) total += trackCounts_.value(id, 0);
    } else {
        // as_const keeps the loop from detaching, which would copy the shared Qt container just to
        // read it.
        for (const qint64 count : std::as_const(trackCounts_)) total += count;
    }
    co_return total;
}

QCoro::Task<QList<ks::Album>> KsServerBackend::albums(ks::LibraryFilter libraryIds) {
    Query query;
    if (const auto library = libs(libraryIds)) query.append({QStringLiteral("library"), *library});
    co_return co_await all<ks::Album>(QStringLiteral("albums"), query);
}

QCoro::Task<QList<ks::Album>> KsServerBackend::albumsForArtist(QString artistId) {
    const Query query{{QStringLiteral("artist"), artistId}};
    co_return co_await all<ks::Album>(QStringLiteral("albums"), query);
}

QCoro::Task<QList<ks::Album>> KsServerBackend::albumsForGenre(QString genre, ks::LibraryFilter libraryIds) {
    Query query{{QStringLiteral("genre"), genre}};
    if (const auto library = libs(libraryIds)) query.append({QStringLiteral("library"), *library});
    co_return co_await all<ks::Album>(QStringLiteral("albums"), query);
}

QCoro::Task<QList<ks::Artist>> KsServerBackend::artists(ks::LibraryFilter libraryIds) {
    Query query;
    if (const auto library = libs(libraryIds)) query.append({QStringLiteral("library"), *library});
    co_return co_await all<ks::Artist>(QStringLiteral("artists"), query);
}

// The search can return near matches, so the names are compared again here, without regard to
// case. The first equal name wins; an artist beyond the 20 asked for isn't found.
QCoro::Task<std::optional<ks::Artist>> KsServerBackend::artistNamed(QString name, ks::Library library) {
    const Query query{{QStringLiteral("q"), name},
                      {QStringLiteral("limit"), QStringLiteral("20")},
                      {QStringLiteral("library"), library.id}};
    const Json answer = co_await getJson(QStringLiteral("search"), query);
    for (const ks::Artist& artist : mapped<ks::Artist>(listAt(answer, "artists")))
        if (artist.name.toLower() == name.toLower()) co_return artist;
    co_return std::nullopt;
}

QCoro::Task<QList<ks::Genre>> KsServerBackend::genres(ks::LibraryFilter libraryIds) {
    Query query;
    if (const auto library = libs(libraryIds)) query.append({QStringLiteral("library"), *library});
    const Json answer = co_await getJson(QStringLiteral("genres"), query);
    QList<ks::Genre> genres;
    for (const Json& item : itemsOf(answer)) {
        // A missing name becomes an empty string; a name that isn't a string makes value() throw,
        // which fails the whole read.
        ks::Genre genre{QString::fromStdString(item.value("name", "")), {}};
        for (const Json& library : listAt(item, "libraries"))
            genre.libraries.append(
                ks::Library{QString::fromStdString(library.value("id", "")), QString::fromStdString(library.value("name", ""))});
        genres.append(std::move(genre));
    }
    co_return genres;
}

QCoro::Task<ks::SearchResults> KsServerBackend::search(QString query, int limit, ks::LibraryFilter libraryIds) {
    const QString trimmed = query.trimmed();
    // Blank text is answered here, without a request.
    if (trimmed.isEmpty()) co_return ks::SearchResults{};
    Query asked{{QStringLiteral("q"), trimmed}, {QStringLiteral("limit"), QString::number(limit)}};
    if (const auto library = libs(libraryIds)) asked.append({QStringLiteral("library"), *library});
    const Json answer = co_await getJson(QStringLiteral("search"), asked);
    ks::SearchResults results;
    results.artists = mapped<ks::Artist>(listAt(answer, "artists"));
    results.albums = mapped<ks::Album>(listAt(answer, "albums"));
    results.tracks = mapped<ks::Track>(listAt(answer, "tracks"));
    co_return results;
}

// One request without paging: a cursor in the answer isn't followed, as the caller wants a limited
// number.
QCoro::Task<QList<ks::Album>> KsServerBackend::recentlyAdded(int limit, ks::LibraryFilter libraryIds) {
    Query query{{QStringLiteral("sort"), QStringLiteral("added")}, {QStringLiteral("limit"), QString::number(limit)}};
    if (const auto library = libs(libraryIds)) query.append({QStringLiteral("library"), *library});
    co_return mapped<ks::Album>(itemsOf(co_await getJson(QStringLiteral("albums"), query)));
}

// Reads all tracks of the libraries, however few are wanted, so that each has the same chance.
QCoro::Task<QList<ks::Track>> KsServerBackend::randomTracks(ks::LibraryFilter libraryIds, int count) {
    QList<ks::Track> all = co_await tracks(std::move(libraryIds));
    // begin() detaches a QList that shares its data, so the shuffle can't reorder a list held
    // elsewhere.
    std::shuffle(all.begin(), all.end(), random_);
    // A negative count gives an empty list; left negative, mid() would return everything. A count
    // above the size gives all tracks.
    co_return all.mid(0, std::max(count, 0));
}

// From here to playlistItems() the answers are empty and no request is made, so callers see
// nothing to show instead of an error.
QCoro::Task<QList<ks::Album>> KsServerBackend::recentlyPlayed(ks::LibraryFilter, int) { co_return {}; }
QCoro::Task<QList<ks::Track>> KsServerBackend::radioTracks(ks::RadioSeed, ks::LibraryFilter, int) { co_return {}; }
QCoro::Task<QList<ks::Track>> KsServerBackend::favoriteTracks(ks::LibraryFilter) { co_return {}; }
QCoro::Task<QList<ks::Album>> KsServerBackend::favoriteAlbums(ks::LibraryFilter) { co_return {}; }
QCoro::Task<QList<ks::Artist>> KsServerBackend::favoriteArtists(ks::LibraryFilter) { co_return {}; }
QCoro::Task<std::optional<ks::Lyrics>> KsServerBackend::lyrics(ks::Track) { co_return std::nullopt; }
QCoro::Task<QList<ks::Playlist>> KsServerBackend::playlists() { co_return {}; }
QCoro::Task<QList<ks::PlaylistItem>> KsServerBackend::playlistItems(QString) { co_return {}; }

// Addresses.

std::optional<QUrl> KsServerBackend::fileUri(const QString& path, const Query& query) const {
    // Only through the relay: the player cannot check the server's key, and the token in the
    // address must not travel to a server nobody checked.
    if (!relayBase_) return std::nullopt;
    // The path is relative, so it lands below a base path that ends in a slash: /r/ and
    // tracks/7/file give /r/v1/tracks/7/file, while a base of /r would lose its last part. Strict
    // mode corrects nothing, so path and query must come already encoded.
    QUrl url = relayBase_->resolved(QUrl(QStringLiteral("v1/") + path, QUrl::StrictMode));
    url.setQuery(encodedQuery(query), QUrl::StrictMode);
    return url;
}

// The quality and codec have no effect: the address is that of the file itself, in line with
// transcodeFor(), which names no codec. Where fileUri() has no address this throws, since the
// return type has no way to say "none".
QUrl KsServerBackend::streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const {
    const auto url = fileUri(QStringLiteral("tracks/") + idInPath(track.id) + QStringLiteral("/file"), {{QStringLiteral("token"), token_}});
    if (!url) throw ks::Error(QStringLiteral("This KS Server's files can't be played until the app knows its key."));
    return *url;
}

std::optional<ks::StreamCodec> KsServerBackend::transcodeFor(const ks::Track&, std::optional<ks::StreamCodec>,
                                                             ks::StreamQuality) const {
    return std::nullopt;
}

std::optional<QUrl> KsServerBackend::imageUri(const QString& pictureKey, int sizePx) const {
    if (pictureKey.isEmpty()) return std::nullopt;
    return fileUri(QStringLiteral("artwork/") + idInPath(pictureKey),
                   {{QStringLiteral("size"), QString::number(sizePx)}, {QStringLiteral("token"), token_}});
}

// Asks for a fixed size, whatever size the caller passes, unlike imageUri().
std::optional<QUrl> KsServerBackend::backgroundUri(const QString& backgroundKey, int) const {
    if (backgroundKey.isEmpty()) return std::nullopt;
    return fileUri(QStringLiteral("artwork/") + idInPath(backgroundKey),
                   {{QStringLiteral("size"), QStringLiteral("1920")}, {QStringLiteral("token"), token_}});
}

// Both finish at once and send nothing, so callers can report without asking whether the backend
// keeps such things.
QCoro::Task<void> KsServerBackend::reportPlayback(ks::Track, ks::PlaybackState, ks::Duration) { co_return; }
QCoro::Task<void> KsServerBackend::keepBookPlace(QList<ks::Track>, qint64, ks::Duration) { co_return; }

} // namespace app
