#pragma once

#include "app/state/album_ordering.h"
#include "app/state/album_sort.h"
#include "app/ui/library/listings/album_rows_model.h"
#include "app/ui/library/listings/album_sort_chip.h"
#include "app/ui/library/common/facet_chip.h"
#include "app/ui/library/common/facets.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_page.h"
#include "app/ui/library/playlist/playlist_drop.h"

#include <QVariantList>

namespace app {

// The albums page (AllAlbumsScreen): every album of the switched-on libraries that is not an
// audiobook, narrowed by the genre and decade picks and sorted, as a grid of covers (grouped by
// artist when sorted by artist and asked to) or as a list with sortable columns. The view, the
// sort, the grouping and the card size are read from the settings once and saved on each change;
// the picks are not saved.
class AllAlbumsPage : public LibraryPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool grid READ grid NOTIFY viewChanged)
    Q_PROPERTY(double cardSize READ cardSize NOTIFY viewChanged)
    // The grid groups the albums by artist.
    Q_PROPERTY(bool grouped READ grouped NOTIFY viewChanged)
    // The sort the list's headings mark: a column name and its direction.
    Q_PROPERTY(QString sortColumn READ sortColumn NOTIFY viewChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY viewChanged)
    Q_PROPERTY(int count READ count NOTIFY shownChanged)
    // The empty view's title ("" while there are albums to show) and its hint.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY shownChanged)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY shownChanged)
    Q_PROPERTY(AlbumRowsModel* albums READ albums CONSTANT)
    // The shown albums as records, only while the grid is grouped (the grouped grid lays them out).
    Q_PROPERTY(QVariantList groupedAlbums READ groupedAlbums NOTIFY shownChanged)
    Q_PROPERTY(FacetChip* genreChip READ genreChip CONSTANT)
    Q_PROPERTY(FacetChip* decadeChip READ decadeChip CONSTANT)
    Q_PROPERTY(AlbumSortChip* sortChip READ sortChip CONSTANT)

public:
    static constexpr double minCardSize = 120;
    static constexpr double maxCardSize = 260;

    explicit AllAlbumsPage(QObject* parent = nullptr);
    ~AllAlbumsPage() override;

    bool grid() const { return grid_; }
    double cardSize() const { return cardSize_; }
    bool grouped() const { return grid_ && byArtist(); }
    AlbumSort sort() const { return sort_; }
    // The grouping counts only while the sort is by artist.
    bool byArtist() const { return byArtist_ && sort_.column == AlbumColumn::artist; }
    QString sortColumn() const;
    bool sortAscending() const { return sort_.ascending; }
    int count() const { return int(shown_.size()); }
    QString emptyTitle() const { return emptyTitle_; }
    QString emptyHint() const { return emptyHint_; }
    AlbumRowsModel* albums() const { return rows_; }
    QVariantList groupedAlbums() const { return grouped_; }
    FacetChip* genreChip() const { return genreChip_; }
    FacetChip* decadeChip() const { return decadeChip_; }
    AlbumSortChip* sortChip() const { return sortChip_; }
    Facets& facets() { return facets_; }
    const QList<ks::Album>& shown() const { return shown_; }

    Q_INVOKABLE void setGrid(bool grid);
    // The card size slider: every value while dragging lays the grid out again; the value at the
    // end of the drag is saved.
    Q_INVOKABLE void dragCardSize(double width);
    Q_INVOKABLE void keepCardSize(double width);
    // A click on a heading of the list.
    Q_INVOKABLE void sortBy(const QString& column);
    void setSort(AlbumSort sort, bool byArtist);
    void pickGenres(QSet<QString> genres);
    void pickDecades(QSet<int> decades);

    // An artist named on a card or a grouped heading ({name, id}): its page, found within the
    // library of the first shown album that credits it.
    Q_INVOKABLE void openCredit(const QVariantMap& ref) const;
    // What a row of the list drags onto a playlist.
    Q_INVOKABLE PlaylistDrop* albumDrop(int row) const;

Q_SIGNALS:
    void viewChanged();
    void shownChanged();

protected:
    void begin() override;

private:
    void rebuild();
    // The music albums of the loaded list, their sort keys and the facets' options, worked out
    // again only when the list or the audiobook libraries changed.
    void takeLoaded(const QList<ks::Album>& all);

    FilteredFuture<QList<ks::Album>>* loader_ = nullptr;
    AlbumRowsModel* rows_;
    FacetChip* genreChip_;
    FacetChip* decadeChip_;
    AlbumSortChip* sortChip_;
    Facets facets_;
    bool grid_ = true;
    AlbumSort sort_;
    bool byArtist_ = false;
    double cardSize_ = 168;
    QSet<QString> books_;
    QList<ks::Album> loaded_;
    QSet<QString> loadedBooks_;
    bool taken_ = false;
    QList<ks::Album> music_;
    AlbumOrdering ordering_;
    QList<FacetChip::Option> genreOptions_;
    QList<FacetChip::Option> decadeOptions_;
    QList<ks::Album> shown_;
    QVariantList grouped_;
    QString emptyTitle_;
    QString emptyHint_;
};

} // namespace app
