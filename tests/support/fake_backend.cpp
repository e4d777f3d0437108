/*
 * Plays a music source from lists in memory, so that tests can set its data, look at the calls
 * made and force failures. Each coroutine operation records its name and arguments, awaits
 * answer(), which may hold, delay or fail the call, and only then reads or changes the lists;
 * changes made while a call is held therefore show in its result. The URL and transcoding
 * functions answer directly and leave no record. Playlist edits keep the playlists' counts in step
 * with their entries through playlistNamed() and recountPlaylist().
 */
#include "tests/support/fake_backend.h"

#include "ks_core/base/error.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/unsupported_error.h"

#include <QUrlQuery>

#include <algorithm>
#include <utility>

// QCoro 0.8 moves from a non-const lvalue given to co_return, so members are returned as const.

namespace kstest {
namespace {

// An unset filter admits every library, while one that is set but empty admits none.
bool inFilter(const ks::LibraryFilter& libraryIds, const ks::Library& library) {
    return !libraryIds || libraryIds->contains(library.id);
}

// The filter as one recorded argument: "all" when unset, otherwise the ids joined, as in "a|b".
// Sorting makes the text independent of the order in which the container yields them.
QStringList filterText(const ks::LibraryFilter& libraryIds) {
    if (!libraryIds) return {QStringLiteral("all")};
    QStringList ids(libraryIds->cbegin(), libraryIds->cend());
    ids.sort();
    return {ids.join(QLatin1Char('|'))};
}

template <class T>
QList<T> filtered(const QList<T>& items, const ks::LibraryFilter& libraryIds) {
    QList<T> kept;
    for (const T& item : items)
        if (inFilter(libraryIds, item.library)) kept.append(item);
    return kept;
}

// The result follows the order of `items`, not the order in which favourites were added.
template <class T>
QList<T> favoritesAmong(const QList<T>& items, const QSet<QString>& favoriteIds) {
    QList<T> found;
    for (const T& item : items)
        if (favoriteIds.contains(item.id)) found.append(item);
    return found;
}

bool namesArtistId(const QList<ks::ArtistRef>& refs, const QString& artistId) {
    return std::any_of(refs.cbegin(), refs.cend(), [&](const ks::ArtistRef& ref) { return ref.id == artistId; });
}

// True for the track's main artist and for any further artist it names.
bool byArtist(const ks::Track& track, const QString& artistId) {
    return track.artistId == artistId || namesArtistId(track.artists, artistId);
}

// Ignores case; an empty query matches every text.
bool matches(const QString& text, const QString& query) { return text.contains(query, Qt::CaseInsensitive); }

// A missing leading slash is added, so picture key "k" at size 300 ends up as
// fake:/image/k?size=300.
QUrl fakeUrl(const QString& path, const QList<std::pair<QString, QString>>& query) {
    QUrl url;
    url.setScheme(QStringLiteral("fake"));
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    QUrlQuery items;
    for (const auto& [key, value] : query) items.addQueryItem(key, value);
    url.setQuery(items);
    return url;
}

} // namespace

FakeBackend::FakeBackend(QString sourceId, QString displayName, QObject* parent)
    : ks::MusicBackend(parent), sourceId_(std::move(sourceId)), displayName_(std::move(displayName)) {}

// Gives one string for each recorded call, oldest first, such as "abc, 5, all" for a search.
QStringList FakeBackend::callsTo(const QString& operation) const {
    QStringList found;
    for (const Call& call : calls_)
        if (call.operation == operation) found.append(call.arguments.join(QStringLiteral(", ")));
    return found;
}

// A positive `times` fails that many calls, 0 removes the failure, and a negative number fails
// every call until it is removed. A new failure replaces the earlier one for the operation.
void FakeBackend::failOn(const QString& operation, std::exception_ptr failure, int times) {
    if (times == 0) failures_.remove(operation);
    else failures_.insert(operation, Failure{std::move(failure), times});
}

void FakeBackend::failOn(const QString& operation, const QString& message, int times) {
    failOn(operation, std::make_exception_ptr(ks::Error(message)), times);
}

void FakeBackend::releaseAnswers() {
    // Cleared before the signal goes out, so that calls started while it is being delivered are
    // not held in turn.
    held_ = false;
    Q_EMIT answersReleased();
}

void FakeBackend::record(const char* operation, QStringList arguments) {
    calls_.append(Call{QLatin1String(operation), std::move(arguments)});
}

// The step shared by the coroutine operations. It must directly follow record(), because it takes
// the operation's name from the last recorded call, and it reads that before its first wait, since
// other calls may be recorded meanwhile.
QCoro::Task<void> FakeBackend::answer() {
    const QString operation = calls_.last().operation;
    if (held_) {
        ++waiting_;
        // The backend may be destroyed while a call is held. This pointer lives in the coroutine
        // and turns null then, so the check after the wait comes before any use of a member.
        const QPointer<FakeBackend> self(this);
        co_await ks::nextSignal(this, &FakeBackend::answersReleased);
        if (!self) throw ks::Error(QStringLiteral("The source closed."));
        --waiting_;
    }
    // Comes after the hold and runs on the clock given for it, not on real time; without a clock
    // there is no delay.
    if (delayClock_ && delayMs_ > 0) co_await delayClock_->sleep(delayMs_);
    // Looked up after the waits, so a failure set while a call is held still reaches that call.
    auto found = failures_.find(operation);
    if (found == failures_.end()) co_return;
    // Copied out first, since erasing the entry below destroys the one it holds.
    std::exception_ptr failure = found->failure;
    // With times at 2 the first call leaves 1 and the second reaches 0 and removes the entry. A
    // negative count fails the first test and is left as it is.
    if (found->times > 0 && --found->times == 0) failures_.erase(found);
    std::rethrow_exception(failure);
}

QCoro::Task<QList<ks::Track>> FakeBackend::tracks(ks::LibraryFilter libraryIds) {
    record("tracks", filterText(libraryIds));
    co_await answer();
    co_return filtered(allTracks, libraryIds);
}

// Tracks come in the order of allTracks, not of `ids`; unknown ids are left out and repeated ones
// have no effect.
QCoro::Task<QList<ks::Track>> FakeBackend::tracksById(QStringList ids) {
    record("tracksById", ids);
    co_await answer();
    QList<ks::Track> found;
    for (const ks::Track& track : allTracks)
        if (ids.contains(track.id)) found.append(track);
    co_return found;
}

QCoro::Task<QList<ks::Track>> FakeBackend::tracksForAlbum(QString albumId) {
    record("tracksForAlbum", {albumId});
    co_await answer();
    QList<ks::Track> found;
    for (const ks::Track& track : allTracks)
        if (track.albumId == albumId) found.append(track);
    co_return found;
}

QCoro::Task<QList<ks::Track>> FakeBackend::tracksForArtist(QString artistId) {
    record("tracksForArtist", {artistId});
    co_await answer();
    QList<ks::Track> found;
    for (const ks::Track& track : allTracks)
        if (byArtist(track, artistId)) found.append(track);
    co_return found;
}

QCoro::Task<QSet<QString>> FakeBackend::tracksGone(QStringList ids) {
    record("tracksGone", ids);
    co_await answer();
    // Begins with every id asked about and strikes out those that exist. With only t1 in the list,
    // asking for t1 and t9 leaves t9.
    QSet<QString> gone(ids.cbegin(), ids.cend());
    for (const ks::Track& track : allTracks) gone.remove(track.id);
    co_return gone;
}

QCoro::Task<qint64> FakeBackend::trackTotal(ks::LibraryFilter libraryIds) {
    record("trackTotal", filterText(libraryIds));
    co_await answer();
    co_return filtered(allTracks, libraryIds).size();
}

QCoro::Task<QList<ks::Album>> FakeBackend::albums(ks::LibraryFilter libraryIds) {
    record("albums", filterText(libraryIds));
    co_await answer();
    co_return filtered(allAlbums, libraryIds);
}

// An unknown id is an empty answer here, not an error as it is for playlists.
QCoro::Task<std::optional<ks::Album>> FakeBackend::album(QString albumId) {
    record("album", {albumId});
    co_await answer();
    for (const ks::Album& album : allAlbums)
        if (album.id == albumId) co_return album;
    co_return std::nullopt;
}

QCoro::Task<QList<ks::Album>> FakeBackend::albumsForArtist(QString artistId) {
    record("albumsForArtist", {artistId});
    co_await answer();
    QList<ks::Album> found;
    for (const ks::Album& album : allAlbums)
        if (album.artistId == artistId || namesArtistId(album.artists, artistId)) found.append(album);
    co_return found;
}

// The genre has to match exactly, including its case.
QCoro::Task<QList<ks::Album>> FakeBackend::albumsForGenre(QString genre, ks::LibraryFilter libraryIds) {
    record("albumsForGenre", QStringList{genre} + filterText(libraryIds));
    co_await answer();
    QList<ks::Album> found;
    for (const ks::Album& album : filtered(allAlbums, libraryIds))
        if (album.genres.contains(genre)) found.append(album);
    co_return found;
}

QCoro::Task<QList<ks::Album>> FakeBackend::appearsOn(QString artistId) {
    record("appearsOn", {artistId});
    co_await answer();
    QList<ks::Album> found;
    for (const ks::Album& album : allAlbums) {
        // The same test by which albumsForArtist() accepts an album, reversed, so no album appears
        // in both answers.
        if (album.artistId == artistId || namesArtistId(album.artists, artistId)) continue;
        const bool onATrack = std::any_of(allTracks.cbegin(), allTracks.cend(), [&](const ks::Track& track) {
            return track.albumId == album.id && byArtist(track, artistId);
        });
        if (onATrack) found.append(album);
    }
    co_return found;
}

// Groups albums by the role in which the artist is credited on their tracks. An album appears once
// under a role however many of its tracks carry the credit, and may appear under several roles.
QCoro::Task<ks::CreditedAlbums> FakeBackend::creditedOn(QString artistId) {
    record("creditedOn", {artistId});
    co_await answer();
    ks::CreditedAlbums credited;
    for (const ks::Track& track : allTracks) {
        for (const ks::Credit& credit : track.contributors) {
            // A track without an album has nothing to add.
            if (credit.id != artistId || !track.albumId) continue;
            // The role's entry is created here, so it stays, with an empty list, when allAlbums
            // does not hold the track's album.
            QList<ks::Album>& albums = credited[credit.role];
            const bool listed = std::any_of(albums.cbegin(), albums.cend(),
                                            [&](const ks::Album& album) { return album.id == *track.albumId; });
            if (listed) continue;
            for (const ks::Album& album : allAlbums)
                if (album.id == *track.albumId) albums.append(album);
        }
    }
    co_return credited;
}

QCoro::Task<QList<ks::Artist>> FakeBackend::artists(ks::LibraryFilter libraryIds) {
    record("artists", filterText(libraryIds));
    co_await answer();
    co_return filtered(allArtists, libraryIds);
}

QCoro::Task<std::optional<ks::Artist>> FakeBackend::artistNamed(QString name, ks::Library library) {
    record("artistNamed", {name, library.id});
    co_await answer();
    // Both names are trimmed and lower-cased, so " ABBA " finds "Abba". The first match in the
    // given library wins.
    const QString key = name.trimmed().toLower();
    for (const ks::Artist& artist : allArtists)
        if (artist.library == library && artist.name.trimmed().toLower() == key) co_return artist;
    co_return std::nullopt;
}

QCoro::Task<QList<ks::Artist>> FakeBackend::composers(ks::LibraryFilter libraryIds) {
    record("composers", filterText(libraryIds));
    co_await answer();
    co_return filtered(allComposers, libraryIds);
}

QCoro::Task<QList<ks::Genre>> FakeBackend::genres(ks::LibraryFilter libraryIds) {
    record("genres", filterText(libraryIds));
    co_await answer();
    // A genre may belong to several libraries and is kept when one of them passes. One that names
    // no library is dropped even without a filter.
    QList<ks::Genre> found;
    for (const ks::Genre& genre : allGenres)
        if (std::any_of(genre.libraries.cbegin(), genre.libraries.cend(),
                        [&](const ks::Library& library) { return inFilter(libraryIds, library); }))
            found.append(genre);
    co_return found;
}

// The limit counts for each kind separately, so a limit of 5 can return up to 25 items.
QCoro::Task<ks::SearchResults> FakeBackend::search(QString query, int limit, ks::LibraryFilter libraryIds) {
    record("search", QStringList{query, QString::number(limit)} + filterText(libraryIds));
    co_await answer();
    ks::SearchResults results;
    for (const ks::Artist& artist : filtered(allArtists, libraryIds))
        if (results.artists.size() < limit && matches(artist.name, query)) results.artists.append(artist);
    for (const ks::Album& album : filtered(allAlbums, libraryIds))
        if (results.albums.size() < limit && matches(album.title, query)) results.albums.append(album);
    for (const ks::Track& track : filtered(allTracks, libraryIds))
        if (results.tracks.size() < limit && matches(track.title, query)) results.tracks.append(track);
    // Playlists are searched whatever the library filter says.
    for (const ks::Playlist& playlist : allPlaylists)
        if (results.playlists.size() < limit && matches(playlist.title, query)) results.playlists.append(playlist);
    for (const ks::Artist& composer : filtered(allComposers, libraryIds))
        if (results.composers.size() < limit && matches(composer.name, query)) results.composers.append(composer);
    co_return results;
}

QCoro::Task<QList<ks::Album>> FakeBackend::recentlyAdded(int limit, ks::LibraryFilter libraryIds) {
    record("recentlyAdded", QStringList{QString::number(limit)} + filterText(libraryIds));
    co_await answer();
    // Sorts a copy, so allAlbums keeps its order; the stable sort leaves albums with equal times
    // as they were.
    QList<ks::Album> found = filtered(allAlbums, libraryIds);
    // Newest first; albums without a time last.
    std::stable_sort(found.begin(), found.end(), [](const ks::Album& a, const ks::Album& b) { return a.added > b.added; });
    co_return found.mid(0, limit);
}

QCoro::Task<QList<ks::Album>> FakeBackend::recentlyPlayed(ks::LibraryFilter libraryIds, int limit) {
    record("recentlyPlayed", filterText(libraryIds) + QStringList{QString::number(limit)});
    co_await answer();
    QList<std::pair<ks::TimePoint, ks::Album>> played;
    for (const ks::Album& album : filtered(allAlbums, libraryIds)) {
        // An album counts as played when the latest of its tracks was: times 3 and 7 give 7. An
        // unset time compares lower than any set one, so unplayed tracks do not replace a time
        // already found.
        std::optional<ks::TimePoint> last;
        for (const ks::Track& track : allTracks)
            if (track.albumId == album.id && track.lastPlayed > last) last = track.lastPlayed;
        // Albums of which no track has been played are left out.
        if (last) played.append({*last, album});
    }
    std::stable_sort(played.begin(), played.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<ks::Album> found;
    for (const auto& [time, album] : played.mid(0, limit)) found.append(album);
    co_return found;
}

QCoro::Task<QList<ks::Track>> FakeBackend::randomTracks(ks::LibraryFilter libraryIds, int count) {
    record("randomTracks", filterText(libraryIds) + QStringList{QString::number(count)});
    co_await answer();
    // Takes the first tracks in list order rather than drawing them, so tests get the same answer
    // each time.
    co_return filtered(allTracks, libraryIds).mid(0, count);
}

// Walks the filtered tracks in order and keeps those that fit the seed until `count` are found, so
// the result is repeatable.
QCoro::Task<QList<ks::Track>> FakeBackend::radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int count) {
    record("radioTracks", QStringList{ks::toString(seed.kind), seed.id} + filterText(libraryIds) + QStringList{QString::number(count)});
    co_await answer();
    QList<ks::Track> found;
    for (const ks::Track& track : filtered(allTracks, libraryIds)) {
        if (found.size() >= count) break;
        bool fits = false;
        switch (seed.kind) {
        // The seed track itself fits, and with an artist in the seed so do that artist's other
        // tracks.
        case ks::RadioKind::track: fits = track.id == seed.id || (seed.artistId && byArtist(track, *seed.artistId)); break;
        case ks::RadioKind::album: fits = track.albumId == seed.id; break;
        case ks::RadioKind::artist: fits = byArtist(track, seed.id); break;
        case ks::RadioKind::genre: fits = track.genres.contains(seed.id); break;
        }
        if (fits) found.append(track);
    }
    co_return found;
}

// One set of favourite ids serves tracks, albums and artists, so an id used by two kinds marks
// both.
QCoro::Task<QList<ks::Track>> FakeBackend::favoriteTracks(ks::LibraryFilter libraryIds) {
    record("favoriteTracks", filterText(libraryIds));
    co_await answer();
    co_return favoritesAmong(filtered(allTracks, libraryIds), favoriteIds);
}

QCoro::Task<QList<ks::Album>> FakeBackend::favoriteAlbums(ks::LibraryFilter libraryIds) {
    record("favoriteAlbums", filterText(libraryIds));
    co_await answer();
    co_return favoritesAmong(filtered(allAlbums, libraryIds), favoriteIds);
}

QCoro::Task<QList<ks::Artist>> FakeBackend::favoriteArtists(ks::LibraryFilter libraryIds) {
    record("favoriteArtists", filterText(libraryIds));
    co_await answer();
    co_return favoritesAmong(filtered(allArtists, libraryIds), favoriteIds);
}

QCoro::Task<std::optional<ks::Lyrics>> FakeBackend::lyrics(ks::Track track) {
    record("lyrics", {track.id});
    co_await answer();
    auto found = lyricsByTrackId.constFind(track.id);
    if (found == lyricsByTrackId.cend()) co_return std::nullopt;
    co_return *found;
}

QCoro::Task<QList<ks::Playlist>> FakeBackend::playlists() {
    record("playlists", {});
    co_await answer();
    co_return std::as_const(allPlaylists);
}

QCoro::Task<QList<ks::PlaylistItem>> FakeBackend::playlistItems(QString playlistId) {
    record("playlistItems", {playlistId});
    co_await answer();
    // Called only because it throws for an unknown playlist; a known one without entries gives an
    // empty list.
    playlistNamed(playlistId);
    co_return playlistEntries.value(playlistId);
}

QCoro::Task<ks::Playlist> FakeBackend::createPlaylist(QString name, QStringList trackIds) {
    record("createPlaylist", QStringList{name} + trackIds);
    co_await answer();
    // Playlists and their entries draw on one counter. With it at 5, a playlist of two known
    // tracks becomes p5 with entries i6 and i7.
    ks::Playlist playlist{.id = QStringLiteral("p%1").arg(nextId_++), .title = name};
    // Has to be in the list before the recount, which looks it up by id.
    allPlaylists.append(playlist);
    playlistEntries.insert(playlist.id, itemsFor(trackIds));
    recountPlaylist(playlist.id);
    // Read back from the list, because the local copy lacks the count and duration just worked
    // out.
    co_return std::as_const(playlistNamed(playlist.id));
}

QCoro::Task<void> FakeBackend::renamePlaylist(QString playlistId, QString name, std::optional<QString> summary) {
    record("renamePlaylist", {playlistId, name, summary.value_or(QString(QLatin1Char('-')))});
    co_await answer();
    ks::Playlist& playlist = playlistNamed(playlistId);
    playlist.title = name;
    // An unset summary, recorded as "-", leaves the old one in place.
    if (summary) playlist.summary = summary;
}

QCoro::Task<void> FakeBackend::deletePlaylist(QString playlistId) {
    record("deletePlaylist", {playlistId});
    co_await answer();
    // Throws for an unknown playlist before anything is removed.
    playlistNamed(playlistId);
    allPlaylists.removeIf([&](const ks::Playlist& playlist) { return playlist.id == playlistId; });
    playlistEntries.remove(playlistId);
    playlistCovers.remove(playlistId);
}

QCoro::Task<void> FakeBackend::addToPlaylist(QString playlistId, QStringList trackIds) {
    record("addToPlaylist", QStringList{playlistId} + trackIds);
    co_await answer();
    // Without this check operator[] below would create entries for a playlist that does not exist.
    playlistNamed(playlistId);
    playlistEntries[playlistId].append(itemsFor(trackIds));
    recountPlaylist(playlistId);
}

QCoro::Task<void> FakeBackend::removeFromPlaylist(QString playlistId, QString itemId) {
    record("removeFromPlaylist", {playlistId, itemId});
    co_await answer();
    playlistNamed(playlistId);
    // Goes by the entry's own id, so a track listed twice loses only the one entry. An unknown
    // entry id changes nothing and raises no error.
    playlistEntries[playlistId].removeIf([&](const ks::PlaylistItem& item) { return item.itemId == itemId; });
    recountPlaylist(playlistId);
}

QCoro::Task<void> FakeBackend::movePlaylistItem(QString playlistId, QString itemId, std::optional<QString> afterItemId) {
    record("movePlaylistItem", {playlistId, itemId, afterItemId.value_or(QString(QLatin1Char('-')))});
    co_await answer();
    playlistNamed(playlistId);
    QList<ks::PlaylistItem>& items = playlistEntries[playlistId];
    const auto indexOf = [&](const QString& id) {
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].itemId == id) return i;
        throw ks::Error(QStringLiteral("The playlist has no entry %1.").arg(id));
    };
    // Taken out before the target is looked up, so that the index counts in the shortened list.
    // Moving a behind c in a, b, c leaves b, c, finds c at 1 and inserts at 2, giving b, c, a.
    const ks::PlaylistItem moved = items.takeAt(indexOf(itemId));
    // Without an entry to follow, the moved one goes to the front. Count and duration stay the
    // same, so no recount is needed.
    items.insert(afterItemId ? indexOf(*afterItemId) + 1 : 0, moved);
}

