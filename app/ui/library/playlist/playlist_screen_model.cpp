/*
 * Runs a playlist page: it reads the entries, orders and filters them into rows, and sends edits
 * to the library. Work begins in start, once both the pages and the playlist are set. Changes of
 * entries, sort, filter or rules lead to rebuild, which works out facts_ and hands the rows to
 * list_. Row edits are shown first and written afterwards, and counters (reads_, generation_,
 * feeds_) tell a late coroutine that a newer one has taken over. As the page can go during an
 * await, coroutines hold it through a QPointer and test it after resuming.
 */
#include "app/ui/library/playlist/playlist_screen_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/smart/smart_playlists.h"
#include "app/state/app_settings.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/track_ordering.h"
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/fx/controls/fx_error_text.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/fx/rows/track_columns_menu.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/playlist/playlist_suggestions_model.h"
#include "app/ui/smart_editor/smart_library.h"
#include "app/windows/frame_wait.h"
#include "ks_core/base/count_text.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/picked_file.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace app {

namespace {

// The key the sort is saved under. It holds no playlist id, so playlist pages share one remembered
// sort.
const QString sortView = QStringLiteral("playlist");

QString tracksWord(qsizetype count) { return ks::countText(count, QStringLiteral("track"), QStringLiteral("tracks")); }

} // namespace

// Pages enter this list in start and leave it in the destructor, so the raw pointers in it belong
// to living pages.
QList<PlaylistScreenModel*>& livePlaylistPages() {
    static QList<PlaylistScreenModel*> pages;
    return pages;
}

// Several pages of one navigator can be alive at once, the lower ones covered by the top one.
// Matching the navigator alone is therefore not enough; isTopPage picks the page in front.
std::optional<SearchHere> playlistSearchHere(QObject* navigator) {
    if (!navigator) return std::nullopt;
    for (PlaylistScreenModel* page : livePlaylistPages())
        if (page->pageNavigator() == navigator && page->isTopPage()) return page->searchHere();
    return std::nullopt;
}

// ---- Rules.

QString PlaylistPageFacts::countLine() const {
    // With 12 rows of which 5 are visible this gives "5 of 12 tracks"; with none hidden, just "12
    // tracks". The length that follows is that of the visible tracks in both cases.
    const qsizetype all = rows.size();
    const QString count = hidden > 0 ? QString::number(visible.size()) + QStringLiteral(" of ") + tracksWord(all)
                                     : tracksWord(visible.size());
    return count + QStringLiteral(", ") + formatLength(length);
}

// The rules order tracks, but the page needs entries with their itemId, so each track's rank is
// looked up by id and applied to the entries. When a track stands in the playlist twice, both
// entries get the same rank and the stable sort leaves them in playlist order.
QList<ks::PlaylistItem> PlaylistScreenModel::byRules(const QList<ks::PlaylistItem>& items, const SmartRules& rules) {
    QList<ks::Track> tracks;
    tracks.reserve(items.size());
    for (const ks::PlaylistItem& item : items) tracks.append(item.track);
    const QList<ks::Track> order = rules.order(tracks);
    QHash<QString, qsizetype> place;
    for (qsizetype i = 0; i < order.size(); ++i) place.insert(order[i].id, i);
    // Positions are sorted rather than the entries themselves. For entries A, B, C and a rule
    // order of C, A, B the ranks are 1, 2, 0, and the positions 0, 1, 2 become 2, 0, 1.
    std::vector<qsizetype> positions(std::size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) positions[std::size_t(i)] = i;
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        return place.value(items[a].track.id) < place.value(items[b].track.id);
    });
    QList<ks::PlaylistItem> sorted;
    sorted.reserve(items.size());
    for (qsizetype position : positions) sorted.append(items[position]);
    return sorted;
}

QList<ks::PlaylistItem> PlaylistScreenModel::ordered(const QList<ks::PlaylistItem>& items,
                                                     const std::optional<SmartRules>& rules, const TrackSort& sort) {
    // Under random rules the entries keep the playlist's own order. Otherwise the rules' order is
    // laid down first and the header's sort is applied on top of it.
    QList<ks::PlaylistItem> rows = rules && rules->sort != SmartSort::random ? byRules(items, *rules) : items;
    return sortTracksBy(rows, [](const ks::PlaylistItem& item) -> const ks::Track& { return item.track; }, sort);
}

// Depends on its arguments alone and reads no page state. `items` without a value means they are
// not read yet: the result then has its flags and description but no rows. `selected` without a
// value means no library filter.
PlaylistPageFacts PlaylistScreenModel::factsOf(const ks::Playlist& playlist,
                                               const std::optional<QList<ks::PlaylistItem>>& items,
                                               const std::optional<SmartRules>& rules, const TrackSort& sort,
                                               const std::optional<QSet<QString>>& selected) {
    PlaylistPageFacts facts;
    facts.rules = rules;
    // Rules decide the entries, so a ruled playlist takes no manual adding or removing, yet its
    // name and cover can still be edited. A playlist with the `smart` flag allows neither.
    facts.canAdd = !playlist.smart && !rules;
    facts.canEdit = !playlist.smart;
    facts.description = rules ? std::optional<QString>(rules->describe()) : SmartRules::withoutRules(playlist.summary);
    if (facts.description && facts.description->trimmed().isEmpty()) facts.description.reset();
    if (!items) return facts;
    facts.rows = ordered(*items, rules, sort);
    // Library id to index in perLibrary, so one pass is enough and libraries stay in order of
    // first appearance. Rows from X, Y, X give X with 2 and then Y with 1.
    QHash<QString, qsizetype> libraryAt;
    for (const ks::PlaylistItem& row : std::as_const(facts.rows)) {
        const ks::Track& track = row.track;
        if (!selected || selected->contains(track.library.id)) {
            facts.visible.append(track);
            facts.length += track.duration;
        }
        // Counted for hidden rows too, so that a library switched off in the filter still appears
        // with its count, dimmed.
        const auto found = libraryAt.constFind(track.library.id);
        if (found == libraryAt.constEnd()) {
            libraryAt.insert(track.library.id, facts.perLibrary.size());
            facts.perLibrary.append({track.library, 1});
        } else {
            ++facts.perLibrary[*found].rows;
        }
    }
    facts.hidden = int(facts.rows.size() - facts.visible.size());
    return facts;
}

