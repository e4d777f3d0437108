/*
 * Feeds the view of a track list: tracks, the page's inputs for a row, headings, selection,
 * ratings and player state are joined into rows and roles, and the actions on a row start here.
 * Calling show replaces the content with the smallest model change that fits, then fills an index
 * from track id to positions in slices. View rows and track positions differ once the layout has
 * headings, so methods that take a row turn it into a position through trackAt or entryAt. Card
 * methods take the track position directly.
 */
#include "app/ui/library/track_lists/track_list_model.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/state/ratings_store.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/fx/cards/fx_cards.h"
#include "app/ui/fx/focus/list_cursor.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/rows/track_columns_menu.h"
#include "app/ui/fx/rows/track_row_rules.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/playlist/playlist_drop.h"
#include "app/ui/library/common/rating_actions.h"
#include "app/ui/library/track_lists/track_header_model.h"
#include "app/ui/library/track_lists/track_list_keys.h"
#include "app/ui/library/track_lists/track_menus.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/slices.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <numeric>

namespace app {

TrackListModel::TrackListModel(LibraryContext context, QObject* parent)
    : QAbstractListModel(parent), context_(std::move(context)) {
    if (PlayerService* player = context_.player) {
        connect(player, &PlayerService::changed, this, &TrackListModel::playerChanged);
        // The signal tells only of later changes, so the present state is copied here;
        // playerChanged compares against these copies.
        const QueueEntryPtr entry = player->currentEntry();
        if (entry) currentId_ = entry->track.id;
        playing_ = player->playing();
    }
    if (RatingsStore* ratings = context_.menu.ratings)
        connect(ratings, &RatingsStore::changed, this, [this] { changedAll({ratingRole}); });
    if (TurnedOff* off = context_.menu.turnedOff)
        connect(off, &TurnedOff::changed, this, [this] { changedAll({offRole}); });
    if (AppSettings* settings = context_.menu.settings)
        connect(settings, &AppSettings::changed, this, [this] {
            // Columns set by the page win over the settings, so a change of the settings matters
            // only without them.
            if (!columns_) Q_EMIT columnsChanged();
        });
}

TrackListModel::~TrackListModel() = default;

namespace {

bool trackListSameOrder(const QList<ks::Track>& a, const QList<ks::Track>& b) {
    if (a.size() != b.size()) return false;
    // Lists that share one buffer are equal without a walk. Otherwise only ids are compared, so an
    // edited track still counts as the same row.
    if (a.constData() == b.constData()) return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id) return false;
    return true;
}

// The runs of rows of `before` that are not in `after`, first row and last row, from the last run
// to the first, when `after` is `before` less those rows in the same order; none otherwise.
std::optional<QList<std::pair<qsizetype, qsizetype>>> trackListRemovedRuns(const QList<ks::Track>& before,
                                                                  const QList<ks::Track>& after) {
    if (after.size() >= before.size()) return std::nullopt;
    // With A B C D E before and A D after, the walk finds the runs (1, 2) and (4, 4).
    QList<std::pair<qsizetype, qsizetype>> runs;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (kept < after.size() && before[i].id == after[kept].id) {
            ++kept;
            continue;
        }
        if (!runs.isEmpty() && runs.last().second == i - 1) runs.last().second = i;
        else runs.append({i, i});
    }
    // A track of `after` was not met in order, so something was added or moved and this is no
    // plain removal.
    if (kept != after.size()) return std::nullopt;
    // Taking the last run out first leaves the row numbers of the earlier runs valid.
    std::reverse(runs.begin(), runs.end());
    return runs;
}

} // namespace