QCoro::Task<void> FakeBackend::setPlaylistCover(QString playlistId, QByteArray picture) {
    // Only the picture's size in bytes is recorded, not its content.
    record("setPlaylistCover", {playlistId, QString::number(picture.size())});
    co_await answer();
    if (!capabilities.supportsPlaylistCovers)
        throw ks::UnsupportedError(QStringLiteral("This fake source has no playlist covers."));
    playlistNamed(playlistId);
    playlistCovers.insert(playlistId, picture);
}

QCoro::Task<double> FakeBackend::setRating(QString itemId, double rating) {
    record("setRating", {itemId, QString::number(rating)});
    co_await answer();
    // Ratings are held within 0 to 10, and 0 clears the stored one: 12 is kept and returned as 10,
    // while -1 returns 0 and leaves the item unrated.
    const double kept = std::clamp(rating, 0.0, 10.0);
    const std::optional<double> stored = kept > 0 ? std::optional(kept) : std::nullopt;
    // The id is looked for among tracks, albums and artists alike, and the call fails only when
    // none of them has it.
    bool known = false;
    for (ks::Track& track : allTracks)
        if (track.id == itemId) track.rating = stored, known = true;
    for (ks::Album& album : allAlbums)
        if (album.id == itemId) album.rating = stored, known = true;
    for (ks::Artist& artist : allArtists)
        if (artist.id == itemId) artist.rating = stored, known = true;
    if (!known) throw ks::Error(QStringLiteral("There is no item %1 to rate.").arg(itemId));
    co_return kept;
}

