/*
 * Loads the artists or composers of the chosen libraries and works out everything the page shows
 * from them. took() stores a new listing, noteIndex() collects genres and years from its album
 * index, and rebuild() derives the shown artists, the chips, the waiting state and the letter
 * rail. A new outcome, a settled index and a changed pick all end in rebuild(), which sends
 * shownChanged.
 */
#include "app/ui/library/listings/artists_page.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_listings.h"
#include "app/ui/fx/cards/card_grid.h"
#include "app/ui/fx/controls/fx_error_text.h"
#include "app/ui/fx/menus/fx_item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "ks_core/base/detached_task.h"

namespace app {

ArtistsPage::ArtistsPage(QObject* parent)
    : LibraryPage(parent), rows_(new ArtistRowsModel(this)),
      genreChip_(new FacetChip(
          facet_text::genre(), [](const QString& key) { return key; },
          [this](QSet<QString> picked) { pickGenres(std::move(picked)); }, this)),
      decadeChip_(new FacetChip(
          facet_text::decade(), [](const QString& key) { return decadeLabel(key.toInt()); },
          [this](QSet<QString> picked) {
              // The chip deals in string keys, so "1990" becomes 1990 here; rebuild() turns the
              // picks back into strings.
              QSet<int> decades;
              for (const QString& key : picked) decades.insert(key.toInt());
              pickDecades(std::move(decades));
          },
          this)) {}

ArtistsPage::~ArtistsPage() = default;

void ArtistsPage::setComposers(bool composers) {
    // Fixed once a query is set, because begin() copies the flag into the loader and reads the
    // grid choice under view()'s name.
    if (composers == composers_ || query()) return;
    composers_ = composers;
    Q_EMIT composersChanged();
}

QString ArtistsPage::view() const { return composers_ ? QStringLiteral("composers") : QStringLiteral("artists"); }

void ArtistsPage::begin() {
    if (AppSettings* settings = stores().settings) grid_ = settings->gridFor(view(), true);
    rows_->follow(stores().turnedOff);
    // The task captures these instead of the page. Both pointers turn null if their object goes
    // away, which then gives version 0 or an empty set of book libraries.
    const QPointer<AppState> app = stores().app;
    const QPointer<AppSettings> settings = stores().settings;
    const bool composers = composers_;
    loader_ = new FilteredFuture<WithAlbums<ks::Artist>>(
        [app, settings, composers](CombinedBackend& library,
                                   ks::LibraryFilter selection) -> QCoro::Task<WithAlbums<ks::Artist>> {
            // A server's artists show once its artists index is there.
            co_await library.firstArtistsPass(selection);
            // The version is read after the wait above, so it is the one current when the listings
            // are looked up.
            LibraryListings& listings = LibraryListings::of(library, app ? app->libraryVersion() : 0);
            if (!composers) co_return co_await artistsWithAlbums(listings, std::move(selection));
            const QStringList ids = settings ? settings->bookLibraries() : QStringList();
            QSet<QString> books(ids.begin(), ids.end());
            QList<ks::Artist> found = co_await listings.musicComposers(std::move(selection), std::move(books));
            // Composers are never narrowed by facets, so their result carries a ready index
            // instead of an album read.
            co_return WithAlbums<ks::Artist>{std::move(found), AlbumIndexRead::ready()};
        },
        stores().app, stores().filter, true);
    setQuery(loader_);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &ArtistsPage::took);
    connect(this, &LibraryPage::showLibraryChanged, this, &ArtistsPage::rebuild);
    // Gives the chips and rows their first state before any outcome, with no index counting as
    // pending.
    rebuild();
}

void ArtistsPage::took() {
    const std::optional<WithAlbums<ks::Artist>>& result = loader_->result();
    // Without a result the previous listing and index stay in place, so artists already shown
    // remain.
    if (!result) {
        rebuild();
        return;
    }
    // Reconnecting only for a different index keeps noteIndex() from being connected twice, and a
    // replaced index can no longer trigger it.
    if (result->albums != index_) {
        if (index_) disconnect(index_.get(), nullptr, this, nullptr);
        index_ = result->albums;
        if (index_) connect(index_.get(), &AlbumIndexRead::settled, this, &ArtistsPage::noteIndex);
    }
    // Must be set before noteIndex(), which builds its lists in step with this one.
    listing_ = result->listing;
    noteIndex();
}

// Entry i of genresOf_ and yearsOf_ belongs to listing_[i]. Both are emptied first and stay empty
// while the index cannot be read.
void ArtistsPage::noteIndex() {
    genresOf_.clear();
    yearsOf_.clear();
    if (const AlbumIndex* index = index_ ? index_->index() : nullptr) {
        genresOf_.reserve(listing_.size());
        yearsOf_.reserve(listing_.size());
        for (const ks::Artist& artist : std::as_const(listing_)) {
            QStringList genres;
            QList<std::optional<qint64>> years;
            // Albums tagged Rock (1994) and Rock, Jazz (no year) give the genres Rock, Rock, Jazz
            // and the years 1994 and none; repeats are kept.
            for (const ks::Album& album : index->ofArtist(artist)) {
                genres.append(album.genres);
                years.append(album.year);
            }
            genresOf_.append(genres);
            yearsOf_.append(years);
        }
    }
    rebuild();
}

