// The listing pages' view-models over a real app state, library filter and settings: when their
// queries run again, what the albums, artists and genres pages show for their settings, picks and
// libraries, and what they save.
#include "app/core/combined/combined_backend.h"
#include "app/state/album_ordering.h"
#include "app/state/app_settings.h"
#include "app/state/library_listings.h"
#include "app/state/preferences.h"
#include "app/ui/library/album/album_tracks.h"
#include "app/ui/library/listings/all_albums_page.h"
#include "app/ui/library/listings/artists_page.h"
#include "app/ui/library/listings/genre_page.h"
#include "app/ui/library/listings/genres_page.h"
#include "app/ui/library/listings/tracks_page.h"

#include "tests/app/ui/library/listings/listing_pages_fixture.h"

using namespace app;
using kstest::runTask;

namespace {

QStringList idsOf(const QList<ks::Album>& albums) {
    QStringList out;
    for (const ks::Album& each : albums) out << each.id;
    return out;
}

QStringList namesOf(const QList<ks::Artist>& artists) {
    QStringList out;
    for (const ks::Artist& each : artists) out << each.name;
    return out;
}

// Fills the fixture's backend with a small library before each test. A test that needs other data
// changes the backend's lists first and then shows its page, or raises libraryChanged() for a page
// already open.
class ListingPages : public kstest::ListingPagesTest {
protected:
    void SetUp() override {
        // The spellings "Rock" and "rock" are both here on purpose, so that matching without case
        // and options by spelling can be told apart. b1 is the one album in library 2; without it
        // the pages would have a single library and leave out their library column.
        backend_->allAlbums = {album("a1", "Ana", 1975, {"Rock"}), album("a2", "Ben", 1982, {"Jazz"}),
                               album("a3", "Ana", 1999, {"rock"}), album("b1", "Reader", 2001, {"Audiobook"}, "2")};
        // Cleo has no album in the list above, so any genre or decade pick must drop her.
        backend_->allArtists = {artist("Ana"), artist("Ben"), artist("Cleo")};
        ks::Track track;
        track.id = QStringLiteral("t1");
        track.title = QStringLiteral("One");
        track.library = ks::Library{QStringLiteral("1"), QStringLiteral("Music")};
        backend_->allTracks = {track};
    }
};

TEST_F(ListingPages, runAgainOnlyForAnotherSelectionOrVersionAndTheArtistsPageForANewIndex) {
    auto albums = show<AllAlbumsPage>();
    auto artists = show<ArtistsPage>();
    auto tracks = show<TracksPage>();
    // runs() counts how often each page's query ran, reads() how often the backend was asked. The
    // two differ when pages share a listing: three pages can run while the albums are read once.
    const auto runs = [&] { return QList<int>{albums->query()->runs(), artists->query()->runs(), tracks->query()->runs()}; };
    const auto reads = [&](const char* operation) { return backend_->callsTo(QString::fromLatin1(operation)).size(); };
    EXPECT_EQ(runs(), (QList<int>{1, 1, 1}));
    // The album listing the three pages read is read once.
    EXPECT_EQ(reads("albums"), 1);
    EXPECT_EQ(reads("artists"), 1);
    EXPECT_EQ(reads("tracks"), 1);

    // The same libraries again (switched off and on at once): nothing is read.
    const QList<ks::Library> all = libraries();
    // Two toggles bring the selection back to where it began. The pages compare the selection
    // itself, so passing through another one in between must not cost a read.
    scope_.filter->toggle(all[1], all);
    scope_.filter->toggle(all[1], all);
    Q_EMIT scope_.state->changed();
    settle();
    EXPECT_EQ(runs(), (QList<int>{1, 1, 1}));
    EXPECT_EQ(reads("albums"), 1);

    // A library change: each page runs once, each listing is read once.
    scope_.state->libraryChanged();
    // settle() lets the queued queries finish; counting before it would still see the old numbers.
    settle();
    EXPECT_EQ(runs(), (QList<int>{2, 2, 2}));
    EXPECT_EQ(reads("albums"), 2);
    EXPECT_EQ(reads("artists"), 2);
    EXPECT_EQ(reads("tracks"), 2);

    // A rebuilt artists index with new content: only the artists page, which reads the artists only.
    scope_.state->combined().raiseArtistsVersion();
    // The raised artists version is noticed when the state reports a change, so the signal is sent
    // by hand here. The library version stays as it was, which is why the albums count below
    // remains at 2.
    Q_EMIT scope_.state->changed();
    settle();
    EXPECT_EQ(runs(), (QList<int>{2, 3, 2}));
    EXPECT_EQ(reads("artists"), 3);
    EXPECT_EQ(reads("albums"), 2);
}

TEST_F(ListingPages, albumsPageReadsItsStoredViewWithinItsLimits) {
    // Each case stores preferences, then names what a page opened afterwards must show. The second
    // value of an AlbumSort is true for ascending.
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(Preferences&)> store;
        double cardSize;
        AlbumSort sort;
        bool grouped;
    } cases[] = {
        {"nothing stored", [](Preferences&) -> QCoro::Task<void> { co_return; }, 168, {AlbumColumn::added, false}, false},
        {"a card too large, the year with no direction",
         [](Preferences& p) -> QCoro::Task<void> {
             // 300 lies above the largest card size, so the page opens with 260. The out-of-range
             // value is brought to the nearest limit, not replaced by the default of 168.
             co_await p.setDouble(QStringLiteral("view.albums.cardSize"), 300);
             // A column without a direction is accepted and read as ascending: "year" gives {year,
             // true}.
             co_await p.setString(QStringLiteral("view.albums.albumSort"), QStringLiteral("year"));
         },
         260, {AlbumColumn::year, true}, false},
        {"a card too small, no album column",
         [](Preferences& p) -> QCoro::Task<void> {
             // 100 lies below the smallest size and becomes 120.
             co_await p.setDouble(QStringLiteral("view.albums.cardSize"), 100);
             // "plays" is no album column, so the whole entry is dropped, its direction too: the
             // result is the default, date added descending, and not date added with "asc".
             co_await p.setString(QStringLiteral("view.albums.albumSort"), QStringLiteral("plays:asc"));
         },
         120, {AlbumColumn::added, false}, false},
        {"grouped, but sorted by title",
         [](Preferences& p) -> QCoro::Task<void> {
             // The stored flag alone does not group. Grouping holds only together with the artist
             // sort, so with the title sort the page opens ungrouped although the flag is true.
             co_await p.setBool(QStringLiteral("view.albums.byArtist"), true);
             co_await p.setString(QStringLiteral("view.albums.albumSort"), QStringLiteral("title:desc"));
         },
         168, {AlbumColumn::title, false}, false},
        {"grouped by artist",
         [](Preferences& p) -> QCoro::Task<void> {
             co_await p.setBool(QStringLiteral("view.albums.byArtist"), true);
             co_await p.setString(QStringLiteral("view.albums.albumSort"), QStringLiteral("artist:asc"));
         },
         168, {AlbumColumn::artist, true}, true},
    };
    for (const Case& c : cases) {
        // The preferences outlive each case, so the keys are removed first. Otherwise a case that
        // stores nothing for a key would see what an earlier one left there.
        for (const char* key : {"view.albums.cardSize", "view.albums.albumSort", "view.albums.byArtist"})
            runTask(scope_.preferences->remove(QString::fromLatin1(key)));
        // Stored before the page is shown, because what is checked is the view the page starts
        // with.
        runTask(c.store(*scope_.preferences));
        auto page = show<AllAlbumsPage>();
        EXPECT_EQ(page->cardSize(), c.cardSize) << c.name;
        EXPECT_EQ(page->sort(), c.sort) << c.name;
        EXPECT_EQ(page->grouped(), c.grouped) << c.name;
        // No case stores a choice of grid or list, so the grid here is the default.
        EXPECT_TRUE(page->grid()) << c.name;
    }
}