QCoro::Task<void> FakeBackend::updateMetadata(ks::MetadataEdit edit) {
    record("updateMetadata", QStringList{ks::toString(edit.kind)} + edit.ids);
    co_await answer();
    const ks::MetadataFieldSet editable = editableFields(edit.kind);
    // Each field is checked before the edit is kept, so one field that cannot be changed rejects
    // the whole edit. An accepted edit is only noted in metadataEdits; the items themselves stay
    // as they were.
    for (const auto& [field, value] : edit.fields)
        if (!editable.contains(field))
            throw ks::UnsupportedError(QStringLiteral("This fake source cannot change the %1 of an item.")
                                           .arg(ks::toString(field)));
    metadataEdits.append(edit);
}

QCoro::Task<void> FakeBackend::updateArtwork(ks::ArtworkEdit edit) {
    record("updateArtwork", QStringList{ks::toString(edit.kind)} + edit.ids);
    co_await answer();
    // An edit with bytes sets a picture and one without removes it, and each has its own
    // permission.
    const bool allowed = edit.bytes ? canSetArtwork(edit.kind) : canRemoveArtwork(edit.kind);
    if (!allowed) throw ks::UnsupportedError(QStringLiteral("This fake source cannot change that picture."));
    artworkEdits.append(edit);
}

