// The starred page's view-model over a real app state, library filter and settings with a fake
// source: the tab it opens on, its shared first read, when each tab asks the library again,
// what "Play all" gathers for each tab and how many reads it runs at once, and the tracks tab's
// sort, reload and failures.
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/ui/library/favorites/favorite_albums_tab.h"
#include "app/ui/library/favorites/favorite_artists_tab.h"
#include "app/ui/library/favorites/favorite_tracks_tab.h"
#include "app/ui/library/favorites/favorites_page.h"

#include "tests/app/ui/library/listings/listing_pages_fixture.h"

using namespace app;
using kstest::runTask;
using kstest::runUntil;

namespace {

QStringList idsOf(const QList<ks::Track>& tracks) {
    QStringList out;
    for (const ks::Track& each : tracks) out << each.id;
    return out;
}

class FavoritesPageTest : public kstest::ListingPagesTest {
protected:
    void SetUp() override {
        for (int i = 1; i <= 20; ++i) {
            const QString raw = QStringLiteral("al%1").arg(i, 2, 10, QLatin1Char('0'));
            backend_->allAlbums.append(album(raw, QStringLiteral("Artist %1").arg(i)));
            for (const char* side : {"a", "b"}) {
                ks::Track track;
                track.id = raw + QLatin1String(side);
                track.title = QStringLiteral("Song %1%2").arg(21 - i).arg(QLatin1String(side));
                track.albumId = raw;
                track.artistId = QStringLiteral("ar-artist %1").arg(i);
                track.artistName = QStringLiteral("Artist %1").arg(i);
                track.library = ks::Library{QStringLiteral("1"), QStringLiteral("Music")};
                backend_->allTracks.append(track);
            }
            backend_->allArtists.append(artist(QStringLiteral("Artist %1").arg(i)));
        }
    }

    void star(const QStringList& rawIds) {
        for (const QString& id : rawIds) backend_->favoriteIds.insert(id);
    }

    std::unique_ptr<FavoritesPage> open() {
        auto page = std::make_unique<FavoritesPage>();
        page->use(&pages());
        settle();
        return page;
    }

    int reads(const char* operation) const { return int(backend_->callsTo(QString::fromLatin1(operation)).size()); }