TEST_F(ListingPages, albumsPageLeavesOutBooksFiltersSortsAndSaysWhyItIsEmpty) {
    // A title sort leaves no ties among these albums, so the lists below have one right order.
    runTask(scope_.preferences->setString(QStringLiteral("view.albums.albumSort"), QStringLiteral("title:asc")));
    auto page = show<AllAlbumsPage>();
    // Every album of both libraries but the audiobook, by title.
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"s1~a1", "s1~a2", "s1~a3"}));
    // An empty title means that there is something to show; the texts appear only once the count
    // is 0.
    EXPECT_EQ(page->emptyTitle(), QString());

    // Rock and rock are two options; picking either keeps both albums.
    EXPECT_EQ(page->genreChip()->options().size(), 3);
    page->pickGenres({QStringLiteral("Rock")});
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"s1~a1", "s1~a3"}));
    // The decade narrows what the genre left: Rock keeps a1 (1975) and a3 (1999), and the 1990s
    // keep a3 of those.
    page->pickDecades({1990});
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"s1~a3"}));
    // No album is from the 1960s, so the decade is not among the options, yet the pick is taken
    // and empties the page. This gives the text for picks that match nothing.
    page->pickDecades({1960});
    EXPECT_EQ(page->count(), 0);
    EXPECT_EQ(page->emptyTitle(), QStringLiteral("No albums match"));
    EXPECT_EQ(page->emptyHint(), QString());
    // Both picks are cleared so that the next empty page comes from the book library and not from
    // a filter.
    page->pickDecades({});
    page->pickGenres({});

    // Marking the first library as a book library takes its albums off the page at once.
    runTask(scope_.settings.setBookLibrary(QStringLiteral("s1~1"), true));
    settle();
    // a1, a2 and a3 are all in library 1, and b1 in library 2 was left out from the start, so the
    // count drops from 3 to 0 without a new listing.
    EXPECT_EQ(page->count(), 0);
    EXPECT_EQ(page->emptyTitle(), QStringLiteral("Only audiobooks here"));
    EXPECT_EQ(page->emptyHint(), QStringLiteral("They are on the Books page."));

    // An empty listing is another case than one that holds nothing but books, and gets its own
    // title and hint.
    backend_->allAlbums.clear();
    scope_.state->libraryChanged();
    settle();
    EXPECT_EQ(page->emptyTitle(), QStringLiteral("Every library is switched off"));
    EXPECT_EQ(page->emptyHint(), QStringLiteral("Turn one back on above to see its albums. Nothing has been removed."));
}