QCoro::Task<void> FakeBackend::updateBackground(ks::ArtworkEdit edit) {
    record("updateBackground", edit.ids);
    co_await answer();
    // Follows the rule of updateArtwork(), with the permissions for backgrounds.
    const bool allowed = edit.bytes ? canSetBackground() : canRemoveBackground();
    if (!allowed) throw ks::UnsupportedError(QStringLiteral("This fake source cannot change artist backgrounds."));
    backgroundEdits.append(edit);
}

QCoro::Task<std::optional<QString>> FakeBackend::findBackground(QString artistId) {
    record("findBackground", {artistId});
    co_await answer();
    auto found = backgroundsByArtistId.constFind(artistId);
    if (found == backgroundsByArtistId.cend()) co_return std::nullopt;
    co_return *found;
}

QCoro::Task<ks::AlbumMerge> FakeBackend::mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) {
    record("mergeAlbums", QStringList{keptAlbumId} + otherAlbumIds);
    co_await answer();
    if (!capabilities.canMergeAlbums) throw ks::UnsupportedError(QStringLiteral("This fake source cannot merge albums."));
    ks::AlbumMerge merge{.mergedId = keptAlbumId};
    // Moves the other albums' tracks over before those albums are dropped, so none points to a
    // removed album. keptAlbumId must not be among the others, or its album would be removed as
    // well.
    for (ks::Track& track : allTracks) {
        if (track.albumId && otherAlbumIds.contains(*track.albumId)) {
            track.albumId = keptAlbumId;
        }
    }
    allAlbums.removeIf([&](const ks::Album& album) { return otherAlbumIds.contains(album.id); });
    co_return merge;
}