// `to` is the index the entry has after the move: from 0 to 2 turns A, B, C into B, C, A.
// Positions out of range, or equal ones, give the list back unchanged, which also covers an empty
// list.
QList<ks::PlaylistItem> PlaylistScreenModel::moved(QList<ks::PlaylistItem> items, qsizetype from, qsizetype to) {
    if (from < 0 || from >= items.size() || to < 0 || to >= items.size() || from == to) return items;
    items.move(from, to);
    return items;
}

// Called on a worker thread by readCover, so it must not touch page state. Failures of the file
// read are turned into sentences fit for a toast; handlers are tried in order, so the general
// ks::Error one stands last.
QByteArray PlaylistScreenModel::coverBytes(const QString& path) {
    QByteArray bytes;
    try {
        // Opening a named pipe waits for a writer, and a device may never end: only a regular
        // file (or a link to one) is opened.
        bytes = ks::readPickedFile(path, coverLimitBytes);
    } catch (const ks::PickedFileTooLarge&) {
        throw ks::Error(QStringLiteral("The picture is larger than 10 MB."));
    } catch (const ks::NotARegularFile&) {
        throw ks::Error(QStringLiteral("\u201c%1\u201d is not an ordinary file, so it can\u2019t be a cover.")
                            .arg(QFileInfo(path).fileName()));
    } catch (const ks::Error&) {
        throw ks::Error(QStringLiteral("The picture could not be read."));
    }
    // Decoding is only a test that the file is a picture. The bytes go back as read, so the cover
    // is not encoded again. QImage, unlike QPixmap, may be used off the UI thread.
    QImage decoded;
    if (bytes.isEmpty() || !decoded.loadFromData(bytes) || decoded.isNull())
        throw ks::Error(QStringLiteral("The file is not a picture that can be shown."));
    return bytes;
}

namespace {

// What reading a cover on the worker gave: its bytes, or the sentence why not.
struct CoverRead {
    QByteArray bytes;
    // Empty on success; readCover takes any other text as a failure.
    QString failure;
};

} // namespace

// A failure crosses from the worker as text and is thrown again on the awaiting side, where guard
// shows it. The path is captured by value because the worker has no claim on this coroutine's
// frame.
QCoro::Task<QByteArray> PlaylistScreenModel::readCover(QString path) {
    // Named before it is awaited: see the coroutine notes of the project.
    QFuture<CoverRead> reading = QtConcurrent::run([path] {
        try {
            return CoverRead{coverBytes(path), {}};
        } catch (...) {
            return CoverRead{{}, ks::messageOf(std::current_exception())};
        }
    });
    CoverRead read = co_await reading;
    if (!read.failure.isEmpty()) throw ks::Error(read.failure);
    co_return read.bytes;
}

// ---- Inputs and start.

PlaylistScreenModel::PlaylistScreenModel(QObject* parent) : QObject(parent) {}

// A page that never got through start was never listed.
PlaylistScreenModel::~PlaylistScreenModel() {
    if (live_) livePlaylistPages().removeAll(this);
}

// Only the first non-null value is taken. Later ones are ignored, because start ties the page's
// models and connections to these pages.
void PlaylistScreenModel::setPages(LibraryPages* pages) {
    if (pages_ || !pages) return;
    pages_ = pages;
    Q_EMIT inputsChanged();
    // May fire before start has run: list_ is still null then and rebuild returns at once.
    connect(pages_, &LibraryPages::contextChanged, this, [this] {
        if (list_) list_->setContext(context());
        rebuild();
    });
    start();
}

QVariantMap PlaylistScreenModel::playlistData() const { return hasPlaylist_ ? playlistMap(playlist_) : QVariantMap(); }

void PlaylistScreenModel::setPlaylist(const QVariantMap& playlist) {
    if (hasPlaylist_) return; // the page keeps its own copy from now on
    const std::optional<ks::Playlist> record = playlistFrom(playlist);
    // A map that gives no record leaves hasPlaylist_ false, so a later call can still supply the
    // playlist.
    if (!record) return;
    playlist_ = *record;
    hasPlaylist_ = true;
    Q_EMIT changed();
    start();
}

void PlaylistScreenModel::setSelect(const QStringList& trackIds) {
    if (selectApplied_ || trackIds == select_) return;
    select_ = trackIds;
    Q_EMIT inputsChanged();
    // Given after the items were read: selected now.
    if (items_) applySelect();
}

// Marked as applied even if no row matches, so that a later read of the entries does not take over
// a selection the user has made since.
void PlaylistScreenModel::applySelect() {
    if (selectApplied_ || select_.isEmpty()) return;
    selectApplied_ = true;
    selectTracks(QSet<QString>(select_.begin(), select_.end()));
}

