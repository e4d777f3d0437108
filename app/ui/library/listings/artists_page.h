#pragma once

#include "app/ui/library/listings/artist_rows_model.h"
#include "app/ui/library/common/facet_chip.h"
#include "app/ui/library/common/facets.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_page.h"

#include <QVariantMap>

namespace app {

// The artists page (ArtistsScreen), and with its composers flag the composers page: the artists
// of the switched-on libraries (the composers of the music libraries) as round cards with a
// letter rail, or as rows. The artists page narrows them by the genres and decades of their
// albums, read beside the artists: the list shows as soon as the artists are there, and only the
// chips wait for the albums. The query runs again for another library set, a library change or a
// rebuilt artists index. The grid-or-list choice is saved per page; the picks are not.
class ArtistsPage : public LibraryPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool composers READ composers WRITE setComposers NOTIFY composersChanged)
    Q_PROPERTY(bool grid READ grid NOTIFY gridChanged)
    Q_PROPERTY(int count READ count NOTIFY shownChanged)
    Q_PROPERTY(ArtistRowsModel* artists READ artists CONSTANT)
    // Letter to the position of its first artist.
    Q_PROPERTY(QVariantMap railIndex READ railIndex NOTIFY shownChanged)
    // The list waits for the albums before it can apply a pick: "" (it does not), "loading" or
    // "failed" (with `waitError`).
    Q_PROPERTY(QString waiting READ waiting NOTIFY shownChanged)
    Q_PROPERTY(QVariantMap waitError READ waitError NOTIFY shownChanged)
    Q_PROPERTY(FacetChip* genreChip READ genreChip CONSTANT)
    Q_PROPERTY(FacetChip* decadeChip READ decadeChip CONSTANT)
    // The subtitle line of a card and a row shows the library.
    Q_PROPERTY(bool showLibraryLine READ showLibraryLine NOTIFY showLibraryChanged)

public:
    static constexpr double cardWidth = 168;
    static constexpr double railWidth = 28;
    static constexpr double rowHeight = 48;
    static constexpr int jumpMs = 220;

    explicit ArtistsPage(QObject* parent = nullptr);
    ~ArtistsPage() override;

    bool composers() const { return composers_; }
    // Before the page begins (the shell gives it with the page's properties).
    void setComposers(bool composers);
    QString view() const;
    bool grid() const { return grid_; }
    int count() const { return int(shown_.size()); }
    ArtistRowsModel* artists() const { return rows_; }
    QVariantMap railIndex() const { return railIndex_; }
    QString waiting() const { return waiting_; }
    QVariantMap waitError() const { return waitError_; }
    FacetChip* genreChip() const { return genreChip_; }
    FacetChip* decadeChip() const { return decadeChip_; }
    bool showLibraryLine() const { return !composers_ && showLibrary(); }
    const QList<ks::Artist>& shown() const { return shown_; }
    Facets& facets() { return facets_; }
    // The album index of the shown listing (none before the first listing).
    const AlbumIndexRead* albumIndex() const { return index_.get(); }

    Q_INVOKABLE void setGrid(bool grid);
    void pickGenres(QSet<QString> genres);
    void pickDecades(QSet<int> decades);

    Q_INVOKABLE void openArtist(const QVariantMap& artist) const;
    Q_INVOKABLE QJSValue artistMenu(const QVariantMap& artist) const;
    // The scroll offset of the grid's row that holds the artist at `position`, for a grid of that width.
    Q_INVOKABLE double gridOffsetOf(int position, double gridWidth) const;

Q_SIGNALS:
    void composersChanged();
    void gridChanged();
    void shownChanged();

protected:
    void begin() override;

private:
    void took();
    void rebuild();
    void noteIndex();

    FilteredFuture<WithAlbums<ks::Artist>>* loader_ = nullptr;
    ArtistRowsModel* rows_;
    FacetChip* genreChip_;
    FacetChip* decadeChip_;
    Facets facets_;
    bool composers_ = false;
    bool grid_ = true;
    QList<ks::Artist> listing_;
    AlbumIndexPtr index_;
    // Each listed artist's genres and years, from the index once it arrived.
    QList<QStringList> genresOf_;
    QList<QList<std::optional<qint64>>> yearsOf_;
    QList<ks::Artist> shown_;
    QVariantMap railIndex_;
    QString waiting_;
    QVariantMap waitError_;
};

} // namespace app
