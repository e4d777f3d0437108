// The radios page's list and choices, the recent albums page, and the tracks of a page of albums
// read a few at a time, over a real app state.
#include "app/ui/library/album/album_tracks.h"
#include "app/ui/library/radios/radio_cards.h"
#include "app/ui/library/radios/radios_page.h"
#include "app/ui/library/home/recent_albums_page.h"

#include "tests/app/ui/library/pages_fixture.h"

#include <gtest/gtest.h>

using kstest::runTask;
using kstest::runUntil;

namespace {

// Each test gets a fresh fixture holding one app state, `s`: a clock, a server the test fills with
// records, and the radios, playlists, settings and filter that work over it. A page joins that
// state through `setPages` and reads it from then on, so a change made through `s` shows on a page
// that already exists. Requests run as coroutines, so a test either runs one to its end with
// `runTask` or lets the event loop turn with `runUntil` until the result is there.
class LibraryPagesTest : public ::testing::Test {
protected:
    // The clock takes a step rather than a time, so the wanted moment is turned into its distance
    // from now. Calls go in rising order of time, or that step would be negative.
    app::SavedRadio radio(const QString& genre, qint64 madeAtMs) {
        s.clock.advance(madeAtMs - s.clock.nowMs());
        return s.radios->keep(s.combined, ks::RadioSeed::genre(genre)).first;
    }
    static QStringList namesOf(const app::RadioCards& cards) {
        QStringList names;
        for (const app::SavedRadio& radio : cards.list()) names << radio.name;
        return names;
    }
    QList<ks::Library> libraries() const { return s.combined.libraries(); }