void TrackListModel::show(QList<ks::Track> shown, TileAt tileAt, AlbumTrackLayout layout, QString label) {
    // A layout made for another number of tracks would point at wrong positions, so it is laid out
    // again from the same works and discs.
    if (layout.workOf.size() != shown.size()) layout = AlbumTrackLayout::layOut(shown.size(), layout.works, layout.discs);
    // Counted before anything is replaced, because rowCount reads the present layout and tracks.
    const qsizetype rowsBefore = rowCount();
    // The same rows with new values (tracks edited, the library read again): refilled where they
    // are, so that the views keep their place.
    const bool refill = rowsBefore > 0 && trackListSameOrder(tracks_, shown) && layout_.entries == layout.entries;
    // A list that changes in place keeps its rows and refills them when as many plain rows as
    // before come (a sort ends): making them all again stalls a frame.
    const bool inPlace = !refill && changesInPlace_ && rowsBefore > 0 && layout_.plain() && layout.plain() &&
                         shown.size() == tracks_.size();
    // Rows gone from such a list (tracks deleted) leave it one run at a time, so that the views
    // keep their place too.
    std::optional<QList<std::pair<qsizetype, qsizetype>>> removed;
    if (!refill && !inPlace && changesInPlace_ && rowsBefore > 0 && layout_.plain() && layout.plain())
        removed = trackListRemovedRuns(tracks_, shown);
    if (removed) {
        // While the rows go, a row shows the track it had; `left` maps the rows left to them.
        QList<qsizetype> left(tracks_.size());
        std::iota(left.begin(), left.end(), qsizetype(0));
        const TileAt before = tileAt_;
        for (const auto& [first, last] : *removed) {
            // Qt wants the rows announced while they are still there and taken out before the end
            // call. One run at a time keeps the model's count and contents matching at each step,
            // when views may read it.
            beginRemoveRows({}, int(first), int(last));
            left.remove(first, last - first + 1);
            tracks_.remove(first, last - first + 1);
            // Both captures are copies: `before` is the page's old function and `left` the mapping
            // after this run. If row 1 of three went, left is 0, 2, so index 1 asks the old
            // function for position 2.
            tileAt_ = [before, left](qsizetype index, const std::optional<QString>& title) {
                return before ? before(left.at(index), title) : TrackTileInputs{};
            };
            // The cached index named a position before the removal and may now mean another track.
            cachedIndex_.reset();
            endRemoveRows();
        }
    }
    // A reset has to begin before the first member changes. The other paths end with the row count
    // the views already know, so they need none.
    if (!refill && !inPlace && !removed) beginResetModel();
    // Read now, since `shown` is moved from in the next statement.
    const qsizetype rowsNow = removed ? shown.size() : rowsBefore;
    tracks_ = std::move(shown);
    tileAt_ = std::move(tileAt);
    layout_ = std::move(layout);
    label_ = std::move(label);
    libraries_ = context_.library() ? context_.library()->libraries() : QList<ks::Library>{};
    cachedIndex_.reset();
    rowsById_.clear();
    indexedUpTo_ = 0;
    // The indexing task of an earlier call sees another generation at its next check and stops, so
    // two tasks do not fill the same index.
    const quint64 generation = ++generation_;
    if (refill || removed) {
        if (rowsNow > 0) Q_EMIT dataChanged(index(0), index(int(rowsNow) - 1));
    } else if (inPlace) {
        Q_EMIT dataChanged(index(0), index(int(rowsBefore) - 1));
        // The row count is the same but the rows may hold other tracks, which dataChanged alone
        // does not tell; a refill keeps its tracks and does not send this.
        Q_EMIT rowsReplaced();
    } else {
        endResetModel();
    }
    Q_EMIT tracksChanged();
    // The old row number may belong to another track now, so the list has no current row until a
    // click, a key or enterAt sets one.
    setCurrentRow(-1);
    // The model and the generation are parameters, not captures: a coroutine copies its parameters
    // into its frame, while captures would die with the temporary lambda at the first pause.
    ks::runDetached([](QPointer<TrackListModel> self, quint64 run) -> QCoro::Task<void> {
        ks::Slicer slicer;
        // Checked again after each pause, as the model may have been destroyed or shown other
        // tracks meanwhile.
        while (self && self->generation_ == run && !self->indexed()) {
            // One slice: index tracks until the budget is spent.
            while (!self->indexed() && !slicer.isDue()) {
                // indexedUpTo_ parts the positions already in the index from the rest, which
                // indexOf still walks.
                const qsizetype at = self->indexedUpTo_++;
                self->rowsById_[self->tracks_.at(at).id].append(at);
            }
            if (!self->indexed()) co_await slicer.pause();
        }
    }(this, generation), QStringLiteral("track list not indexed: "));
}

QObject* TrackListModel::settingsObject() const { return context_.menu.settings; }

void TrackListModel::setAlbum(std::optional<ks::Album> album) { album_ = std::move(album); }

void TrackListModel::setColumns(std::optional<QList<TrackColumn>> columns) {
    columns_ = std::move(columns);
    Q_EMIT columnsChanged();
}

