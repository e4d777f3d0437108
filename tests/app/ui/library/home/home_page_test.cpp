// The home page over a real app state: what it loads on a first visit and what a later visit
// asks (nothing, unless a key changed), the random row's picks, the sections, the hero's
// numbers and texts, failures, and the scan line of a real folder scan.
#include "app/backends/local/local_backend.h"
#include "app/ui/library/home/home_memory.h"
#include "app/ui/library/home/home_page.h"

#include "tests/app/ui/library/pages_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/log_capture.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/error.h"
#include "ks_core/base/signal_wait.h"

#include <gtest/gtest.h>

using app::HomePage;
using kstest::runTask;
using kstest::runUntil;

namespace {

// Tests share one PagesState, and pages are built on s.pages. What the home page remembers sits in
// s.pages->home(), outside the page object, so a test can destroy a page, build another and see
// what carries over. GoogleTest makes a new fixture object per test, so neither this memory nor
// the server's call log passes from one test to the next.
class HomePageTest : public ::testing::Test {
protected:
    // A page as the shell shows it, with its loads finished.
    std::unique_ptr<HomePage> visit() {
        // setPages() starts the loads and runUntil() waits for them. EXPECT is used because ASSERT
        // needs a function that returns void, so a timeout is reported and the half loaded page is
        // still returned.
        auto page = std::make_unique<HomePage>();
        page->setPages(s.pages.get());
        EXPECT_TRUE(runUntil([&] { return loaded(*page); })) << "the page loads";
        return page;
    }
    // Rows in the states "empty" and "error" count as loaded too, which lets visit() serve the
    // tests of failures. The hero's progress is read from the shared memory, not from the page
    // passed in.
    bool loaded(const HomePage& page) const {
        for (const app::AlbumRow* row : {page.addedRow(), page.playedRow(), page.randomRow()})
            if (row->state() == QLatin1String("loading")) return false;
        return s.pages->home().hero.fetch != app::HeroMemory::Fetch::running;
    }
    QStringList idsOf(const app::AlbumRow& row) const {
        QStringList ids;
        for (const ks::Album& album : row.shownAlbums()) ids << album.id;
        return ids;
    }
    // The third argument rises with i, so the highest number is the newest album: after albums(30)
    // the added row starts with al30. One track per album keeps the track total equal to the album
    // count.
    void albums(int count) {
        for (int i = 1; i <= count; ++i) {
            s.album(QStringLiteral("al%1").arg(i), QStringLiteral("Album %1").arg(i), 1'700'000'000'000 + i * 1000);
            s.trackOf(QStringLiteral("al%1").arg(i), QStringLiteral("t%1").arg(i));
        }
    }
    QList<ks::Library> libraries() const { return s.combined.libraries(); }