// The page keeps what it worked out from a listing between sorts; a new listing is taken whole:
// its albums in the order chosen, the facets' options and the picks over them.
TEST_F(ListingPages, albumsPageTakesANewListingForItsOrderOptionsAndPicks) {
    auto page = show<AllAlbumsPage>();
    // The second argument is the grouping; the sort is title, Z to A.
    page->setSort({AlbumColumn::title, false}, false);
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"s1~a3", "s1~a2", "s1~a1"}));
    // 1975, 1982 and 1999 give three decades. The audiobook's 2001 adds none, since the options
    // come from the albums the page can show.
    EXPECT_EQ(page->decadeChip()->options().size(), 3);

    // Cleo's album brings a genre and a decade that were not there before, so both option lists
    // must grow by one, from 3 to 4.
    backend_->allAlbums.append(album("a0", "Cleo", 1961, {"Blues"}));
    scope_.state->libraryChanged();
    settle();
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"s1~a3", "s1~a2", "s1~a1", "s1~a0"}));
    EXPECT_EQ(page->genreChip()->options().size(), 4);
    EXPECT_EQ(page->decadeChip()->options().size(), 4);

    // Here the sort changes while a pick hides a0 and a2.
    page->pickGenres({QStringLiteral("Rock")});
    page->setSort({AlbumColumn::year, true}, false);
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"s1~a1", "s1~a3"}));
    page->pickGenres({});
    // With the pick gone the hidden albums return in their places by year: 1961, 1975, 1982, 1999.
    // The new sort therefore holds for the whole listing and not just for the albums that were
    // visible when it was chosen.
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"s1~a0", "s1~a1", "s1~a2", "s1~a3"}));
    // The same order as sorting the shown albums by the page's sort gives.
    EXPECT_EQ(idsOf(page->shown()), idsOf(sortAlbums(page->shown(), page->sort())));
}

