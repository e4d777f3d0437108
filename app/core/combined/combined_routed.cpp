/*
 * Carries calls about an item to the source that owns it: route yields the source, its tag and the
 * raw id, the source is called with raw ids, and ids in its answer are tagged again where callers
 * need them. Calls that name several items take the source from the playlist, the kept album or
 * the first item. Two things can be stored on this computer instead: ratings of made-up artists,
 * through keptTags_, and artist pictures, through photos_.
 */
#include "app/core/combined/combined_backend.h"

#include "ks_core/base/error.h"

#include <algorithm>

namespace app {
namespace {

// Keeps order and length, so positions still match the tagged list. The tags are gone afterwards,
// so the source must be settled before or apart from this.
QStringList rawIds(const QStringList& ids) {
    QStringList raws;
    raws.reserve(ids.size());
    for (const QString& id : ids) raws.append(ids::raw(id));
    return raws;
}

// The bytes pass through as they are, so an edit without bytes, which asks for removal, stays one.
ks::ArtworkEdit rawEdit(const ks::ArtworkEdit& edit) {
    return {edit.kind, rawIds(edit.ids), ids::raw(edit.libraryId), edit.bytes};
}

// The reference points into the edit, which must outlive its use. The check comes first because
// first() on an empty list is undefined.
const QString& firstIdOf(const ks::ArtworkEdit& edit) {
    if (edit.ids.isEmpty()) throw ks::Error(QStringLiteral("A picture change names no item."));
    return edit.ids.first();
}

} // namespace

// The entry's id is tagged apart from its track, so that it can be handed back to
// removeFromPlaylist and movePlaylistItem.
QCoro::Task<QList<ks::PlaylistItem>> CombinedBackend::playlistItems(QString playlistId) {
    const Route to = route(playlistId);
    QList<ks::PlaylistItem> items = co_await to.source->playlistItems(to.raw);
    for (ks::PlaylistItem& item : items) {
        item.itemId = tag(to.tag, item.itemId);
        item.track = trackOf(item.track, to.tag);
    }
    co_return items;
}

QCoro::Task<void> CombinedBackend::setPlaylistCover(QString playlistId, QByteArray picture) {
    const Route to = route(playlistId);
    co_await to.source->setPlaylistCover(to.raw, std::move(picture));
}

QCoro::Task<void> CombinedBackend::renamePlaylist(QString playlistId, QString name, std::optional<QString> summary) {
    const Route to = route(playlistId);
    co_await to.source->renamePlaylist(to.raw, std::move(name), std::move(summary));
}

QCoro::Task<void> CombinedBackend::deletePlaylist(QString playlistId) {
    const Route to = route(playlistId);
    co_await to.source->deletePlaylist(to.raw);
}

// A missing afterItemId is passed on as missing, not as an empty id, so the source can tell the
// two apart.
QCoro::Task<void> CombinedBackend::movePlaylistItem(QString playlistId, QString itemId,
                                                    std::optional<QString> afterItemId) {
    const Route to = route(playlistId);
    std::optional<QString> after;
    if (afterItemId) after = raw(*afterItemId);
    co_await to.source->movePlaylistItem(to.raw, raw(itemId), std::move(after));
}

// Order and duplicates are kept. The test of home matters: without it, a playlist id with no tag
// would match tracks with no tag, since two empty optionals compare equal.
QStringList CombinedBackend::addableTo(const QString& playlistId, const QStringList& trackIds) const {
    const std::optional<QString> home = tagOf(playlistId);
    QStringList fitting;
    for (const QString& id : trackIds)
        if (home && tagOf(id) == home) fitting.append(id);
    return fitting;
}

QCoro::Task<void> CombinedBackend::addToPlaylist(QString playlistId, QStringList trackIds) {
    const Route to = route(playlistId);
    // Comparing sizes works because addableTo drops nothing but tracks from elsewhere. With three
    // tracks, one of them elsewhere, 2 differs from 3 and the call fails before the source is
    // asked, so nothing is added in part.
    if (addableTo(playlistId, trackIds).size() != trackIds.size())
        throw MixedSourcesException(QStringLiteral("A playlist holds tracks from one place: this one is in ") +
                                    nameOf(to.tag) + QStringLiteral(", and some of these are elsewhere."));
    co_await to.source->addToPlaylist(to.raw, rawIds(trackIds));
}

// Ordinary items are rated by their source, whose answer is returned. A made-up artist's rating
// goes into the kept-tags store under its owner's source id, and the rating is returned as given.
QCoro::Task<double> CombinedBackend::setRating(QString itemId, double rating) {
    if (!isMadeUpArtist(itemId)) {
        const Route to = route(itemId);
        co_return co_await to.source->setRating(to.raw, rating);
    }
    ks::MusicBackend* owner = ownerOf(itemId);
    if (!keptTags_ || !owner) throw ks::Error(QStringLiteral("Nothing can keep a rating for ") + itemId);
    ks::MetadataValues keep;
    QList<ks::MetadataField> drop;
    // A rating of 4.5 is kept, while 0 or less drops the kept one instead of storing a zero.
    if (rating > 0) { // a NaN is no rating either
        keep[ks::MetadataField::rating] = ks::MetadataValue(rating);
    } else {
        drop.append(ks::MetadataField::rating);
    }
    // Answered only once the store has written: a write that fails fails the call.
    const QStringList artistIds{raw(itemId)};
    QCoro::Task<void> write =
        keptTags_->update(owner->sourceId(), ks::ItemKind::artist, artistIds, std::move(drop), std::move(keep));
    co_await write;
    co_return rating;
}

// All ids are looked at before the refusal, so its message can name every place involved. An id
// without a tag also counts as mixed, but adds no name. The merged album's id comes back raw and
// is tagged for the caller.
QCoro::Task<ks::AlbumMerge> CombinedBackend::mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) {
    const Route to = route(keptAlbumId);
    bool mixed = false;
    QStringList tags{to.tag};
    for (const QString& id : otherAlbumIds) {
        const std::optional<QString> other = tagOf(id);
        if (other != to.tag) mixed = true;
        if (other && !tags.contains(*other)) tags.append(*other);
    }
    if (mixed)
        throw MixedSourcesException(QStringLiteral("Albums merge in one place: these come from ") + names(tags) +
                                    QLatin1Char('.'));
    ks::AlbumMerge merge = co_await to.source->mergeAlbums(to.raw, rawIds(otherAlbumIds));
    merge.mergedId = tag(to.tag, merge.mergedId);
    co_return merge;
}