    kstest::PagesState s;
};

TEST(HomeTexts, countsGroupByThousandsAndLibrariesReadAsAList) {
    // 999 and 1000 lie on either side of the first comma, and 1234567 needs two of them.
    const struct {
        qint64 count;
        const char* text;
    } counts[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {1234567, "1,234,567"}};
    for (const auto& each : counts) EXPECT_EQ(HomePage::grouped(each.count), QString::fromUtf8(each.text));
    EXPECT_EQ(HomePage::fromLine({}), QString());
    EXPECT_EQ(HomePage::fromLine({"Music"}), QStringLiteral("from Music"));
    EXPECT_EQ(HomePage::fromLine({"A", "B"}), QStringLiteral("from A and B"));
    EXPECT_EQ(HomePage::fromLine({"A", "B", "C"}), QStringLiteral("from A, B and C"));
}

TEST_F(HomePageTest, theKeysNameTheVersionTheSelectionAndTheAudiobookLibraries) {
    HomePage page;
    page.setPages(s.pages.get());
    const QString version = QString::number(s.state->libraryVersion());
    // With no filter set the selection reads "null", and the part after the last colon is empty
    // because no library is marked as audiobooks yet.
    EXPECT_EQ(page.rowKey(QStringLiteral("added")), QStringLiteral("added:%1:null:").arg(version));
    // The number before the version counts the rerolls, so a reroll changes this key while the
    // library stays the same.
    EXPECT_EQ(page.rowKey(QStringLiteral("random")), QStringLiteral("random:0:%1:null:").arg(version));
    // The pick key leaves the version out. That is what lets the picks survive a library change,
    // while a reroll or another selection replaces them.
    EXPECT_EQ(page.randomPickKey(), QStringLiteral("0:null"));
    // Without a filter the hero's key ends in "*", where the row keys say "null".
    EXPECT_TRUE(page.heroKey().endsWith(QStringLiteral(":%1:*").arg(version)));

    // From here both variable parts are filled: sa~1 is the selection and sa~2 the audiobook
    // library, in that order in the row's key. The hero's key ends with the selection.
    runTask(s.settings.setBookLibrary(QStringLiteral("sa~2"), true));
    s.filter->only({libraries().at(0)}, libraries());
    EXPECT_EQ(page.rowKey(QStringLiteral("played")), QStringLiteral("played:%1:sa~1:sa~2").arg(version));
    EXPECT_TRUE(page.heroKey().endsWith(QStringLiteral(":%1:sa~1").arg(version)));
    page.reroll();
    EXPECT_EQ(page.randomPickKey(), QStringLiteral("1:sa~1"));
}

TEST_F(HomePageTest, comingBackShowsTheLastRowsAndNumbersAtOnceAndAsksTheLibraryNothing) {
    albums(30);
    std::unique_ptr<HomePage> first = visit();
    EXPECT_EQ(first->totalText(), QStringLiteral("30"));
    EXPECT_EQ(first->albumsText(), QStringLiteral("30"));
    EXPECT_EQ(idsOf(*first->addedRow()).first(), QStringLiteral("sa~al30")) << "newest first";
    EXPECT_EQ(first->playedRow()->state(), QStringLiteral("empty"));
    EXPECT_EQ(first->playedRow()->emptyText(), QStringLiteral("Nothing played yet"));
    EXPECT_EQ(first->addedRow()->emptyText(), QStringLiteral("Nothing here yet"));
    // The hero and the random row share one read of every album.
    EXPECT_EQ(s.server().callsTo(QStringLiteral("albums")).size(), 1);
    // The list is compared in order, so a third read, another count or swapped calls would fail
    // here.
    EXPECT_EQ(s.server().callsTo(QStringLiteral("recentlyAdded")), (QStringList{"15, all", "20, all"}));
    EXPECT_EQ(s.server().callsTo(QStringLiteral("trackTotal")).size(), 1);
    const QStringList random = idsOf(*first->randomRow());
    EXPECT_EQ(random.size(), 12);
    // The wall has cells to compare once it is laid out. The second page gets the same 900 by 224,
    // since another size could give other cells and the two cover lists would not match up.
    first->wall()->setShown(true);
    first->wall()->layOut(900, 224);
    QStringList covers;
    for (const app::WallCell& cell : first->wall()->cells()) covers << first->wall()->pickAt(cell)->id;
    // The first page is gone before the second is built, so whatever the second shows at once
    // comes from the memory in s.pages.
    first.reset();

    s.server().clearCalls();
    HomePage again;
    again.setPages(s.pages.get());
    // At once, before any answer could come.
    EXPECT_TRUE(again.numbersShown());
    EXPECT_EQ(again.totalText(), QStringLiteral("30"));
    EXPECT_EQ(again.addedRow()->state(), QStringLiteral("albums"));
    EXPECT_EQ(idsOf(*again.randomRow()), random);
    again.wall()->layOut(900, 224);
    QStringList coversAgain;
    for (const app::WallCell& cell : again.wall()->cells()) coversAgain << again.wall()->pickAt(cell)->id;
    EXPECT_EQ(coversAgain, covers) << "the wall shows the same covers";
    // The condition is never true, so this is a plain wait of 100 ms in which a late request could
    // still reach the server. Checking the calls straight away would miss one that starts a little
    // later.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(s.server().calls().isEmpty()) << s.server().calls().size() << " calls";

    // A library change reads the rows and the numbers again, once.
    s.libraryChanged();
    // loaded() by itself could be true before the new reads begin, as the old rows are still
    // there. The trackTotal call, counted from clearCalls(), shows that the second read has really
    // started.
    ASSERT_TRUE(runUntil([&] { return loaded(again) && s.server().callsTo(QStringLiteral("trackTotal")).size() == 1; }));
    EXPECT_EQ(s.server().callsTo(QStringLiteral("recentlyPlayed")).size(), 1);
    EXPECT_EQ(idsOf(*again.randomRow()), random) << "the random picks stay across library changes";
}

// The benchmark of the program's start reads this line: it comes once, when the page has loaded,
// and only when asked for.
TEST_F(HomePageTest, theStartTraceSaysOnceThatThePageIsFilledAndOnlyWhenAsked) {
    albums(3);
    const QString line = QStringLiteral("start: home page filled");
    kstest::LogCapture log;
    // The variable is set before the page exists, so the page finds it whenever it looks.
    qputenv("KESTRAND_START_TRACE", "1");
    // Held answers stop the page half way. The wait for a waiting answer then proves that the
    // reads were sent, so the missing line below is not just a page that has not begun.
    s.server().holdAnswers();
    auto page = std::make_unique<HomePage>();
    page->setPages(s.pages.get());
    ASSERT_TRUE(runUntil([&] { return s.server().waitingAnswers() > 0; }));
    EXPECT_FALSE(loaded(*page)) << "a first visit waits for its reads";
    EXPECT_EQ(log.lines().count(line), 0) << "not before the page is filled";
    s.server().releaseAnswers();
    ASSERT_TRUE(runUntil([&] { return loaded(*page); }));
    EXPECT_EQ(log.lines().count(line), 1);
    // This makes the same page load a second time with the trace still on, which is the case where
    // the line could come twice.
    s.libraryChanged();
    ASSERT_TRUE(runUntil([&] { return loaded(*page); }));
    EXPECT_EQ(log.lines().count(line), 1) << "said once";

    // filter() finds the text inside longer lines as well, while count() above matches whole
    // lines, so this check is the stricter one for a line that must not appear.
    qunsetenv("KESTRAND_START_TRACE");
    log.clear();
    page = visit();
    EXPECT_TRUE(log.lines().filter(line).isEmpty()) << "nothing is said without the trace";
}

TEST_F(HomePageTest, theRandomRowStaysUntilRerollAndLeavesAudiobooksOut) {
    albums(40);
    std::unique_ptr<HomePage> page = visit();
    const QStringList first = idsOf(*page->randomRow());
    ASSERT_EQ(first.size(), 12);
    page = visit();
    EXPECT_EQ(idsOf(*page->randomRow()), first);
    page->reroll();
    ASSERT_TRUE(runUntil([&] { return page->randomRow()->state() == QLatin1String("albums"); }));
    // Twelve picks from forty albums can be chosen in more than five billion ways, so an equal
    // list means in practice that nothing was picked anew. With few albums this check could fail
    // by chance.
    EXPECT_NE(idsOf(*page->randomRow()), first);
    const QStringList rerolled = idsOf(*page->randomRow());
    // Switching a library off picks anew too.
    s.filter->only({libraries().at(0)}, libraries());
    // The row may still be in the state "albums" with the old picks right after the filter
    // changes, so the wait also asks for other ids.
    ASSERT_TRUE(runUntil([&] { return page->randomRow()->state() == QLatin1String("albums") && idsOf(*page->randomRow()) != rerolled; }));

    // Five albums show those five; twelve picks of which three are audiobooks show nine.
    kstest::PagesState few;
    for (int i = 1; i <= 5; ++i) few.album(QStringLiteral("f%1").arg(i), QStringLiteral("Few %1").arg(i));
    HomePage small;
    small.setPages(few.pages.get());
    ASSERT_TRUE(runUntil([&] { return small.randomRow()->state() == QLatin1String("albums"); }));
    // The order of the picks is random, so the ids are sorted before they are compared.
    QStringList five = idsOf(*small.randomRow());
    five.sort();
    EXPECT_EQ(five, (QStringList{"sa~f1", "sa~f2", "sa~f3", "sa~f4", "sa~f5"}));

    kstest::PagesState books;
    for (int i = 1; i <= 9; ++i) books.album(QStringLiteral("m%1").arg(i), QStringLiteral("Music %1").arg(i));
    // The last argument puts these albums in the server's library "2", which the combined library
    // calls sa~2, the one marked as audiobooks below.
    for (int i = 1; i <= 3; ++i)
        books.album(QStringLiteral("b%1").arg(i), QStringLiteral("Book %1").arg(i), 0, QStringLiteral("cover"), QStringLiteral("2"));
    runTask(books.settings.setBookLibrary(QStringLiteral("sa~2"), true));
    HomePage shelf;
    shelf.setPages(books.pages.get());
    ASSERT_TRUE(runUntil([&] { return shelf.randomRow()->state() == QLatin1String("albums"); }));
    // Nine music albums and three books make exactly twelve, so all of them are picked whatever
    // the chance. The books are dropped when the row is shown, not when picking: 12 ids stay in
    // the memory and 12 - 3 = 9 appear.
    EXPECT_EQ(idsOf(*shelf.randomRow()).size(), 9);
    EXPECT_EQ(books.pages->home().randomPicks.size(), 12);
}

TEST_F(HomePageTest, theSectionsFollowTheSettingsAndOnlyShowWhatTheyHave) {
    albums(3);
    std::unique_ptr<HomePage> page = visit();
    // Playlists and radios have no block while there are none, but "played" keeps its place
    // although nothing was played.
    EXPECT_EQ(page->blocks(), (QStringList{"shuffle", "added", "played", "random"}));

    ks::Playlist mix{.id = QStringLiteral("p1"), .title = QStringLiteral("Road trip"), .trackCount = 4};
    s.server().allPlaylists.append(mix);
    s.server().allPlaylists.append(ks::Playlist{.id = QStringLiteral("p2"), .title = QStringLiteral("One"), .trackCount = 1});
    // The store has to read the server again before the page can see the new playlists. The page
    // itself is not rebuilt: blocks() follows the stores.
    runTask(s.playlists->load(s.combined, true));
    ks::RadioSeed seed = ks::RadioSeed::genre(QStringLiteral("Jazz"));
    s.radios->keep(s.combined, seed);
    EXPECT_EQ(page->blocks(), (QStringList{"shuffle", "playlists", "radios", "added", "played", "random"}));
    QStringList subtitles;
    for (const QVariant& tile : page->playlists())
        subtitles << tile.toMap().value("name").toString() + QStringLiteral(": ") + tile.toMap().value("subtitle").toString();
    // Sorting takes the tiles' order out of the check, which is about the wording: one track is "1
    // track", four are "4 tracks".
    subtitles.sort();
    EXPECT_EQ(subtitles, (QStringList{"One: 1 track", "Road trip: 4 tracks"}));

    // continueListening is part of the order but gets no block, since there is nothing to
    // continue, so seven sections give six blocks.
    runTask(s.settings.setHomeOrder({app::HomeSection::random, app::HomeSection::radios, app::HomeSection::shuffle,
                                     app::HomeSection::added, app::HomeSection::played, app::HomeSection::playlists,
                                     app::HomeSection::continueListening}));
    EXPECT_EQ(page->blocks(), (QStringList{"random", "radios", "shuffle", "added", "played", "playlists"}));
    // Playlists and radios still have content here, so the empty list comes from the settings
    // alone.
    for (const app::HomeSection section : app::allOf<app::HomeSection>()) runTask(s.settings.setHomeShown(section, false));
    EXPECT_TRUE(page->blocks().isEmpty());
}

TEST_F(HomePageTest, theHeroCountsMusicAndNamesTheSelectedLibraries) {
    for (int i = 1; i <= 4; ++i) s.album(QStringLiteral("m%1").arg(i), QStringLiteral("Music %1").arg(i), 1000 * i);
    s.album(QStringLiteral("b1"), QStringLiteral("Book"), 9000, QStringLiteral("cover"), QStringLiteral("2"));
    // The tracks all hang on one album, so the track total and the album count cannot be mistaken
    // for each other, and 12345 also needs a comma.
    for (int i = 0; i < 12345; ++i) s.trackOf(QStringLiteral("m1"), QStringLiteral("x%1").arg(i));
    runTask(s.settings.setBookLibrary(QStringLiteral("sa~2"), true));
    std::unique_ptr<HomePage> page = visit();
    EXPECT_EQ(page->totalText(), QStringLiteral("12,345"));
    EXPECT_EQ(page->albumsText(), QStringLiteral("4")) << "audiobooks are not albums here";
    // The book library is left out of the album count, 5 - 1 = 4, but it is still named as a
    // source.
    EXPECT_EQ(page->fromText(), QStringLiteral("from Music and Audiobooks"));
    EXPECT_TRUE(page->wallShown());
    EXPECT_TRUE(page->playRecentEnabled());

    s.filter->only({libraries().at(0)}, libraries());
    // The first visit made one trackTotal call, so the second one marks the count for the new
    // selection. loaded() then waits for its answer.
    ASSERT_TRUE(runUntil([&] { return s.server().callsTo(QStringLiteral("trackTotal")).size() == 2 && loaded(*page); }));
    EXPECT_EQ(page->fromText(), QStringLiteral("from Music"));
    EXPECT_EQ(s.pages->home().hero.wall.key, QStringLiteral("sa~1")) << "the wall's pool key follows the selection";
}

// An empty library's numbers are not shown again while the library's first tracks are being counted:
// the hero would say "0 tracks" beside the albums already in.
TEST_F(HomePageTest, anEmptyCountIsNotShownWhileANewCountRuns) {
    // A zero is a valid number to show as long as no newer count is running.
    std::unique_ptr<HomePage> page = visit();
    EXPECT_TRUE(page->numbersShown());
    EXPECT_EQ(page->totalText(), QStringLiteral("0"));

    albums(3);
    // The answers are held before the change is announced, so the new count cannot finish before
    // the check that the old 0 is hidden.
    s.server().holdAnswers();
    s.libraryChanged();
    ASSERT_TRUE(runUntil([&] { return s.server().waitingAnswers() > 0; }));
    EXPECT_FALSE(page->numbersShown()) << "the count of the empty library is stale";
    s.server().releaseAnswers();
    ASSERT_TRUE(runUntil([&] { return loaded(*page); }));
    EXPECT_TRUE(page->numbersShown());
    EXPECT_EQ(page->totalText(), QStringLiteral("3"));
}

TEST_F(HomePageTest, failuresStayInTheirOwnPart) {
    albums(3);
    // The failures are set before visit(), because the page sends its reads as soon as it gets its
    // pages.
    s.server().failOn(QStringLiteral("recentlyPlayed"), QStringLiteral("The server did not answer."));
    s.server().failOn(QStringLiteral("trackTotal"), QStringLiteral("The server did not answer."));
    std::unique_ptr<HomePage> page = visit();
    EXPECT_EQ(page->playedRow()->state(), QStringLiteral("error"));
    EXPECT_EQ(page->playedRow()->errorText(), QStringLiteral("The server did not answer."));
    EXPECT_EQ(page->addedRow()->state(), QStringLiteral("albums"));
    // The hero has no numbers and no wall; shuffling everything stays possible.
    EXPECT_FALSE(page->numbersShown());
    EXPECT_FALSE(page->wallShown());
    // A total that could not be read is unknown, not 0, so it does not disable shuffling. Playing
    // recent albums is disabled here.
    EXPECT_TRUE(page->shuffleEnabled());
    EXPECT_FALSE(page->playRecentEnabled());
    // An empty library reports a total of 0: nothing to shuffle.
    kstest::PagesState empty;
    HomePage none;
    none.setPages(empty.pages.get());
    // Shuffling is turned off once the total of 0 has arrived, so this waits for the change
    // instead of checking once.
    ASSERT_TRUE(runUntil([&] { return !none.shuffleEnabled(); }));
    EXPECT_EQ(none.addedRow()->state(), QStringLiteral("empty"));
}

// The scan line of a real folder scan, held where the share would be signed in.
TEST(HomeScanLine, aFirstScanSaysSongsAreFoundARescanChecksAndAFailureSaysWhereToLook) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Tunes"));
    kstest::AudioFixtures::makeAll(folder, {{QStringLiteral("a.flac"), kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {"A"}}, {"album", {"X"}}})},
                                            {QStringLiteral("b.flac"), kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {"B"}}, {"album", {"X"}}})}});
    std::unique_ptr<app::LocalBackend> local =
        runTask(app::LocalBackend::open(dir.filePath(QStringLiteral("art")), dir.filePath(QStringLiteral("library.db"))));
    auto gate = std::make_shared<ks::OneShot>();
    // The scan waits in this hook until the gate is signalled, which keeps scanning() true with
    // nothing found. signalled() is asked first because nextSignal() waits for a coming signal and
    // would miss one already sent. The captured gate lives in the stored lambda, not in the
    // coroutine's frame, so the hook is replaced below only after the scan has ended.
    local->shareSignIn = [gate](QString) -> QCoro::Task<void> {
        if (!gate->signalled()) co_await ks::nextSignal(gate.get(), &ks::OneShot::fired);
    };
    const ks::Library library = runTask(local->addFolder(folder));
    // The task is kept and not run to its end here: runTask() would wait for a gate that is
    // signalled further down.
    QCoro::Task<void> resuming = local->resume();
    ASSERT_TRUE(runUntil([&] { return local->scanning(); }));
    EXPECT_EQ(HomePage::scanLineOf(*local).text,
              QStringLiteral("Scanning Tunes · 0 songs found so far. They show up here when the scan is done."));
    gate->signal();
    runTask(std::move(resuming), std::chrono::seconds(60));
    ASSERT_TRUE(runUntil([&] { return !local->scanning() && local->trackCountFor(library.id) == 2; }));
    EXPECT_EQ(HomePage::scanLineOf(*local).text, QString()) << "nothing to say between scans";

    auto second = std::make_shared<ks::OneShot>();
    local->shareSignIn = [second](QString) -> QCoro::Task<void> {
        if (!second->signalled()) co_await ks::nextSignal(second.get(), &ks::OneShot::fired);
    };
    // The first scan has finished by now, so the same folder gets the wording of a check, which
    // counts files instead of songs.
    QCoro::Task<void> rescan = local->rescanFolder(library.id);
    ASSERT_TRUE(runUntil([&] { return local->scanning(); }));
    EXPECT_EQ(HomePage::scanLineOf(*local).text, QStringLiteral("Checking Tunes for changes · 0 files"));
    second->signal();
    runTask(std::move(rescan));

    // The co_return after the throw is not reached, but it makes the lambda a coroutine. Without
    // it the error would leave the call itself instead of arriving through the awaited task.
    local->shareSignIn = [](QString) -> QCoro::Task<void> {
        throw ks::Error(QStringLiteral("The share refused the sign-in"));
        co_return;
    };
    runTask(local->rescanFolder(library.id));
    ASSERT_TRUE(runUntil([&] { return !local->scanning(); }));
    EXPECT_EQ(HomePage::scanLineOf(*local).text, QStringLiteral("The share refused the sign-in. Settings › Sources has the details."));
    local->shareSignIn = nullptr;
}