TEST_F(ListingPages, albumsPageSortsFromTheChipAndTheListAndSavesWhatItChose) {
    auto page = show<AllAlbumsPage>();
    // Newest added first; without dates added the ties fall to the artist.
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"s1~a1", "s1~a3", "s1~a2"}));
    EXPECT_TRUE(page->showLibrary()); // two libraries

    // The chip's "Group by artist" from the year sort: artist, A to Z, grouped; both saved.
    page->setSort({AlbumColumn::year, false}, false);
    // Entry 6 is right only with two libraries: Title, Artist, Year, Date added, Library and a
    // separator come before it. With one library the Library line is missing and entry 6 would be
    // the second separator.
    page->sortChip()->menuEntries()[6].onTap();
    EXPECT_EQ(page->sort(), (AlbumSort{AlbumColumn::artist, true}));
    EXPECT_TRUE(page->grouped());
    // The size counts the three albums shown, not the two artists they belong to.
    EXPECT_EQ(page->groupedAlbums().size(), 3);
    // Saving is finished by settle(), so the settings are read after it.
    settle();
    EXPECT_EQ(scope_.settings.albumSortFor(), (AlbumSort{AlbumColumn::artist, true}));
    EXPECT_TRUE(scope_.settings.albumsByArtistFor());

    // The list's headings: another column turns the grouping off; the year starts newest first.
    page->setGrid(false);
    // The list shows no grouping, even though the grid was grouped just before.
    EXPECT_FALSE(page->grouped());
    page->sortBy(QStringLiteral("year"));
    EXPECT_EQ(page->sort(), (AlbumSort{AlbumColumn::year, false}));
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"s1~a3", "s1~a2", "s1~a1"}));
    // A second tap on the same heading turns the direction over, where the first tap on a new
    // column took that column's starting direction.
    page->sortBy(QStringLiteral("year"));
    EXPECT_EQ(page->sort(), (AlbumSort{AlbumColumn::year, true}));
    // Back in the grid the page is still ungrouped. This shows that sorting by year switched the
    // grouping off, and that it was not merely hidden by the list.
    page->setGrid(true);
    EXPECT_FALSE(page->grouped());
    settle();
    EXPECT_FALSE(scope_.settings.albumsByArtistFor());
    EXPECT_EQ(scope_.settings.albumSortFor(), (AlbumSort{AlbumColumn::year, true}));

    // The size while dragging lays out only; the end of the drag is saved.
    page->dragCardSize(500);
    // 500 is held at the upper limit of 260 while dragging too, not just when a stored size is
    // read.
    EXPECT_EQ(page->cardSize(), 260);
    settle();
    // nullopt means that the key was never written, which a size equal to the default would not
    // show.
    EXPECT_EQ(scope_.preferences->getDouble(QStringLiteral("view.albums.cardSize")), std::nullopt);
    page->keepCardSize(200);
    settle();
    EXPECT_EQ(scope_.settings.cardSizeFor(), 200);
    page->setGrid(false);
    settle();
    EXPECT_FALSE(scope_.settings.gridFor(QStringLiteral("albums"), true));
}