QList<TrackColumn> TrackListModel::columnList() const {
    // The page's own columns come first, then a fixed set when there are no settings, then those
    // drawn by the settings.
    if (columns_) return *columns_;
    if (!context_.menu.settings) return {TrackColumn::title, TrackColumn::artist, TrackColumn::album, TrackColumn::duration};
    return drawnColumns(*context_.menu.settings, context_.library());
}

QStringList TrackListModel::columns() const {
    QStringList names;
    for (TrackColumn column : columnList()) names.append(toString(column));
    return names;
}

double TrackListModel::rowsHeight() const {
    if (layout_.plain()) {
        double total = 0;
        // Rows of a plain list all have the page's one height; read it from the first row.
        if (!tracks_.isEmpty()) total = inputsAt(0).height * double(tracks_.size());
        return total;
    }
    // The offset one past the last track stands for the height of the whole list.
    return layout_.offsetOf(tracks_.size());
}

int TrackListModel::selectedCount() const { return int(selection_.of(tracks_).size()); }

void TrackListModel::selectionEdited() {
    // One click can select or clear many rows, so the role is announced for the whole list.
    changedAll({selectedRole});
    Q_EMIT selectionChanged();
    if (onSelectionChanged) onSelectionChanged();
}

// Turns a view row into a position in tracks_. With one heading above the first track, row 1 is
// track 0; a heading or a row out of range gives none.
std::optional<qsizetype> TrackListModel::trackAt(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    const AlbumTrackLayout::Entry entry = entryAt(row);
    if (!entry.isRow()) return std::nullopt;
    return entry.track;
}

const TrackTileInputs& TrackListModel::inputsAt(qsizetype index) const {
    // A view asks for many roles of one row in turn, so the last inputs are kept and the page's
    // function runs once for them. The reference points into that cache: a call with another index
    // overwrites it, so a caller that runs foreign code in between has to copy.
    if (cachedIndex_ != index) {
        cached_ = tileAt_ ? tileAt_(index, layout_.titleFor(tracks_, index)) : TrackTileInputs{tracks_.at(index)};
        cachedIndex_ = index;
    }
    return cached_;
}

TrackTileInputs TrackListModel::tileAt(qsizetype index) const { return inputsAt(index); }

// Positions enter the index in rising order, so its first one is the topmost row of a repeated
// track. While indexing still runs, the part not yet covered is searched directly.
std::optional<qsizetype> TrackListModel::indexOf(const QString& trackId) const {
    const auto found = rowsById_.constFind(trackId);
    if (found != rowsById_.constEnd() && !found->isEmpty()) return found->first();
    for (qsizetype i = indexedUpTo_; i < tracks_.size(); ++i)
        if (tracks_[i].id == trackId) return i;
    return std::nullopt;
}

std::optional<double> TrackListModel::offsetOf(const QString& trackId) const {
    const std::optional<qsizetype> index = indexOf(trackId);
    if (!index) return std::nullopt;
    // Rows of a plain list share one height: at 40 px the track at position 5 begins at 200.
    if (layout_.plain()) return double(*index) * inputsAt(*index).height;
    return layout_.offsetOf(*index);
}

int TrackListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a row has no children.
    if (parent.isValid()) return 0;
    return int(layout_.rowCount(tracks_.size()));
}

QHash<int, QByteArray> TrackListModel::roleNames() const {
    return {
        {kindRole, "kind"},
        {rowHeightRole, "rowHeight"},
        {trackRole, "track"},
        {trackIdRole, "trackId"},
        {numberRole, "number"},
        {titleRole, "titleText"},
        {subtitleRole, "subtitleText"},
        {stripedRole, "striped"},
        {selectedRole, "selected"},
        {activeRole, "active"},
        {offRole, "off"},
        {currentRole, "current"},
        {playingRole, "playing"},
        {ratingRole, "rating"},
        {coverRole, "cover"},
        {libraryColourRole, "libraryColour"},
        {composersRole, "composers"},
        {artistLinksRole, "artistLinks"},
        {artistLineRole, "artistLine"},
        {menuButtonRole, "menuButton"},
        {denseRole, "dense"},
        {headingRole, "heading"},
        {totalRole, "total"},
        {cardCoverRole, "cardCover"},
        {cardSubtitleRole, "cardSubtitle"},
    };
}