    // Runs the loader while the source holds every answer, letting the held ones go in turns;
    // gives the tracks and the most answers that were waiting at one time.
    std::pair<QList<ks::Track>, int> playHeld(const TrackLoader& load) {
        backend_->holdAnswers();
        bool done = false;
        QList<ks::Track> tracks;
        auto finish = [&](TrackLoader loader) -> QCoro::Task<void> {
            tracks = co_await loader();
            done = true;
        };
        QCoro::Task<void> finishing = finish(load);
        int most = 0;
        while (!done) {
            if (!runUntil([&] { return done || backend_->waitingAnswers() > 0; })) break;
            most = std::max(most, backend_->waitingAnswers());
            backend_->releaseAnswers();
            backend_->holdAnswers();
            (void)runUntil([] { return false; }, std::chrono::milliseconds(5));
        }
        backend_->releaseAnswers();
        EXPECT_TRUE(done);
        return {tracks, most};
    }
};

TEST_F(FavoritesPageTest, opensOnTheFirstTabThatHasAnythingAndOnTracksForNothingOrAFailure) {
    struct Case {
        const char* name;
        QStringList starred;
        QString failing;
        QString opensOn;
        QStringList asked; // the starred kinds read, by the search and then by the tab (which takes the search's tracks)
    } cases[] = {
        {"nothing starred", {}, {}, "tracks", {"favoriteTracks", "favoriteAlbums", "favoriteArtists"}},
        {"only artists", {"ar-artist 3"}, {}, "artists", {"favoriteTracks", "favoriteAlbums", "favoriteArtists", "favoriteArtists"}},
        {"albums and artists", {"al02", "ar-artist 3"}, {}, "albums", {"favoriteTracks", "favoriteAlbums", "favoriteAlbums"}},
        {"tracks and albums", {"al01a", "al02"}, {}, "tracks", {"favoriteTracks"}},
        {"the tracks fail", {"al02"}, "favoriteTracks", "tracks", {"favoriteTracks"}},
        {"the albums fail", {"ar-artist 3"}, "favoriteAlbums", "tracks", {"favoriteTracks", "favoriteAlbums"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend_->favoriteIds.clear();
        star(c.starred);
        backend_->stopFailing();
        if (!c.failing.isEmpty()) backend_->failOn(c.failing, QStringLiteral("The server did not answer."), 1);
        backend_->clearCalls();
        auto page = open();
        EXPECT_EQ(page->tabName(), c.opensOn);
        QStringList asked;
        for (const auto& call : backend_->calls())
            if (call.operation.startsWith(QLatin1String("favorite"))) asked << call.operation;
        EXPECT_EQ(asked, c.asked);
        if (page->tab() == FavoritesTab::tracks) {
            // The tracks tab took the search's read: a failure of it shows in the tab.
            ASSERT_NE(page->tracks(), nullptr);
            EXPECT_FALSE(page->holdsFirstRead());
            EXPECT_EQ(page->tracks()->query()->failed(), c.failing == QStringLiteral("favoriteTracks"));
        }
    }
}

TEST_F(FavoritesPageTest, aTabPickedDuringTheSearchStaysAndTheTracksTabThenAsksItself) {
    star({QStringLiteral("ar-artist 3")});
    backend_->holdAnswers();
    auto page = open();
    EXPECT_EQ(page->tabName(), QString());
    EXPECT_TRUE(page->holdsFirstRead());
    EXPECT_TRUE(page->divider());

    page->choose(FavoritesTab::albums);
    EXPECT_FALSE(page->holdsFirstRead());
    backend_->releaseAnswers();
    ASSERT_TRUE(runUntil([&] { return page->albums()->query()->runs() == 1 && !page->albums()->query()->waiting(); }));
    settle();
    EXPECT_EQ(page->tab(), FavoritesTab::albums);
    EXPECT_EQ(page->albums()->count(), 0);

    // The first read was let go: the tracks tab reads again. With nothing to list there are no
    // headings, and the header draws its line.
    page->choose(FavoritesTab::tracks);
    settle();
    EXPECT_EQ(reads("favoriteTracks"), 2);
    EXPECT_TRUE(page->divider());
    backend_->favoriteIds.insert(QStringLiteral("al01a"));
    page->tracks()->reload();
    settle();
    EXPECT_FALSE(page->divider()); // the list's headings draw the line
    page->setGrid(true);
    EXPECT_TRUE(page->divider());
}

TEST_F(FavoritesPageTest, eachTabAsksOncePerSelectionNotOnEveryRebuild) {
    star({QStringLiteral("al01a"), QStringLiteral("al02"), QStringLiteral("ar-artist 3")});
    auto page = open();
    const QList<ks::Library> all = libraries();
    for (const char* operation : {"favoriteTracks", "favoriteAlbums", "favoriteArtists"}) {
        SCOPED_TRACE(operation);
        const QString op = QString::fromLatin1(operation);
        page->chooseTab(op == QStringLiteral("favoriteTracks") ? QStringLiteral("tracks")
                        : op == QStringLiteral("favoriteAlbums") ? QStringLiteral("albums")
                                                                 : QStringLiteral("artists"));
        settle();
        backend_->clearCalls();
        // Rebuilds without a change of what the tab shows: the app state and the filter
        // notify, the grid flips, a library is switched off and on again at once.
        for (int i = 0; i < 3; ++i) {
            Q_EMIT scope_.state->changed();
            page->setGrid(i % 2 == 0);
            scope_.filter->toggle(all[1], all);
            scope_.filter->toggle(all[1], all);
            settle();
        }
        EXPECT_EQ(reads(operation), 0);

        // Another selection asks once more, and a library change does too.
        scope_.filter->only({all[0]}, all);
        settle();
        EXPECT_EQ(backend_->callsTo(op), QStringList{QStringLiteral("1")});
        scope_.state->libraryChanged();
        settle();
        EXPECT_EQ(reads(operation), 2);
        scope_.filter->only(all, all);
        settle();
    }
}

TEST_F(FavoritesPageTest, playAllGathersTheTabsTracksInOrderReadingAtMostEightAtATime) {
    QStringList starred;
    for (int i = 20; i >= 1; --i) starred << QStringLiteral("al%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 12; ++i) starred << QStringLiteral("ar-artist %1").arg(i);
    starred << QStringLiteral("al05b") << QStringLiteral("al01a");
    star(starred);
    auto page = open();
    ASSERT_EQ(page->tab(), FavoritesTab::tracks);

    // Tracks: in the library's order, whatever the list's sort.
    page->tracks()->setSort(TrackSort::by(TrackColumn::title));
    EXPECT_EQ(idsOf(page->tracks()->shown()), (QStringList{QStringLiteral("s1~al05b"), QStringLiteral("s1~al01a")}));
    EXPECT_EQ(idsOf(runTask(page->playLoader()())), (QStringList{QStringLiteral("s1~al01a"), QStringLiteral("s1~al05b")}));

    // Albums: every track of every starred album, album by album in the library's order.
    page->choose(FavoritesTab::albums);
    settle();
    backend_->clearCalls();
    auto [albumTracks, albumsAtOnce] = playHeld(page->playLoader());
    EXPECT_EQ(albumsAtOnce, FavoritesPage::playAtOnce);
    EXPECT_EQ(reads("tracksForAlbum"), 20);
    ASSERT_EQ(albumTracks.size(), 40);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(albumTracks[2 * i].albumId, QStringLiteral("s1~al%1").arg(i + 1, 2, 10, QLatin1Char('0')));

    // Artists: artist after artist.
    page->choose(FavoritesTab::artists);
    settle();
    backend_->clearCalls();
    auto [artistTracks, artistsAtOnce] = playHeld(page->playLoader());
    EXPECT_EQ(artistsAtOnce, FavoritesPage::playAtOnce);
    EXPECT_EQ(reads("tracksForArtist"), 12);
    ASSERT_EQ(artistTracks.size(), 24);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(artistTracks[2 * i].artistName, QStringLiteral("Artist %1").arg(i + 1));

    // One failing read fails the whole play with its error.
    backend_->failOn(QStringLiteral("tracksForArtist"), QStringLiteral("The server did not answer."), 1);
    EXPECT_EQ(kstest::failureOf(page->playLoader()()), QStringLiteral("The server did not answer."));
}

TEST_F(FavoritesPageTest, tracksTabSortsAsSavedAndReloadsAfterAnEditKeepingWhatItShowedWhileAsking) {
    star({QStringLiteral("al01a"), QStringLiteral("al02b"), QStringLiteral("al03a")});
    runTask(scope_.settings.setTrackSort(QStringLiteral("favorites"), TrackSort{TrackColumn::title, false}));
    auto page = open();
    ASSERT_NE(page->tracks(), nullptr);
    FavoriteTracksTab& tab = *page->tracks();
    EXPECT_EQ(tab.sort(), (TrackSort{TrackColumn::title, false}));
    EXPECT_EQ(idsOf(tab.shown()), (QStringList{"s1~al01a", "s1~al02b", "s1~al03a"}));
    EXPECT_EQ(tab.list()->label(), QStringLiteral("Starred tracks"));
    ASSERT_EQ(tab.list()->trackCount(), 3);
    EXPECT_EQ(tab.list()->tileAt(0).number, 1);
    EXPECT_TRUE(tab.list()->tileAt(0).striped);
    EXPECT_FALSE(tab.list()->tileAt(1).striped);

    tab.sortBy({{QStringLiteral("column"), QStringLiteral("title")}, {QStringLiteral("ascending"), true}});
    EXPECT_EQ(idsOf(tab.shown()), (QStringList{"s1~al03a", "s1~al02b", "s1~al01a"}));
    settle();
    EXPECT_EQ(scope_.settings.trackSortFor(QStringLiteral("favorites"), TrackSort{}), TrackSort::by(TrackColumn::title));

    // A row's edit (a file deleted from its menu) reads again; the rows stay until the answer.
    backend_->favoriteIds.remove(QStringLiteral("al02b"));
    backend_->holdAnswers();
    tab.list()->tileAt(1).onEdited();
    settle();
    EXPECT_TRUE(tab.query()->running());
    EXPECT_EQ(tab.count(), 3);
    backend_->releaseAnswers();
    settle();
    EXPECT_EQ(idsOf(tab.shown()), (QStringList{"s1~al03a", "s1~al01a"}));

    // A failing reload shows its error; the next success replaces it.
    backend_->failOn(QStringLiteral("favoriteTracks"), QStringLiteral("The server did not answer."), 1);
    tab.reload();
    settle();
    EXPECT_TRUE(tab.query()->failed());
    EXPECT_EQ(tab.query()->errorView().value(QStringLiteral("title")).toString().isEmpty(), false);
    tab.reload();
    settle();
    EXPECT_FALSE(tab.query()->failed());
    EXPECT_EQ(tab.count(), 2);
}

TEST_F(FavoritesPageTest, theGridChoiceIsEveryTabsAndIsKeptForTheNextStart) {
    star({QStringLiteral("al01a")});
    auto page = open();
    EXPECT_FALSE(page->grid());
    page->setGrid(true);
    settle();
    page->choose(FavoritesTab::artists);
    EXPECT_TRUE(page->grid());
    EXPECT_TRUE(scope_.settings.gridFor(QStringLiteral("favorites"), false));
    page.reset();

    auto again = open();
    EXPECT_TRUE(again->grid());
    EXPECT_EQ(toString(FavoritesTab::albums), QStringLiteral("_Tab.albums"));
    EXPECT_EQ(favoritesTabFrom(QStringLiteral("_Tab.artists")), FavoritesTab::artists);
    EXPECT_EQ(favoritesTabFrom(QStringLiteral("Artists")), std::nullopt);
}

} // namespace
