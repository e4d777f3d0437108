/*
 * Packs dragged tracks or a dragged album into a payload, and adds that payload's tracks to the
 * playlist it is dropped on. A tracks payload is fixed at the first use of its label, art or
 * loader, so the chip and the drop agree; an album payload asks the library for its tracks when
 * the loader runs. The loader holds its own copy of the track list or album id, so it does not
 * need the payload object any more. dropOnPlaylist runs it and turns the outcome into a toast.
 */
#include "app/ui/library/playlist/playlist_drop.h"

#include "app/core/combined/combined_backend.h"
#include "app/smart/smart_playlists.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/library/common/play_actions.h"
#include "ks_core/base/error.h"

namespace app {

namespace {
QCoro::Task<QList<ks::Track>> keptTracks(QList<ks::Track> tracks) {
    co_return tracks;
}
QCoro::Task<QList<ks::Track>> albumTracks(CombinedBackend* library, QString albumId) {
    if (!library) co_return QList<ks::Track>{};
    co_return co_await library->tracksForAlbum(albumId);
}
} // namespace

PlaylistDrop* PlaylistDrop::tracks(TracksNow tracks, PictureOf picture, QObject* parent) {
    auto* drop = new PlaylistDrop(parent);
    drop->tracksNow_ = std::move(tracks);
    drop->pictureOf_ = std::move(picture);
    return drop;
}

PlaylistDrop* PlaylistDrop::albumDrop(CombinedBackend* library, const ks::Album& album, QObject* parent) {
    auto* drop = new PlaylistDrop(parent);
    drop->library_ = library;
    drop->album_ = album;
    return drop;
}

// An empty selection is kept as well, so tracksNow_ is asked at most once. An album payload never
// fills kept_.
void PlaylistDrop::take() const {
    if (kept_ || album_) return;
    kept_ = tracksNow_ ? tracksNow_() : QList<ks::Track>{};
}

QString PlaylistDrop::label() const {
    if (label_) return *label_;
    if (album_) {
        // A title of blanks only counts as unknown; any other title is shown untrimmed.
        label_ = album_->title.trimmed().isEmpty() ? menu_text::unknownAlbum() : album_->title;
    } else {
        take();
        label_ = kept_->size() == 1 ? kept_->first().title : play_text::trackCount(kept_->size());
    }
    return *label_;
}

QString PlaylistDrop::art() const {
    if (art_) return *art_;
    std::optional<QString> picture;
    if (album_) {
        if (library_ && album_->thumb)
            if (const std::optional<QUrl> address = library_->imageUri(*album_->thumb, 64)) picture = address->toString();
    } else {
        take();
        if (pictureOf_) picture = pictureOf_(*kept_);
    }
    // A missing picture is stored as an empty string, so that art_ has a value and the lookup is
    // not repeated.
    art_ = picture.value_or(QString());
    return *art_;
}

TrackLoader PlaylistDrop::loader() const {
    if (album_) return [library = library_, id = album_->id] { return albumTracks(library, id); };
    take();
    return [tracks = *kept_] { return keptTracks(tracks); };
}

bool acceptsDrops(const LibraryContext& context, const ks::Playlist& playlist) {
    if (playlist.smart) return false;
    CombinedBackend* library = context.library();
    return !(library && context.menu.smart && context.menu.smart->isSmart(*library, playlist));
}

QCoro::Task<void> dropOnPlaylist(LibraryContext context, ks::Playlist playlist, TrackLoader load) {
    CombinedBackend* library = context.library();
    PlaylistsStore* store = context.menu.playlists;
    const ContextToasts toasts(context);
    if (!library || !store) co_return;
    std::optional<QString> message;
    try {
        // Without a loader the list stays empty and still goes to addTracksTo, which supplies the
        // message.
        QList<ks::Track> tracks;
        if (load) {
            QCoro::Task<QList<ks::Track>> loading = load();
            tracks = co_await std::move(loading);
        }
        message = co_await PlayActions::addTracksTo(*library, *store, playlist, tracks);
    } catch (...) {
        message = play_text::couldNotAddTo(playlist.title, ks::messageOf(std::current_exception()));
    }
    if (message) toasts.info(*message);
}

} // namespace app