TEST_F(ListingPages, artistsPageFiltersByTheirAlbumsOnceTheAlbumsAreThere) {
    // The artists are there already; the albums are held back.
    LibraryListings& listings = LibraryListings::of(scope_.state->combined(), scope_.state->libraryVersion());
    runTask(listings.artists(std::nullopt));
    // The order matters: the artists were read above and are kept in the shared listings, so from
    // here on it is the albums' answer that is held. Holding earlier would have held the artists
    // too.
    backend_->holdAnswers();
    auto page = show<ArtistsPage>();
    EXPECT_EQ(namesOf(page->shown()), (QStringList{"Ana", "Ben", "Cleo"}));
    EXPECT_EQ(page->genreChip()->tip(), QStringLiteral("Reading the albums…"));
    EXPECT_EQ(page->decadeChip()->tip(), QStringLiteral("Reading the albums…"));
    EXPECT_TRUE(page->genreChip()->inert());
    // A pick can wait for the albums; the list does meanwhile.
    page->pickGenres({QStringLiteral("Rock")});
    // The picks are judged by each artist's albums, so without them the page cannot tell who
    // passes. It reports "loading" in place of a list that might be wrong.
    EXPECT_EQ(page->waiting(), QStringLiteral("loading"));

    // The pick made while waiting is applied once the albums arrive; it is not set again here.
    backend_->releaseAnswers();
    settle();
    EXPECT_EQ(page->waiting(), QString());
    EXPECT_EQ(namesOf(page->shown()), (QStringList{"Ana"})); // Cleo has no albums: no genres
    EXPECT_EQ(page->count(), 1);
    page->pickGenres({});
    // Ben passes through a2 from 1982. Ana's years, 1975 and 1999, lie on either side of the
    // 1980s.
    page->pickDecades({1980});
    EXPECT_EQ(namesOf(page->shown()), (QStringList{"Ben"}));
    EXPECT_EQ(page->decadeChip()->options().size(), 3); // 2000s (the book), 1990s, 1980s, 1970s less none
}

TEST_F(ListingPages, artistsPageShowsItsListWhenTheAlbumsFailAndTheFailureForAPick) {
    // Set before the page is shown, so that its first read of the albums already fails.
    backend_->failOn(QStringLiteral("albums"), QStringLiteral("The server did not answer."));
    auto page = show<ArtistsPage>();
    // The page's query stands for the artists, which did arrive. The failed albums make the chips
    // useless but do not take the list away.
    EXPECT_FALSE(page->query()->failed());
    EXPECT_EQ(page->count(), 3);
    EXPECT_EQ(page->genreChip()->tip(), QStringLiteral("Could not read the albums"));
    // A pick cannot be answered without the albums, so now their failure becomes the page's own
    // state, with an error to show for it.
    page->pickDecades({1970});
    EXPECT_EQ(page->waiting(), QStringLiteral("failed"));
    EXPECT_FALSE(page->waitError().value(QStringLiteral("title")).toString().isEmpty());
}