void ArtistsPage::rebuild() {
    const bool arrived = index_ && index_->arrived();
    const bool faceted = !composers_ && facets_.faceted();
    shown_.clear();
    // Picks cannot be tested before the index arrives, so the full listing goes into shown_ and
    // waiting_ tells the view that they are not applied yet.
    if (!faceted || !arrived) {
        shown_ = listing_;
    } else {
        for (qsizetype i = 0; i < listing_.size(); ++i)
            if (facets_.passes(genresOf_.value(i), yearsOf_.value(i))) shown_.append(listing_[i]);
    }

    const AlbumIndexRead::Stage stage = index_ ? index_->stage() : AlbumIndexRead::Stage::pending;
    QList<FacetChip::Option> genreOptionList, decadeOptionList;
    QString genreText = facet_text::noGenre(), decadeText = facet_text::noYear();
    if (const std::optional<QString> unavailable = unavailableWhile(stage)) {
        genreText = decadeText = *unavailable;
    } else {
        // Options come from the whole listing, not from shown_, so picking one genre does not
        // remove the others from the chip.
        QStringList genres;
        QList<std::optional<qint64>> years;
        for (const QStringList& each : std::as_const(genresOf_)) genres.append(each);
        for (const auto& each : std::as_const(yearsOf_)) years.append(each);
        for (const QString& genre : genreOptions(genres)) genreOptionList.append({genre, genre});
        for (int decade : decadeOptions(years)) decadeOptionList.append({QString::number(decade), decadeLabel(decade)});
    }
    QSet<QString> decadeKeys;
    for (int decade : facets_.pickedDecades()) decadeKeys.insert(QString::number(decade));
    genreChip_->show(genreOptionList, facets_.pickedGenres(), genreText);
    decadeChip_->show(decadeOptionList, decadeKeys, decadeText);

    waiting_.clear();
    waitError_.clear();
    if (faceted && !arrived) {
        if (stage == AlbumIndexRead::Stage::failed) {
            waiting_ = QStringLiteral("failed");
            // index_ cannot be null here, since a missing index counts as pending, not failed.
            const FxErrorText text = FxErrorText::of(index_->failure());
            waitError_ = {{QStringLiteral("title"), text.title}, {QStringLiteral("hint"), text.hint}};
        } else {
            waiting_ = QStringLiteral("loading");
        }
    }

    // Keys follow the shown order, so rail positions match the model's rows. They are redone each
    // time because a pick can move the first M from position 40 to 5.
    QStringList keys;
    keys.reserve(shown_.size());
    for (const ks::Artist& artist : std::as_const(shown_)) keys.append(artist.sortName.isEmpty() ? artist.name : artist.sortName);
    railIndex_.clear();
    const QMap<QString, int> letters = AlphaRail::indexOf(keys);
    for (auto it = letters.begin(); it != letters.end(); ++it) railIndex_.insert(it.key(), it.value());

    // The rows are replaced before the signal, so a view that reacts to it reads rows, rail and
    // count that agree.
    rows_->show(shown_, library());
    Q_EMIT shownChanged();
}

void ArtistsPage::setGrid(bool grid) {
    if (grid == grid_) return;
    grid_ = grid;
    Q_EMIT gridChanged();
    // The view has already switched by now; the save runs detached and is stored under the artists
    // or composers name.
    if (AppSettings* settings = stores().settings)
        ks::runDetached(settings->setGrid(view(), grid), QStringLiteral("artists view not saved: "));
}

void ArtistsPage::pickGenres(QSet<QString> genres) {
    facets_.pickGenres(std::move(genres));
    rebuild();
}

void ArtistsPage::pickDecades(QSet<int> decades) {
    facets_.pickDecades(std::move(decades));
    rebuild();
}

void ArtistsPage::openArtist(const QVariantMap& artist) const {
    // A map that gives no artist record is ignored.
    if (const std::optional<ks::Artist> record = artistFrom(artist)) LibraryPage::openArtist(*record);
}

QJSValue ArtistsPage::artistMenu(const QVariantMap& artist) const {
    return menus() ? menus()->artistMenu(artist, composers_) : QJSValue();
}

double ArtistsPage::gridOffsetOf(int position, double gridWidth) const {
    // The rail takes its width from the grid: 1000 leaves 972 for the cards.
    return CardGrid::offsetOf(position, gridWidth - railWidth);
}

} // namespace app
