/*
 * Feeds the starred albums into a row model. The loader runs the query for the page's library
 * filter, and each change of its outcome reaches took(), which refills the rows when there is a
 * result and then signals the view. The page is held by a guarded pointer, so calls arriving after
 * it has gone do nothing or return null.
 */
#include "app/ui/library/favorites/favorite_albums_tab.h"

#include "app/core/combined/combined_backend.h"

#include <QQmlEngine>

namespace app {

FavoriteAlbumsTab::FavoriteAlbumsTab(FavoritesPage& page, QObject* parent)
    : QObject(parent), page_(&page), rows_(new AlbumRowsModel(this)) {
    QQmlEngine::setObjectOwnership(rows_, QQmlEngine::CppOwnership);
    const LibraryPage::Stores& stores = page.stores();
    loader_ = new FilteredFuture<QList<ks::Album>>(
        [](CombinedBackend& library, ks::LibraryFilter selection) { return library.favoriteAlbums(std::move(selection)); },
        stores.app, stores.filter, false, this);
    QQmlEngine::setObjectOwnership(loader_, QQmlEngine::CppOwnership);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &FavoriteAlbumsTab::took);
    loader_->start();
}

FavoriteAlbumsTab::~FavoriteAlbumsTab() = default;

void FavoriteAlbumsTab::took() {
    // Without a result the previous rows stay, yet the signal still goes out.
    if (const std::optional<QList<ks::Album>>& result = loader_->result())
        rows_->show(*result, page_ ? page_->library() : nullptr);
    Q_EMIT shownChanged();
}

void FavoriteAlbumsTab::openCredit(const QVariantMap& ref) const {
    if (page_) page_->openCreditAmong(rows_->albums(), ref);
}

PlaylistDrop* FavoriteAlbumsTab::albumDrop(int row) const {
    const QList<ks::Album>& shown = rows_->albums();
    if (row < 0 || row >= shown.size() || !page_) return nullptr;
    PlaylistDrop* drop = PlaylistDrop::albumDrop(page_->library(), shown[row]);
    // The drop is made afresh for each call, so the QML engine is made its owner and collects it.
    QQmlEngine::setObjectOwnership(drop, QQmlEngine::JavaScriptOwnership);
    return drop;
}

} // namespace app