QCoro::Task<QList<ks::AlbumMatch>> FakeBackend::albumMatches(QString albumId, std::optional<QString> title,
                                                             std::optional<QString> artist) {
    record("albumMatches", {albumId, title.value_or(QString(QLatin1Char('-'))), artist.value_or(QString(QLatin1Char('-')))});
    co_await answer();
    if (!capabilities.canFixMatch) throw ks::UnsupportedError(QStringLiteral("This fake source cannot match albums."));
    // Title and artist are recorded but do not narrow the list that the test has set.
    co_return std::as_const(albumMatchList);
}

QCoro::Task<bool> FakeBackend::fixAlbumMatch(QString albumId, ks::AlbumMatch match) {
    record("fixAlbumMatch", {albumId, match.guid});
    co_await answer();
    if (!capabilities.canFixMatch) throw ks::UnsupportedError(QStringLiteral("This fake source cannot match albums."));
    // Succeeds only for a match from the list that albumMatches() returns, and changes no album.
    co_return albumMatchList.contains(match);
}

// The query holds the quality and, only when one is given, the codec, so a test can read both from
// the address.
QUrl FakeBackend::streamUri(const ks::Track& track, ks::StreamQuality quality,
                            std::optional<ks::StreamCodec> codec) const {
    QList<std::pair<QString, QString>> query{{QStringLiteral("quality"), ks::toString(quality)}};
    if (codec) query.append({QStringLiteral("codec"), ks::toString(*codec)});
    return fakeUrl(track.mediaKey, query);
}

