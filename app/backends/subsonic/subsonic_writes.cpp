// Playlists, ratings, play reports and the places of audiobooks.

#include "app/backends/subsonic/subsonic_backend.h"

#include "app/backends/subsonic/subsonic_errors.h"
#include "app/core/json_answer.h"
#include "ks_core/base/log.h"

#include <cmath>

namespace app {

using namespace subsonic;

namespace {

// Item ids are the decimal positions that `playlistItems` hands out. Negative numbers are refused
// because -1 marks entries without an id in `readPositions`; an id of "-1" would otherwise match
// one of them.
std::optional<int> positionOf(const QString& itemId) {
    bool ok = false;
    const int position = itemId.toInt(&ok);
    if (!ok || position < 0) return std::nullopt;
    return position;
}

} // namespace

QCoro::Task<QList<ks::Playlist>> SubsonicBackend::playlists() {
    const Json envelope = co_await get(QStringLiteral("getPlaylists"));
    QList<ks::Playlist> list;
    for (const Json* p : objects(member(envelope, "playlists"), "playlist")) list.append(playlistFrom(*p));
    co_return list;
}

// Besides returning the entries, this records the playlist's shape, which gives the item ids their
// meaning in later removals and moves. A new read replaces the old shape, so ids from an earlier
// read are then taken as positions of the new one.
QCoro::Task<QList<ks::PlaylistItem>> SubsonicBackend::playlistItems(QString playlistId) {
    const Params request0{{QStringLiteral("id"), playlistId}};
    const Json envelope = co_await get(QStringLiteral("getPlaylist"), request0);
    QList<ks::PlaylistItem> items;
    PlaylistShape shape;
    const Json& entries = member(member(envelope, "playlist"), "entry");
    if (entries.is_array()) {
        for (const Json& entry : entries) {
            if (!entry.is_object()) continue;
            const ks::Library library = libraryForItem(entry, textOf(member(entry, "albumId")));
            // Remembered so that `setRating` can tell which kind of item an id belongs to.
            itemKinds_.insert(textOf(member(entry, "id")), ks::ItemKind::track);
            ks::Track t = trackFrom(entry, library);
            shape.trackIds << t.id;
            // Taken before the append, so it equals the id given on the next line. Entries skipped
            // above use up no number: ids run 0, 1, 2 without gaps.
            shape.readPositions << int(items.size());
            items.append({QString::number(items.size()), std::move(t)});
        }
    }
    playlistShapes_.insert(playlistId, shape);
    co_return items;
}

QCoro::Task<ks::Playlist> SubsonicBackend::createPlaylist(QString name, QStringList trackIds) {
    Params params{{QStringLiteral("name"), name}};
    addEach(params, QStringLiteral("songId"), trackIds);
    const Json envelope = co_await get(QStringLiteral("createPlaylist"), params);
    // A server may answer without the new playlist; it is then looked up by its name.
    if (const Json& made = member(envelope, "playlist"); made.is_object()) co_return playlistFrom(made);
    const QList<ks::Playlist> all = co_await playlists();
    // Titles need not be unique, so the search runs from the end and takes the last one listed.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->title == name) co_return *it;
    throw ks::Error(QStringLiteral("The server did not create the playlist \"%1\".").arg(name));
}

QCoro::Task<void> SubsonicBackend::renamePlaylist(QString playlistId, QString name, std::optional<QString> summary) {
    Params params{{QStringLiteral("playlistId"), playlistId}, {QStringLiteral("name"), name}};
    // Without a summary the parameter is left out altogether, whereas an empty summary is sent as
    // an empty comment.
    if (summary) params.append({QStringLiteral("comment"), *summary});
    co_await get(QStringLiteral("updatePlaylist"), params);
}

QCoro::Task<void> SubsonicBackend::deletePlaylist(QString playlistId) {
    const Params request1{{QStringLiteral("id"), playlistId}};
    co_await get(QStringLiteral("deletePlaylist"), request1);
    // Reached only when the server accepted the deletion; after a failure the recorded shape stays
    // usable.
    playlistShapes_.remove(playlistId);
}

// The address of the int identifies the playlist to `oneAtATime`; its value plays no part. It
// lives on the heap so that the address stays the same when the container moves its elements.
const void* SubsonicBackend::playlistGate(const QString& playlistId) {
    auto& gate = playlistGates_[playlistId];
    if (!gate) gate = std::make_unique<int>();
    return gate.get();
}

// Always asks the server and leaves `playlistShapes_` alone, so that `shapeOf` can compare the
// two.
QCoro::Task<QStringList> SubsonicBackend::playlistTrackIds(QString playlistId) {
    const Params request2{{QStringLiteral("id"), playlistId}};
    const Json envelope = co_await get(QStringLiteral("getPlaylist"), request2);
    QStringList ids;
    for (const Json* entry : objects(member(envelope, "playlist"), "entry")) ids << textOf(member(*entry, "id"));
    co_return ids;
}

// The entries as the server holds them now, with the item ids of the caller's last read. The
// server's order must still agree with what this backend knows, else an item id could name
// another entry than the one the caller saw.
QCoro::Task<SubsonicBackend::PlaylistShape> SubsonicBackend::shapeOf(QString playlistId) {
    const QStringList current = co_await playlistTrackIds(playlistId);
    if (const auto known = playlistShapes_.find(playlistId); known != playlistShapes_.end()) {
        // Order and repeats count as well as membership: a known a, b, c against a current a, c, b
        // fails. The old shape stays recorded, so changes keep failing until `playlistItems` reads
        // the playlist again.
        if (known->trackIds != current) {
            throw ks::Error(QStringLiteral("The playlist was changed elsewhere. Open it again, then try once more."));
        }
        co_return *known;
    }
    // With no earlier read, the entries are numbered in their current order, just as
    // `playlistItems` would number them.
    PlaylistShape shape{current, {}};
    for (int i = 0; i < current.size(); ++i) shape.readPositions << i;
    playlistShapes_.insert(playlistId, shape);
    co_return shape;
}

QCoro::Task<void> SubsonicBackend::addToPlaylist(QString playlistId, QStringList trackIds) {
    if (trackIds.isEmpty()) co_return;
    // The inner lambda captures nothing and takes its values as parameters, because a coroutine
    // copies its parameters into its own frame. Captures stay in the lambda object, which may be
    // gone by the time the coroutine resumes.
    const auto add = [this, playlistId, trackIds]() -> QCoro::Task<void> {
        return [](SubsonicBackend* self, QString playlistId, QStringList trackIds) -> QCoro::Task<void> {
            Params params{{QStringLiteral("playlistId"), playlistId}};
            addEach(params, QStringLiteral("songIdToAdd"), trackIds);
            co_await self->get(QStringLiteral("updatePlaylist"), params);
            // Looked up after the wait, since an iterator held across it could be invalidated by
            // other work on the container. Without a recorded shape there is nothing to update.
            if (auto shape = self->playlistShapes_.find(playlistId); shape != self->playlistShapes_.end()) {
                for (const QString& id : trackIds) {
                    shape->trackIds << id;
                    // The caller has not read these entries yet, so they have no item id. After
                    // two additions, positions 0, 1 become 0, 1, -1, -1, and the new entries can
                    // be removed or moved only after another read.
                    shape->readPositions << -1;
                }
            }
        }(this, playlistId, trackIds);
    };
    co_await JsonAnswer::oneAtATime(playlistGate(playlistId), add);
}

QCoro::Task<void> SubsonicBackend::removeFromPlaylist(QString playlistId, QString itemId) {
    const auto remove = [this, playlistId, itemId] { return removeInOrder(playlistId, itemId); };
    // Uses the same gate as adding and moving: the index that `removeInOrder` works out holds only
    // while no other change from here comes between its read and its request.
    co_await JsonAnswer::oneAtATime(playlistGate(playlistId), remove);
}

QCoro::Task<void> SubsonicBackend::removeInOrder(QString playlistId, QString itemId) {
    const auto readPosition = positionOf(itemId);
    if (!readPosition) throw ks::Error(QStringLiteral("The playlist has no entry \"%1\".").arg(itemId));
    PlaylistShape shape = co_await shapeOf(playlistId);
    // Translates the position at the caller's last read into the present index. With 0, 1, 2
    // recorded, removing "1" leaves 0, 2; removing "2" afterwards finds it at index 1, and 1 is
    // what the server is sent.
    const qsizetype at = shape.readPositions.indexOf(*readPosition);
    if (at < 0) throw ks::Error(QStringLiteral("That entry is no longer in the playlist."));
    const Params request3{{QStringLiteral("playlistId"), playlistId}, {QStringLiteral("songIndexToRemove"), QString::number(at)}};
    co_await get(QStringLiteral("updatePlaylist"),
                 request3);
    // Both lists lose the same index, which keeps them parallel. This happens on a copy and after
    // the request, so a refused removal leaves the recorded shape as it was.
    shape.trackIds.removeAt(at);
    shape.readPositions.removeAt(at);
    playlistShapes_.insert(playlistId, shape);
}

QCoro::Task<void> SubsonicBackend::movePlaylistItem(QString playlistId, QString itemId, std::optional<QString> afterItemId) {
    const auto move = [this, playlistId, itemId, afterItemId] { return moveInOrder(playlistId, itemId, afterItemId); };
    co_await JsonAnswer::oneAtATime(playlistGate(playlistId), move);
}

// Reorders by emptying the playlist and adding all tracks again in the new order. If the refill
// fails, the old order is added back, and the move fails with an error either way.
QCoro::Task<void> SubsonicBackend::moveInOrder(QString playlistId, QString itemId, std::optional<QString> afterItemId) {
    const auto readPosition = positionOf(itemId);
    if (!readPosition) throw ks::Error(QStringLiteral("The playlist has no entry \"%1\".").arg(itemId));
    const PlaylistShape before = co_await shapeOf(playlistId);
    const qsizetype from = before.readPositions.indexOf(*readPosition);
    if (from < 0) throw ks::Error(QStringLiteral("That entry is no longer in the playlist."));

    PlaylistShape after = before;
    const QString movedTrack = after.trackIds.takeAt(from);
    const int movedPosition = after.readPositions.takeAt(from);
    qsizetype to = 0;
    if (afterItemId) {
        const auto anchor = positionOf(*afterItemId);
        // Searched after the moved entry was taken out, so `to` counts in the shortened list.
        // Moving "0" after "2" in 0, 1, 2, 3 leaves 1, 2, 3, finds the anchor at 1 and inserts at
        // 2, giving 1, 2, 0, 3. No anchor, or one that is not found, means the front.
        const qsizetype found = anchor ? after.readPositions.indexOf(*anchor) : -1;
        to = found < 0 ? 0 : found + 1;
    }
    after.trackIds.insert(to, movedTrack);
    after.readPositions.insert(to, movedPosition);

    Params empty{{QStringLiteral("playlistId"), playlistId}};
    for (qsizetype i = 0; i < before.trackIds.size(); ++i) empty.append({QStringLiteral("songIndexToRemove"), QString::number(i)});
    // A failure here leaves at once, with nothing refilled and the recorded shape unchanged.
    co_await get(QStringLiteral("updatePlaylist"), empty);

    Params refill{{QStringLiteral("playlistId"), playlistId}};
    addEach(refill, QStringLiteral("songIdToAdd"), after.trackIds);
    std::exception_ptr failure;
    try {
        co_await get(QStringLiteral("updatePlaylist"), refill);
        // The read positions moved along with their tracks, so the item ids the caller holds still
        // name the same entries.
        playlistShapes_.insert(playlistId, after);
        co_return;
    } catch (...) {
        // Only kept here, because a handler may not contain co_await and the restore below has to
        // wait for the server.
        failure = std::current_exception();
    }
    // The playlist is empty now: put the entries back in their old order before failing.
    Params restore{{QStringLiteral("playlistId"), playlistId}};
    addEach(restore, QStringLiteral("songIdToAdd"), before.trackIds);
    try {
        co_await get(QStringLiteral("updatePlaylist"), restore);
    } catch (...) {
        // What the server holds is now unknown. Without a recorded shape, the next change numbers
        // the entries from a fresh read.
        playlistShapes_.remove(playlistId);
        ks::debugLog(QStringLiteral("subsonic playlist restore failed: %1").arg(ks::messageOf(std::current_exception())));
        throw ks::Error(QStringLiteral("The playlist could not be reordered (%1), and its entries could not be put back.")
                            .arg(ks::messageOf(failure)));
    }
    throw ks::Error(QStringLiteral("The playlist could not be reordered (%1). It keeps its old order.").arg(ks::messageOf(failure)));
}

// Turns a rating of up to 10 into whole stars, sets it, then stars the item, or unstars it at 0.
// The result is the rating as stored, which can differ from the one asked for: 7 gives 3.5, rounds
// to 4 stars and returns 8.
QCoro::Task<double> SubsonicBackend::setRating(QString itemId, double rating) {
    int stars = 0;
    // The lower bound keeps a small rating from turning into none: 0.5 rounds to 0 stars but is
    // sent as 1. Ratings above 10 end at 5 stars.
    if (rating > 0) stars = std::clamp(int(std::round(rating / 2)), 1, 5);
    const Params request4{{QStringLiteral("id"), itemId}, {QStringLiteral("rating"), QString::number(stars)}};
    co_await get(QStringLiteral("setRating"), request4);
    // An id that no earlier read has recorded is treated as a track.
    const ks::ItemKind kind = itemKinds_.value(itemId, ks::ItemKind::track);
    const QString key = kind == ks::ItemKind::artist  ? QStringLiteral("artistId")
                        : kind == ks::ItemKind::album ? QStringLiteral("albumId")
                                                      : QStringLiteral("id");
    const Params starred{{key, itemId}};
    // Carries the refusal out of the handler, where co_await is not allowed, to the check that
    // follows.
    std::optional<SubsonicException> refused;
    try {
        co_await get(stars == 0 ? QStringLiteral("unstar") : QStringLiteral("star"), starred);
    } catch (const SubsonicException& error) {
        // Some servers refuse to star an item that is starred already: the item is as asked.
        if (stars == 0) throw;
        refused.emplace(error);
    }
    if (refused) {
        const QString method = kind == ks::ItemKind::artist  ? QStringLiteral("getArtist")
                               : kind == ks::ItemKind::album ? QStringLiteral("getAlbum")
                                                             : QStringLiteral("getSong");
        const Params asked{{QStringLiteral("id"), itemId}};
        const Json envelope = co_await get(method, asked);
        const Json& item = member(envelope, kind == ks::ItemKind::artist  ? "artist"
                                            : kind == ks::ItemKind::album ? "album"
                                                                          : "song");
        // Only an item the server shows as starred makes the refusal harmless; otherwise the first
        // error is thrown. The rating set above stays in either case.
        if (!item.is_object() || member(item, "starred").is_null()) throw *refused;
    }
    co_return stars * 2.0;
}

QCoro::Task<void> SubsonicBackend::reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) {
    if (state == ks::PlaybackState::stopped) {
        // Forgetting the track lets its next playing be submitted again.
        if (lastSubmittedId_ == track.id) lastSubmittedId_.reset();
        co_return;
    }
    if (state == ks::PlaybackState::paused) co_return;
    const qint64 durationMs = ks::wholeMilliseconds(track.duration);
    const qint64 positionMs = ks::wholeMilliseconds(position);
    // A track of 200,000 ms is submitted from 180,000 ms on, once until it is stopped or another
    // is submitted. An unknown length of 0 must be excluded, since any position would pass the 90
    // percent test.
    if (lastSubmittedId_ != track.id && durationMs > 0 && double(positionMs) >= 0.9 * double(durationMs)) {
        // Set before the wait, so that a report arriving meanwhile does not submit the track a
        // second time.
        lastSubmittedId_ = track.id;
        const Params request5{{QStringLiteral("id"), track.id}, {QStringLiteral("submission"), QStringLiteral("true")}};
        co_await get(QStringLiteral("scrobble"), request5);
    } else if (position < std::chrono::seconds(12)) {
        const Params request6{{QStringLiteral("id"), track.id}, {QStringLiteral("submission"), QStringLiteral("false")}};
        co_await get(QStringLiteral("scrobble"), request6);
    }
}

