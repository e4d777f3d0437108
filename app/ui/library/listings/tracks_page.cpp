/*
 * Takes the loaded tracks through sorting, genre and decade filtering and on to the list rows, and
 * works out what the body and the two chips show. Every change, be it a new listing, a settled
 * album index, a pick, a sort or a finished background step, ends in rebuild(). That calls apply()
 * for the tracks and see() for the facet values, both of which cache by listing and move long work
 * into coroutines. These coroutines check on resuming that they are still wanted, store their
 * result and call rebuild() again.
 */
#include "app/ui/library/listings/tracks_page.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_listings.h"
#include "app/playback/player_service.h"
#include "app/state/track_ordering.h"
#include "app/ui/fx/controls/fx_error_text.h"
#include "app/ui/fx/rows/track_columns_menu.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/models/genre.h"
#include "ks_core/slices.h"

#include <QCoroTimer>

namespace app {

// Chip keys are strings. A genre is its own key, while a decade goes through its number: 1990 has
// the key "1990", turned back into an int when picked.
TracksPage::TracksPage(QObject* parent)
    : LibraryPage(parent),
      genreChip_(new FacetChip(
          facet_text::genre(), [](const QString& key) { return key; },
          [this](QSet<QString> picked) { pickGenres(std::move(picked)); }, this)),
      decadeChip_(new FacetChip(
          facet_text::decade(), [](const QString& key) { return decadeLabel(key.toInt()); },
          [this](QSet<QString> picked) {
              QSet<int> decades;
              for (const QString& key : picked) decades.insert(key.toInt());
              pickDecades(std::move(decades));
          },
          this)),
      sort_(TrackSort::by(TrackColumn::title)) {}

TracksPage::~TracksPage() = default;

void TracksPage::begin() {
    if (AppSettings* settings = stores().settings) {
        grid_ = settings->gridFor(QStringLiteral("tracks"), false);
        // Read before makeList(), which passes sort_ on to the new list and header.
        sort_ = savedSort(*settings, library(), QStringLiteral("tracks"), TrackSort::by(TrackColumn::title));
    }
    const QPointer<AppState> app = stores().app;
    loader_ = new FilteredFuture<WithAlbums<ks::Track>>(
        [app](CombinedBackend& library, ks::LibraryFilter selection) -> QCoro::Task<WithAlbums<ks::Track>> {
            LibraryListings& listings = LibraryListings::of(library, app ? app->libraryVersion() : 0);
            co_return co_await tracksWithAlbums(listings, std::move(selection));
        },
        stores().app, stores().filter, false);
    // The loader has to exist before the rebuild() below, which reads its result. That first
    // rebuild gives the chips and the body a state before any tracks are there.
    setQuery(loader_);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &TracksPage::took);
    makeList();
    connect(this, &LibraryPage::contextChanged, this, &TracksPage::makeList);
    rebuild();
}

// The rows read the page's context (its menus, player and toasts) as it was when they were made.
void TracksPage::makeList() {
    remakeTrackList(list_, header_, context(), stores().settings, library(), sort_);
    list_->setChangesInPlace(true);
    Q_EMIT listChanged();
    // The new list has no rows yet, so it is filled from shown_ without sorting or filtering
    // again.
    showRows();
}

TrackTileInputs TracksPage::tileAt(const QList<ks::Track>& rows, qsizetype index) const {
    TrackTileInputs tile;
    tile.track = rows[index];
    tile.number = index + 1;
    tile.striped = index % 2 == 0;
    tile.height = rowHeight;
    tile.showArt = true;
    // Captures the rows by value, so playing a row queues the tracks as they stood when the tile
    // was made, starting at that index.
    tile.onPlay = [context = context(), rows, index] {
        if (!context.player) return;
        ks::runDetached(context.player->playPicked(context.library(), rows, QStringLiteral("Tracks"), int(index)),
                        QStringLiteral("tracks not played: "));
    };
    return tile;
}

