/*
 * Backs an album card that needs two inputs, the library pages and the album, which may arrive in
 * either order. The setter that completes the pair triggers a single start, which builds the row
 * list and reads the tracks in a detached coroutine. The outcome lands in `tracks_` or `failed_`,
 * and the state, the playable flag and the list height all follow from those. Plays use the tracks
 * already read, and navigation closes the popover before it goes on.
 */
#include "app/ui/library/peeks/album_peek_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "ks_core/base/detached_task.h"

namespace app {

AlbumPeekModel::AlbumPeekModel(QObject* parent) : QObject(parent) {}

AlbumPeekModel::~AlbumPeekModel() = default;

// Pages set later change where plays and navigation go, but `started_` keeps the list and the
// tracks from the first start.
void AlbumPeekModel::setPages(LibraryPages* pages) {
    if (pages_ == pages) return;
    pages_ = pages;
    start();
    Q_EMIT changed();
}

QVariantMap AlbumPeekModel::albumData() const { return hasAlbum_ ? albumMap(album_) : QVariantMap(); }

void AlbumPeekModel::setAlbum(const QVariantMap& album) {
    // The card shows the album it was opened for.
    if (hasAlbum_) return;
    // A map that gives no album is ignored and leaves `hasAlbum_` false, so a later valid one is
    // still accepted.
    const std::optional<ks::Album> record = albumFrom(album);
    if (!record) return;
    album_ = *record;
    hasAlbum_ = true;
    start();
    Q_EMIT changed();
}

void AlbumPeekModel::setPopover(QQuickItem* popover) {
    if (popover_ == popover) return;
    popover_ = popover;
    Q_EMIT changed();
}

// A title of nothing but spaces counts as missing; any other title is returned untrimmed.
QString AlbumPeekModel::label() const {
    return album_.title.trimmed().isEmpty() ? QStringLiteral("Unknown album") : album_.title;
}

QString AlbumPeekModel::title() const { return hasAlbum_ ? label() : QString(); }

QString AlbumPeekModel::line() const {
    QString line = album_.artistName;
    // A missing year, zero or a negative one is left out: 1998 adds " · 1998", 0 adds nothing.
    if (album_.year && *album_.year >= 1) line += QStringLiteral(" · ") + QString::number(*album_.year);
    return line;
}

QString AlbumPeekModel::cover() const {
    CombinedBackend* library = pages_ ? pages_->context().library() : nullptr;
    if (!library || !album_.thumb) return {};
    const std::optional<QUrl> uri = library->imageUri(*album_.thumb, 160);
    return uri ? uri->toString() : QString();
}

// Failure is tested first because a failed read leaves `tracks_` unset, which would otherwise show
// as "loading" for good. The time before the start counts as loading too.
QString AlbumPeekModel::state() const {
    if (failed_) return QStringLiteral("failed");
    if (!tracks_) return QStringLiteral("loading");
    return tracks_->isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
}

void AlbumPeekModel::start() {
    if (started_ || !hasAlbum_ || !pages_) return;
    started_ = true;
    // The list has to exist before the read begins, since showRows() gives up without one.
    list_ = std::make_unique<TrackListModel>(pages_->context());
    list_->setColumns(QList<TrackColumn>{TrackColumn::title, TrackColumn::duration});
    list_->setAlbum(album_);
    read();
}

void AlbumPeekModel::read() {
    CombinedBackend* library = pages_->context().library();
    // No signal is needed here: this runs inside setPages() or setAlbum(), and both emit `changed`
    // after start() returns.
    if (!library) {
        failed_ = true;
        return;
    }
    // The lambda captures nothing and takes its state as parameters, because those are copied into
    // the coroutine's frame, while captures would go with the temporary lambda at the first
    // suspension. The model is held weakly, as the card may close during the read.
    ks::runDetached([](QPointer<AlbumPeekModel> self, QPointer<CombinedBackend> library, QString id) -> QCoro::Task<void> {
        std::optional<QList<ks::Track>> read;
        try {
            read = co_await library->tracksForAlbum(id);
        } catch (...) {
        }
        if (!self) co_return;
        // `read` stays unset only when the call threw. An album without tracks gives a set but
        // empty list, so the state becomes "empty" and not "failed".
        if (read) self->tracks_ = std::move(read);
        else self->failed_ = true;
        // The rows go in before the signal, so that whoever reacts to "ready" finds the list
        // filled.
        self->showRows();
        Q_EMIT self->changed();
    }(this, library, album_.id), QStringLiteral("album peek not read: "));
}

void AlbumPeekModel::showRows() {
    if (!tracks_ || !list_) return;
    const QList<ks::Track> tracks = *tracks_;
    // The tile builder and its handlers can be called long after this method returns, so they hold
    // their own copy of the tracks and a weak pointer to the model, which they test before each
    // use.
    QPointer<AlbumPeekModel> self = this;
    list_->show(
        tracks,
        [self, tracks](qsizetype index, const std::optional<QString>&) {
            TrackTileInputs tile;
            tile.track = tracks[index];
            // A track without an index gets its place in the list, counted from one: row 0 shows
            // 1.
            tile.number = tile.track.index.value_or(index + 1);
            tile.height = rowHeight;
            tile.menuButton = false;
            // The artist is named only on rows where it differs from the album's, as on a
            // compilation.
            if (self && tile.track.artistName != self->album_.artistName) tile.subtitle = tile.track.artistName;
            else tile.subtitle = QString();
            // The whole list goes to the player along with the row's position, not just the one
            // track.
            tile.onPlay = [self, tracks, index] {
                if (!self || !self->pages_) return;
                const LibraryContext& context = self->pages_->context();
                if (!context.player) return;
                ks::runDetached(context.player->playPicked(context.library(), tracks, self->label(), int(index),
                                                           albumPick(self->album_), self->album_.thumb),
                                QStringLiteral("album peek row not played: "));
            };
            tile.navigator = [self]() -> QObject* { return self ? self->leave() : nullptr; };
            return tile;
        },
        AlbumTrackLayout::of(tracks, true), label());
}

// playable() ensures that `tracks_` is set and not empty before it is dereferenced. The coroutine
// passed on hands back that copy, so playing does not read the album again.
void AlbumPeekModel::play() {
    if (!playable() || !pages_) return;
    const QList<ks::Track> tracks = *tracks_;
    ks::runDetached(PlayActions::run(pages_->context(), PlayAction::play,
                                     [tracks]() -> QCoro::Task<QList<ks::Track>> { co_return tracks; }, label(),
                                     albumPick(album_), album_.thumb),
                    QStringLiteral("album peek not played: "));
}

void AlbumPeekModel::shuffle() {
    if (!playable() || !pages_) return;
    const QList<ks::Track> tracks = *tracks_;
    ks::runDetached(PlayActions::run(pages_->context(), PlayAction::shuffle,
                                     [tracks]() -> QCoro::Task<QList<ks::Track>> { co_return tracks; }, label(),
                                     albumPick(album_), album_.thumb),
                    QStringLiteral("album peek not shuffled: "));
}

QObject* AlbumPeekModel::leave() {
    // close() is a function of the QML popover, hence the call by name and the QVariant argument.
    // PeekHost passes true to make a peek go at once; here it is false.
    if (popover_) QMetaObject::invokeMethod(popover_, "close", Q_ARG(QVariant, false));
    return pages_ ? static_cast<QObject*>(pages_->navigator()) : nullptr;
}

void AlbumPeekModel::openAlbum() {
    if (!hasAlbum_) return;
    QPointer<LibraryPages> pages = pages_;
    // Called for its closing alone; the returned navigator is not needed, since the pages open the
    // album themselves.
    leave();
    if (pages) pages->openAlbum(albumMap(album_));
}

} // namespace app