// Heading rows answer a few roles of their own and nothing else. A track row passes two switches:
// what the first does not answer needs the page's inputs, which are fetched once before the
// second.
QVariant TrackListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const AlbumTrackLayout::Entry entry = entryAt(index.row());
    if (!entry.isRow()) {
        switch (role) {
        case kindRole: return entry.disc ? QStringLiteral("disc") : QStringLiteral("work");
        case rowHeightRole: return AlbumTrackLayout::headingHeight;
        case headingRole: return layout_.headingText(entry);
        case totalRole: {
            ks::Duration total{0};
            // A heading stores no total; it is summed from the tracks under it whenever the role
            // is read.
            for (const ks::Track& track : layout_.tracksUnder(tracks_, entry)) total += track.duration;
            return formatDuration(total);
        }
        default: return {};
        }
    }
    const ks::Track& track = tracks_.at(entry.track);
    const auto isCurrent = [&] { return currentId_ && *currentId_ == track.id; };
    const auto books = [&] { return context_.menu.books(); };
    CombinedBackend* library = context_.library();
    switch (role) {
    case kindRole: return QStringLiteral("track");
    case trackIdRole: return track.id;
    case trackRole: return trackRowData(track);
    case offRole: {
        const TrackTileInputs& tile = inputsAt(entry.track);
        // An inactive row is not marked as turned off, whatever the store says.
        return tile.active && context_.menu.turnedOff && context_.menu.turnedOff->offBy(track).has_value();
    }
    case ratingRole:
        // Without a ratings store the track's own rating is used, and 0 when it has none.
        return context_.menu.ratings ? context_.menu.ratings->ratingOf(track.id, track.rating) : track.rating.value_or(0);
    case libraryColourRole: {
        // Library dots show only while there are two libraries or more.
        if (libraries_.size() < 2) return QColor(Qt::transparent);
        // A library that is not in the list gives -1, which max turns into 0.
        return FxLibraryColors::forLibrary(track.library.name, std::max(0, int(libraries_.indexOf(track.library))));
    }
    case composersRole: return !isBookTrack(track, books());
    case cardSubtitleRole:
        return track.albumTitle.isEmpty() ? track.artistName : track.artistName + QStringLiteral(" · ") + track.albumTitle;
    case cardCoverRole: {
        const std::optional<QUrl> uri = library && track.thumb ? library->imageUri(*track.thumb, 400) : std::nullopt;
        return uri ? uri->toString() : QString();
    }
    default: break;
    }
    const TrackTileInputs& tile = inputsAt(entry.track);
    switch (role) {
    case rowHeightRole: return tile.height;
    case numberRole: return tile.number;
    // A missing title goes out as an invalid QVariant, undefined in QML, which keeps it apart from
    // an empty one.
    case titleRole: return tile.title ? QVariant(*tile.title) : QVariant();
    case subtitleRole: return tile.subtitle ? QVariant(*tile.subtitle) : QVariant();
    case stripedRole: return tile.striped;
    case selectedRole: return tile.active && selection_.contains(track);
    case activeRole: return tile.active;
    case currentRole: return tile.active && isCurrent();
    case playingRole: return tile.active && isCurrent() && playing_;
    case coverRole: {
        if (!tile.active || !tile.showArt || track.albumTitle.trimmed().isEmpty() || !library || !track.thumb) return QString();
        const std::optional<QUrl> uri = library->imageUri(*track.thumb, 400);
        return uri ? uri->toString() : QString();
    }
    case artistLinksRole:
        return tile.active && !isBookTrack(track, books()) && !(library && library->isOpenedItem(track.id));
    case artistLineRole: return creditLineMap(trackCreditSpans(track));
    case menuButtonRole: return TrackTile::hasMenuButton(tile);
    case denseRole: return tile.dense;
    default: return {};
    }
}

void TrackListModel::changedAll(const QList<int>& roles) {
    // With no rows, index(-1) would be an invalid index, so nothing is announced.
    if (rowCount() == 0) return;
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), roles);
}

void TrackListModel::changedRows(const std::optional<QString>& id, const QList<int>& roles) {
    if (!id) return;
    // A half-made index may miss positions of this track, so the whole list is announced instead.
    if (!indexed()) return changedAll(roles);
    // A track can stand in the list more than once, and each of its rows is announced.
    for (qsizetype at : rowsById_.value(*id)) {
        qsizetype row = at;
        if (!layout_.plain()) {
            row = -1;
            // With headings in between, the position is not the row number, so the entry that
            // holds this position is looked up.
            for (qsizetype r = 0; r < layout_.entries.size(); ++r)
                if (layout_.entries[r].isRow() && layout_.entries[r].track == at) {
                    row = r;
                    break;
                }
        }
        if (row >= 0) Q_EMIT dataChanged(index(int(row)), index(int(row)), roles);
    }
}