// The depth is noted at this moment and isTopPage compares against it later, so the navigator has
// to be set while this page is the topmost one. If the page was put there at depth 3 and another
// is pushed, the depth reads 4 and this page is no longer on top.
void PlaylistScreenModel::setNavigator(QObject* navigator) {
    if (navigator_ == navigator) return;
    navigator_ = navigator;
    depth_ = navigator ? navigator->property("depth").toInt() : 0;
    Q_EMIT inputsChanged();
}

void PlaylistScreenModel::setScrollView(QQuickItem* view) {
    if (scrollView_ == view) return;
    scrollView_ = view;
    Q_EMIT inputsChanged();
}

void PlaylistScreenModel::setRowsTop(double top) {
    // qFuzzyCompare measures relative difference, which breaks down next to 0. Adding 1 to both
    // sides lets a top of 0 match one that is off by a rounding error.
    if (qFuzzyCompare(rowsTop_ + 1, top + 1)) return;
    rowsTop_ = top;
    Q_EMIT inputsChanged();
}

// Before the pages are set a static empty context is returned, so callers always get a valid
// reference; they still have to test the pointers in it.
const LibraryContext& PlaylistScreenModel::context() const {
    static const LibraryContext none;
    return pages_ ? pages_->context() : none;
}

CombinedBackend* PlaylistScreenModel::library() const { return context().library(); }

// The menu's store comes first and the pages' own store is the fallback. Null before the pages are
// set.
PlaylistsStore* PlaylistScreenModel::store() const {
    if (PlaylistsStore* own = context().menu.playlists) return own;
    return pages_ ? pages_->stores().playlists : nullptr;
}

bool PlaylistScreenModel::isTopPage() const {
    if (!navigator_) return false;
    return navigator_->property("depth").toInt() == depth_;
}

// Called by both setPages and setPlaylist; whichever comes second gets past the guard, so QML may
// set the two in either order. started_ makes sure that models and connections are made once.
void PlaylistScreenModel::start() {
    if (started_ || !hasPlaylist_ || !pages_) return;
    started_ = true;
    live_ = true;
    livePlaylistPages().append(this);

    const LibraryContext& own = context();
    list_ = std::make_unique<TrackListModel>(own);
    header_ = std::make_unique<TrackHeaderModel>(own.menu.settings, own.library());
    // Taken over before the first rebuild, so that the rows do not appear in one order and then
    // jump to another.
    if (own.menu.settings) sort_ = savedSort(*own.menu.settings, own.library(), sortView);
    header_->setSort(sort_);
    // Capturing `this` unguarded is fine here because the page owns list_.
    list_->onSelectionChanged = [this] { Q_EMIT changed(); };
    updateTarget();
    Q_EMIT inputsChanged();

    if (PlaylistsStore* playlists = store()) {
        // Starts from what the store lists now, so that checkGone does not report a playlist gone
        // that a loaded store never listed.
        wasListed_ = std::any_of(playlists->visible().begin(), playlists->visible().end(),
                                 [this](const ks::Playlist& p) { return p.id == playlist_.id; });
        connect(playlists, &PlaylistsStore::changed, this, &PlaylistScreenModel::checkGone);
    }
    if (LibraryFilter* filter = own.menu.filter) connect(filter, &LibraryFilter::changed, this, &PlaylistScreenModel::rebuild);
    if (SmartPlaylists* smart = own.menu.smart) connect(smart, &SmartPlaylists::changed, this, &PlaylistScreenModel::rebuild);
    // Runs before any entry is read, so the title, description and permissions are there while the
    // state is still "loading".
    rebuild();

    QPointer<PlaylistScreenModel> self = this;
    // The page is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures live in the closure, which is destroyed when start returns. The order counts
    // too: applySelect needs the rows reload brings, and keepToRules may read the entries a second
    // time.
    auto opening = [](QPointer<PlaylistScreenModel> page) -> QCoro::Task<void> {
        co_await page->reload();
        if (!page) co_return;
        page->applySelect();
        co_await page->keepToRules();
    };
    ks::runDetached(opening(self), QStringLiteral("playlist not opened: "));
}

// ---- Reading and keeping up.

std::optional<QSet<QString>> PlaylistScreenModel::selectedLibraries() const {
    const LibraryFilter* filter = context().menu.filter;
    const std::optional<TextSet> selected = filter ? filter->selected() : std::nullopt;
    // An empty selection is treated like no filter, so that all libraries show rather than none.
    if (!selected || selected->isEmpty()) return std::nullopt;
    const QStringList ids = selected->items();
    return QSet<QString>(ids.begin(), ids.end());
}

std::optional<SmartRules> PlaylistScreenModel::rules() const {
    const LibraryContext& own = context();
    if (!own.menu.smart || !own.library()) return std::nullopt;
    return own.menu.smart->rulesOf(*own.library(), playlist_);
}