TEST_F(ListingPages, artistsPageFollowsTurnedOffArtistsWithoutReadingAgainAndFilesItsLetters) {
    ks::Artist digits = artist("9 Lives");
    ks::Artist accented = artist("Émile");
    ks::Artist sorted = artist("The Zeds");
    sorted.sortName = QStringLiteral("Zeds, The");
    ks::Artist unsorted = artist("Beth");
    // Beth has no sort name left and must still file under B by her name.
    unsorted.sortName.clear();
    backend_->allArtists = {digits, accented, sorted, unsorted};
    auto page = show<ArtistsPage>();
    // Sorted by sort name (the name without one); a digit and an accented letter both file under "#".
    ASSERT_EQ(namesOf(page->shown()), (QStringList{"Beth", "9 Lives", "The Zeds", "Émile"}));
    // The rail keeps the first row of each letter: "9 Lives" in row 1 stands for "#", and Émile in
    // row 3 does not replace it. "The Zeds" files under Z through its sort name, not under T.
    EXPECT_EQ(page->railIndex(), (QVariantMap{{"B", 0}, {"#", 1}, {"Z", 2}}));
    EXPECT_TRUE(page->showLibraryLine());

    QList<QList<int>> changed;
    // The page is the connection's context, so the connection ends with the page. The roles are
    // recorded to see how narrow the change is.
    QObject::connect(page->artists(), &QAbstractItemModel::dataChanged, page.get(),
                     [&](const QModelIndex&, const QModelIndex&, const QList<int>& roles) { changed.append(roles); });
    // One index serves before and after the change: turning an artist off alters a role of its row
    // and leaves the rows in place.
    const QModelIndex beth = page->artists()->index(0);
    EXPECT_FALSE(page->artists()->data(beth, ArtistRowsModel::offRole).toBool());
    // The entry names the artist by the id the page sees, with the "s1~" prefix, not by the
    // backend's own id.
    turnedOff_->set({OffItem{ks::ItemKind::artist, QStringLiteral("s1~ar-beth"), QStringLiteral("Beth")}}, true);
    settle();
    EXPECT_TRUE(page->artists()->data(beth, ArtistRowsModel::offRole).toBool());
    ASSERT_FALSE(changed.isEmpty());
    // Only the off role is reported, so a view need not redraw the names or anything else in the
    // row.
    EXPECT_EQ(changed.last(), QList<int>{ArtistRowsModel::offRole});
    EXPECT_EQ(page->query()->runs(), 1);
}

TEST_F(ListingPages, composersPageHasNoFacetsOrLibraryLineAndNothingInBookLibraries) {
    backend_->allComposers = {artist("Bach"), artist("Cage")};
    // With both libraries marked as book libraries none is left to read composers from.
    runTask(scope_.settings.setBookLibrary(QStringLiteral("s1~1"), true));
    runTask(scope_.settings.setBookLibrary(QStringLiteral("s1~2"), true));
    auto page = show<ArtistsPage>([](ArtistsPage& p) { p.setComposers(true); });
    EXPECT_EQ(page->count(), 0);
    EXPECT_FALSE(page->showLibraryLine());
    // The page is empty because the backend was not asked at all, not because an answer was
    // filtered afterwards.
    EXPECT_TRUE(backend_->callsTo(QStringLiteral("composers")).isEmpty());

    runTask(scope_.settings.setBookLibrary(QStringLiteral("s1~1"), false));
    scope_.state->libraryChanged();
    settle();
    EXPECT_EQ(namesOf(page->shown()), (QStringList{"Bach", "Cage"}));
    // This page has no facets and needs no album index. The stage counts as arrived straight away,
    // so nothing waits for albums that are not read, as the next check shows.
    EXPECT_EQ(page->albumIndex()->stage(), AlbumIndexRead::Stage::arrived);
    EXPECT_TRUE(backend_->callsTo(QStringLiteral("albums")).isEmpty());
    page->setGrid(false);
    settle();
    EXPECT_FALSE(scope_.settings.gridFor(QStringLiteral("composers"), true));
    // Composers and artists share a page class but save their view under separate names, so the
    // list chosen for one leaves the other in the grid.
    EXPECT_TRUE(scope_.settings.gridFor(QStringLiteral("artists"), true));
}

TEST_F(ListingPages, genresPageKeepsItsViewChoice) {
    backend_->allGenres = {ks::Genre{QStringLiteral("Jazz"), {ks::Library{QStringLiteral("1"), QStringLiteral("Music")}}}};
    auto first = show<GenresPage>();
    EXPECT_TRUE(first->grid());
    EXPECT_FALSE(first->map());
    ASSERT_EQ(first->count(), 1);
    EXPECT_EQ(first->genres().first().toMap().value(QStringLiteral("librariesText")), QStringLiteral("Music"));
    first->chooseMap();
    settle();
    // A newly made page must show the map, so the choice comes from what was saved and not from
    // the first page's own state.
    EXPECT_TRUE(show<GenresPage>()->map());
    show<GenresPage>()->chooseGrid(false);
    settle();
    auto again = show<GenresPage>();
    EXPECT_FALSE(again->map());
    // Neither map nor grid is the list: leaving the map for the list changes both answers, and
    // both must survive into a new page.
    EXPECT_FALSE(again->grid());
}