void TrackListModel::playerChanged() {
    PlayerService* player = context_.player;
    if (!player) return;
    const QueueEntryPtr entry = player->currentEntry();
    const std::optional<QString> now = entry ? std::optional<QString>(entry->track.id) : std::nullopt;
    const bool playing = player->playing();
    // Nothing the rows show has changed, so the views are left alone.
    if (now == currentId_ && playing == playing_) return;
    const std::optional<QString> before = currentId_;
    currentId_ = now;
    playing_ = playing;
    // This row loses its mark or, when the track stayed the same, shows the new playing state. The
    // second call is needed only when the track changed, or the same row would be announced twice.
    changedRows(before, {currentRole, playingRole});
    if (now != before) changedRows(now, {currentRole, playingRole});
}

QJSValue TrackListModel::script(const QList<FxMenuEntry>& entries) const {
    QJSEngine* engine = qjsEngine(this);
    // Without an engine the result is undefined in QML, the same as for a row without a menu.
    return engine ? FxMenuScript::toScript(*engine, entries) : QJSValue();
}

QList<FxMenuEntry> TrackListModel::menuOf(qsizetype index) const {
    if (index < 0 || index >= tracks_.size()) return {};
    return TrackTile::menu(context_, inputsAt(index), selectedTracks());
}

void TrackListModel::select(int row, bool ctrl, bool shift) {
    const std::optional<qsizetype> at = trackAt(row);
    if (!at || !inputsAt(*at).active) return;
    selection_.click(tracks_, tracks_.at(*at), ctrl, shift);
    setCurrentRow(row);
    // Comes last, so that listeners find both the selection and the current row already updated.
    selectionEdited();
}

void TrackListModel::setCurrentRow(int row) {
    if (currentRow_ == row) return;
    currentRow_ = row;
    Q_EMIT currentRowChanged();
}

// Starts at the row itself and steps until an active track row is met; -1 means the walk ran off
// an end. The direction has to be 1 or -1.
int TrackListModel::selectableFrom(int row, int direction) const {
    for (; row >= 0 && row < rowCount(); row += direction) {
        const std::optional<qsizetype> at = trackAt(row);
        if (at && inputsAt(*at).active) return row;
    }
    return -1;
}

bool TrackListModel::moveKey(int key, int modifiers, int pageRows) {
    const auto held = Qt::KeyboardModifiers(modifiers);
    const std::optional<int> to = ListCursor::target(key, held, currentRow_, rowCount(), pageRows);
    // Not a key that moves the cursor, so the caller may use it for something else.
    if (!to) return false;
    // Headings and inactive rows are passed over in the direction of the move; at an end, the
    // nearest selectable row back is taken.
    const int direction = key == Qt::Key_Home ? 1 : key == Qt::Key_End ? -1 : *to < currentRow_ ? -1 : 1;
    int row = selectableFrom(*to, direction);
    // If Up from row 1 aims at a heading in row 0, nothing is found above, and the search
    // downwards ends on row 1 again.
    if (row < 0) row = selectableFrom(*to, -direction);
    // The key is taken even when no row can be selected, since it was meant for this list.
    if (row < 0) return true;
    // trackAt has a value here, because selectableFrom returns only rows that hold a track.
    selection_.click(tracks_, tracks_.at(*trackAt(row)), false, ListCursor::extends(held));
    setCurrentRow(row);
    selectionEdited();
    return true;
}

void TrackListModel::enterAt(int firstShown) {
    // A current row that still exists is kept, so coming back to the list does not change the
    // selection.
    if (currentRow_ >= 0 && currentRow_ < rowCount()) return;
    // The inner max keeps the upper bound at 0 for an empty list, as clamp needs a range that is
    // not reversed; both searches then find nothing.
    const int from = std::clamp(firstShown, 0, std::max(0, rowCount() - 1));
    int row = selectableFrom(from, 1);
    if (row < 0) row = selectableFrom(from, -1);
    if (row < 0) return;
    selection_.click(tracks_, tracks_.at(*trackAt(row)), false, false);
    setCurrentRow(row);
    selectionEdited();
}