// Gives the rows the shown tracks unless they have them already. The same tracks read again (after
// an edit) refill the rows where they are; the list keeps its place.
void TracksPage::showRows() {
    if (!list_) return;
    // Compares the shared buffer and the size, not the tracks. Two empty lists match as well, so
    // the label tells a list that was never filled from one already shown empty.
    const QList<ks::Track>& rows = list_->tracks();
    if (rows.constData() == shown_.constData() && rows.size() == shown_.size() &&
        list_->label() == QStringLiteral("Tracks"))
        return;
    // The callback may hold `this` because the page owns the list. It keeps its own copy of the
    // rows, so its indexes stay right after shown_ changes.
    list_->show(shown_, [this, rows = shown_](qsizetype index, const std::optional<QString>&) { return tileAt(rows, index); }, {},
                QStringLiteral("Tracks"));
}

// For example, 5,000 tracks whose first sort by artist is still running count as 5,000, although
// shown_ is empty.
int TracksPage::count() const {
    const bool sortingPending = shown_.isEmpty() && !listing_.isEmpty() && pending_;
    return int(sortingPending ? listing_.size() : shown_.size());
}

QString TracksPage::sortColumn() const { return sort_.column ? toString(*sort_.column) : QString(); }

const AlbumIndex* TracksPage::arrivedIndex() const { return index_ ? index_->index() : nullptr; }

void TracksPage::took() {
    const std::optional<WithAlbums<ks::Track>>& result = loader_->result();
    // Without a result the earlier listing and rows stay as they are.
    if (!result) return;
    // Connects only when the index is another one, as a second connection would run rebuild()
    // twice. The old index is cut off so that its settling no longer reaches the page.
    if (result->albums != index_) {
        if (index_) disconnect(index_.get(), nullptr, this, nullptr);
        index_ = result->albums;
        if (index_) connect(index_.get(), &AlbumIndexRead::settled, this, &TracksPage::rebuild);
    }
    listing_ = result->listing;
    rebuild();
}

// With no index yet, only the track's own year can count. A track without a counted year on an
// album of 1994 gives nothing at first and 1994 once the index is there.
std::optional<qint64> TracksPage::yearOf(const ks::Track& track, const AlbumIndex* index) {
    if (const std::optional<qint64> own = countedYear(track.year)) return own;
    if (const ks::Album* album = index ? index->album(track.albumId) : nullptr) return countedYear(album->year);
    return std::nullopt;
}

QStringList TracksPage::genresOf(const ks::Track& track, const AlbumIndex* index) {
    const ks::Album* album = index ? index->album(track.albumId) : nullptr;
    return ks::genresWithAlbum(track.genres, album ? album->genres : QStringList());
}

// Also refreshes the sort cache and may start a background sort. Until that finishes, the result
// is built from the previous contents of sorted_.
QList<ks::Track> TracksPage::apply(const QList<ks::Track>& listing, const AlbumIndex* index) {
    const ListingKey key = ListingKey::of(listing);
    if (sortedFrom_ != key || sortedWith_ != sort_) {
        // 2,000 tracks are still sorted at once; 2,001 go to the coroutine.
        if (listing.size() > sliceThreshold) {
            sortInSlices(listing);
        } else {
            sorted_ = sortTracks(listing, sort_);
            sortedFrom_ = key;
            sortedWith_ = sort_;
            // Makes a sliced sort that is still running drop its result when it resumes.
            pending_.reset();
        }
    }
    // Picks cannot be applied without the albums, so the tracks come back unfiltered and rebuild()
    // sets the body to "waiting" or "failed" instead.
    if (!index || !facets_.faceted()) return sorted_;
    QList<ks::Track> passing;
    for (const ks::Track& track : std::as_const(sorted_))
        if (facets_.passes(genresOf(track, index), yearOf(track, index))) passing.append(track);
    return passing;
}

