/*
 * Decides what a player bar shows and which controls fit. Two results are kept: layout_, computed
 * from the width, the equalizer state and the speaker allowance, and shown_, a snapshot that
 * read() builds afresh from the stores. A store's changed() signal reaches storeChanged(), which
 * runs relayout() and then refresh(); both compare with the former result before they emit. The
 * links, the menu and the rating work from shown_, so they act on what the bar displays.
 */
#include "app/ui/now_playing/bar/now_playing_bar.h"

#include "app/books/book.h"
#include "app/cast/cast_controller.h"
#include "app/commands/app_command.h"
#include "app/core/combined/combined_backend.h"
#include "app/eq/eq_controller.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/ratings_store.h"
#include "app/start/store_tree.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/books/book_menus.h"
#include "app/ui/library/books/book_now.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/library/common/rating_actions.h"
#include "app/ui/now_playing/bar/now_playing_art.h"
#include "app/ui/now_playing/bar/transport_row.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>

namespace app {

// At width 1280 with the equalizer button on and speakers allowed, E is 78 and C is 44, so F is
// 474, M is 246 and the room is 1200. The centre takes its least 400 and each side gets 400:
// enough for the stars and a 92 px slider, too little for full mode, which begins at width 1428.
NowPlayingBarLayout NowPlayingBarLayout::of(double width, Equalizer equalizer, bool castAllowed) {
    NowPlayingBarLayout l;
    l.eqAllowance = equalizer == Equalizer::none ? 0 : equalizer == Equalizer::buttonOff ? 30 : 78;
    l.castAllowance = castAllowed ? 44 : 0;
    l.fullSide = 352 + l.eqAllowance + l.castAllowance;
    l.minSide = 168 + l.eqAllowance;
    // 12 px insets at both ends and 28 px between the three blocks.
    const double room = width - 80;
    l.centre = std::clamp(room - 2 * l.fullSide, 400.0, 620.0);
    // At width 900 with the same controls, the sides would get 210, below M = 246, so the centre
    // gives way to 328 and the sides get exactly 246. At 880 the centre stops at 320, the sides
    // fall to 240 and the equalizer button goes.
    if ((room - l.centre) / 2 < l.minSide) l.centre = std::clamp(room - 2 * l.minSide, 320.0, l.centre);
    l.side = (room - l.centre) / 2;
    l.full = l.side >= l.fullSide;
    l.eqButton = equalizer == Equalizer::buttonOn && l.side >= l.minSide;
    l.roomForStars = l.side >= 254;
    double slider = l.side - l.minSide - 4;
    // Full mode also has to seat its extra buttons. At the threshold, side = F, the terms cancel
    // to 352 - 168 - 4 - 88 = 92, so the slider has its greatest width whenever full mode is on.
    if (l.full) slider -= l.castAllowance + 88;
    slider = std::clamp(slider, 0.0, 92.0);
    // Below 48 px the slider is dropped rather than drawn tiny: with M = 246 a side of 298 gives
    // 48, and 297 gives none.
    l.slider = slider < 48 ? 0 : slider;
    l.gap = TransportRowModel::gapFor(l.centre);
    return l;
}

NowPlayingBarModel::NowPlayingBarModel(QObject* parent) : QObject(parent) { relayout(); }

NowPlayingBarModel::~NowPlayingBarModel() = default;

QObject* NowPlayingBarModel::stores() const { return stores_.data(); }

void NowPlayingBarModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // Null or an object of another type is ignored, so the stores cannot be cleared this way.
    if (!tree || tree == stores_) return;
    stores_ = tree;
    player_ = tree->reachAs<PlayerService>("PlayerService");
    settings_ = tree->reachAs<AppSettings>("AppSettings");
    state_ = tree->reachAs<AppState>("AppState");
    filter_ = tree->reachAs<LibraryFilter>("LibraryFilter");
    eq_ = tree->reachAs<EqController>("EqController");
    cast_ = tree->reachAs<CastController>("CastController");
    ratings_ = tree->reachAs<RatingsStore>("RatingsStore");
    // filter_ is left out because neither read() nor relayout() uses it; it is only handed on to
    // the view.
    for (QObject* object : std::initializer_list<QObject*>{player_, settings_, state_, eq_, cast_, ratings_}) listen(object);
    Q_EMIT storesChanged();
    relayout();
    refresh();
}

QObject* NowPlayingBarModel::view() const { return view_.data(); }

void NowPlayingBarModel::setView(QObject* view) {
    auto* given = qobject_cast<LibraryView*>(view);
    if (given == view_) return;
    view_ = given;
    Q_EMIT storesChanged();
}

void NowPlayingBarModel::listen(QObject* object) {
    if (!object) return;
    // The connection goes by name because only a QObject is known here. The compiler does not
    // check it: a store whose changed() took arguments or was renamed would fail to connect at run
    // time.
    connect(object, SIGNAL(changed()), this, SLOT(storeChanged()));
}