void TrackListModel::play(int row) {
    const std::optional<qsizetype> at = trackAt(row);
    if (!at) return;
    // A copy, because onPlay runs code of the page that may refill the cache while the function is
    // still running.
    const TrackTileInputs tile = inputsAt(*at);
    if (tile.active && tile.onPlay) tile.onPlay();
}

QJSValue TrackListModel::menu(int row) {
    const std::optional<qsizetype> at = trackAt(row);
    if (!at) return QJSValue();
    return script(menuOf(*at));
}

bool TrackListModel::hasMenu(int row) const {
    const std::optional<qsizetype> at = trackAt(row);
    if (!at) return false;
    const TrackTileInputs& tile = inputsAt(*at);
    // An inactive row still has a menu when the page gives it entries of its own.
    return tile.active || !tile.extraEntries.isEmpty();
}

void TrackListModel::rate(int row, double rating) {
    const std::optional<qsizetype> at = trackAt(row);
    if (!at || !inputsAt(*at).active) return;
    ks::runDetached(rateItem(context_, tracks_.at(*at).id, rating), QStringLiteral("rating failed: "));
}

QObject* TrackListModel::dragPayload(int row) {
    const std::optional<qsizetype> at = trackAt(row);
    // Headings and inactive rows give null, so there is nothing to drag.
    if (!at || !inputsAt(*at).active) return nullptr;
    QPointer<TrackListModel> self = this;
    const ks::Track track = tracks_.at(*at);
    QPointer<CombinedBackend> library = context_.library();
    PlaylistDrop* payload = PlaylistDrop::tracks(
        [self, track] { return self ? TrackTile::dragged(track, self->selectedTracks()) : QList<ks::Track>{track}; },
        [library](const QList<ks::Track>& tracks) -> std::optional<QString> {
            if (!library || tracks.isEmpty() || !tracks.first().thumb) return std::nullopt;
            const std::optional<QUrl> uri = library->imageUri(*tracks.first().thumb, 64);
            return uri ? std::optional<QString>(uri->toString()) : std::nullopt;
        });
    // Hands the payload to the QML engine, whose garbage collector deletes it; nothing here keeps
    // a pointer to it.
    QQmlEngine::setObjectOwnership(payload, QQmlEngine::JavaScriptOwnership);
    return payload;
}

void TrackListModel::openCredit(int row, const QVariantMap& ref) {
    const std::optional<qsizetype> at = trackAt(row);
    if (!at) return;
    const TrackTileInputs tile = inputsAt(*at);
    // A missing or null id becomes no id at all, not an empty string. openComposer relies on this,
    // as it passes a name alone.
    const ks::ArtistRef credit{ref.value(QStringLiteral("name")).toString(),
                               ref.value(QStringLiteral("id")).isNull() || !ref.contains(QStringLiteral("id"))
                                   ? std::nullopt
                                   : std::optional<QString>(ref.value(QStringLiteral("id")).toString())};
    const LibraryContext context = context_;
    const PageNavigator navigator = tile.navigator.value_or(PageNavigator());
    // The context and navigator are captured by value, because the task may call this after the
    // row, or the whole model, is gone.
    const ArtistOpen open = [context, navigator](const ks::Artist& artist) {
        if (context.openArtist) context.openArtist(artist, navigator);
    };
    ks::runDetached(openArtistCredit(context_.menu, tile.track, credit, open), QStringLiteral("artist not opened: "));
}

void TrackListModel::openComposer(int row, const QVariantMap& credit) {
    openCredit(row, {{QStringLiteral("name"), credit.value(QStringLiteral("name"))}});
}

bool TrackListModel::key(int key, int modifiers, bool autoRepeat) {
    TrackListKeys::Press press;
    press.key = key;
    press.modifiers = Qt::KeyboardModifiers(modifiers);
    press.repeat = autoRepeat;
    // No separate row order is passed, so the handler works in the order of tracks_, and the index
    // it gives to menuOf is a track position, not a view row.
    const bool taken = TrackListKeys::handle(
        context_, selection_, tracks_, std::nullopt, [this](qsizetype index) { return menuOf(index); },
        [this] { selectionEdited(); }, press);
    return taken;
}

void TrackListModel::selectAll() {
    selection_.selectAll(tracks_);
    selectionEdited();
}

TrackLoader TrackListModel::loaderOf(QList<ks::Track> tracks) const {
    // Wraps tracks already at hand as the loader that play actions take; it awaits nothing.
    return [tracks]() -> QCoro::Task<QList<ks::Track>> { co_return tracks; };
}

