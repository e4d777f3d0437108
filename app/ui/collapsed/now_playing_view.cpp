/*
 * Keeps two independent sets of values for the large now-playing view. Size, pane mode and block
 * height go through relayout, which computes the geometry and emits layoutChanged. Store changes
 * go through refresh, which compares a fresh snapshot with the shown one and emits changed only on
 * a difference. Opening an artist starts from the shown snapshot and finishes later, in a
 * callback.
 */
#include "app/ui/collapsed/now_playing_view.h"

#include "app/books/book.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/ratings_store.h"
#include "app/start/store_tree.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/books/book_now.h"
#include "app/ui/library/common/library_view.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>

namespace app {

bool NowPlayingViewLayout::queueFits(QSizeF size) {
    // With a width of 360 the least cover is 200, so the queue fits from a height of 238 + 200 +
    // 170 = 608. With a width of 200 the cover can be only 160, and 568 is enough.
    return size.height() - fixedParts - std::min(size.width() - 40, minimumCover) >= minimumQueue;
}

NowPlayingViewLayout NowPlayingViewLayout::of(QSizeF size, bool standalone, double centredBlock) {
    NowPlayingViewLayout l;
    // A default QSizeF is -1 by -1, so this can run before the view has a size. The floor of 0
    // also keeps the upper bound of the clamp below valid.
    l.content = std::max(0.0, size.width() - 40);
    l.queueShown = standalone && queueFits(size);
    if (l.queueShown) {
        // The queue gets 42 % of what the fixed parts leave, never less than 170 px; the cover
        // the rest, between 200 px (or the content width when smaller) and the content width.
        const double left = size.height() - fixedParts;
        const double least = std::min(l.content, minimumCover);
        // For 360 by 700, 462 px are left and the queue's share is 194, so the cover gets about
        // 268. At a height of 608, 370 px are left and the share of 155 is raised to 170, which
        // gives a cover of exactly 200.
        l.cover = std::min(l.content, std::max(least, left - std::max(minimumQueue, queueShare * left)));
    } else {
        // The 20 and 12 are the top and bottom margins. For 360 by 400 and a block of 180 the
        // cover is 188. A block taller than the view gives 0.
        l.cover = std::clamp(size.height() - 20 - 12 - centredBlock, 0.0, l.content);
    }
    return l;
}

CompactTransportSizes CompactTransportSizes::forWidth(double width) {
    CompactTransportSizes s;
    const bool large = width >= largeFrom;
    s.size = large ? 36 : 32;
    s.glyph = large ? 19 : 17;
    s.play = large ? 52 : 44;
    // Five buttons have four gaps between them. A width of 236 leaves 236 - 144 - 52 = 40, so 10
    // each; 320 would give 31 and is capped at 12; 160 is too narrow for the small buttons and
    // gives 0.
    s.gap = std::clamp((width - 4 * s.size - s.play) / 4, 0.0, 12.0);
    return s;
}

QString NowPlayingViewModel::albumLineOf(const QString& albumTitle, std::optional<qint64> year) {
    QStringList parts;
    // Trimming serves the test alone; a title that passes is shown with its spaces.
    if (!albumTitle.trimmed().isEmpty()) parts.append(albumTitle);
    if (year) parts.append(QString::number(*year));
    return parts.join(QStringLiteral(" · "));
}

NowPlayingViewModel::NowPlayingViewModel(QObject* parent) : QObject(parent) {
    // Gives the view its idle title before a store tree is set, since refresh has not run yet.
    shown_.title = nothingPlaying();
    relayout();
}

NowPlayingViewModel::~NowPlayingViewModel() = default;

QObject* NowPlayingViewModel::stores() const { return stores_.data(); }

void NowPlayingViewModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (!tree || tree == stores_) return;
    stores_ = tree;
    now_.follow(*tree, this);
    // The service and settings properties notify through this signal too, so the stores must be
    // followed first.
    Q_EMIT storesChanged();
    refresh();
}

QObject* NowPlayingViewModel::view() const { return view_.data(); }

void NowPlayingViewModel::setView(QObject* view) {
    auto* given = qobject_cast<LibraryView*>(view);
    // Unlike setStores, null or an object of another type clears the view, and openArtist then
    // does nothing.
    if (given == view_) return;
    view_ = given;
    Q_EMIT storesChanged();
}