void TracksPage::sortInSlices(const QList<ks::Track>& listing) {
    const ListingKey key = ListingKey::of(listing);
    // Every rebuild() comes through here while the sort runs, so a repeated request must not start
    // a second one.
    if (pending_ && pending_->listing == key && pending_->sort == sort_) return;
    // Set before the coroutine starts, because awaitSort() keeps its result only if it finds this
    // request.
    pending_ = PendingSort{key, sort_};
    // While the listing's first sort by title runs, it shows in its own order.
    if (sorted_.isEmpty() && sort_ == TrackSort::by(TrackColumn::title)) sorted_ = listing;
    ks::runDetached(awaitSort(listing, sort_), QStringLiteral("track sort not shown: "));
}

// Takes the listing by value: the copy shares its data, so it keeps the buffer alive and still
// gives the same ListingKey after the wait.
QCoro::Task<void> TracksPage::awaitSort(QList<ks::Track> listing, TrackSort sort) {
    const QPointer<TracksPage> self(this);
    const ks::Clock& clock = clock_ ? *clock_ : ks::Clock::system();
    QList<ks::Track> sorted = co_await sortTracksInSlices(listing, sort, clock);
    // The page went, or a newer listing or sort replaced this one meanwhile.
    if (!self) co_return;
    const ListingKey key = ListingKey::of(listing);
    if (!self->pending_ || self->pending_->listing != key || self->pending_->sort != sort) co_return;
    self->sorted_ = std::move(sorted);
    self->sortedFrom_ = key;
    self->sortedWith_ = sort;
    // Cleared before rebuild(), which then finds the cache matching and shows the sorted tracks
    // without starting another sort.
    self->pending_.reset();
    self->rebuild();
}

void TracksPage::see(const QList<ks::Track>& listing, const AlbumIndex* index) {
    const ListingKey key = ListingKey::of(listing);
    // Also ends the cycle in which seeInSlices() calls rebuild() and rebuild() calls this method
    // again.
    if (seenListing_ == key && seenIndex_ == index) return;
    seenListing_ = key;
    seenIndex_ = index;
    // A new number makes any gathering still under way stop at its next check.
    const quint64 run = ++seeRun_;
    if (listing.size() > sliceThreshold) {
        // A QCoro task runs at once up to its first suspension, so gathering_ is already true when
        // this returns and the same rebuild() sees it.
        ks::runDetached(seeInSlices(listing, index_, index, run), QStringLiteral("track facets not gathered: "));
        return;
    }
    genreValues_.clear();
    yearValues_.clear();
    for (const ks::Track& track : listing) {
        for (const QString& genre : genresOf(track, index)) genreValues_.insert(genre);
        yearValues_.append(yearOf(track, index));
    }
    // Needed here because a sliced run that was overtaken returns without resetting the flag.
    gathering_ = false;
}

QCoro::Task<void> TracksPage::seeInSlices(QList<ks::Track> listing, AlbumIndexPtr holder, const AlbumIndex* index,
                                          quint64 run) {
    const QPointer<TracksPage> self(this);
    gathering_ = true;
    // The frame that shows the listing is drawn first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || self->seeRun_ != run) co_return;
    const ks::Clock& clock = clock_ ? *clock_ : ks::Clock::system();
    ks::Slicer slicer(clock);
    QSet<QString> genres;
    QSet<qint64> years;
    // Years are gathered as a set, and tracks without one are noted by this flag, which adds a
    // single empty entry at the end.
    bool yearless = false;
    for (const ks::Track& track : std::as_const(listing)) {
        for (const QString& genre : genresOf(track, index)) genres.insert(genre);
        if (const std::optional<qint64> year = yearOf(track, index)) years.insert(*year);
        else yearless = true;
        if (slicer.isDue()) {
            co_await slicer.pause();
            // `holder` keeps the index alive; a newer gathering replaces this one.
            if (!self || self->seeRun_ != run) co_return;
        }
    }
    if (!self || self->seeRun_ != run) co_return;
    // The values are swapped in only after the whole listing was read, so the chips never offer a
    // partial set.
    self->genreValues_ = std::move(genres);
    self->yearValues_.clear();
    for (qint64 year : std::as_const(years)) self->yearValues_.append(year);
    if (yearless) self->yearValues_.append(std::nullopt);
    self->gathering_ = false;
    self->rebuild();
    Q_UNUSED(holder);
}

