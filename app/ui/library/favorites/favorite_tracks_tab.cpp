/*
 * Loads the starred tracks, sorts them and shows them through a list model and its header. The
 * loader's result is the unsorted source, shown_ is its sorted copy, and showRows() pushes that
 * copy into the current list. A new outcome or a new sort renews shown_, while a change of the
 * page's context remakes the list and refills it from shown_ without asking the library again.
 */
#include "app/ui/library/favorites/favorite_tracks_tab.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/state/track_ordering.h"
#include "app/ui/fx/rows/track_columns_menu.h"
#include "ks_core/base/detached_task.h"

#include <QQmlEngine>

namespace app {

namespace {

const QString rowsLabel = QStringLiteral("Starred tracks");

// Turns a read the page already started into an ordinary query task. Its failure is stored as a
// value, so it is rethrown here for the loader to see it as a failed run.
QCoro::Task<QList<ks::Track>> tracksOfRead(std::shared_ptr<SharedOutcome<StarredTracksRead>> outcome) {
    const StarredTracksRead read = co_await SharedOutcome<StarredTracksRead>::wait(std::move(outcome));
    if (read.failure) std::rethrow_exception(read.failure);
    co_return read.tracks;
}

} // namespace

FavoriteTracksTab::FavoriteTracksTab(FavoritesPage& page, QObject* parent) : QObject(parent), page_(&page) {
    const LibraryPage::Stores& stores = page.stores();
    // Read before makeList() and the first outcome, as both use sort_.
    if (stores.settings) sort_ = savedSort(*stores.settings, page.library(), QStringLiteral("favorites"));
    const QPointer<FavoritesPage> owner(&page);
    loader_ = new FilteredFuture<QList<ks::Track>>(
        [owner](CombinedBackend& library, ks::LibraryFilter selection) -> QCoro::Task<QList<ks::Track>> {
            // Evaluated on every run: when the page hands over no pending read for this selection,
            // or is gone, the library is asked directly.
            if (std::optional<PendingStarredTracks> first = owner ? owner->takeFirstRead(selection) : std::nullopt)
                return tracksOfRead(first->outcome);
            return library.favoriteTracks(std::move(selection));
        },
        stores.app, stores.filter, false, this);
    QQmlEngine::setObjectOwnership(loader_, QQmlEngine::CppOwnership);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &FavoriteTracksTab::took);
    connect(&page, &LibraryPage::contextChanged, this, &FavoriteTracksTab::makeList);
    makeList();
    // Being made is being shown.
    loader_->start();
}

FavoriteTracksTab::~FavoriteTracksTab() = default;

// The rows read the page's context (its menus, player and toasts) as it was when they were made.
void FavoriteTracksTab::makeList() {
    if (!page_) return;
    remakeTrackList(list_, header_, page_->context(), page_->stores().settings, page_->library(), sort_);
    Q_EMIT listChanged();
    showRows();
}

void FavoriteTracksTab::took() {
    // A failed run shows its error in place of the list; the tracks stay for the next success.
    if (const std::optional<QList<ks::Track>>& result = loader_->result()) {
        shown_ = sortTracks(*result, sort_);
        showRows();
    }
    Q_EMIT shownChanged();
}

TrackTileInputs FavoriteTracksTab::tileAt(const QList<ks::Track>& rows, qsizetype index) const {
    TrackTileInputs tile;
    tile.track = rows[index];
    tile.number = index + 1;
    // Striping follows the zero-based index, so the rows numbered 1, 3 and 5 are striped.
    tile.striped = index % 2 == 0;
    tile.height = rowHeight;
    tile.showArt = true;
    // The callbacks may be called after the tab has gone, so they hold it guarded; the cast is
    // needed because reload() is not const.
    const QPointer<FavoriteTracksTab> self(const_cast<FavoriteTracksTab*>(this));
    tile.onEdited = [self] {
        if (self) self->reload();
    };
    // Captures the whole list with the index, so a tap plays the order this tile was made for even
    // if the tab has been sorted anew since. Without a page the context is empty, and the missing
    // player makes the tap do nothing.
    tile.onPlay = [context = page_ ? page_->context() : LibraryContext{}, rows, index] {
        if (!context.player) return;
        ks::runDetached(context.player->playPicked(context.library(), rows, rowsLabel, int(index)),
                        QStringLiteral("starred tracks not played: "));
    };
    return tile;
}

void FavoriteTracksTab::showRows() {
    if (!list_) return;
    // The builder keeps its own copy of the rows, so its indexes stay valid when shown_ is
    // replaced. The plain `this` relies on the tab owning the list.
    list_->show(shown_, [this, rows = shown_](qsizetype index, const std::optional<QString>&) { return tileAt(rows, index); }, {},
                rowsLabel);
}

void FavoriteTracksTab::sortBy(const QVariantMap& sort) { setSort(TrackHeaderModel::fromMap(sort)); }

// Sorts the loader's last result again in memory and updates the view first; the save runs
// detached, so the new order does not wait for it.
void FavoriteTracksTab::setSort(TrackSort sort) {
    sort_ = sort;
    if (header_) header_->setSort(sort_);
    if (const std::optional<QList<ks::Track>>& result = loader_->result()) shown_ = sortTracks(*result, sort_);
    showRows();
    Q_EMIT shownChanged();
    AppSettings* settings = page_ ? page_->stores().settings : nullptr;
    if (settings)
        ks::runDetached(settings->setTrackSort(QStringLiteral("favorites"), sort), QStringLiteral("starred sort not saved: "));
}

void FavoriteTracksTab::reload() { loader_->reload(); }

} // namespace app
