#pragma once

#include "app/ui/genre_map/genre_map_handle.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_page.h"
#include "app/ui/library/common/play_target.h"
#include "ks_core/models/genre.h"

#include <QJSValue>
#include <QPointer>
#include <QVariantList>

namespace app {

// A genre as QML holds it ({name, libraries: [{id, name}]}) and back.
QVariantMap genreRecord(const ks::Genre& genre);
ks::Genre genreOf(const QVariantMap& record);
// The description of a genre's page (GenreScreen) for the navigator; `names` are the spellings
// whose albums it gathers (none: the genre's own name).
QVariantMap genrePage(const ks::Genre& genre, const QStringList& names = {});

// The genres page (GenresScreen): the genres of the switched-on libraries as cards or rows, or the
// genre map, whose data it makes from the cached album and artist listings of the libraries
// switched on, again whenever they or the library change. Cards and rows open a genre's page and
// play the genre; the view choice is saved ("genres" grid, "view.genres.map").
class GenresPage : public LibraryPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool grid READ grid NOTIFY viewChanged)
    Q_PROPERTY(bool map READ map NOTIFY viewChanged)
    // The genres: name, libraries ([{name, colour}]) and librariesText.
    Q_PROPERTY(QVariantList genres READ genres NOTIFY genresChanged)
    Q_PROPERTY(int count READ count NOTIFY genresChanged)
    // How much of the map the page header covers, as last measured.
    Q_PROPERTY(double headerHeight READ headerHeight WRITE setHeaderHeight NOTIFY headerHeightChanged)
    // The genre map's data while the map is shown (loading, failed or there).
    Q_PROPERTY(GenreMapHandle* mapData READ mapData NOTIFY mapDataChanged)

public:
    static constexpr int cardAlbumsPlayed = 40;

    explicit GenresPage(QObject* parent = nullptr);
    ~GenresPage() override;

    bool grid() const { return grid_; }
    bool map() const { return map_; }
    QVariantList genres() const { return genreRows_; }
    int count() const { return int(listing_.size()); }
    const QList<ks::Genre>& listing() const { return listing_; }
    double headerHeight() const { return headerHeight_; }
    void setHeaderHeight(double height);
    GenreMapHandle* mapData() const { return mapData_; }

    // Grid or list: the map goes; both choices are saved.
    Q_INVOKABLE void chooseGrid(bool grid);
    Q_INVOKABLE void chooseMap();
    Q_INVOKABLE void openGenre(int index) const;
    // A card's Play and Shuffle: the genre's first 40 albums in the libraries switched on when
    // the cards were made. A row's: those switched on when it plays.
    Q_INVOKABLE PlayTarget* cardTarget(int index);
    Q_INVOKABLE PlayTarget* rowTarget(int index);
    // A row's menu: Play, Shuffle, Start radio, then Play next, Add to queue, Add to playlist.
    Q_INVOKABLE QJSValue rowMenu(int index);

Q_SIGNALS:
    void viewChanged();
    void genresChanged();
    void headerHeightChanged();
    void mapDataChanged();

protected:
    void begin() override;

private:
    void took();
    // Makes the map's data for the library and libraries in force, unless it has them already.
    void loadMap();
    std::optional<ks::Genre> genreAt(int index) const;
    TrackLoader rowLoader(const ks::Genre& genre) const;

    FilteredFuture<QList<ks::Genre>>* loader_ = nullptr;
    bool grid_ = true;
    bool map_ = false;
    double headerHeight_ = 86;
    QList<ks::Genre> listing_;
    ks::LibraryFilter listedFor_; // the selection when the cards were made
    QVariantList genreRows_;
    QPointer<GenreMapHandle> mapData_;
    QString mapFor_; // library version and choice of the map's data
};

} // namespace app