void NowPlayingBarModel::setWidth(double width) {
    if (width == width_) return;
    width_ = width;
    relayout();
}

QObject* NowPlayingBarModel::service() const { return player_.data(); }
QObject* NowPlayingBarModel::settings() const { return settings_.data(); }
QObject* NowPlayingBarModel::appState() const { return state_.data(); }
QObject* NowPlayingBarModel::filter() const { return filter_.data(); }
QObject* NowPlayingBarModel::castController() const { return cast_.data(); }

bool NowPlayingBarModel::shows(PlaybarButton button) const { return !hidden_.contains(button); }

bool NowPlayingBarModel::starsShown() const {
    return layout_.roomForStars && shown_.starsSetting && hasTrack() && !shown_.book;
}

void NowPlayingBarModel::relayout() {
    hidden_ = settings_ ? settings_->playbarHidden() : QList<PlaybarButton>();
    using Equalizer = NowPlayingBarLayout::Equalizer;
    const Equalizer equalizer = !eq_ ? Equalizer::none : eq_->playerBarButton() ? Equalizer::buttonOn : Equalizer::buttonOff;
    const NowPlayingBarLayout next = NowPlayingBarLayout::of(width_, equalizer, cast_ && shows(PlaybarButton::speakers));
    // The fields left out follow from the compared ones: fullSide and minSide from the allowances,
    // gap from the centre. A new independent field must be added here, or its change would go
    // unannounced.
    const bool same = next.centre == layout_.centre && next.side == layout_.side && next.full == layout_.full &&
                      next.eqButton == layout_.eqButton && next.slider == layout_.slider &&
                      next.castAllowance == layout_.castAllowance && next.eqAllowance == layout_.eqAllowance &&
                      next.roomForStars == layout_.roomForStars;
    layout_ = next;
    if (!same || hiddenChanged_) Q_EMIT layoutChanged();
    hiddenChanged_ = false;
}

void NowPlayingBarModel::storeChanged() {
    const QList<PlaybarButton> hidden = settings_ ? settings_->playbarHidden() : QList<PlaybarButton>();
    // This has to come before relayout(), which overwrites hidden_. Hiding shuffle, for example,
    // leaves all the sizes alone, so only this flag makes relayout() emit layoutChanged().
    if (hidden != hidden_) hiddenChanged_ = true;
    relayout();
    refresh();
}

NowPlayingBarModel::Shown NowPlayingBarModel::read() const {
    Shown s;
    if (settings_) {
        s.formatSetting = settings_->playbarFormat();
        s.starsSetting = settings_->playbarStars();
        // The tips are built on request and are not part of the snapshot. Keeping their key hints
        // here makes a key map change alter the snapshot, so that changed() is emitted and the
        // tips are read again.
        s.keys = commandTip(QString(), QStringLiteral("view.lyrics"), settings_->keymap()) + QLatin1Char('|') +
                 commandTip(QString(), QStringLiteral("view.queue"), settings_->keymap());
    }
    CombinedBackend* library = state_ ? state_->library() : nullptr;
    if (!player_) {
        s.title = nothingPlaying();
        return s;
    }
    s.queueCount = int(player_->nextUp().size());
    const BookPlayer* books = player_->books();
    // The conditional yields a temporary, whose life this reference extends to the end of the
    // method.
    const std::optional<Book>& playingBook = books ? books->book() : std::optional<Book>();
    s.book = playingBook.has_value();
    const std::optional<ks::Track> track = player_->current();
    s.title = BookNow::nowTitle(*player_).value_or(nothingPlaying());
    if (!track) return s;
    s.trackId = track->id;
    s.track = trackMap(*track);
    s.opened = library && library->isOpenedItem(track->id);
    const QString album = track->albumTitle.trimmed();
    // A title of blanks alone counts as none; any other keeps its original spacing.
    s.albumTitle = album.isEmpty() ? QString() : track->albumTitle;
    if (s.book) {
        s.bookLine = BookNow::nowBookLine(*player_).value_or(QString());
        if (!playingBook->files.isEmpty()) {
            // The first file supplies the album's other fields, while id and title come from the
            // book, so the link leads to the book. A book without files gets no link.
            ks::Album bookAlbum = ks::Album::ofTrack(playingBook->files.first());
            bookAlbum.id = playingBook->id;
            bookAlbum.title = playingBook->title;
            s.albumLink = albumMap(bookAlbum);
        }
    } else {
        if (track->albumId && !s.opened) s.albumLink = albumMap(ks::Album::ofTrack(*track));
        // The ratings store is asked first, with the track's own rating passed along; without a
        // store that rating is used, or 0. A book keeps 0.
        s.rating = ratings_ ? ratings_->ratingOf(track->id, track->rating) : track->rating.value_or(0);
    }
    if (const std::optional<QUrl> cover = NowPlayingArt::artFor(library, track->thumb)) s.cover = cover->toString();
    return s;
}