std::optional<ks::StreamCodec> FakeBackend::transcodeFor(const ks::Track&, std::optional<ks::StreamCodec> preferred,
                                                         ks::StreamQuality quality) const {
    const QList<ks::StreamCodec>& codecs = capabilities.transcodeCodecs;
    // Original quality means no transcoding, whatever codec is preferred; so does a source without
    // codecs.
    if (quality == ks::StreamQuality::original || codecs.isEmpty()) return std::nullopt;
    if (preferred && codecs.contains(*preferred)) return preferred;
    // A preferred codec the source does not list falls back to its first one.
    return codecs.first();
}

std::optional<QUrl> FakeBackend::imageUri(const QString& pictureKey, int sizePx) const {
    if (pictureKey.isEmpty()) return std::nullopt;
    return fakeUrl(QStringLiteral("image/") + pictureKey, {{QStringLiteral("size"), QString::number(sizePx)}});
}

std::optional<QUrl> FakeBackend::backgroundUri(const QString& backgroundKey, int widthPx) const {
    if (backgroundKey.isEmpty()) return std::nullopt;
    return fakeUrl(QStringLiteral("background/") + backgroundKey, {{QStringLiteral("width"), QString::number(widthPx)}});
}

// Playback reports are only recorded, with the position in whole milliseconds; nothing is stored.
QCoro::Task<void> FakeBackend::reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) {
    record("reportPlayback", {track.id, ks::toString(state), QString::number(ks::wholeMilliseconds(position))});
    co_await answer();
}

