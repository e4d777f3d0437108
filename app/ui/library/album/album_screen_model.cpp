/*
 * Drives the page of one album: its record, its tracks, the albums that share its title, more
 * albums by the artist, and the play and edit actions. Once both the pages and the album are set,
 * start builds the list and begins the reads. Each read takes a fresh number from runs_ and drops
 * its answer if a newer run of its kind has begun. The record album_ is the shared state: code
 * that changes it follows with updateTarget and list_->setAlbum, so that the menus and the rows
 * agree with it. Work that awaits holds the page through a QPointer, as the page can close
 * meanwhile.
 */
#include "app/ui/library/album/album_screen_model.h"

#include "app/books/book.h"
#include "app/books/book_rules.h"
#include "app/books/bookshelf.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/track_ordering.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/fx/controls/fx_error_text.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/fx/rows/track_columns_menu.h"
#include "app/ui/library/books/book_actions.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/album/same_titled_albums.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "app/windows/frame_wait.h"
#include "ks_core/base/count_text.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/names.h"

#include <QQuickWindow>

#include <algorithm>

namespace app {

namespace {

// The key the sort order is stored under; start reads it back with the same key that setTrackSort
// writes.
const QString sortView = QStringLiteral("album");

// A value that holds something other than text gives an empty string.
QString textOf(const ks::MetadataValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    return {};
}

} // namespace

AlbumScreenModel::AlbumScreenModel(QObject* parent) : QObject(parent) {}

AlbumScreenModel::~AlbumScreenModel() {
    // live_ is set only by start, so a page that never started is not looked for in the list.
    if (live_) liveAlbumPages().removeAll(this);
}

// ---- Rules.

AlbumScreenModel::MoreCards AlbumScreenModel::moreCardsFor(double width) {
    MoreCards cards;
    // Cards are at least 150 wide with gaps of 22, so n cards need 172n - 22. A width of 1000
    // gives floor(1022 / 172) = 5 cards, each (1000 - 88) / 5 = 182.4 wide.
    cards.count = std::max(1, int(std::floor((width + 22) / 172)));
    // The cap matters for a single card: 300 wide fits one, which is held to 200. A width below
    // zero gives a card of width 0 instead of a negative one.
    cards.width = std::clamp((width - 22.0 * (cards.count - 1)) / cards.count, 0.0, 200.0);
    return cards;
}

QVariantMap AlbumScreenModel::moreCards(double width) const {
    const MoreCards cards = moreCardsFor(width);
    return {{QStringLiteral("count"), cards.count}, {QStringLiteral("width"), cards.width}};
}

QList<ks::Album> AlbumScreenModel::newestFirst(QList<ks::Album> albums, const QString& withoutId) {
    albums.removeIf([&withoutId](const ks::Album& album) { return album.id == withoutId; });
    // A missing year and a year below 1 both count as 0 and sort last: 2001, none, 2010 becomes
    // 2010, 2001, none.
    const auto yearOf = [](const ks::Album& album) -> qint64 { return album.year && *album.year >= 1 ? *album.year : 0; };
    std::stable_sort(albums.begin(), albums.end(), [&yearOf](const ks::Album& a, const ks::Album& b) {
        const qint64 ya = yearOf(a), yb = yearOf(b);
        if (ya != yb) return ya > yb;
        // Within a year the album added later comes first, and one with a known date goes ahead of
        // one without. When neither has a date both comparisons are false, and the stable sort
        // keeps the order they came in.
        if (a.added && b.added) return *a.added > *b.added;
        return a.added.has_value() && !b.added.has_value();
    });
    return albums;
}

QVariantMap AlbumScreenModel::lengthLine(qsizetype count, ks::Duration total) {
    // The words carry their own spaces and comma, so the three parts can be set next to one
    // another without separators.
    return {{QStringLiteral("count"), QString::number(count)},
            {QStringLiteral("countWord"), ks::countWord(count, QStringLiteral(" track, "), QStringLiteral(" tracks, "))},
            {QStringLiteral("length"), formatLength(total)}};
}

// Makes an optional text field from an edited value: absent, blank or non-text input clears the
// field, other text is trimmed.
std::optional<QString> AlbumScreenModel::typed(const std::optional<ks::MetadataValue>& value) {
    if (!value) return std::nullopt;
    const auto* text = std::get_if<QString>(&*value);
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text->trimmed();
}

// Applies the editor's values to a copy, so the page can show them without waiting for the
// library. A field that is not in the map stays as it was. A field that is in the map without a
// value clears the optional ones tested with has, such as the year or the label, but leaves the
// title, the summary, the genres and the compilation flag unchanged.
ks::Album AlbumScreenModel::edited(const ks::Album& album, const ks::MetadataValues& values) {
    ks::Album next = album;
    const auto has = [&values](ks::MetadataField field) { return values.find(field) != values.end(); };
    const auto value = [&values](ks::MetadataField field) -> std::optional<ks::MetadataValue> {
        const auto found = values.find(field);
        return found == values.end() ? std::nullopt : found->second;
    };
    // Writes only when the entry holds text; a missing or empty entry leaves the target as it is.
    const auto textField = [&](ks::MetadataField field, QString& target) {
        if (const std::optional<ks::MetadataValue> v = value(field))
            if (std::holds_alternative<QString>(*v)) target = textOf(*v);
    };
    textField(ks::MetadataField::title, next.title);
    textField(ks::MetadataField::sortTitle, next.sortTitle);
    if (const std::optional<ks::MetadataValue> v = value(ks::MetadataField::summary))
        if (std::holds_alternative<QString>(*v)) next.summary = textOf(*v);

    // Takes either a list of names or a single text. An entry with neither gives no names, which
    // also clears artistId.
    if (has(ks::MetadataField::albumArtist)) {
        QStringList names;
        if (const std::optional<ks::MetadataValue> v = value(ks::MetadataField::albumArtist)) {
            if (const auto* list = std::get_if<QStringList>(&*v)) names = *list;
            else if (const auto* text = std::get_if<QString>(&*v)) names = QStringList{*text};
        }
        // Each name keeps the id it had among the album's credits.
        QList<ks::ArtistRef> refs;
        const QList<ks::ArtistRef> before = album.credits();
        for (const QString& name : names) {
            ks::ArtistRef ref{name, std::nullopt};
            for (const ks::ArtistRef& old : before)
                if (old.name.toLower() == name.toLower()) {
                    ref.id = old.id;
                    break;
                }
            refs.append(ref);
        }
        next.artistName = ks::artistLine(names, album.artistName);
        // The first name decides which artist the album belongs to. A newly typed name has no id,
        // and then the page offers no further albums until a fresh record brings one.
        next.artistId = refs.isEmpty() ? std::nullopt : refs.first().id;
        // The list is filled only for two or more names; a single one is already held by
        // artistName and artistId.
        next.artists = names.size() < 2 ? QList<ks::ArtistRef>{} : refs;
    }
    if (const std::optional<ks::MetadataValue> v = value(ks::MetadataField::compilation))
        if (const auto* yes = std::get_if<bool>(&*v)) next.compilation = *yes;
    if (has(ks::MetadataField::year)) {
        const std::optional<ks::MetadataValue> v = value(ks::MetadataField::year);
        const auto* year = v ? std::get_if<qint64>(&*v) : nullptr;
        // An entry without a whole number clears the year.
        next.year = year ? std::optional<qint64>(*year) : std::nullopt;
    }
    if (const std::optional<ks::MetadataValue> v = value(ks::MetadataField::genres))
        if (const auto* list = std::get_if<QStringList>(&*v)) next.genres = *list;
    if (has(ks::MetadataField::narrator)) next.narrator = typed(value(ks::MetadataField::narrator));
    if (has(ks::MetadataField::series)) next.series = typed(value(ks::MetadataField::series));
    if (has(ks::MetadataField::releaseType)) next.releaseType = typed(value(ks::MetadataField::releaseType));
    if (has(ks::MetadataField::label)) next.label = typed(value(ks::MetadataField::label));
    if (has(ks::MetadataField::seriesPart)) {
        const std::optional<ks::MetadataValue> v = value(ks::MetadataField::seriesPart);
        next.seriesPart = std::nullopt;
        if (v) {
            // The part may arrive as a real or a whole number: 2.5 is kept and 2 becomes 2.0.
            // Anything else leaves it cleared.
            if (const auto* real = std::get_if<double>(&*v)) next.seriesPart = *real;
            else if (const auto* whole = std::get_if<qint64>(&*v)) next.seriesPart = double(*whole);
        }
    }
    if (has(ks::MetadataField::originalYear)) {
        const std::optional<ks::MetadataValue> v = value(ks::MetadataField::originalYear);
        const auto* year = v ? std::get_if<qint64>(&*v) : nullptr;
        next.originalYear = year ? std::optional<qint64>(*year) : std::nullopt;
    }
    return next;
}

// ---- Inputs and start.

void AlbumScreenModel::setPages(LibraryPages* pages) {
    // The pages are taken once. They and the album may come in either order, since both setters
    // call start and it waits for the other.
    if (pages_ || !pages) return;
    pages_ = pages;
    Q_EMIT inputsChanged();
    // The page's list acts in the pages' context as it is now.
    connect(pages_, &LibraryPages::contextChanged, this, [this] {
        if (list_) list_->setContext(context());
    });
    start();
}

QVariantMap AlbumScreenModel::albumData() const { return hasAlbum_ ? albumMap(album_) : QVariantMap(); }

void AlbumScreenModel::setAlbum(const QVariantMap& album) {
    if (hasAlbum_) return; // the page keeps its own copy from now on
    const std::optional<ks::Album> record = albumFrom(album);
    // A map that does not make an album is ignored, and a later call can still set one.
    if (!record) return;
    album_ = *record;
    hasAlbum_ = true;
    Q_EMIT changed();
    start();
}

void AlbumScreenModel::setSelect(const QString& trackId) {
    // start is what acts on the selection, so a track id given after it would have no effect.
    if (started_ || trackId.isEmpty()) return;
    select_ = trackId;
    Q_EMIT inputsChanged();
}

void AlbumScreenModel::setNavigator(QObject* navigator) {
    if (navigator_ == navigator) return;
    navigator_ = navigator;
    // Remembers how deep the navigator was when it was given; isTopPage compares against this
    // later. The navigator therefore has to be set while this page is the one on top.
    depth_ = navigator ? navigator->property("depth").toInt() : 0;
    Q_EMIT inputsChanged();
}

void AlbumScreenModel::setScrollView(QQuickItem* view) {
    if (scrollView_ == view) return;
    scrollView_ = view;
    Q_EMIT inputsChanged();
}

void AlbumScreenModel::setTrackSection(QQuickItem* section) {
    if (trackSection_ == section) return;
    trackSection_ = section;
    Q_EMIT inputsChanged();
}

const LibraryContext& AlbumScreenModel::context() const {
    // The empty context lets callers read members without first asking whether the pages exist;
    // its pointers still have to be tested.
    static const LibraryContext none;
    return pages_ ? pages_->context() : none;
}

CombinedBackend* AlbumScreenModel::library() const { return context().library(); }

void AlbumScreenModel::start() {
    if (started_ || !hasAlbum_ || !pages_) return;
    // Set before anything else, so that a setter called in answer to a signal from here cannot
    // start the page twice.
    started_ = true;
    live_ = true;
    liveAlbumPages().append(this);
    app_ = pages_->appState();
    // Taken before the reads begin, so that onLibrary reads again only for a version that differs
    // from this one.
    version_ = app_ ? app_->libraryVersion() : 0;

    const LibraryContext& own = context();
    list_ = std::make_unique<TrackListModel>(own);
    header_ = std::make_unique<TrackHeaderModel>(own.menu.settings, own.library());
    // The saved order has to be in place before the first showTracks, which sorts by sort_.
    if (own.menu.settings) sort_ = savedSort(*own.menu.settings, own.library(), sortView);
    header_->setSort(sort_);
    list_->onSelectionChanged = [this] { Q_EMIT changed(); };
    updateTarget();
    Q_EMIT inputsChanged();

    // The record handed to the page may be out of date, so it is shown at once and read again
    // behind it.
    refetchAlbum();
    if (app_) connect(app_, &AppState::changed, this, &AlbumScreenModel::onLibrary);
    // What the page shows also follows the player, the turned-off items, the bookshelf and the
    // audiobook libraries.
    if (own.menu.turnedOff) connect(own.menu.turnedOff, &TurnedOff::changed, this, [this] {
        // The menu holds an entry for turning the album off, so it is rebuilt along with the page.
        updateTarget();
        Q_EMIT changed();
    });
    if (own.shelf) connect(own.shelf, &Bookshelf::changed, this, &AlbumScreenModel::changed);
    if (own.menu.settings) connect(own.menu.settings, &AppSettings::changed, this, &AlbumScreenModel::changed);

    loadTracks(false);
    findSameTitled();
    loadMore(false);
    // Comes after the reads have been started, because reveal waits on the done flags that
    // loadTracks and findSameTitled reset.
    if (select_) selectOnly(*select_);
}

bool AlbumScreenModel::isTopPage() const {
    // Without a navigator the page does not count as the top one.
    if (!navigator_) return false;
    return navigator_->property("depth").toInt() == depth_;
}

// ---- Reads.

void AlbumScreenModel::refetchAlbum() {
    CombinedBackend* combined = library();
    if (!combined) return;
    // What the coroutine needs is passed as parameters and not captured: parameters are copied
    // into its frame, while captures would die with the temporary lambda at the first suspension.
    // The other detached reads here do the same.
    ks::runDetached(
        [](QPointer<AlbumScreenModel> self, CombinedBackend* from, QString id) -> QCoro::Task<void> {
            std::optional<ks::Album> fresh;
            try {
                fresh = co_await from->album(id);
            } catch (...) {
                // A failed read leaves the record on the page untouched.
                co_return;
            }
            if (self && fresh) self->takeAlbum(*fresh);
        }(this, combined, album_.id),
        QStringLiteral("album not read again: "));
}

void AlbumScreenModel::takeAlbum(const ks::Album& fresh) {
    // The old record is kept for comparison, so that only the reads that depend on a changed title
    // or artist run again. A title that differs only in case or in outer spaces counts as the
    // same.
    const ks::Album before = album_;
    album_ = fresh;
    updateTarget();
    list_->setAlbum(album_);
    if (fresh.title.trimmed().toLower() != before.title.trimmed().toLower()) findSameTitled();
    if (fresh.artistId != before.artistId) loadMore(false);
    // Runs even if the tracks did not change, since the new record may turn the page into a book
    // or back, which changes layout and tiles.
    showTracks();
}

void AlbumScreenModel::loadTracks(bool keepOnFailure) {
    CombinedBackend* combined = library();
    // The counter is shared by the track, same-title and artist reads, so a number is not used
    // twice. If run 4 is still out when a reload takes 7, the answer to 4 finds 7 in tracks_.run
    // and is dropped.
    const quint64 run = ++runs_;
    const PageRead<QList<ks::Track>> before = tracks_;
    tracks_.run = run;
    tracks_.done = false;
    // Without keepOnFailure the page goes back to its loading state; with it, the rows stay up
    // while the new read runs.
    if (!keepOnFailure) {
        tracks_.value.reset();
        tracks_.error = nullptr;
    }
    Q_EMIT changed();
    ks::runDetached(
        [](QPointer<AlbumScreenModel> self, CombinedBackend* from, QString id, quint64 mine, bool keep,
           PageRead<QList<ks::Track>> previous) -> QCoro::Task<void> {
            std::optional<QList<ks::Track>> tracks;
            std::exception_ptr failure;
            try {
                // A missing library is raised as an error so that it reaches the page the same way
                // as a failed read.
                if (!from) throw ks::Error(QStringLiteral("No library is connected."));
                tracks = co_await from->tracksForAlbum(id);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self || self->tracks_.run != mine) co_return;
            if (failure && keep) {
                // A failed read after a library change keeps what was shown.
                previous.run = mine;
                previous.done = true;
                self->tracks_ = previous;
            } else {
                self->tracks_.done = true;
                self->tracks_.value = std::move(tracks);
                self->tracks_.error = failure;
            }
            // The list is filled before tracksSettled goes out, because reveal wakes on that
            // signal and then asks the list for a row's offset.
            self->showTracks();
            Q_EMIT self->tracksSettled();
        }(this, combined, album_.id, run, keepOnFailure, before),
        QStringLiteral("album tracks not read: "));
}

void AlbumScreenModel::reload() { loadTracks(true); }

void AlbumScreenModel::findSameTitled() {
    const quint64 run = ++runs_;
    // The former offer is dropped at once, as it belonged to a title or a library state that may
    // no longer hold.
    sameTitled_ = PageRead<QList<ks::Album>>{run};
    ks::runDetached(
        [](QPointer<AlbumScreenModel> self, CombinedBackend* from, ks::Album album, quint64 mine) -> QCoro::Task<void> {
            // The search works on its own copy of the album, so edits made meanwhile do not alter
            // it.
            QList<ks::Album> same = co_await sameTitledAlbums(from, album);
            if (!self || self->sameTitled_.run != mine) co_return;
            self->sameTitled_.done = true;
            self->sameTitled_.value = std::move(same);
            Q_EMIT self->changed();
            Q_EMIT self->sameTitledSettled();
        }(this, library(), album_, run),
        QStringLiteral("same-titled albums not read: "));
}

void AlbumScreenModel::loadMore(bool keepOnFailure) {
    const quint64 run = ++runs_;
    // The cards already shown stay up during the read. If it fails, they come back only when
    // keepOnFailure is set; otherwise the section ends up empty.
    const std::optional<QList<ks::Album>> before = more_.value;
    more_.run = run;
    more_.done = false;
    if (!album_.artistId || !library()) {
        // With no artist id or no library there is nothing to ask for. The read is marked done
        // with an empty list, and the new run number shuts out any older answer.
        more_ = PageRead<QList<ks::Album>>{run, true, QList<ks::Album>{}};
        Q_EMIT changed();
        return;
    }
    ks::runDetached(
        [](QPointer<AlbumScreenModel> self, CombinedBackend* from, QString artistId, QString albumId, quint64 mine,
           std::optional<QList<ks::Album>> orElse) -> QCoro::Task<void> {
            QList<ks::Album> albums;
            try {
                albums = newestFirst(co_await from->albumsForArtist(artistId), albumId);
            } catch (...) {
                albums = orElse.value_or(QList<ks::Album>{});
            }
            if (!self || self->more_.run != mine) co_return;
            self->more_.done = true;
            self->more_.value = std::move(albums);
            Q_EMIT self->changed();
        }(this, library(), *album_.artistId, album_.id, run, keepOnFailure ? before : std::nullopt),
        QStringLiteral("more albums not read: "));
}

void AlbumScreenModel::onLibrary() {
    if (!app_ || !library()) return;
    // The app state sends changed for other reasons too; only a new library version is worth
    // reading everything again.
    if (app_->libraryVersion() == version_) return;
    version_ = app_->libraryVersion();
    refetchAlbum();
    reload();
    findSameTitled();
    loadMore(true);
}

// The album lives on under another id, after a merge or after its tracks moved. The offer is
// replaced by a finished empty one with a new run number, so a search still under way for the old
// id cannot bring it back.
void AlbumScreenModel::onMerged(const QString& mergedId) {
    album_.id = mergedId;
    sameTitled_ = PageRead<QList<ks::Album>>{++runs_, true, QList<ks::Album>{}};
    updateTarget();
    list_->setAlbum(album_);
    Q_EMIT changed();
}

// ---- The track list.

QList<ks::Track> AlbumScreenModel::loadedTracks() const { return tracks_.value.value_or(QList<ks::Track>{}); }

void AlbumScreenModel::showTracks() {
    // The sort can be set before start has made the list; there is nothing to fill then.
    if (!list_) return;
    const QList<ks::Track> tracks = loadedTracks();
    const QList<ks::Track> shown = sortTracks(tracks, sort_);
    const QSet<QString> books = context().menu.books();
    // A book, a chosen sort order or even one book track among the others asks for the flat
    // layout. Only a plain album in its own order gets the other one.
    const bool flat = book() || !sort_.isUnsorted() ||
                      std::any_of(tracks.begin(), tracks.end(), [&books](const ks::Track& t) { return isBookTrack(t, books); });
    list_->setAlbum(album_);
    list_->show(shown, [this](qsizetype index, const std::optional<QString>& title) { return tileAt(index, title); },
                AlbumTrackLayout::of(shown, flat), label());
    Q_EMIT changed();
}

TrackTileInputs AlbumScreenModel::tileAt(qsizetype index, const std::optional<QString>& title) const {
    // The index counts rows as shown, after sorting, and not positions in tracks_.
    const QList<ks::Track>& shown = list_->tracks();
    TrackTileInputs tile;
    tile.track = shown.at(index);
    tile.title = title;
    tile.active = true;
    // In album order the row shows the track's own number if it has one. Once sorted it shows the
    // position instead, so the row at index 2 reads 3 whatever its track number is.
    tile.number = sort_.isUnsorted() && tile.track.index ? *tile.track.index : qint64(index) + 1;
    tile.striped = index % 2 == 0;
    tile.height = rowHeight;
    // The callbacks need a page they can change, while the tile itself is made from a const
    // method.
    QPointer<AlbumScreenModel> self = const_cast<AlbumScreenModel*>(this);
    tile.onEdited = [self] {
        if (self) self->reload();
    };
    const LibraryContext own = context();
    if (book()) {
        // A book is started by track id over the tracks as they were loaded, so the sort order of
        // the page does not affect how it plays.
        tile.onPlay = [own, self, id = tile.track.id] {
            if (!self) return;
            ks::runDetached(BookActions::play(own, self->album_, self->loadedTracks(), id),
                            QStringLiteral("audiobook not played: "));
        };
    } else {
        // Music plays in the order on screen: the list's tracks go to the player with the row
        // index as the starting point.
        tile.onPlay = [own, self, index] {
            if (!self || !own.player) return;
            ks::runDetached(own.player->playPicked(own.library(), self->list_->tracks(), self->label(), int(index),
                                                   self->picked(), self->album_.thumb),
                            QStringLiteral("album not played: "));
        };
    }
    return tile;
}

void AlbumScreenModel::setSort(const QVariantMap& sort) { setTrackSort(TrackHeaderModel::fromMap(sort)); }

void AlbumScreenModel::setTrackSort(const TrackSort& sort) {
    sort_ = sort;
    if (header_) header_->setSort(sort_);
    // The rows are sorted again from tracks already loaded, without waiting for the setting to be
    // stored and without a new read.
    if (AppSettings* settings = context().menu.settings)
        ks::runDetached(settings->setTrackSort(sortView, sort_), QStringLiteral("album sort not kept: "));
    showTracks();
}

// ---- Selecting and revealing.

void AlbumScreenModel::selectOnly(const QString& trackId) {
    if (!list_) return;
    // The selection is set at once, even if the rows are still being read; scrolling to the row
    // follows when reveal has what it needs.
    list_->selection().only(trackId);
    list_->selectionEdited();
    ks::runDetached(reveal(trackId), QStringLiteral("track not revealed: "));
}

// The id is taken by value because the coroutine outlives the call that started it. After each
// wait the page is checked again before its members are used.
QCoro::Task<void> AlbumScreenModel::reveal(QString trackId) {
    QPointer<AlbumScreenModel> self = this;
    // The tracks first; a failed read stops here.
    while (self && !tracks_.done) {
        const auto settled = co_await ks::nextSignal(this, &AlbumScreenModel::tracksSettled, std::chrono::milliseconds(tracksWaitMs));
        if (!settled) co_return;
    }
    if (!self || tracks_.error) co_return;
    // The same-titled offer stands above the list and moves it: wait for it, but not long.
    if (!sameTitled_.done)
        co_await ks::nextSignal(this, &AlbumScreenModel::sameTitledSettled, std::chrono::milliseconds(sameTitledWaitMs));
    if (!self) co_return;
    // After the frame that lays the rows out.
    if (QQuickItem* view = scrollView_; view && view->window()) {
        QPointer<QQuickWindow> window = view->window();
        co_await frameEnded(window.data(), ks::Clock::system(), frameWaitMs);
    }
    if (!self || !list_) co_return;
    // There is no offset for a track that is not among the rows, for example one that belongs to
    // another album; the page then stays where it is.
    const std::optional<double> offset = list_->offsetOf(trackId);
    if (!offset) co_return;
    // The offset is measured within the track section; if none was set, the scroll view stands in
    // for it.
    co_await revealRow(scrollView_, trackSection_ ? trackSection_.data() : scrollView_.data(), *offset, rowHeight);
}

// ---- What the page shows.

QString AlbumScreenModel::label() const { return album_.name(); }

QString AlbumScreenModel::title() const { return label(); }

QString AlbumScreenModel::kindLabel() const {
    if (book()) return QStringLiteral("Audiobook");
    // The book test comes first, so a compilation that counts as a book is labelled "Audiobook".
    if (album_.compilation) return QStringLiteral("Compilation");
    return QStringLiteral("Album");
}

QString AlbumScreenModel::cover() const {
    CombinedBackend* combined = library();
    if (!combined || !album_.thumb) return {};
    const std::optional<QUrl> uri = combined->imageUri(*album_.thumb, 600);
    return uri ? uri->toString() : QString();
}

QString AlbumScreenModel::libraryTag() const {
    CombinedBackend* combined = library();
    // With fewer than two libraries a tag would tell nothing apart, so it is empty.
    if (!combined || combined->libraries().size() < 2) return {};
    const QString named = combined->libraryNameOf(album_.library.id);
    // The name known to the backend goes first; the one stored in the album's record is the
    // fallback.
    return named.isEmpty() ? album_.library.name : named;
}

bool AlbumScreenModel::book() const { return hasAlbum_ && BookActions::isBook(context(), album_); }

QSet<QString> AlbumScreenModel::picked() const { return albumPick(album_); }

// Collects what the page's head shows. Year, genres and summary get a key only when there is
// something to show, and tracksLoaded tells whether the count and length keys are present.
QVariantMap AlbumScreenModel::details() const {
    QVariantMap shown;
    if (album_.year && *album_.year >= 1) shown.insert(QStringLiteral("year"), QString::number(*album_.year));
    if (!album_.genres.isEmpty()) shown.insert(QStringLiteral("genres"), album_.genres.join(QStringLiteral(", ")));
    const bool loaded = tracks_.value.has_value();
    shown.insert(QStringLiteral("tracksLoaded"), loaded);
    if (loaded) {
        const QList<ks::Track>& tracks = *tracks_.value;
        ks::Duration total{0};
        for (const ks::Track& track : tracks) total += track.duration;
        // Inserting a whole map merges its keys, so count, countWord and length stand directly
        // among the others.
        shown.insert(lengthLine(tracks.size(), total));
    }
    const TurnedOff* off = context().menu.turnedOff;
    shown.insert(QStringLiteral("off"), off && off->albumOff(album_));
    if (book()) {
        const Book made = Book::ofAlbum(album_, loadedTracks());
        QStringList parts;
        if (const std::optional<QString> narrator = made.narratedBy()) parts.append(*narrator);
        if (const std::optional<QString> series = made.seriesLine()) parts.append(*series);
        // Narrator and series are each optional; with both missing the key is there with an empty
        // text.
        shown.insert(QStringLiteral("bookLine"), parts.join(QStringLiteral(" · ")));
    }
    if (const std::optional<QString> summary = displaySummary(album_.summary)) shown.insert(QStringLiteral("summary"), *summary);
    shown.insert(QStringLiteral("ratingId"), album_.id);
    // An album without a rating gives an invalid QVariant, which keeps "not rated" apart from a
    // rating of zero.
    shown.insert(QStringLiteral("ratingFallback"), album_.rating ? QVariant(*album_.rating) : QVariant());
    return shown;
}

QStringList AlbumScreenModel::menuActions() const {
    // A book is not offered for the play queue, only for playlists.
    if (book()) return {QStringLiteral("addToPlaylist")};
    return {QStringLiteral("playNext"), QStringLiteral("addToQueue"), QStringLiteral("addToPlaylist")};
}

bool AlbumScreenModel::shelved() const {
    const Bookshelf* shelf = context().shelf;
    return shelf && shelf->find(album_.id).has_value();
}

QString AlbumScreenModel::sameTitledText() const {
    if (!sameTitled_.value || sameTitled_.value->isEmpty()) return {};
    return sameTitledLine(album_, *sameTitled_.value);
}

QString AlbumScreenModel::tracksState() const {
    // Loaded tracks win over an error, and tracksError follows the same rule, so the page does not
    // show rows and a failure together.
    if (tracks_.value) return QStringLiteral("ready");
    if (tracks_.error) return QStringLiteral("failed");
    return QStringLiteral("loading");
}

QVariantMap AlbumScreenModel::tracksError() const {
    if (!tracks_.error || tracks_.value) return {};
    const FxErrorText text = FxErrorText::of(tracks_.error);
    return {{QStringLiteral("title"), text.title}, {QStringLiteral("hint"), text.hint}};
}

QString AlbumScreenModel::released() const {
    if (!album_.year || *album_.year < 1) return {};
    return QStringLiteral("Released ") + QString::number(*album_.year);
}

QVariantList AlbumScreenModel::moreAlbums() const {
    QVariantList albums;
    // An edit can take the artist id away; the albums read for the former artist are then not
    // shown.
    if (!album_.artistId || !more_.value) return albums;
    CombinedBackend* combined = library();
    for (const ks::Album& album : *more_.value) {
        QVariantMap shown = albumMap(album);
        const std::optional<QUrl> cover = combined && album.thumb ? combined->imageUri(*album.thumb, 400) : std::nullopt;
        shown.insert(QStringLiteral("cover"), cover ? cover->toString() : QString());
        albums.append(shown);
    }
    return albums;
}

// Brings the play target in line with album_. It has to run after each change of the record or of
// its turned-off state, because thumb, radio seed and menu entries are copied into the target
// here.
void AlbumScreenModel::updateTarget() {
    const LibraryContext& own = context();
    // The target takes its label when it is made, so a new title needs a new target. Otherwise the
    // same one is kept and only its fields are renewed.
    if (!target_ || target_->label() != label()) {
        QPointer<AlbumScreenModel> self = this;
        TrackLoader load = [self]() -> QCoro::Task<QList<ks::Track>> {
            // The tracks are looked up when the target is played, so it gets the ones loaded by
            // then and not those of the moment it was made.
            co_return self ? self->loadedTracks() : QList<ks::Track>{};
        };
        target_ = std::make_unique<PlayTarget>(own, std::move(load), label());
    }
    const bool isBook = book();
    target_->picked = picked();
    target_->thumb = album_.thumb;
    // A book has no radio, and it needs no entry for playing it as a book.
    target_->radio = isBook ? std::nullopt : std::optional<ks::RadioSeed>(ks::RadioSeed::album(album_));
    // Emptied first, since the entries would pile up with each call.
    target_->menuExtra.clear();
    if (!isBook) target_->menuExtra.append(BookActions::playAsBookEntry(own, album_));
    std::optional<OffItem> artist;
    // Turning off the artist needs an id, so an album whose artist has none offers only itself.
    if (album_.artistId) artist = OffItem{ks::ItemKind::artist, *album_.artistId, album_.artistName, std::nullopt, std::nullopt};
    target_->menuExtra.append(turnOffEntry(own.menu, OffItem::album(album_), std::nullopt, artist));

    QPointer<AlbumScreenModel> self = this;
    target_->menuTail.clear();
    FxMenuEntry editEntry{.label = QStringLiteral("Edit metadata…"), .icon = QStringLiteral("pencil"), .shortcut = QStringLiteral("E")};
    editEntry.onTap = [self] {
        if (self) self->edit();
    };
    FxMenuEntry tracksEntry{.label = QStringLiteral("Edit tracks…"), .icon = QStringLiteral("list")};
    tracksEntry.onTap = [self] {
        if (self) self->editTracks();
    };
    target_->menuTail = {editEntry, tracksEntry};
    // The entry depends on the backend that owns this album, as not each of them can fix a match.
    if (CombinedBackend* combined = library(); combined && ownerFor(*combined, album_.id).canFixMatch()) {
        FxMenuEntry fix{.label = QStringLiteral("Fix match…"), .icon = QStringLiteral("wrench")};
        ItemEditors* editors = own.menu.editors;
        fix.onTap = [editors, self] {
            if (editors && self) editors->fixMatch(self->album_);
        };
        target_->menuTail.append(fix);
    }
}

// ---- Actions.

void AlbumScreenModel::playAsBook() {
    ks::runDetached(BookActions::play(context(), album_, loadedTracks()), QStringLiteral("audiobook not played: "));
}

void AlbumScreenModel::toggleShelf() {
    // Nothing happens until tracks are there, as after a failed read or while the first one runs.
    if (loadedTracks().isEmpty()) return;
    if (const std::optional<FxMenuEntry> entry = BookActions::shelfEntry(context(), album_); entry && entry->onTap)
        entry->onTap();
}

void AlbumScreenModel::merge() {
    ItemEditors* editors = context().menu.editors;
    if (!editors || !sameTitled_.value || sameTitled_.value->isEmpty()) return;
    QPointer<AlbumScreenModel> self = this;
    // Both callbacks may come after the page has closed, so they hold it weakly.
    const auto merged = [self](const QString& id) {
        if (self) self->onMerged(id);
    };
    const auto running = [self](bool merging) {
        // Only a real switch of the flag is announced to the page.
        if (!self || self->merging_ == merging) return;
        self->merging_ = merging;
        Q_EMIT self->changed();
    };
    editors->mergeAlbums(album_, *sameTitled_.value, merged, running);
}

void AlbumScreenModel::openAlbum(const QVariantMap& album) {
    if (const std::optional<ks::Album> record = albumFrom(album))
        app::openAlbum(qobject_cast<ShellNavigator*>(navigator_), *record);
}

void AlbumScreenModel::openArtistRef(const QVariantMap& ref) {
    const LibraryContext& own = context();
    ks::ArtistRef artist{ref.value(QStringLiteral("name")).toString(), std::nullopt};
    // A reference without an id is still usable: the artist is then passed on by name alone.
    if (const QVariant id = ref.value(QStringLiteral("id")); id.isValid() && !id.isNull()) artist.id = id.toString();
    QPointer<QObject> navigator = navigator_;
    // The context is copied because opening may finish after this call, when a reference into the
    // pages could have gone.
    const LibraryContext context = own;
    const ArtistOpen open = [context, navigator](const ks::Artist& found) {
        if (context.openArtist) context.openArtist(found, [navigator] { return navigator.data(); });
    };
    ks::runDetached(app::openArtistRef(own.menu, album_.library, artist, open), QStringLiteral("artist not opened: "));
}

void AlbumScreenModel::seeAll() {
    // The artist's page is opened from the fields of the album, with no read in between, and the
    // id is the one part that has to exist.
    if (!album_.artistId) return;
    ks::Artist artist;
    artist.id = *album_.artistId;
    artist.name = album_.artistName;
    artist.sortName = album_.artistName;
    artist.library = album_.library;
    app::openArtist(qobject_cast<ShellNavigator*>(navigator_), artist);
}

QString AlbumScreenModel::heading() const { return album_.artistName + QStringLiteral(" · ") + album_.title; }

void AlbumScreenModel::edit() { ks::runDetached(editAlbum(), QStringLiteral("album not edited: ")); }

void AlbumScreenModel::editTracks() { ks::runDetached(editAlbumTracks(), QStringLiteral("tracks not edited: ")); }

// Tells whether the page still exists, not whether the tracks arrived: after a timeout or a failed
// read it gives true as well, and callers go on with whatever is loaded.
QCoro::Task<bool> AlbumScreenModel::untilTracksRead() {
    QPointer<AlbumScreenModel> self = this;
    while (self && !tracks_.done) {
        const auto settled = co_await ks::nextSignal(this, &AlbumScreenModel::tracksSettled, std::chrono::milliseconds(tracksWaitMs));
        if (!settled) break;
    }
    co_return bool(self);
}

QCoro::Task<void> AlbumScreenModel::editAlbum() {
    QPointer<AlbumScreenModel> self = this;
    if (!co_await untilTracksRead()) co_return;
    const QList<ks::Track> tracks = loadedTracks();
    ItemEditors* editors = context().menu.editors;
    if (!editors) co_return;
    QList<EditTarget> trackTargets;
    for (const ks::Track& track : tracks) trackTargets.append(EditTarget::ofTrack(track));
    // Braced lists stay out of the awaited call (GCC 12 cannot build them there).
    const QList<EditTarget> albumTargets{EditTarget::ofAlbum(album_)};
    // No values means that there is nothing to apply, and the page is left as it was.
    const std::optional<ks::MetadataValues> values =
        co_await editors->showEditMetadata(heading(), ks::ItemKind::album, albumTargets, trackTargets);
    if (!values || !self) co_return;
    // Taken before the edit is applied, to see afterwards whether the artist changed.
    const std::optional<QString> artistBefore = album_.artistId;
    // Has to come before reload, which reads the tracks by album_.id: an edit can move them to an
    // album with another id.
    const bool moved = co_await followAlbum(tracks);
    if (!self) co_return;
    reload();
    // Applied over album_ as followAlbum left it, so the new id is kept and the edited fields show
    // at once.
    album_ = edited(album_, *values);
    updateTarget();
    list_->setAlbum(album_);
    Q_EMIT changed();
    findSameTitled();
    if (album_.artistId != artistBefore) loadMore(false);
    // After a move the page holds the old record under a new id, so the full record is read from
    // the library.
    if (moved) refetchAlbum();
}

QCoro::Task<void> AlbumScreenModel::editAlbumTracks() {
    QPointer<AlbumScreenModel> self = this;
    if (!co_await untilTracksRead()) co_return;
    const QList<ks::Track> tracks = loadedTracks();
    ItemEditors* editors = context().menu.editors;
    // Unlike the album editor, this one has nothing to work on without tracks.
    if (!editors || tracks.isEmpty()) co_return;
    QList<EditTarget> targets;
    for (const ks::Track& track : tracks) targets.append(EditTarget::ofTrack(track));
    const QList<EditTarget> noTracks;
    const std::optional<ks::MetadataValues> values =
        co_await editors->showEditMetadata(heading(), ks::ItemKind::track, targets, noTracks);
    if (!values || !self) co_return;
    const bool moved = co_await followAlbum(tracks);
    if (!self) co_return;
    // The values belong to the tracks and are not written into album_; the rows get them from this
    // read.
    reload();
    if (moved) refetchAlbum();
}

// Finds out whether the album's tracks now belong to another album, by reading the first of them
// again. If the page shows album 12 and that track comes back with album 31, onMerged(31) moves
// the page there and the answer is true.
QCoro::Task<bool> AlbumScreenModel::followAlbum(QList<ks::Track> tracks) {
    QPointer<AlbumScreenModel> self = this;
    CombinedBackend* combined = library();
    if (tracks.isEmpty() || !combined) co_return false;
    std::optional<QString> albumId;
    try {
        const QStringList ids{tracks.first().id};
        const QList<ks::Track> fresh = co_await combined->tracksById(ids);
        if (!fresh.isEmpty()) albumId = fresh.first().albumId;
    } catch (...) {
        // If the track cannot be read, the page stays with the id it has.
        co_return false;
    }
    // A track that came back without an album id counts as not moved.
    if (!self || !albumId || *albumId == album_.id) co_return false;
    onMerged(*albumId);
    co_return true;
}

} // namespace app