QObject* NowPlayingViewModel::service() const { return now_.player.data(); }
QObject* NowPlayingViewModel::settings() const { return now_.settings.data(); }

void NowPlayingViewModel::setWidth(double width) {
    if (width == size_.width()) return;
    size_.setWidth(width);
    relayout();
}

void NowPlayingViewModel::setHeight(double height) {
    if (height == size_.height()) return;
    size_.setHeight(height);
    relayout();
}

void NowPlayingViewModel::setStandalone(bool standalone) {
    if (standalone == standalone_) return;
    standalone_ = standalone;
    relayout();
}

void NowPlayingViewModel::setCentredBlock(double height) {
    if (height == centredBlock_) return;
    centredBlock_ = height;
    relayout();
}

void NowPlayingViewModel::relayout() {
    layout_ = NowPlayingViewLayout::of(size_, standalone_, centredBlock_);
    // Takes the content width just computed, not the view's full width, so the order of these two
    // lines matters.
    transport_ = CompactTransportSizes::forWidth(layout_.content);
    Q_EMIT layoutChanged();
}

void NowPlayingViewModel::storeChanged() { refresh(); }

NowPlayingViewModel::Shown NowPlayingViewModel::read() const {
    Shown s;
    if (now_.settings) {
        s.formatSetting = now_.settings->playbarFormat();
        s.starsSetting = now_.settings->playbarStars();
    }
    // The idle title stands for both early returns below; the unset track id is what makes
    // hasTrack false.
    s.title = nothingPlaying();
    if (!now_.player) return s;
    const std::optional<ks::Track> track = now_.player->current();
    if (!track) return s;
    CombinedBackend* library = now_.state ? now_.state->library() : nullptr;
    s.trackId = track->id;
    s.track = trackMap(*track);
    s.opened = library && library->isOpenedItem(track->id);
    s.book = now_.player->audiobookLoaded();
    if (s.book) {
        const BookPlayer* books = now_.player->books();
        const std::optional<Book> book = books ? books->book() : std::nullopt;
        // The book player's record wins over the track's title, which is the fallback while no
        // book record is available.
        s.title = book ? book->title : track->title;
        s.author = book ? book->author : QString();
        if (const std::optional<Chapter> chapter = BookNow::chapterNow(*now_.player)) s.chapterTitle = chapter->title;
    } else {
        s.title = track->title;
        s.albumLine = albumLineOf(track->albumTitle, track->year);
        s.rating = now_.ratings ? now_.ratings->ratingOf(track->id, track->rating) : track->rating.value_or(0);
        // The album link needs an album id and is left out for opened items; hasAlbumLink tests
        // for an empty map.
        if (track->albumId && !s.opened) s.albumLink = albumMap(ks::Album::ofTrack(*track));
    }
    if (library && track->thumb && !track->thumb->isEmpty())
        if (const std::optional<QUrl> cover = library->imageUri(*track->thumb, coverSize)) s.cover = cover->toString();
    return s;
}

void NowPlayingViewModel::refresh() {
    Shown next = read();
    if (next == shown_) return;
    shown_ = std::move(next);
    Q_EMIT changed();
}

void NowPlayingViewModel::openArtist(const QJSValue& onArtist, const QVariantMap& ref) {
    // Rebuilt from the snapshot, so the credit belongs to the track on display.
    const std::optional<ks::Track> track = trackFrom(shown_.track);
    if (!track || shown_.opened || !view_ || !onArtist.isCallable()) return;
    ks::ArtistRef artist{ref.value(QStringLiteral("name")).toString(), std::nullopt};
    // A missing or null id stays unset, leaving the name alone to identify the artist.
    if (const QVariant id = ref.value(QStringLiteral("id")); id.isValid() && !id.isNull()) artist.id = id.toString();
    const QPointer<NowPlayingViewModel> self = this;
    // Copied because the lookup can outlive this call and the reference passed in.
    const QJSValue callback = onArtist;
    const ArtistOpen open = [self, callback](const ks::Artist& found) {
        // The view may be gone by the time the library answers.
        QJSEngine* engine = self ? qjsEngine(self.data()) : nullptr;
        if (!engine) return;
        QJSValue call = callback;
        call.call({engine->toScriptValue(artistMap(found))});
    };
    ks::runDetached(openArtistCredit(view_->context().menu, *track, artist, open), QStringLiteral("artist lookup failed: "));
}

} // namespace app