// Reads can overlap and end out of order, so each takes a number. If read 1 ends after read 2 has
// begun, reads_ is 2 and read 1 drops its result, a failure included, without emitting
// itemsSettled; read 2 does that when it ends.
QCoro::Task<void> PlaylistScreenModel::reload() {
    QPointer<PlaylistScreenModel> self = this;
    CombinedBackend* combined = library();
    const quint64 read = ++reads_;
    const QString id = playlist_.id;
    std::optional<QList<ks::PlaylistItem>> items;
    // The exception is stored and dealt with below, so that success and failure pass the same test
    // for a stale read first.
    std::exception_ptr failure;
    try {
        if (!combined) throw ks::Error(QStringLiteral("No library is connected."));
        items = co_await combined->playlistItems(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || read != reads_) co_return;
    if (failure) {
        // items_ is left alone, but pageState looks at error_ first and reports "failed" until a
        // later reload succeeds.
        error_ = failure;
        Q_EMIT changed();
        Q_EMIT itemsSettled();
        co_return;
    }
    error_ = nullptr;
    if (PlaylistsStore* playlists = store()) playlists->noteItems(id, *items);
    // Tested again because the store's code has just run, and showItems uses members.
    if (!self) co_return;
    showItems(std::move(*items));
    Q_EMIT itemsSettled();
}

// Brings a ruled playlist up to date after opening. It reads the library, lets SmartPlaylists
// refresh the entries, and reloads the entries and the store only if that reports a change.
// Without rules, library or pages it does nothing.
QCoro::Task<void> PlaylistScreenModel::keepToRules() {
    QPointer<PlaylistScreenModel> self = this;
    const std::optional<SmartRules> ruled = rules();
    CombinedBackend* combined = library();
    SmartPlaylists* smart = context().menu.smart;
    if (!ruled || !combined || !smart || !pages_) co_return;
    // While this is set, editRules refuses to open, because the refresh is working from the rules
    // read above.
    refreshing_ = true;
    Q_EMIT changed();
    try {
        QCoro::Task<SmartLibrary> reading = smartLibrary(*combined, pages_->libraryVersion());
        SmartLibrary library = co_await std::move(reading);
        if (self) {
            const bool moved = co_await smart->refresh(*combined, playlist_, *ruled, library.albums, library.tracks);
            if (self && moved) {
                co_await reload();
                if (self)
                    if (PlaylistsStore* playlists = store()) co_await playlists->load(*combined, true);
            }
        }
    } catch (...) {
        // Only logged, with no toast and no error state: the entries already read stay usable.
        ks::debugLog(QStringLiteral("smart playlist not brought up to date: ") + ks::messageOf(std::current_exception()));
    }
    if (!self) co_return;
    refreshing_ = false;
    Q_EMIT changed();
}

// Follows the store. It emits gone when a playlist that counted as listed is missing from a loaded
// store, and otherwise takes over a changed title or description.
void PlaylistScreenModel::checkGone() {
    PlaylistsStore* playlists = store();
    if (!playlists) return;
    const auto& listedNow = playlists->visible();
    const auto found = std::find_if(listedNow.begin(), listedNow.end(),
                                    [this](const ks::Playlist& p) { return p.id == playlist_.id; });
    const bool listed = found != listedNow.end();
    const bool wasListed = wasListed_;
    // A store that is not loaded proves nothing, so the playlist counts as listed meanwhile. If it
    // is missing during a load and back afterwards, nothing is emitted; if it is still missing
    // once loaded, gone is.
    wasListed_ = listed || !playlists->isLoaded();
    if (wasListed && !listed && playlists->isLoaded()) {
        Q_EMIT gone();
        return;
    }
    if (listed && (found->title != playlist_.title || found->summary != playlist_.summary)) {
        // New rules travel in the description: the entries may have followed them.
        const bool describedAnew = found->summary != playlist_.summary;
        playlist_ = *found;
        updateTarget();
        rebuild();
        if (describedAnew) ks::runDetached(reload(), QStringLiteral("playlist not read again: "));
    }
}

// When the store has no playlist with this id, playlist_ stays as it is.
void PlaylistScreenModel::takeStoreCopy() {
    PlaylistsStore* playlists = store();
    if (!playlists) return;
    for (const ks::Playlist& p : playlists->all())
        if (p.id == playlist_.id) {
            playlist_ = p;
            updateTarget();
            rebuild();
            return;
        }
}

void PlaylistScreenModel::added() {
    takeStoreCopy();
    ks::runDetached(reload(), QStringLiteral("playlist not read again: "));
}

// Reads the entries again after a row edit, so that the page shows what the library holds. Unlike
// reload it sets no error and emits no itemsSettled: if the read fails, the rows on screen simply
// stay.
QCoro::Task<void> PlaylistScreenModel::readNames(quint64 generation) {
    QPointer<PlaylistScreenModel> self = this;
    CombinedBackend* combined = library();
    if (!combined) co_return;
    const QString id = playlist_.id;
    QList<ks::PlaylistItem> items;
    try {
        items = co_await combined->playlistItems(id);
    } catch (...) {
        co_return;
    }
    // A newer edit has its own read to come.
    if (!self || generation != generation_) co_return;
    showItems(std::move(items));
}

// ---- What the page shows.

void PlaylistScreenModel::showItems(QList<ks::PlaylistItem> items) {
    items_ = std::move(items);
    // Rebuilt before itemsChanged goes out, so that listeners find facts_ in step with items_.
    rebuild();
    feedSuggestions();
    Q_EMIT itemsChanged();
}

PlaylistSuggestionsModel* PlaylistScreenModel::suggestions() const { return suggestions_.data(); }

// The model may come before or after the entries. feedSuggestions is called from both places and
// returns until both are there.
void PlaylistScreenModel::setSuggestions(PlaylistSuggestionsModel* suggestions) {
    if (suggestions_ == suggestions) return;
    suggestions_ = suggestions;
    Q_EMIT inputsChanged();
    feedSuggestions();
}

void PlaylistScreenModel::feedSuggestions() {
    if (!suggestions_ || !items_) return;
    // The block stands below the rows and works out its seed artists from every track: it gets
    // them once the window has drawn the rows, so that a long playlist shows its rows first.
    auto feed = [](QPointer<PlaylistScreenModel> self, quint64 mine) -> QCoro::Task<void> {
        if (QQuickItem* view = self->scrollView_.data(); view && view->window()) {
            QPointer<QQuickWindow> window = view->window();
            co_await frameEnded(window.data(), ks::Clock::system(), frameWaitMs);
        }
        // Only the latest feed goes on: after two quick edits feed 1 finds feeds_ at 2 and stops.
        // The tracks are collected after the wait, so they come from the items_ of that moment.
        if (!self || mine != self->feeds_ || !self->suggestions_ || !self->items_) co_return;
        QList<ks::Track> tracks;
        tracks.reserve(self->items_->size());
        for (const ks::PlaylistItem& item : std::as_const(*self->items_)) tracks.append(item.track);
        self->suggestions_->setTracks(std::move(tracks));
    };
    ks::runDetached(feed(this, ++feeds_), QStringLiteral("playlist suggestions not given their tracks: "));
}

// Works everything out anew from playlist_, items_, the rules, the sort and the filter. facts_ has
// to be replaced before list_->show, because tileAt takes its rows from facts_ by index. Hidden
// rows are passed along too, so an index means the same entry in list_, rowTracks_ and
// facts_.rows.
void PlaylistScreenModel::rebuild() {
    if (!started_) return;
    facts_ = factsOf(playlist_, items_, rules(), sort_, selectedLibraries());
    QList<ks::Track> tracks;
    tracks.reserve(facts_.rows.size());
    for (const ks::PlaylistItem& row : std::as_const(facts_.rows)) tracks.append(row.track);
    rowTracks_ = tracks;
    list_->show(tracks, [this](qsizetype index, const std::optional<QString>&) { return tileAt(index); }, {}, playlist_.title);
    Q_EMIT changed();
}

bool PlaylistScreenModel::available(const ks::Track& track) const {
    const std::optional<QSet<QString>> selected = selectedLibraries();
    return !selected || selected->contains(track.library.id);
}

// Turns an index among the rows into a position in facts_.visible. With rows from libraries X, Y,
// X, X and only X selected, row 3 has two available rows before it and so sits at position 2.
int PlaylistScreenModel::visibleBefore(qsizetype index) const {
    int count = 0;
    for (qsizetype i = 0; i < index && i < facts_.rows.size(); ++i)
        if (available(facts_.rows[i].track)) ++count;
    return count;
}

// `position` counts in facts_.visible, not in the rows; callers convert it with visibleBefore.
void PlaylistScreenModel::playVisibleAt(int position) const {
    const LibraryContext& own = context();
    if (!own.player) return;
    ks::runDetached(own.player->playPicked(own.library(), facts_.visible, playlist_.title, position, {}, playlist_.thumb),
                    QStringLiteral("playlist not played: "));
}

// Builds the inputs of one row from facts_. The callbacks run later and may find the page gone, so
// they hold a QPointer; the const_cast is there because they change the page while this method is
// const.
TrackTileInputs PlaylistScreenModel::tileAt(qsizetype index) const {
    const ks::PlaylistItem& row = facts_.rows.at(index);
    TrackTileInputs tile;
    tile.track = row.track;
    tile.active = available(row.track);
    tile.number = qint64(index) + 1;
    tile.striped = index % 2 == 0;
    tile.height = rowHeight;
    tile.showArt = true;
    QPointer<PlaylistScreenModel> self = const_cast<PlaylistScreenModel*>(this);
    tile.onPlay = [self, index] {
        // Converted when the row is played, not when the tile is made, so a filter changed in
        // between is taken into account.
        if (self) self->playVisibleAt(self->visibleBefore(index));
    };
    tile.onEdited = [self] {
        if (self) ks::runDetached(self->reload(), QStringLiteral("playlist not read again: "));
    };
    if (facts_.canAdd) {
        FxMenuEntry removeOne{.label = QStringLiteral("Remove from playlist"), .icon = QStringLiteral("circleMinus")};
        removeOne.destructive = true;
        // Captures the entry and not its index, so that a rebuild while the menu is open cannot
        // make it remove a different row.
        removeOne.onTap = [self, item = row] {
            if (self) self->remove(item);
        };
        tile.extraEntries = {removeOne};
        tile.selectionTail = [self](const QList<ks::Track>& selected) -> QList<FxMenuEntry> {
            if (!self) return {};
            FxMenuEntry removeSome{.label = QStringLiteral("Remove %1 from playlist").arg(selected.size()),
                                   .icon = QStringLiteral("circleMinus")};
            removeSome.destructive = true;
            removeSome.onTap = [self] {
                if (!self || !self->list_) return;
                // Looked up at the tap. The selection knows tracks, not entries, so a selected
                // track that stands in the playlist twice loses both entries.
                QSet<QString> doomed;
                for (const ks::PlaylistItem& item : std::as_const(self->facts_.rows))
                    if (self->list_->selection().contains(item.track)) doomed.insert(item.itemId);
                self->removeMany(doomed);
            };
            return {removeSome};
        };
    }
    return tile;
}

QString PlaylistScreenModel::kindLabel() const {
    return playlist_.smart || facts_.rules ? QStringLiteral("Smart playlist") : QStringLiteral("Playlist");
}

QString PlaylistScreenModel::cover() const {
    CombinedBackend* combined = library();
    if (!combined || !playlist_.thumb) return {};
    const std::optional<QUrl> uri = combined->imageUri(*playlist_.thumb, 600);
    return uri ? uri->toString() : QString();
}

QVariantList PlaylistScreenModel::libraries() const {
    QVariantList shown;
    // A breakdown is of use only with two or more libraries; below that the list stays empty.
    if (facts_.perLibrary.size() < 2) return shown;
    const std::optional<QSet<QString>> selected = selectedLibraries();
    CombinedBackend* combined = library();
    for (const PlaylistPageFacts::LibraryCount& entry : facts_.perLibrary) {
        const QString named = combined ? combined->libraryNameOf(entry.library.id) : QString();
        // The name the combined library gives comes first; the one stored with the track is used
        // when that is empty.
        shown.append(QVariantMap{{QStringLiteral("name"), named.isEmpty() ? entry.library.name : named},
                                 {QStringLiteral("colour"), libraryColor(combined, entry.library)},
                                 {QStringLiteral("count"), entry.rows},
                                 {QStringLiteral("dimmed"), selected && !selected->contains(entry.library.id)}});
    }
    return shown;
}

bool PlaylistScreenModel::coverChangeable() const {
    CombinedBackend* combined = library();
    if (!combined || !facts_.canEdit || busy_) return false;
    // Support is asked of the backend that owns this playlist, since the combined library can join
    // backends that differ in it.
    return ownerFor(*combined, playlist_.id).supportsPlaylistCovers();
}

// The order counts: error_ is tested before items_, because a failed second read leaves the old
// entries in place. "empty" looks at all rows, so a playlist whose 10 rows are all hidden by the
// filter is still "ready".
QString PlaylistScreenModel::pageState() const {
    if (error_) return QStringLiteral("failed");
    if (!items_) return QStringLiteral("loading");
    return facts_.rows.isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
}

QVariantMap PlaylistScreenModel::error() const {
    if (!error_) return {};
    const FxErrorText text = FxErrorText::of(error_);
    return {{QStringLiteral("title"), text.title}, {QStringLiteral("hint"), text.hint}};
}

QString PlaylistScreenModel::emptyTitle() const {
    return facts_.rules ? QStringLiteral("Nothing matches its rules") : QStringLiteral("Empty playlist");
}

QString PlaylistScreenModel::emptyHint() const {
    return facts_.rules ? QStringLiteral("Change them with Edit rules above.")
                        : QStringLiteral("Add tracks with the button above, or “Add to playlist” on any track, album or artist.");
}

// Has to be called after a change of playlist_, because the target carries the title and thumb as
// they are now. The tracks are taken from facts_.visible only when the loader runs, so a new sort
// or filter needs no new target.
void PlaylistScreenModel::updateTarget() {
    const LibraryContext& own = context();
    QPointer<PlaylistScreenModel> self = this;
    TrackLoader load = [self]() -> QCoro::Task<QList<ks::Track>> {
        co_return self ? self->facts_.visible : QList<ks::Track>{};
    };
    target_ = std::make_unique<PlayTarget>(own, std::move(load), playlist_.title);
    target_->thumb = playlist_.thumb;
}

SearchHere PlaylistScreenModel::searchHere() const {
    SearchHere here;
    here.label = playlist_.title;
    // A page opened from a link knows the name only once it has taken the store's copy.
    if (PlaylistsStore* playlists = store(); here.label.isEmpty() && playlists)
        for (const ks::Playlist& p : playlists->all())
            if (p.id == playlist_.id) here.label = p.title;
    if (CombinedBackend* combined = library(); combined && playlist_.thumb)
        if (const std::optional<QUrl> uri = combined->imageUri(*playlist_.thumb, 64)) here.art = uri->toString();
    QPointer<PlaylistScreenModel> self = const_cast<PlaylistScreenModel*>(this);
    // The same list until the rows change, which the palette relies on to match it quickly.
    here.tracks = [self] { return self ? self->rowTracks_ : QList<ks::Track>{}; };
    // The index counts in rowTracks_, which matches facts_.rows, so it can be passed on as a row
    // number.
    here.show = [self](qsizetype index) {
        if (self) self->show(int(index));
    };
    here.playFrom = [self](qsizetype index) {
        if (self) self->playFrom(int(index));
    };
    return here;
}

// ---- Sorting, selecting, showing.

void PlaylistScreenModel::setSort(const QVariantMap& sort) { setTrackSort(TrackHeaderModel::fromMap(sort)); }

// The new order shows at once. Saving runs on its own, and a failure there is only logged, leaving
// the order in force on this page.
void PlaylistScreenModel::setTrackSort(const TrackSort& sort) {
    sort_ = sort;
    if (header_) header_->setSort(sort_);
    if (AppSettings* settings = context().menu.settings)
        ks::runDetached(settings->setTrackSort(sortView, sort_), QStringLiteral("playlist sort not kept: "));
    rebuild();
}

// If none of the ids is in the rows, the present selection stays. Otherwise `only` replaces it
// with the first match, the other matches are added, and the page scrolls to the match that stands
// highest in the order shown.
void PlaylistScreenModel::selectTracks(const QSet<QString>& trackIds) {
    if (!list_) return;
    const QList<ks::PlaylistItem>& rows = facts_.rows;
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [&trackIds](const ks::PlaylistItem& row) { return trackIds.contains(row.track.id); });
    if (first == rows.end()) return;
    list_->selection().only(first->track.id);
    for (const ks::PlaylistItem& row : rows)
        if (trackIds.contains(row.track.id)) list_->selection().ids.insert(row.track.id);
    list_->selectionEdited();
    reveal(first - rows.begin());
}