QCoro::Task<std::optional<ks::RemotePlace>> FakeBackend::bookPlace(QList<ks::Track> bookTracks) {
    QStringList ids;
    for (const ks::Track& track : bookTracks) ids.append(track.id);
    record("bookPlace", ids);
    co_await answer();
    // Comes before first(), which must not be called on an empty list.
    if (bookTracks.isEmpty()) co_return std::nullopt;
    // A book is known by its first track alone, so the same book has to be passed with the same
    // track in front.
    auto found = bookPlacesByFirstTrackId.constFind(bookTracks.first().id);
    if (found == bookPlacesByFirstTrackId.cend()) co_return std::nullopt;
    co_return *found;
}

// Records the track ids followed by index and position, and stores the place under the first
// track's id, where bookPlace() looks for it. An empty list is recorded but stores nothing.
QCoro::Task<void> FakeBackend::keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) {
    QStringList arguments;
    for (const ks::Track& track : bookTracks) arguments.append(track.id);
    arguments << QString::number(index) << QString::number(ks::wholeMilliseconds(position));
    record("keepBookPlace", arguments);
    co_await answer();
    if (!bookTracks.isEmpty())
        bookPlacesByFirstTrackId.insert(bookTracks.first().id, ks::RemotePlace{.index = index, .position = position});
}