// Returns copies, since the envelope ends with this call. Each one has at least one entry, whose
// id is among `trackIds`; `bookPlace` and `keepBookPlace` rely on that when they take the front
// entry unchecked.
QCoro::Task<QList<SubsonicBackend::Json>> SubsonicBackend::bookmarksOf(QStringList trackIds) {
    const Json envelope = co_await get(QStringLiteral("getBookmarks"));
    QList<Json> kept;
    for (const Json* bookmark : objects(member(envelope, "bookmarks"), "bookmark")) {
        const auto entries = objects(*bookmark, "entry");
        if (entries.empty()) continue;
        const Json& id = member(*entries.front(), "id");
        if (id.is_null() || !trackIds.contains(idText(id))) continue;
        kept.append(*bookmark);
    }
    co_return kept;
}

QCoro::Task<std::optional<ks::RemotePlace>> SubsonicBackend::bookPlace(QList<ks::Track> bookTracks) {
    QStringList ids;
    for (const ks::Track& t : bookTracks) ids << t.id;
    const QList<Json> bookmarks = co_await bookmarksOf(ids);
    std::optional<ks::RemotePlace> latest;
    for (const Json& bookmark : bookmarks) {
        const QString entryId = idText(member(*objects(bookmark, "entry").front(), "id"));
        // The time of the last change decides, with the creation time in its place when that is
        // missing. A bookmark with neither is passed over, so `latest` always holds a time to
        // compare with.
        auto at = dateOf(member(bookmark, "changed"));
        if (!at) at = dateOf(member(bookmark, "created"));
        const Json& position = member(bookmark, "position");
        if (!at || !position.is_number()) continue;
        const ks::Duration place = std::chrono::milliseconds(qint64(std::llround(position.get<double>())));
        // Strictly later, so the first of two equal times wins. The index is never -1, because
        // `bookmarksOf` filtered by these same ids.
        if (!latest || *at > *latest->at) latest = ks::RemotePlace{ids.indexOf(entryId), place, at};
    }
    co_return latest;
}

QCoro::Task<void> SubsonicBackend::keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) {
    if (index < 0 || index >= bookTracks.size()) co_return;
    const QString kept = bookTracks[index].id;
    const Params request7{{QStringLiteral("id"), kept}, {QStringLiteral("position"), QString::number(ks::wholeMilliseconds(position))}, {QStringLiteral("comment"), QString::fromLatin1(clientName)}};
    // The new bookmark is made before the others are deleted. If a later request fails, the book
    // still has its new place, and leftover bookmarks are weighed by time in `bookPlace`.
    co_await get(QStringLiteral("createBookmark"), request7);
    QStringList ids;
    for (const ks::Track& t : bookTracks) ids << t.id;
    for (const Json& bookmark : co_await bookmarksOf(ids)) {
        const QString entryId = idText(member(*objects(bookmark, "entry").front(), "id"));
        // Spares the track just bookmarked; the bookmarks on the book's other tracks go.
        if (entryId == kept) continue;
        const Params params{{QStringLiteral("id"), entryId}};
        co_await get(QStringLiteral("deleteBookmark"), params);
    }
}

} // namespace app