void PlaylistScreenModel::show(int row) {
    if (!list_ || row < 0 || row >= facts_.rows.size()) return;
    list_->selection().only(facts_.rows[row].track.id);
    list_->selectionEdited();
    reveal(row);
}

void PlaylistScreenModel::playFrom(int row) {
    if (row < 0 || row >= facts_.rows.size()) return;
    // A row hidden by the filter is not in facts_.visible and so has no play position; it is
    // selected and scrolled to instead.
    if (!available(facts_.rows[row].track)) {
        show(row);
        return;
    }
    playVisibleAt(visibleBefore(row));
}

void PlaylistScreenModel::reveal(qsizetype index) {
    auto after = [](QPointer<PlaylistScreenModel> self, qsizetype at) -> QCoro::Task<void> {
        // After the frame that lays the rows out.
        if (QQuickItem* view = self ? self->scrollView_.data() : nullptr; view && view->window()) {
            QPointer<QQuickWindow> window = view->window();
            co_await frameEnded(window.data(), ks::Clock::system(), frameWaitMs);
        }
        if (!self || !self->scrollView_) co_return;
        // The row's place is calculated, not measured, which relies on each row having the
        // rowHeight that tileAt gives it. Row 5 starts 5 * rowHeight below rowsTop_.
        co_await revealRow(self->scrollView_, self->scrollView_, self->rowsTop_ + double(at) * rowHeight, rowHeight);
    };
    ks::runDetached(after(this, index), QStringLiteral("playlist row not revealed: "));
}

