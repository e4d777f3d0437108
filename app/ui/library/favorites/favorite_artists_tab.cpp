/*
 * Feeds the starred artists into a row model that also follows the store of turned-off items.
 * Outcomes of the filtered query arrive in took(), which replaces the rows when there is a result
 * and keeps them otherwise.
 */
#include "app/ui/library/favorites/favorite_artists_tab.h"

#include "app/core/combined/combined_backend.h"

#include <QQmlEngine>

namespace app {

FavoriteArtistsTab::FavoriteArtistsTab(FavoritesPage& page, QObject* parent)
    : QObject(parent), page_(&page), rows_(new ArtistRowsModel(this)) {
    QQmlEngine::setObjectOwnership(rows_, QQmlEngine::CppOwnership);
    const LibraryPage::Stores& stores = page.stores();
    rows_->follow(stores.turnedOff);
    loader_ = new FilteredFuture<QList<ks::Artist>>(
        [](CombinedBackend& library, ks::LibraryFilter selection) { return library.favoriteArtists(std::move(selection)); },
        stores.app, stores.filter, false, this);
    QQmlEngine::setObjectOwnership(loader_, QQmlEngine::CppOwnership);
    // Connected before the start, so that an outcome arriving during start() is not missed.
    connect(loader_, &FilteredQuery::outcomeChanged, this, &FavoriteArtistsTab::took);
    loader_->start();
}

FavoriteArtistsTab::~FavoriteArtistsTab() = default;

void FavoriteArtistsTab::took() {
    if (const std::optional<QList<ks::Artist>>& result = loader_->result())
        rows_->show(*result, page_ ? page_->library() : nullptr);
    Q_EMIT shownChanged();
}

} // namespace app