// A first scan stores tracks as it goes: one that goes on after the program closed half way still
// says it finds songs, though the folder holds some already.
TEST(HomeScanLine, aFirstScanGoingOnAfterARestartStillSaysSongsAreFound) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Tunes"));
    kstest::AudioFixtures::makeAll(folder, {{QStringLiteral("a.flac"), kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {"A"}}, {"album", {"X"}}})}});
    const QString art = dir.filePath(QStringLiteral("art"));
    const QString database = dir.filePath(QStringLiteral("library.db"));
    QString id;
    {
        // The first backend lives in its own block, so it is gone before a second one opens the
        // same database file.
        std::unique_ptr<app::LocalBackend> first = runTask(app::LocalBackend::open(art, database));
        id = runTask(first->addFolder(folder)).id;
        runTask(first->resume(), std::chrono::seconds(60));
        ASSERT_TRUE(runUntil([&] { return !first->scanning() && first->trackCountFor(id) == 1; }));
        // As if the program had closed before the scan's end.
        first->db().db().run(QStringLiteral("UPDATE libraries SET scanned = NULL"));
        // The stored track stays in the database and only the scanned mark is cleared, so the next
        // backend finds a folder with one track and an unfinished first scan.
        first->dispose();
    }
    std::unique_ptr<app::LocalBackend> local = runTask(app::LocalBackend::open(art, database));
    auto gate = std::make_shared<ks::OneShot>();
    local->shareSignIn = [gate](QString) -> QCoro::Task<void> {
        if (!gate->signalled()) co_await ks::nextSignal(gate.get(), &ks::OneShot::fired);
    };
    QCoro::Task<void> resuming = local->resume();
    ASSERT_TRUE(runUntil([&] { return local->scanning(); }));
    // One track is stored, yet the line below says 0 songs: it counts what this scan has found,
    // and the stored tracks do not turn the wording into "Checking".
    EXPECT_EQ(local->trackCountFor(id), 1);
    EXPECT_EQ(HomePage::scanLineOf(*local).text,
              QStringLiteral("Scanning Tunes · 0 songs found so far. They show up here when the scan is done."));
    gate->signal();
    // The scan runs to its end before the hook is cleared and the backend destroyed, so no
    // coroutine is left waiting in either.
    runTask(std::move(resuming), std::chrono::seconds(60));
    local->shareSignIn = nullptr;
}

} // namespace