// The matches are handed out as the source gave them, with no ids tagged, and one of them can go
// back to it through fixAlbumMatch.
QCoro::Task<QList<ks::AlbumMatch>> CombinedBackend::albumMatches(QString albumId, std::optional<QString> title,
                                                                 std::optional<QString> artist) {
    const Route to = route(albumId);
    co_return co_await to.source->albumMatches(to.raw, std::move(title), std::move(artist));
}

QCoro::Task<bool> CombinedBackend::fixAlbumMatch(QString albumId, ks::AlbumMatch match) {
    const Route to = route(albumId);
    co_return co_await to.source->fixAlbumMatch(to.raw, std::move(match));
}

// The first id picks the source for the whole edit, so the ids should all come from one place.
QCoro::Task<void> CombinedBackend::updateBackground(ks::ArtworkEdit edit) {
    const Route to = route(firstIdOf(edit));
    co_await to.source->updateBackground(rawEdit(edit));
}

QCoro::Task<std::optional<QString>> CombinedBackend::findBackground(QString artistId) {
    // Answered before route is called, so no source is asked about a made-up artist. A key that is
    // found gets the tag by which backgroundUri finds its owner.
    if (isMadeUpArtist(artistId)) co_return std::nullopt;
    const Route to = route(artistId);
    const std::optional<QString> found = co_await to.source->findBackground(to.raw);
    if (!found) co_return std::nullopt;
    co_return tag(to.tag, *found);
}

