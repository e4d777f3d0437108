#pragma once

#include "app/ui/library/listings/album_rows_model.h"
#include "app/ui/library/favorites/favorites_page.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/playlist/playlist_drop.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace app {

// The starred page's albums tab: the starred albums of the selected libraries as a grid of covers
// or as the album list (which orders itself by its headings). It asks once for each library
// selection and library version, not on every redraw; the albums shown stay while it asks again.
class FavoriteAlbumsTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the starred page")
    Q_PROPERTY(FilteredQuery* query READ query CONSTANT)
    Q_PROPERTY(AlbumRowsModel* albums READ albums CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY shownChanged)

public:
    static constexpr double cardWidth = 168;

    FavoriteAlbumsTab(FavoritesPage& page, QObject* parent = nullptr);
    ~FavoriteAlbumsTab() override;

    FilteredQuery* query() const { return loader_; }
    AlbumRowsModel* albums() const { return rows_; }
    int count() const { return rows_->count(); }

    // An artist named on a card ({name, id}): its page, within the library of the first starred
    // album that credits it.
    Q_INVOKABLE void openCredit(const QVariantMap& ref) const;
    // What a row of the list drags onto a playlist (the row in the list's own order).
    Q_INVOKABLE PlaylistDrop* albumDrop(int row) const;

Q_SIGNALS:
    void shownChanged();

private:
    void took();

    QPointer<FavoritesPage> page_;
    FilteredFuture<QList<ks::Album>>* loader_ = nullptr;
    AlbumRowsModel* rows_;
};

} // namespace app