TEST_F(ListingPages, genrePlaysTheFirstFortyAlbumsFromItsCardAndSixtyFromItsPage) {
    backend_->allAlbums.clear();
    backend_->allTracks.clear();
    for (int i = 0; i < 100; ++i) {
        // The number is padded to three digits, 7 becoming "g007", so that the order by text is
        // also the order by number.
        const QString raw = QStringLiteral("g%1").arg(i, 3, 10, QLatin1Char('0'));
        backend_->allAlbums.append(album(raw, "Ana", 2000, {"Jazz"}));
        ks::Track track;
        track.id = raw + QStringLiteral("-t");
        // The album is named by the backend's own id here; the "s1~" prefix appears on the ids
        // that come back.
        track.albumId = raw;
        track.library = ks::Library{QStringLiteral("1"), QStringLiteral("Music")};
        backend_->allTracks.append(track);
    }
    backend_->allGenres = {ks::Genre{QStringLiteral("Jazz"), {}}};
    auto genres = show<GenresPage>();
    // Drops the calls made so far, so that the count of tracksForAlbum below belongs to this play
    // alone.
    backend_->clearCalls();
    QList<ks::Track> played = runTask(tracksOfFirstAlbums(&scope_.state->combined(),
                                                          runTask(scope_.state->combined().albumsForGenre(QStringLiteral("Jazz"), std::nullopt)),
                                                          GenresPage::cardAlbumsPlayed));
    EXPECT_EQ(played.size(), 40);
    // Numbering starts at 0, so the fortieth album is g039.
    EXPECT_EQ(played.last().id, QStringLiteral("s1~g039-t"));
    // One call for each album played: the other sixty are cut off before their tracks are asked
    // for, not after.
    EXPECT_EQ(backend_->callsTo(QStringLiteral("tracksForAlbum")).size(), 40);

    auto page = show<GenrePage>([](GenrePage& p) { p.setGenre(ks::Genre{QStringLiteral("Jazz"), {}}); });
    // The limit is on playing; the page lists all hundred albums.
    EXPECT_EQ(page->count(), 100);
    EXPECT_EQ(page->title(), QStringLiteral("Jazz"));
    ASSERT_NE(page->target(), nullptr);
    EXPECT_TRUE(page->target()->hasRadio());
}

TEST_F(ListingPages, genrePageGathersEverySpellingOnceInTheOrderOfTheSpellings) {
    // x2 carries both spellings, so it comes back from both queries and must be listed once.
    backend_->allAlbums = {album("x1", "Ana", 1990, {"Hip Hop"}), album("x2", "Ben", 1991, {"Hip-Hop", "Hip Hop"}),
                           album("x3", "Cleo", 1992, {"Hip-Hop"})};
    auto page = show<GenrePage>([](GenrePage& p) {
        p.setGenre(ks::Genre{QStringLiteral("Hip-Hop"), {}}, {QStringLiteral("Hip-Hop"), QStringLiteral("Hip Hop")});
    });
    // "Hip-Hop" is asked first and gives x2 and x3. "Hip Hop" then gives x1 and x2, of which x2 is
    // already there, so x1 goes to the end although the backend holds it first.
    EXPECT_EQ(idsOf(page->albums()->albums()), (QStringList{"s1~x2", "s1~x3", "s1~x1"}));
    EXPECT_EQ(backend_->callsTo(QStringLiteral("albumsForGenre")).size(), 2);
}

} // namespace
