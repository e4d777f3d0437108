/*
 * Shows the albums of the selected libraries, without audiobooks, sorted and narrowed by genre and
 * decade. begin() reads the saved view and starts the loader; loaded data, sort changes, picks and
 * book library changes all lead to rebuild(). That one method takes in the data, applies sort and
 * picks, and refreshes the chips, the empty texts and the rows before it emits shownChanged.
 * Setters change their field first and then rebuild, and the view settings are saved in the
 * background.
 */
#include "app/ui/library/listings/all_albums_page.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/state/album_ordering.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_listings.h"
#include "app/ui/fx/menus/fx_item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/playlist/playlist_drop.h"
#include "ks_core/base/detached_task.h"

#include <QQmlEngine>

#include <algorithm>

namespace app {

namespace {

QString genreLabel(const QString& key) { return key; }
QString decadeKeyLabel(const QString& key) { return decadeLabel(key.toInt()); }

} // namespace

AllAlbumsPage::AllAlbumsPage(QObject* parent)
    : LibraryPage(parent), rows_(new AlbumRowsModel(this)),
      genreChip_(new FacetChip(facet_text::genre(), genreLabel,
                               [this](QSet<QString> picked) { pickGenres(std::move(picked)); }, this)),
      decadeChip_(new FacetChip(facet_text::decade(), decadeKeyLabel,
                                [this](QSet<QString> picked) {
                                    // The chip deals in string keys and the facets in numbers, so
                                    // the key "1990" becomes 1990 here; rebuild() converts the
                                    // picks back for the chip.
                                    QSet<int> decades;
                                    for (const QString& key : picked) decades.insert(key.toInt());
                                    pickDecades(std::move(decades));
                                },
                                this)),
      sortChip_(new AlbumSortChip([this](AlbumSort sort, bool byArtist) { setSort(sort, byArtist); }, this)) {
    // Newest added first, until begin() reads the saved sort.
    sort_ = AlbumSort{AlbumColumn::added, false};
}

AllAlbumsPage::~AllAlbumsPage() = default;

void AllAlbumsPage::begin() {
    if (AppSettings* settings = stores().settings) {
        grid_ = settings->gridFor(QStringLiteral("albums"), true);
        sort_ = settings->albumSortFor();
        byArtist_ = settings->albumsByArtistFor();
        // A saved size outside the present limits is pulled back to the nearest one.
        cardSize_ = std::clamp(settings->cardSizeFor(), minCardSize, maxCardSize);
        // The settings signal also arrives for changes that do not matter here, such as this
        // page's own saves, so only a different set of book libraries causes a rebuild.
        connect(settings, &AppSettings::changed, this, [this] {
            if (bookLibraries() != books_) rebuild();
        });
    }
    // The load runs later, so it captures a guarded pointer. If there are no listings to ask then,
    // the answer is an empty list.
    const QPointer<AppState> app = stores().app;
    loader_ = new FilteredFuture<QList<ks::Album>>(
        [app](CombinedBackend&, ks::LibraryFilter selection) -> QCoro::Task<QList<ks::Album>> {
            LibraryListings* listings = libraryListings(app);
            if (!listings) co_return QList<ks::Album>{};
            co_return co_await listings->albums(std::move(selection));
        },
        stores().app, stores().filter, false);
    setQuery(loader_);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &AllAlbumsPage::rebuild);
    connect(this, &LibraryPage::showLibraryChanged, this, &AllAlbumsPage::rebuild);
    // Fills the chips and rows at once, before the loader has answered.
    rebuild();
}

QString AllAlbumsPage::sortColumn() const { return toString(sort_.column); }

// Does the work that depends only on the loaded albums and the book libraries: filtering out
// audiobooks, sort keys and chip options. A new sort or pick skips all of it.
void AllAlbumsPage::takeLoaded(const QList<ks::Album>& all) {
    // A list held here is never changed in place, so the same data is the same list.
    if (taken_ && all.constData() == loaded_.constData() && all.size() == loaded_.size() && books_ == loadedBooks_) return;
    // Before the first call loaded_ is empty, just like the list of a page still loading, so
    // without this flag the first call would look like a repeat.
    taken_ = true;
    // The copy shares its data with the loader's list and keeps that data alive, so its address
    // cannot be reused by another list and fool the comparison above.
    loaded_ = all;
    loadedBooks_ = books_;
    music_ = musicAlbums(all, books_);
    // The ordering gives positions in music_, so the two have to be replaced together.
    ordering_ = AlbumOrdering(music_);

    QStringList genres;
    QList<std::optional<qint64>> years;
    years.reserve(music_.size());
    for (const ks::Album& album : std::as_const(music_)) {
        genres.append(album.genres);
        years.append(album.year);
    }
    genreOptions_.clear();
    for (const QString& genre : genreOptions(genres)) genreOptions_.append({genre, genre});
    decadeOptions_.clear();
    for (int decade : decadeOptions(years)) decadeOptions_.append({QString::number(decade), decadeLabel(decade)});
}