void NowPlayingBarModel::refresh() {
    Shown next = read();
    if (next == shown_) return;
    // The snapshot is stored before the signals, since the handlers read their values through the
    // getters.
    shown_ = std::move(next);
    Q_EMIT changed();
    // The stars depend on what plays as well as on the width.
    Q_EMIT layoutChanged();
}

QString NowPlayingBarModel::secondLine() const {
    // The book case comes first, so a book without a line gives an empty second line rather than
    // the credits.
    if (shown_.book) return shown_.bookLine.isEmpty() ? QString() : QStringLiteral("book");
    if (hasTrack()) return QStringLiteral("credits");
    return QStringLiteral("idle");
}

QString NowPlayingBarModel::creditsKey() const {
    // The separator keeps different pairs apart: "AB" with "C" and "A" with "BC" would otherwise
    // give the same key.
    return shown_.track.value(QStringLiteral("artistName")).toString() + QChar(0x1F) + shown_.albumTitle;
}

QVariant NowPlayingBarModel::coverDecodeWidth() const {
    const int width = shown_.cover.isEmpty() ? 0 : NowPlayingArt::artDecodeWidth(QUrl(shown_.cover));
    // An invalid QVariant reaches QML as undefined, which sets no decode width; a network cover
    // ends up here.
    return width > 0 ? QVariant(width) : QVariant();
}

QString NowPlayingBarModel::lyricsTip() const {
    return commandTip(QStringLiteral("Lyrics"), QStringLiteral("view.lyrics"), settings_ ? settings_->keymap() : Keymap());
}

QString NowPlayingBarModel::queueTip() const {
    return commandTip(QStringLiteral("Queue"), QStringLiteral("view.queue"), settings_ ? settings_->keymap() : Keymap());
}

QObject* NowPlayingBarModel::navigatorOf(const QJSValue& navigator) const {
    QJSValue given = navigator;
    // The navigator may be given as the object or as a function that returns it. Anything that is
    // not a QObject ends as null, which callers must expect.
    if (given.isCallable()) given = given.call();
    return given.toQObject();
}

void NowPlayingBarModel::openAlbum(const QJSValue& navigator, bool withTrack) {
    const std::optional<ks::Album> album = albumFrom(shown_.albumLink);
    auto* pages = qobject_cast<ShellNavigator*>(navigatorOf(navigator));
    if (!album || !pages) return;
    const std::optional<QString> select = withTrack && !shown_.book ? shown_.trackId : std::nullopt;
    // The album's page already on top stays (selecting the track); a new one opens otherwise.
    goToAlbum(pages, *album, select);
}

void NowPlayingBarModel::openArtist(const QJSValue& navigator, const QVariantMap& ref) {
    const std::optional<ks::Track> track = trackFrom(shown_.track);
    if (!track || shown_.opened || !view_) return;
    // The callback can run after the lookup, when the navigator may be gone; a QPointer then reads
    // as null instead of dangling.
    const QPointer<ShellNavigator> pages = qobject_cast<ShellNavigator*>(navigatorOf(navigator));
    ks::ArtistRef artist{ref.value(QStringLiteral("name")).toString(), std::nullopt};
    if (const QVariant id = ref.value(QStringLiteral("id")); id.isValid() && !id.isNull()) artist.id = id.toString();
    const ArtistOpen open = [pages](const ks::Artist& found) {
        // The qualifier is needed because the method of the same name hides the free function.
        app::openArtist(pages, found);
    };
    ks::runDetached(openArtistCredit(view_->context().menu, *track, artist, open), QStringLiteral("artist lookup failed: "));
}

QJSValue NowPlayingBarModel::menu(const QJSValue& navigator) {
    // An object that no QML engine knows has no engine here, and the menu is then undefined.
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    QList<FxMenuEntry> entries;
    const std::optional<ks::Track> track = trackFrom(shown_.track);
    const QPointer<QObject> pages = navigatorOf(navigator);
    if (shown_.book && player_ && view_) {
        std::optional<PageNavigator> opener;
        if (pages) opener = PageNavigator([pages] { return pages.data(); });
        entries = BookMenus::bookMenu(view_->context(), *player_, opener);
    } else if (track && !shown_.book && view_ && view_->context().library()) {
        entries = nowPlayingMenu(view_->context().menu, *track, PageNavigator([pages] { return pages.data(); }));
    }
    return FxMenuScript::toScript(*engine, entries);
}

void NowPlayingBarModel::rate(double rating) {
    // shown_.rating is not touched here; the new value appears once a store that is listened to
    // emits changed() and refresh() reads it.
    if (view_ && shown_.trackId) view_->rate(*shown_.trackId, rating);
}

} // namespace app