// True for artists alone, and only while there is a photos part: made-up artists qualify at once,
// others when their connected source cannot set artist pictures.
bool CombinedBackend::keepsPicture(const QString& id, ks::ItemKind kind) const {
    if (kind != ks::ItemKind::artist || !photos_) return false;
    if (isMadeUpArtist(id)) return true;
    ks::MusicBackend* owner = ownerOf(id);
    return owner && !owner->canSetArtwork(kind);
}

QCoro::Task<void> CombinedBackend::updateArtwork(ks::ArtworkEdit edit) {
    // One id that keepsPicture accepts is enough to send the whole edit to the photos; the sources
    // are then not asked.
    const bool keptHere = edit.kind == ks::ItemKind::artist && photos_ &&
                          std::any_of(edit.ids.cbegin(), edit.ids.cend(),
                                      [&](const QString& id) { return keepsPicture(id, edit.kind); });
    if (keptHere) {
        for (const QString& id : edit.ids) {
            ks::MusicBackend* owner = ownerOf(id);
            // photos_ is tested in every round because it may have been taken away during the
            // previous await. Ids without a connected owner are skipped, as the photos are filed
            // by source id.
            if (!owner || !photos_) continue;
            if (edit.bytes) {
                co_await photos_->set(owner->sourceId(), raw(id), *edit.bytes);
            } else {
                co_await photos_->remove(owner->sourceId(), raw(id));
            }
        }
        co_return;
    }
    const Route to = route(firstIdOf(edit));
    const ks::ArtworkEdit own = rawEdit(edit);
    // The error is held back so that the items are marked dirty even when the source fails, as it
    // may have changed some of them by then. An error that rethrowIfGone throws on leaves before
    // the signal.
    std::exception_ptr failure;
    try {
        co_await to.source->updateArtwork(own);
    } catch (...) {
        failure = std::current_exception();
    }
    ks::rethrowIfGone(failure);
    // Listeners get the raw ids with the tag beside them, not tagged ids.
    Q_EMIT itemsMarkedDirty(to.tag, own.kind, own.ids);
    if (failure) std::rethrow_exception(failure);
}

QUrl CombinedBackend::streamUri(const ks::Track& track, ks::StreamQuality quality,
                                std::optional<ks::StreamCodec> codec) const {
    // Routing needs the tagged id, so it reads the original track; the source gets the untagged
    // copy, as it knows its raw ids only.
    const Route to = route(track.id);
    return to.source->streamUri(untagged(track), quality, codec);
}

std::optional<ks::StreamCodec> CombinedBackend::transcodeFor(const ks::Track& track,
                                                             std::optional<ks::StreamCodec> preferred,
                                                             ks::StreamQuality quality) const {
    const Route to = route(track.id);
    return to.source->transcodeFor(untagged(track), preferred, quality);
}

QCoro::Task<void> CombinedBackend::reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) {
    const Route to = route(track.id);
    co_await to.source->reportPlayback(untagged(track), state, position);
}

QCoro::Task<std::optional<ks::Lyrics>> CombinedBackend::lyrics(ks::Track track) {
    const Route to = route(track.id);
    co_return co_await to.source->lyrics(untagged(track));
}

QCoro::Task<std::optional<ks::RemotePlace>> CombinedBackend::bookPlace(QList<ks::Track> bookTracks) {
    // Must come before first(), which needs a non-empty list. The first track's source then
    // answers for the whole book.
    if (bookTracks.isEmpty()) co_return std::nullopt;
    const Route to = route(bookTracks.first().id);
    QList<ks::Track> own;
    for (const ks::Track& track : bookTracks) own.append(untagged(track));
    co_return co_await to.source->bookPlace(std::move(own));
}

// The index stays valid for the source because the untagged list keeps the order and length of
// bookTracks.
QCoro::Task<void> CombinedBackend::keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) {
    if (bookTracks.isEmpty()) co_return;
    const Route to = route(bookTracks.first().id);
    QList<ks::Track> own;
    for (const ks::Track& track : bookTracks) own.append(untagged(track));
    co_await to.source->keepBookPlace(std::move(own), index, position);
}

} // namespace app
