#pragma once

#include "app/state/track_sort.h"
#include "app/ui/library/common/facet_chip.h"
#include "app/ui/library/common/facets.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_page.h"
#include "app/ui/library/track_lists/track_header_model.h"
#include "app/ui/library/track_lists/track_list_model.h"
#include "ks_core/base/clock.h"

#include <QSet>
#include <QVariantMap>

#include <memory>

namespace app {

// The tracks page (TracksScreen): every track of the switched-on libraries as a sortable list
// with selection and keys, or as a grid of track cards, narrowed by genre and decade (a track's
// genres merged with its album's, its year or else its album's). A listing of more than 2,000
// tracks is sorted and scanned for its facet values in time slices, and both results are kept
// until the listing or the sort changes; the picks filter the sorted tracks on every change.
class TracksPage : public LibraryPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool grid READ grid NOTIFY gridChanged)
    // The header's count: the listing's while the first sort of it is pending, else the shown tracks'.
    Q_PROPERTY(int count READ count NOTIFY shownChanged)
    // What the body shows: "waiting" (for the albums, to apply a pick), "failed" (with
    // `waitError`), "sorting", "empty" or "tracks".
    Q_PROPERTY(QString body READ body NOTIFY shownChanged)
    Q_PROPERTY(QVariantMap waitError READ waitError NOTIFY shownChanged)
    Q_PROPERTY(FacetChip* genreChip READ genreChip CONSTANT)
    Q_PROPERTY(FacetChip* decadeChip READ decadeChip CONSTANT)
    // The list's sort: a column name ("" for the listing's own order) and its direction.
    Q_PROPERTY(QString sortColumn READ sortColumn NOTIFY sortChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)
    // The rows of the list and the cards of the grid (they own the selection), and the headings.
    Q_PROPERTY(TrackListModel* list READ list NOTIFY listChanged)
    Q_PROPERTY(TrackHeaderModel* header READ header NOTIFY listChanged)

public:
    // Above this many tracks, sorting and gathering the facet values run in slices.
    static constexpr qsizetype sliceThreshold = 2000;
    static constexpr double rowPitch = 48;
    static constexpr double rowHeight = 46;

    explicit TracksPage(QObject* parent = nullptr);
    ~TracksPage() override;

    bool grid() const { return grid_; }
    int count() const;
    QString body() const { return body_; }
    QVariantMap waitError() const { return waitError_; }
    FacetChip* genreChip() const { return genreChip_; }
    FacetChip* decadeChip() const { return decadeChip_; }
    TrackSort sort() const { return sort_; }
    QString sortColumn() const;
    bool sortAscending() const { return sort_.ascending; }
    const QList<ks::Track>& shown() const { return shown_; }
    TrackListModel* list() const { return list_.get(); }
    TrackHeaderModel* header() const { return header_.get(); }
    const QList<ks::Track>& listing() const { return listing_; }
    Facets& facets() { return facets_; }
    // The facet values are being gathered in slices.
    bool gathering() const { return gathering_; }
    bool sortPending() const { return pending_.has_value(); }

    // The tracks to show for the listing and the album index (none while it has not arrived).
    QList<ks::Track> apply(const QList<ks::Track>& listing, const AlbumIndex* index);
    // A track's year, else its album's; a track's genres merged with its album's.
    static std::optional<qint64> yearOf(const ks::Track& track, const AlbumIndex* index);
    static QStringList genresOf(const ks::Track& track, const AlbumIndex* index);

    Q_INVOKABLE void setGrid(bool grid);
    void setSort(TrackSort sort);
    // The headings' callback with the next sort ({column, ascending}).
    Q_INVOKABLE void sortBy(const QVariantMap& sort);
    void pickGenres(QSet<QString> genres);
    void pickDecades(QSet<int> decades);

    // The clock of the slices (tests give one they drive).
    void useClock(const ks::Clock* clock) { clock_ = clock; }

Q_SIGNALS:
    void gridChanged();
    void listChanged();
    void sortChanged();
    void shownChanged();
    // The shown tracks were worked out again (the rows follow).
    void rebuilt();

protected:
    void begin() override;

private:
    // What a listing is for the caches: the same list object (shared data) of the same size.
    struct ListingKey {
        const void* data = nullptr;
        qsizetype size = -1;
        static ListingKey of(const QList<ks::Track>& list) { return {list.constData(), list.size()}; }
        friend bool operator==(const ListingKey&, const ListingKey&) = default;
    };
    struct PendingSort {
        ListingKey listing;
        TrackSort sort;
    };

    void took();
    void makeList();
    void showRows();
    TrackTileInputs tileAt(const QList<ks::Track>& rows, qsizetype index) const;
    void rebuild();
    void see(const QList<ks::Track>& listing, const AlbumIndex* index);
    QCoro::Task<void> seeInSlices(QList<ks::Track> listing, AlbumIndexPtr holder, const AlbumIndex* index, quint64 run);
    void sortInSlices(const QList<ks::Track>& listing);
    QCoro::Task<void> awaitSort(QList<ks::Track> listing, TrackSort sort);
    const AlbumIndex* arrivedIndex() const;

    FilteredFuture<WithAlbums<ks::Track>>* loader_ = nullptr;
    FacetChip* genreChip_;
    FacetChip* decadeChip_;
    Facets facets_;
    const ks::Clock* clock_ = nullptr;
    bool grid_ = false;
    TrackSort sort_;
    QList<ks::Track> listing_;
    AlbumIndexPtr index_;
    // The sort cache.
    std::optional<ListingKey> sortedFrom_;
    TrackSort sortedWith_;
    QList<ks::Track> sorted_;
    std::optional<PendingSort> pending_;
    // The facet cache.
    std::optional<ListingKey> seenListing_;
    const AlbumIndex* seenIndex_ = nullptr;
    quint64 seeRun_ = 0;
    QSet<QString> genreValues_;
    QList<std::optional<qint64>> yearValues_;
    bool gathering_ = false;

    QList<ks::Track> shown_;
    std::unique_ptr<TrackListModel> list_;
    std::unique_ptr<TrackHeaderModel> header_;
    QString body_;
    QVariantMap waitError_;
};

} // namespace app