// ---- Editing.

QCoro::Task<void> PlaylistScreenModel::guard(std::function<QCoro::Task<void>()> action) {
    // Runs an edit with busy_ set and ends its exceptions in a toast. Callers that await it
    // therefore carry on after a failed action too, as runRowEdit does with its read.
    QPointer<PlaylistScreenModel> self = this;
    // Made before the await, so that a failure can still be told when the page has gone by then.
    const ContextToasts toasts(context());
    busy_ = true;
    Q_EMIT changed();
    try {
        co_await action();
    } catch (...) {
        toasts.error(QStringLiteral("Failed: ") + ks::messageOf(std::current_exception()));
    }
    if (!self) co_return;
    busy_ = false;
    Q_EMIT changed();
}

// Shows the new order at once and writes it afterwards. Both positions count in items_.
void PlaylistScreenModel::move(int from, int to) {
    CombinedBackend* combined = library();
    if (!canReorder() || !items_ || !combined) return;
    if (from < 0 || from >= items_->size() || to < 0 || to >= items_->size() || from == to) return;
    // Raising the number makes the read that follows an earlier edit give way, so it cannot put
    // older entries over this change.
    const quint64 mine = ++generation_;
    const QList<ks::PlaylistItem> before = *items_;
    const QList<ks::PlaylistItem> after = moved(before, from, to);
    const QString itemId = after[to].itemId;
    // The library wants the entry that now stands before the moved one. For A, B, C moved from 0
    // to 2 the list is B, C, A and the entry is C; moved from 2 to 0 there is none, which means
    // the front.
    const std::optional<QString> afterId = to > 0 ? std::optional<QString>(after[to - 1].itemId) : std::nullopt;
    showItems(after);
    const QString id = playlist_.id;
    auto write = [combined, id, itemId, afterId]() -> QCoro::Task<void> {
        co_await combined->movePlaylistItem(id, itemId, afterId);
    };
    runRowEdit(write, before, mine, QStringLiteral("playlist row not moved: "));
}