void AllAlbumsPage::rebuild() {
    // Has to come before takeLoaded(), which filters by books_ and compares it with the set used
    // last time.
    books_ = bookLibraries();
    const std::optional<QList<ks::Album>>& result = loader_ ? loader_->result() : std::nullopt;
    // Copying the list shares its data, so takeLoaded() can still recognise it by address.
    const QList<ks::Album> all = result.value_or(QList<ks::Album>{});
    takeLoaded(all);
    const QList<ks::Album>& music = music_;
    // The sort's order of the music albums, from the keys worked out once; the picks filter it,
    // which keeps the order.
    shown_.clear();
    shown_.reserve(music.size());
    for (const qint32 position : ordering_.order(sort_)) {
        const ks::Album& album = music.at(position);
        // With nothing picked the facet test is skipped and each music album is kept.
        if (!facets_.faceted() || facets_.passes(album.genres, album.year)) shown_.append(album);
    }

    QSet<QString> decadeKeys;
    for (int decade : facets_.pickedDecades()) decadeKeys.insert(QString::number(decade));
    genreChip_->show(genreOptions_, facets_.pickedGenres(), facet_text::noGenre());
    decadeChip_->show(decadeOptions_, decadeKeys, facet_text::noYear());
    sortChip_->show(sort_, byArtist(), showLibrary());

    emptyTitle_.clear();
    emptyHint_.clear();
    // Without a result the texts stay empty, so a page still loading does not claim that there are
    // no albums. The cases run from the widest cause to the narrowest: nothing loaded, only
    // audiobooks, then picks that match nothing.
    if (shown_.isEmpty() && result) {
        if (all.isEmpty()) {
            emptyTitle_ = QStringLiteral("Every library is switched off");
            emptyHint_ = QStringLiteral("Turn one back on above to see its albums. Nothing has been removed.");
        } else if (music.isEmpty()) {
            emptyTitle_ = QStringLiteral("Only audiobooks here");
            emptyHint_ = QStringLiteral("They are on the Books page.");
        } else {
            emptyTitle_ = QStringLiteral("No albums match");
        }
    }
    rows_->show(shown_, library());
    // The row model makes its maps on request, but the grouped list is filled with maps up front,
    // so this is done only while grouping is on.
    grouped_.clear();
    if (grouped()) {
        grouped_.reserve(shown_.size());
        for (const ks::Album& album : std::as_const(shown_)) grouped_.append(albumMap(album));
    }
    Q_EMIT shownChanged();
}

void AllAlbumsPage::setGrid(bool grid) {
    if (grid == grid_) return;
    grid_ = grid;
    rebuild();
    Q_EMIT viewChanged();
    if (AppSettings* settings = stores().settings)
        ks::runDetached(settings->setGrid(QStringLiteral("albums"), grid), QStringLiteral("albums view not saved: "));
}

// Follows the slider without saving, so a drag does not write the settings at each step.
void AllAlbumsPage::dragCardSize(double width) {
    const double size = std::clamp(width, minCardSize, maxCardSize);
    if (size == cardSize_) return;
    cardSize_ = size;
    Q_EMIT viewChanged();
}

void AllAlbumsPage::keepCardSize(double width) {
    dragCardSize(width);
    // Saves the clamped size, not the raw width. It saves even if the last drag step already set
    // this size, because dragging stored nothing.
    if (AppSettings* settings = stores().settings)
        ks::runDetached(settings->setCardSize(cardSize_), QStringLiteral("card size not saved: "));
}

void AllAlbumsPage::sortBy(const QString& column) {
    const std::optional<AlbumColumn> clicked = enumFromString<AlbumColumn>(column);
    if (!clicked) return;
    const AlbumSort next = sort_.next(*clicked);
    // Grouping lasts only while the sort stays on the artist column: clicking title in a grouped
    // list sorts by title and ungroups it.
    setSort(next, byArtist() && next.column == AlbumColumn::artist);
}

// The common end of heading clicks and the sort chip. rebuild() hands the new sort back to the
// chip, so the view is up to date before either value is saved.
void AllAlbumsPage::setSort(AlbumSort sort, bool byArtist) {
    sort_ = sort;
    byArtist_ = byArtist;
    rebuild();
    Q_EMIT viewChanged();
    if (AppSettings* settings = stores().settings) {
        ks::runDetached(settings->setAlbumSort(sort), QStringLiteral("album sort not saved: "));
        ks::runDetached(settings->setAlbumsByArtist(byArtist), QStringLiteral("album grouping not saved: "));
    }
}

// Unlike the sort, the picks are not written to the settings.
void AllAlbumsPage::pickGenres(QSet<QString> genres) {
    facets_.pickGenres(std::move(genres));
    rebuild();
}

void AllAlbumsPage::pickDecades(QSet<int> decades) {
    facets_.pickDecades(std::move(decades));
    rebuild();
}

// Searches only the albums shown now, so a credit on an album the picks hide is not considered.
void AllAlbumsPage::openCredit(const QVariantMap& ref) const { openCreditAmong(shown_, ref); }

PlaylistDrop* AllAlbumsPage::albumDrop(int row) const {
    // The row counts in shown_, the sorted and filtered list; a row left over from a longer list
    // gives null.
    if (row < 0 || row >= shown_.size()) return nullptr;
    PlaylistDrop* drop = PlaylistDrop::albumDrop(library(), shown_[row]);
    // The page keeps no pointer to the drop, so the JavaScript engine is made its owner and
    // collects it when QML lets go of it.
    QQmlEngine::setObjectOwnership(drop, QQmlEngine::JavaScriptOwnership);
    return drop;
}

} // namespace app