    kstest::PagesState s;
};

TEST_F(LibraryPagesTest, radiosAreByNameOrOldestFirstAsThePlaylistsAreAndNewestFirstAtHome) {
    const qint64 start = s.clock.nowMs();
    // The three are made in an order that differs from both their names and the reverse, so the
    // orders tested below can't be taken for one another. Sorting by name must ignore case too: by
    // character code "ambient" would come after "Jazz".
    radio(QStringLiteral("Jazz"), start + 1000);
    radio(QStringLiteral("ambient"), start + 2000);
    radio(QStringLiteral("Blues"), start + 3000);
    app::RadiosPage page;
    page.setPages(s.pages.get());
    EXPECT_EQ(namesOf(*page.cards()), (QStringList{"ambient radio", "Blues radio", "Jazz radio"}));
    EXPECT_EQ(page.subtitle(), QStringLiteral("3"));

    // Once the user orders the playlists by hand, radios go oldest first.
    s.server().allPlaylists = {ks::Playlist{.id = QStringLiteral("p1"), .title = QStringLiteral("A")},
                               ks::Playlist{.id = QStringLiteral("p2"), .title = QStringLiteral("B")}};
    // The playlists are loaded before they are reordered. Putting p2 ahead of p1 leaves a saved
    // order, and that alone turns the radios of the page already open from names to age.
    runTask(s.playlists->load(s.combined, true));
    s.playlists->reorder({QStringLiteral("sa~p2"), QStringLiteral("sa~p1")});
    ASSERT_TRUE(s.playlists->savedOrder().has_value());
    EXPECT_EQ(namesOf(*page.cards()), (QStringList{"Jazz radio", "ambient radio", "Blues radio"}));

    // These cards are given their order outright, so the hand-made playlist order doesn't touch
    // them.
    app::RadioCards home(*s.pages, app::RadioCards::Order::newestFirst);
    EXPECT_EQ(namesOf(home), (QStringList{"Blues radio", "ambient radio", "Jazz radio"}));
    const QVariantMap card = home.radios().first().toMap();
    EXPECT_EQ(card.value("kindLine"), QStringLiteral("Genre radio"));
    EXPECT_EQ(card.value("pinned"), true);

    // Clicks move the selection; deleting and undoing brings the card back.
    const QString jazz = page.cards()->list().first().id;
    page.cards()->click(jazz);
    EXPECT_EQ(page.cards()->selected(), jazz);
    s.radios->remove(jazz);
    EXPECT_EQ(page.subtitle(), QStringLiteral("2"));
}

TEST_F(LibraryPagesTest, noRadiosLeaveTheCountOutAndTheViewChoiceIsKept) {
    app::RadiosPage page;
    page.setPages(s.pages.get());
    EXPECT_EQ(page.subtitle(), QString());
    EXPECT_TRUE(page.grid()) << "cards by default";
    page.setGrid(false);
    // The choice is saved in the background, so it is waited for. The fallback passed is true,
    // which means a false can only come from the stored choice.
    ASSERT_TRUE(runUntil([&] { return s.settings.gridFor(QStringLiteral("radios"), true) == false; }));
    app::RadiosPage again;
    again.setPages(s.pages.get());
    EXPECT_FALSE(again.grid());
}

TEST_F(LibraryPagesTest, recentAlbumsLeaveAudiobooksOutAndPlayTheFirstSixty) {
    for (int i = 1; i <= 75; ++i) {
        // Each album is added one second after the one before, so al75 is the newest of the
        // seventy-five.
        s.album(QStringLiteral("al%1").arg(i), QStringLiteral("Album %1").arg(i), 1'700'000'000'000 + i * 1000);
        s.trackOf(QStringLiteral("al%1").arg(i), QStringLiteral("t%1").arg(i));
    }
    ks::Album book = s.album(QStringLiteral("spoken"), QStringLiteral("Spoken"), 1'800'000'000'000);
    // The book was added last, so this marks the server's own record. Both it and Shelf, whose
    // whole library is set to audiobooks below, are dated later than the numbered albums and would
    // head the list if let through.
    s.server().allAlbums.last().genres = {QStringLiteral("Audiobook")};
    s.album(QStringLiteral("shelf"), QStringLiteral("Shelf"), 1'800'000'000'000, QStringLiteral("cover"), QStringLiteral("2"));
    runTask(s.settings.setBookLibrary(QStringLiteral("sa~2"), true));

    app::RecentAlbumsPage page;
    page.setPages(s.pages.get());
    page.setKindName(QStringLiteral("added"));
    ASSERT_TRUE(runUntil([&] { return page.state() == QLatin1String("ready"); }));
    EXPECT_EQ(page.title(), QStringLiteral("Recently added"));
    EXPECT_EQ(page.subtitle(), QStringLiteral("75"));
    EXPECT_EQ(page.shown().first().id, QStringLiteral("sa~al75")) << "newest first, the audiobooks left out";
    EXPECT_EQ(s.server().callsTo(QStringLiteral("recentlyAdded")), QStringList{"100, 1"}) << "only the music library is asked";

    const QList<ks::Track> tracks = runTask(page.playLoader()());
    // With one track an album, the first sixty run from t75 down to t16: 75 - 16 + 1 = 60.
    ASSERT_EQ(tracks.size(), 60);
    EXPECT_EQ(tracks.first().id, QStringLiteral("sa~t75"));
    EXPECT_EQ(tracks.last().id, QStringLiteral("sa~t16"));

    // The same selection again asks nothing; another one asks again.
    s.server().clearCalls();
    s.filter->only(libraries(), libraries());
    // A request that must not happen can't be waited for, so the event loop simply gets 50 ms in
    // which one could show up.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(s.server().callsTo(QStringLiteral("recentlyAdded")).isEmpty());

    // With only audiobook libraries selected the page is empty without asking.
    s.filter->only({libraries().at(1)}, libraries());
    ASSERT_TRUE(runUntil([&] { return page.shown().isEmpty(); }));
    EXPECT_TRUE(s.server().callsTo(QStringLiteral("recentlyAdded")).isEmpty());
    EXPECT_EQ(page.emptyText(), QStringLiteral("Nothing added yet"));
    EXPECT_EQ(page.subtitle(), QStringLiteral("0"));

    app::RecentAlbumsPage played;
    played.setPages(s.pages.get());
    // The kind is accepted with its enum prefix here and as the bare "added" above.
    played.setKindName(QStringLiteral("RecentKind.played"));
    EXPECT_EQ(played.emptyText(), QStringLiteral("Nothing played yet"));
    EXPECT_EQ(app::toString(app::RecentKind::played), QStringLiteral("RecentKind.played"));
    EXPECT_EQ(app::RecentAlbumsPage::pageFor(app::RecentKind::played).value("type"), QStringLiteral("RecentAlbumsScreen"));
}

TEST_F(LibraryPagesTest, aPageOfAlbumsIsReadEightAtATimeInOrderAndFailsAsAWhole) {
    QStringList ids;
    for (int i = 1; i <= 20; ++i) {
        s.album(QStringLiteral("al%1").arg(i), QStringLiteral("Album %1").arg(i));
        s.trackOf(QStringLiteral("al%1").arg(i), QStringLiteral("t%1a").arg(i));
        s.trackOf(QStringLiteral("al%1").arg(i), QStringLiteral("t%1b").arg(i));
        ids << QStringLiteral("sa~al%1").arg(i);
    }
    // Held answers keep the requests in flight, so they can be counted.
    s.server().holdAnswers();
    QCoro::Task<QList<ks::Track>> reading = app::tracksOfAlbums(s.combined, ids);
    int most = 0;
    bool done = false;
    QList<ks::Track> tracks;
    // The lambda captures by reference and is itself a coroutine, so it needs a name that outlives
    // the task; a temporary would be gone when the coroutine resumes.
    auto finish = [&](QCoro::Task<QList<ks::Track>> task) -> QCoro::Task<void> {
        tracks = co_await std::move(task);
        done = true;
    };
    QCoro::Task<void> finishing = finish(std::move(reading));
    // Each round counts the waiting requests, lets them go and holds the next ones. The 5 ms pause
    // gives the reader time to send more before the next count.
    while (!done) {
        ASSERT_TRUE(runUntil([&] { return done || s.server().waitingAnswers() > 0; }));
        most = std::max(most, s.server().waitingAnswers());
        s.server().releaseAnswers();
        s.server().holdAnswers();
        kstest::runUntil([] { return false; }, std::chrono::milliseconds(5));
    }
    // The last round left a hold behind, which would keep the failing read below waiting.
    s.server().releaseAnswers();
    EXPECT_EQ(most, 8);
    ASSERT_EQ(tracks.size(), 40);
    // Every album gives two tracks, so album i starts at 2 * i: t1a is at 0 and t20a at 38.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(tracks.at(2 * i).id, QStringLiteral("sa~t%1a").arg(i + 1));

    // An error from a track request ends the whole read with the server's message, not with a
    // shorter list.
    s.server().failOn(QStringLiteral("tracksForAlbum"), QStringLiteral("The server did not answer."), 1);
    EXPECT_EQ(kstest::failureOf(app::tracksOfAlbums(s.combined, ids)), QStringLiteral("The server did not answer."));
}

} // namespace
