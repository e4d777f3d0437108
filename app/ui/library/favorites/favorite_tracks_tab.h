#pragma once

#include "app/state/track_sort.h"
#include "app/ui/library/favorites/favorites_page.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/track_lists/track_header_model.h"
#include "app/ui/library/track_lists/track_list_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

// The starred page's tracks tab: the starred tracks of the selected libraries in the list's sort
// (saved under "favorites"), as rows with selection and keys or as a grid of track cards. Its
// first run takes the read the page started while it looked for its first tab, when that was
// for the same libraries; later runs ask again. While a new run is under way the tab keeps
// showing what the last one gave.
class FavoriteTracksTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the starred page")
    Q_PROPERTY(FilteredQuery* query READ query CONSTANT)
    Q_PROPERTY(TrackListModel* list READ list NOTIFY listChanged)
    Q_PROPERTY(TrackHeaderModel* header READ header NOTIFY listChanged)
    Q_PROPERTY(int count READ count NOTIFY shownChanged)

public:
    static constexpr double rowHeight = 46;

    FavoriteTracksTab(FavoritesPage& page, QObject* parent = nullptr);
    ~FavoriteTracksTab() override;

    FilteredQuery* query() const { return loader_; }
    TrackListModel* list() const { return list_.get(); }
    TrackHeaderModel* header() const { return header_.get(); }
    int count() const { return int(shown_.size()); }
    const TrackSort& sort() const { return sort_; }
    // The tracks in the order shown.
    const QList<ks::Track>& shown() const { return shown_; }

    // The headings' callback with the next sort ({column, ascending}).
    Q_INVOKABLE void sortBy(const QVariantMap& sort);
    void setSort(TrackSort sort);
    // Asks for the starred tracks again (after an edit from a row's menu).
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void listChanged();
    void shownChanged();

private:
    void makeList();
    void took();
    void showRows();
    TrackTileInputs tileAt(const QList<ks::Track>& rows, qsizetype index) const;

    QPointer<FavoritesPage> page_;
    FilteredFuture<QList<ks::Track>>* loader_ = nullptr;
    TrackSort sort_;
    QList<ks::Track> shown_;
    std::unique_ptr<TrackListModel> list_;
    std::unique_ptr<TrackHeaderModel> header_;
};

} // namespace app