void PlaylistScreenModel::remove(const ks::PlaylistItem& item) {
    CombinedBackend* combined = library();
    if (!facts_.canAdd || !items_ || !combined) return;
    const quint64 mine = ++generation_;
    const QList<ks::PlaylistItem> before = *items_;
    QList<ks::PlaylistItem> rest = before;
    // Matched by itemId, so another entry of the same track stays.
    rest.removeIf([&item](const ks::PlaylistItem& i) { return i.itemId == item.itemId; });
    const QString id = playlist_.id;
    showItems(rest);
    if (PlaylistsStore* playlists = store()) playlists->noteItems(id, rest);
    // The id is copied out because `item` is a reference, and the write runs on after this method
    // has returned.
    auto write = [combined, id, itemId = item.itemId]() -> QCoro::Task<void> {
        co_await combined->removeFromPlaylist(id, itemId);
    };
    runRowEdit(write, before, mine, QStringLiteral("playlist row not removed: "));
}

void PlaylistScreenModel::removeMany(const QSet<QString>& itemIds) {
    CombinedBackend* combined = library();
    if (!facts_.canAdd || !items_ || !combined || itemIds.isEmpty()) return;
    const quint64 mine = ++generation_;
    const QList<ks::PlaylistItem> before = *items_;
    // From the playlist's last entry to its first, whatever the order shown, so that the entries
    // still to go keep their places.
    QStringList doomed;
    QList<ks::PlaylistItem> rest;
    // Removing B and D from A, B, C, D gives D, B.
    for (qsizetype i = before.size() - 1; i >= 0; --i)
        if (itemIds.contains(before[i].itemId)) doomed.append(before[i].itemId);
    for (const ks::PlaylistItem& item : before)
        if (!itemIds.contains(item.itemId)) rest.append(item);
    const QString id = playlist_.id;
    if (list_) {
        // Cleared before the rows go, so that the selection does not name tracks that are no
        // longer shown.
        list_->selection().clear();
        list_->selectionEdited();
    }
    showItems(rest);
    if (PlaylistsStore* playlists = store()) playlists->noteItems(id, rest);
    auto write = [combined, id, doomed]() -> QCoro::Task<void> {
        // One removal at a time, in that order. If one fails, the loop ends and the earlier ones
        // stay done in the library; the read that follows in runRowEdit fetches what is left.
        for (const QString& itemId : doomed) co_await combined->removeFromPlaylist(id, itemId);
    };
    runRowEdit(write, before, mine, QStringLiteral("playlist rows not removed: "));
}

