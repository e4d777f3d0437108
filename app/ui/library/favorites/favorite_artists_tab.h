#pragma once

#include "app/ui/library/listings/artist_rows_model.h"
#include "app/ui/library/favorites/favorites_page.h"
#include "app/ui/library/common/filtered_future.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace app {

// The starred page's artists tab: the starred artists of the selected libraries as round cards
// or as 48 px rows, dimmed while turned off (which follows the turned-off items without asking
// again). It asks once for each library selection and library version, not on every redraw; the
// artists shown stay while it asks again.
class FavoriteArtistsTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the starred page")
    Q_PROPERTY(FilteredQuery* query READ query CONSTANT)
    Q_PROPERTY(ArtistRowsModel* artists READ artists CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY shownChanged)

public:
    static constexpr double cardWidth = 168;
    static constexpr double rowHeight = 48;

    FavoriteArtistsTab(FavoritesPage& page, QObject* parent = nullptr);
    ~FavoriteArtistsTab() override;

    FilteredQuery* query() const { return loader_; }
    ArtistRowsModel* artists() const { return rows_; }
    int count() const { return rows_->count(); }

Q_SIGNALS:
    void shownChanged();

private:
    void took();

    QPointer<FavoritesPage> page_;
    FilteredFuture<QList<ks::Artist>>* loader_ = nullptr;
    ArtistRowsModel* rows_;
};

} // namespace app