void TrackListModel::playHeading(int row) {
    if (row < 0 || row >= rowCount()) return;
    const AlbumTrackLayout::Entry entry = entryAt(row);
    // Only headings are played here; a track row goes through play.
    if (entry.isRow()) return;
    const QSet<QString> picked = album_ ? albumPick(*album_) : QSet<QString>{};
    const std::optional<QString> thumb = album_ ? album_->thumb : std::nullopt;
    ks::runDetached(PlayActions::run(context_, PlayAction::play, loaderOf(layout_.tracksUnder(tracks_, entry)),
                                     layout_.headingText(entry), picked, thumb),
                    QStringLiteral("heading not played: "));
}

// Offers the menu for the same tracks and title that playHeading plays, with queueing and
// playlists added. Rows that are not headings give an empty list.
QList<FxMenuEntry> TrackListModel::headingEntries(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const AlbumTrackLayout::Entry entry = entryAt(row);
    if (entry.isRow()) return {};
    PlayEntries options;
    options.actions = {PlayAction::play, PlayAction::playNext, PlayAction::addToQueue, PlayAction::addToPlaylist};
    if (album_) {
        options.picked = albumPick(*album_);
        options.thumb = album_->thumb;
    }
    return PlayActions::entries(context_, layout_.headingText(entry), loaderOf(layout_.tracksUnder(tracks_, entry)),
                                options);
}

QJSValue TrackListModel::headingMenu(int row) { return script(headingEntries(row)); }

QVariant TrackListModel::timeAt(double width) const {
    const std::optional<double> x = WorkHeading::timeAt(columnList(), width);
    return x ? QVariant(*x) : QVariant();
}

void TrackListModel::playCard(int index) {
    if (index < 0 || index >= tracks_.size() || !context_.player) return;
    // The whole list goes to the player together with the picked position, not just the one track.
    ks::runDetached(context_.player->playPicked(context_.library(), tracks_, label_, index),
                    QStringLiteral("card not played: "));
}

QJSValue TrackListModel::cardMenu(int index) {
    if (index < 0 || index >= tracks_.size()) return QJSValue();
    QPointer<TrackListModel> self = this;
    // The menu may stay open after the list is gone, so the entry checks the pointer before it
    // plays.
    const auto play = [self, index] {
        if (self) self->playCard(index);
    };
    return script(trackMenu(context_, tracks_.at(index), play));
}

QObject* TrackListModel::cardPayload(int index) {
    if (index < 0 || index >= tracks_.size()) return nullptr;
    const ks::Track track = tracks_.at(index);
    QPointer<CombinedBackend> library = context_.library();
    // A card drags its own track alone; the selection is not asked, unlike in dragPayload.
    PlaylistDrop* payload = PlaylistDrop::tracks([track] { return QList<ks::Track>{track}; },
                                                 [library](const QList<ks::Track>& tracks) -> std::optional<QString> {
                                                     if (!library || !tracks.first().thumb) return std::nullopt;
                                                     const std::optional<QUrl> uri =
                                                         library->imageUri(*tracks.first().thumb, 64);
                                                     return uri ? std::optional<QString>(uri->toString()) : std::nullopt;
                                                 });
    QQmlEngine::setObjectOwnership(payload, QQmlEngine::JavaScriptOwnership);
    return payload;
}

// Replaces the list and its header as a pair. Both new models are complete, ownership and sort
// included, before either pointer changes.
void remakeTrackList(std::unique_ptr<TrackListModel>& list, std::unique_ptr<TrackHeaderModel>& header,
                     const LibraryContext& context, AppSettings* settings, CombinedBackend* library,
                     const TrackSort& sort) {
    auto madeList = std::make_unique<TrackListModel>(context);
    QQmlEngine::setObjectOwnership(madeList.get(), QQmlEngine::CppOwnership);
    auto madeHeader = std::make_unique<TrackHeaderModel>(settings, library);
    QQmlEngine::setObjectOwnership(madeHeader.get(), QQmlEngine::CppOwnership);
    madeHeader->setSort(sort);
    // Released first, so the unique_ptr does not delete it too. The deletion waits for the event
    // loop, because a handler or binding of the old model may still be running.
    if (list) list.release()->deleteLater();
    if (header) header.release()->deleteLater();
    list = std::move(madeList);
    header = std::move(madeHeader);
}

} // namespace app