// Shared end of move, remove and removeMany, which have already shown their result. It writes the
// edit, puts `before` back if that fails, and then reads the entries again either way.
// `generation` lets that read give way to a newer edit.
void PlaylistScreenModel::runRowEdit(std::function<QCoro::Task<void>()> write, QList<ks::PlaylistItem> before,
                                     quint64 generation, const QString& failureLog) {
    QPointer<PlaylistScreenModel> self = this;
    auto run = [self, write = std::move(write), before = std::move(before)]() -> QCoro::Task<void> {
        try {
            co_await write();
        } catch (...) {
            if (self) self->showItems(before);
            // Thrown on so that guard can show the toast; swallowed here, the rows would jump back
            // without a word.
            throw;
        }
    };
    auto edit = [](QPointer<PlaylistScreenModel> page, std::function<QCoro::Task<void>()> action, quint64 generation) -> QCoro::Task<void> {
        // guard takes the action by value and keeps it in its frame. That matters because the
        // action is a lambda coroutine, which reads its captures from the closure for as long as
        // it runs.
        co_await page->guard(std::move(action));
        if (page) co_await page->readNames(generation);
    };
    ks::runDetached(edit(self, run, generation), failureLog);
}

void PlaylistScreenModel::rename() {
    if (!facts_.canEdit || busy_) return;
    // Gets a copy of the context, so the prompt does not depend on the page, which may go while
    // the question is open.
    auto ask = [](QPointer<PlaylistScreenModel> page, LibraryContext own, QString current) -> QCoro::Task<void> {
        const std::optional<QString> answer =
            co_await PlayActions::promptForName(own, QStringLiteral("Rename playlist"), current);
        if (page) co_await page->renameTo(answer);
    };
    ks::runDetached(ask(this, context(), playlist_.title), QStringLiteral("playlist not renamed: "));
}

QCoro::Task<void> PlaylistScreenModel::renameTo(std::optional<QString> answer) {
    if (!answer) co_return;
    // Trimmed before it is compared: with the title "Mix", the answer " Mix " counts as unchanged
    // and nothing is written.
    const QString name = answer->trimmed();
    CombinedBackend* combined = library();
    PlaylistsStore* playlists = store();
    if (name.isEmpty() || name == playlist_.title || !combined || !playlists) co_return;
    QPointer<PlaylistScreenModel> self = this;
    const QString id = playlist_.id;
    std::function<QCoro::Task<void>()> action = [self, combined, playlists, id, name]() -> QCoro::Task<void> {
        co_await playlists->rename(*combined, id, name);
        if (!self) co_return;
        // Set only once the store's rename has come back, so a rename that throws leaves the old
        // title on the page.
        self->playlist_.title = name;
        self->updateTarget();
        self->rebuild();
    };
    co_await guard(std::move(action));
}

void PlaylistScreenModel::deletePlaylist() {
    if (!facts_.canEdit || busy_) return;
    // The qualifier picks the free function; the bare name would find this member instead.
    app::deletePlaylist(context().menu, playlist_);
}

void PlaylistScreenModel::editRules() {
    const std::optional<SmartRules> ruled = rules();
    ItemEditors* editors = context().menu.editors;
    if (!ruled || !editors || busy_ || refreshing_) return;
    ks::runDetached(editRulesNow(*ruled), QStringLiteral("smart rules not edited: "));
}

QCoro::Task<void> PlaylistScreenModel::editRulesNow(SmartRules rules) {
    QPointer<PlaylistScreenModel> self = this;
    // Not tested for null here: editRules has done so just before starting this coroutine.
    ItemEditors* editors = context().menu.editors;
    QCoro::Task<std::optional<ks::Playlist>> editing = editors->editSmartRules(playlist_, std::move(rules));
    const std::optional<ks::Playlist> saved = co_await std::move(editing);
    // The saved playlist carries its new name and rules; its tracks follow them already.
    if (!self || !saved || saved->id != playlist_.id) co_return;
    playlist_ = *saved;
    updateTarget();
    rebuild();
    // The entries are not part of the saved playlist, so they are read separately after the new
    // title and rules are shown.
    co_await reload();
}

void PlaylistScreenModel::changeCover(const QUrl& file) {
    if (!file.isValid() || file.isEmpty()) return;
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    ks::runDetached(setCoverFrom(path), QStringLiteral("playlist cover not changed: "));
}

// The library and the store are held through QPointers because reading the file comes before their
// use and can take a while. coverChangeable also refuses while another edit has busy_ set.
QCoro::Task<void> PlaylistScreenModel::setCoverFrom(QString path) {
    QPointer<CombinedBackend> combined = library();
    QPointer<PlaylistsStore> playlists = store();
    if (!combined || !playlists || !coverChangeable()) co_return;
    QPointer<PlaylistScreenModel> self = this;
    const QString id = playlist_.id;
    const ContextToasts toasts(context());
    std::function<QCoro::Task<void>()> action = [self, combined, playlists, id, path, toasts]() -> QCoro::Task<void> {
        // A file that cannot be used throws here, before the store is asked for anything, and
        // guard shows the sentence.
        const QByteArray bytes = co_await readCover(path);
        // The library may have changed while the file was read.
        if (!combined || !playlists) co_return;
        co_await playlists->setCover(*combined, id, bytes);
        // Takes over the store's record after the cover was set, which also renews the play target
        // and its thumb.
        if (self) self->takeStoreCopy();
        // The toasts were captured by value, so this is shown even if the page has gone.
        toasts.show(QStringLiteral("Cover updated"), LibraryContext::errorToastMs);
    };
    co_await guard(std::move(action));
}

} // namespace app