QCoro::Task<std::optional<QString>> FakeBackend::changeMark() {
    record("changeMark", {});
    co_await answer();
    co_return std::as_const(mark);
}

// The reference points into allPlaylists and may dangle once that list grows or shrinks, so it
// should not be held over such a change.
ks::Playlist& FakeBackend::playlistNamed(const QString& playlistId) {
    for (ks::Playlist& playlist : allPlaylists)
        if (playlist.id == playlistId) return playlist;
    throw ks::Error(QStringLiteral("There is no playlist %1.").arg(playlistId));
}

// Works out count and duration anew from the entries, so it has to run after entries are added or
// removed. It throws when the playlist is not in the list.
void FakeBackend::recountPlaylist(const QString& playlistId) {
    ks::Playlist& playlist = playlistNamed(playlistId);
    const QList<ks::PlaylistItem> items = playlistEntries.value(playlistId);
    playlist.trackCount = items.size();
    playlist.duration = {};
    for (const ks::PlaylistItem& item : items) playlist.duration += item.track.duration;
}

// Entries follow the order of `trackIds`, and a track named twice gets two entries with ids of
// their own. Ids not found in allTracks are passed over, so the result may be shorter than the
// list.
QList<ks::PlaylistItem> FakeBackend::itemsFor(const QStringList& trackIds) {
    QList<ks::PlaylistItem> items;
    for (const QString& id : trackIds)
        for (const ks::Track& track : allTracks)
            if (track.id == id) items.append(ks::PlaylistItem{QStringLiteral("i%1").arg(nextId_++), track});
    return items;
}

} // namespace kstest