void TracksPage::rebuild() {
    const AlbumIndex* index = arrivedIndex();
    shown_ = apply(listing_, index);
    // An empty listing is gathered only once there is a result; before that it just means nothing
    // has been loaded.
    if (!listing_.isEmpty() || loader_->result()) see(listing_, index);

    const AlbumIndexRead::Stage stage = index_ ? index_->stage() : AlbumIndexRead::Stage::pending;
    QList<FacetChip::Option> genreOptionList, decadeOptionList;
    QString genreText = facet_text::noGenre(), decadeText = facet_text::noYear();
    // Has to follow see(), which may have just set gathering_. While the values are unavailable,
    // the chips get no options and a text saying why.
    if (const std::optional<QString> unavailable = unavailableWhile(stage, gathering_)) {
        genreText = decadeText = *unavailable;
    } else {
        for (const QString& genre : genreOptions(QStringList(genreValues_.begin(), genreValues_.end())))
            genreOptionList.append({genre, genre});
        for (int decade : decadeOptions(yearValues_)) decadeOptionList.append({QString::number(decade), decadeLabel(decade)});
    }
    QSet<QString> decadeKeys;
    for (int decade : facets_.pickedDecades()) decadeKeys.insert(QString::number(decade));
    genreChip_->show(genreOptionList, facets_.pickedGenres(), genreText);
    decadeChip_->show(decadeOptionList, decadeKeys, decadeText);

    waitError_.clear();
    const bool sortingPending = shown_.isEmpty() && !listing_.isEmpty() && pending_;
    // Tested first because shown_ is unfiltered in this state: with a genre picked and no albums
    // yet, 5,000 tracks would otherwise appear as if they matched.
    if (facets_.faceted() && !index) {
        if (stage == AlbumIndexRead::Stage::failed) {
            body_ = QStringLiteral("failed");
            const FxErrorText text = FxErrorText::of(index_->failure());
            waitError_ = {{QStringLiteral("title"), text.title}, {QStringLiteral("hint"), text.hint}};
        } else {
            body_ = QStringLiteral("waiting");
        }
    } else if (sortingPending) {
        body_ = QStringLiteral("sorting");
    } else if (shown_.isEmpty()) {
        body_ = QStringLiteral("empty");
    } else {
        body_ = QStringLiteral("tracks");
    }
    // The rows are brought up to date before the signals, so receivers find the list and the body
    // in agreement.
    showRows();
    Q_EMIT shownChanged();
    Q_EMIT rebuilt();
}

void TracksPage::setGrid(bool grid) {
    if (grid == grid_) return;
    grid_ = grid;
    // Going to the grid drops the selection made in the list; going back changes nothing in it.
    if (grid && list_) {
        list_->selection().clear();
        list_->selectionEdited();
    }
    Q_EMIT gridChanged();
    if (AppSettings* settings = stores().settings)
        ks::runDetached(settings->setGrid(QStringLiteral("tracks"), grid), QStringLiteral("tracks view not saved: "));
}

void TracksPage::sortBy(const QVariantMap& sort) { setSort(TrackHeaderModel::fromMap(sort)); }

void TracksPage::setSort(TrackSort sort) {
    sort_ = sort;
    if (header_) header_->setSort(sort_);
    Q_EMIT sortChanged();
    // Shows the new order at once for a short listing. For a long one the old order stays until
    // awaitSort() is done.
    rebuild();
    if (AppSettings* settings = stores().settings)
        ks::runDetached(settings->setTrackSort(QStringLiteral("tracks"), sort), QStringLiteral("tracks sort not saved: "));
}

// A pick only filters sorted_ again: neither the sort nor the gathered facet values depend on it,
// so both caches stay valid.
void TracksPage::pickGenres(QSet<QString> genres) {
    facets_.pickGenres(std::move(genres));
    rebuild();
}

void TracksPage::pickDecades(QSet<int> decades) {
    facets_.pickDecades(std::move(decades));
    rebuild();
}

} // namespace app
