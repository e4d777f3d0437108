/*
 * Runs the scheduling of index builds against a fake clock and a fake server, so that delays of
 * seconds or minutes pass at once. The fixture joins the server to a combined backend; a test then
 * moves the clock on, waits for the indexing to be idle and reads the outcome from the calls the
 * server got, the index in memory or the file of the store. An index that a test wants to find at
 * the start is saved before connect(). The last test takes the progress reports by themselves.
 */
#include "app/core/artists/artists_indexing.h"

#include "app/core/combined/combined_backend.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using app::ArtistsIndexPtr;
using kstest::lib;

const QString serverId = QStringLiteral("plex:one");

class ArtistsIndexingTest : public ::testing::Test {
protected:
    ArtistsIndexingTest() : server(serverId, QStringLiteral("Home")) {
        server.libraryList = {lib(QStringLiteral("L"))};
        ks::Album album = kstest::albumIn(QStringLiteral("a1"), QStringLiteral("Blue"), lib(QStringLiteral("L")));
        album.artistName = QStringLiteral("Band");
        album.trackCount = 2;
        server.allAlbums = {album};
        for (const char* id : {"t1", "t2"}) {
            ks::Track track = kstest::trackIn(QString::fromLatin1(id), QStringLiteral("Song"), lib(QStringLiteral("L")),
                                              QStringLiteral("a1"));
            // Not the album's own artist, whose credits would be skipped, so the two tracks leave
            // an entry in the index.
            track.artistName = QStringLiteral("Guest");
            server.allTracks.append(track);
        }
        combined.setArtistsIndex(&indexing);
        combined.onArtistsIndexChanged = [this] { ++announced; };
    }

    // Runs before the members are destroyed. The server is declared last but one and goes before
    // the indexing does, so a build still reading it would be left with a dead object.
    ~ArtistsIndexingTest() override { kstest::runUntil([this] { return indexing.isIdle(); }); }

    // The tag "s" is what ids such as "s~a1" start with; the server's own id names its index and
    // file.
    void connect() { combined.setSources(nullptr, {{QStringLiteral("s"), &server}}); }

    // Saves the index that the server's present content gives, with that mark.
    ArtistsIndexPtr keepIndex(std::optional<QString> mark) {
        // The build asks the server like any other, so its calls are cleared afterwards and
        // listings() starts from zero.
        const ArtistsIndexPtr built = kstest::runTask(app::buildArtistsIndex(server, nullptr, std::move(mark)));
        kstest::runTask(store.save(built));
        server.clearCalls();
        return built;
    }

    // The tests count builds by the album listings the server was asked for; a build that fails
    // there counts too.
    int listings() const { return int(server.callsTo(QStringLiteral("albums")).size()); }

    // Moves the clock on and lets the checks that fall due run to their end.
    void advance(qint64 ms) {
        clock.advance(ms);
        settle();
    }
    // Builds hand their work to worker threads: runs the event loop until every look has ended.
    void settle() {
        // A failed ASSERT leaves just this function, so a test goes on after it with its own
        // checks.
        ASSERT_TRUE(kstest::runUntil([this] { return indexing.isIdle(); }));
    }

    // Reads through a new store on the same folder, so the answer comes from the file and not from
    // what the indexing holds. An empty result means a file without a mark; a missing file gives
    // the text "<no file>".
    std::optional<QString> markOnDisk() {
        app::ArtistsIndexStore reader(store.folder());
        const ArtistsIndexPtr index = kstest::runTask(reader.load(serverId));
        return index ? index->mark() : std::optional<QString>(QStringLiteral("<no file>"));
    }

    // The order of these members matters: the store needs the folder, and the indexing takes the
    // clock, the store and the combined backend, so they are made before it and destroyed after
    // it.
    kstest::FakeClock clock;
    kstest::TempAppSupport support;
    app::ArtistsIndexStore store{support.filePath(QStringLiteral("artists-index"))};
    app::CombinedBackend combined{nullptr, clock};
    app::ArtistsIndexing indexing{combined, &store, clock};
    kstest::FakeBackend server;
    int announced = 0;
};

// Connecting asks for a check at 10 s. The change at 3 s would be due at 8 s, which is earlier, so
// the check stays at 10 s: nothing at 9.9 s, one listing at 10 s.
TEST_F(ArtistsIndexingTest, ALaterRequestPostponesThePendingCheckButNeverBringsItForward) {
    connect();
    advance(3'000);
    combined.serverChanged(server);
    advance(6'900);
    EXPECT_EQ(listings(), 0) << "the 5 s request made at 3 s must not bring the 10 s check forward";
    advance(100);
    EXPECT_EQ(listings(), 1);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(indexing.artistsRevision(), 1);
    advance(60'000);
    EXPECT_EQ(listings(), 1) << "one check, one build";

    // A request after the pending one's due time moves it to after itself.
    indexing.askCheck(5'000);
    advance(3'000);
    // The pending check was due in 2 s and this request is due in 5 s, so the later time wins:
    // still pending after 4 s, done after 5 s.
    indexing.askCheck(5'000);
    advance(4'000);
    EXPECT_TRUE(indexing.checkPending());
    advance(1'000);
    EXPECT_FALSE(indexing.checkPending());
}

TEST_F(ArtistsIndexingTest, AnEqualMarkBuildsNothingAndEqualContentOnlyRewritesTheFile) {
    keepIndex(QStringLiteral("m1"));
    server.mark = QStringLiteral("m1");
    connect();
    advance(10'000);
    EXPECT_EQ(listings(), 0);
    ASSERT_TRUE(indexing.currentIndex(serverId));
    // Holding the index keeps its artists alive, so the address compared below can't belong to a
    // newer object in the same place.
    const ArtistsIndexPtr loaded = indexing.currentIndex(serverId);

    server.mark = QStringLiteral("m2");
    indexing.askCheck(5'000);
    advance(5'000);
    EXPECT_EQ(listings(), 1);
    EXPECT_EQ(indexing.artistsRevision(), 0);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(markOnDisk(), QStringLiteral("m2"));
    ASSERT_TRUE(indexing.currentIndex(serverId));
    EXPECT_EQ(&indexing.currentIndex(serverId)->artists(), &loaded->artists()) << "the old content stays in use";

    // One changed track id makes the content differ, so this build raises the revision and is
    // announced, unlike the one before.
    server.allTracks[1].id = QStringLiteral("t3");
    server.mark = QStringLiteral("m3");
    indexing.askCheck(5'000);
    advance(5'000);
    EXPECT_EQ(indexing.artistsRevision(), 1);
    EXPECT_EQ(announced, 1);
}

// Without a mark there is nothing to compare, so the saved file doesn't prevent the build at 10 s.
// The check at 15 s comes too early for another; the one at 610 s is exactly 600 s after the build
// and lists again.
TEST_F(ArtistsIndexingTest, AServerWithoutMarkIsRebuiltOnceAfterStartThenNotFor600Seconds) {
    keepIndex(std::nullopt);
    connect();
    advance(10'000);
    EXPECT_EQ(listings(), 1);
    indexing.askCheck(5'000);
    advance(5'000);
    EXPECT_EQ(listings(), 1);
    advance(590'000);
    indexing.askCheck(5'000);
    advance(5'000);
    EXPECT_EQ(listings(), 2);
}

TEST_F(ArtistsIndexingTest, AFailedBuildKeepsTheOldIndexAndReadersWait30Seconds) {
    kstest::LogCapture log;
    keepIndex(QStringLiteral("m1"));
    server.mark = QStringLiteral("m2");
    server.failOn(QStringLiteral("albums"), QStringLiteral("The server is down."));
    connect();
    advance(10'000);
    EXPECT_TRUE(log.contains(QStringLiteral("the artists of Home could not be listed: The server is down.")));
    ASSERT_TRUE(indexing.currentIndex(serverId));
    EXPECT_EQ(indexing.currentIndex(serverId)->mark(), QStringLiteral("m1"));

    // Without an index, a reader starts no build within 30 s of the failure.
    kstest::runTask(indexing.forgetIndexOf(&server));
    indexing.askCheck(5'000);
    advance(5'000);
    const int failedAfterForget = listings();
    EXPECT_FALSE(kstest::runTask(indexing.indexOf(&server)));
    advance(10'000);
    EXPECT_FALSE(kstest::runTask(indexing.indexOf(&server)));
    settle();
    EXPECT_EQ(listings(), failedAfterForget);
    // It is now 30 s since the failure at 15 s. The next reader starts a build but still gets
    // nothing, as it doesn't wait for it; the reader after that gets the index.
    advance(20'000);
    server.stopFailing();
    EXPECT_FALSE(kstest::runTask(indexing.indexOf(&server)));
    settle();
    EXPECT_EQ(listings(), failedAfterForget + 1);
    EXPECT_TRUE(kstest::runTask(indexing.indexOf(&server)));
}

TEST_F(ArtistsIndexingTest, AServerForgottenDuringItsBuildStoresNothing) {
    connect();
    server.holdAnswers();
    // Moves the clock directly, because advance() would wait for an idle state that can't come
    // while the answers are held.
    clock.advance(10'000);
    // Makes sure the build has reached the server, so that the index is forgotten in the middle of
    // it and not before.
    ASSERT_TRUE(kstest::runUntil([this] { return server.waitingAnswers() > 0; }));
    kstest::runTask(indexing.forgetIndexOf(&server));
    server.releaseAnswers();
    settle();
    EXPECT_FALSE(QFile::exists(store.pathOf(serverId)));
    EXPECT_FALSE(indexing.currentIndex(serverId));
    EXPECT_EQ(indexing.artistsRevision(), 0);
    EXPECT_TRUE(indexing.pass().tags().isEmpty());
}

TEST_F(ArtistsIndexingTest, RefreshRebuildsTheNamedServersAndGivesUpWaitingAfter20Seconds) {
    connect();
    // None of these ids starts with the tag of a connected server, so the refresh ends with
    // nothing to build.
    kstest::runTask(indexing.refreshArtists({QStringLiteral("f~x"), QStringLiteral("~x"), QStringLiteral("s9~x")}));
    EXPECT_EQ(listings(), 0);

    server.holdAnswers();
    // Two ids of one server lead to one build. The task runs from the call on, which is why its
    // request can be waited for before the task itself is.
    auto refresh = indexing.refreshArtists({QStringLiteral("s~a1"), QStringLiteral("s~t1")});
    ASSERT_TRUE(kstest::runUntil([this] { return server.waitingAnswers() > 0; }));
    // One millisecond short of the limit the refresh is still waiting, and the short timeout of
    // the runner shows it.
    clock.advance(19'999);
    EXPECT_THROW(kstest::runTask(std::move(refresh), std::chrono::milliseconds(50)), kstest::TaskTimedOut);

    auto capped = indexing.refreshArtists({QStringLiteral("s~a1")});
    clock.advance(20'000);
    kstest::runTask(std::move(capped), std::chrono::seconds(2));
    server.releaseAnswers();
    settle();
    EXPECT_EQ(listings(), 2) << "the second refresh waited for the running build, then built again";
    EXPECT_TRUE(indexing.currentIndex(serverId));
}

TEST_F(ArtistsIndexingTest, TheFirstPassBuildsWhatIsMissingAndStoppedIndexingDoesNothing) {
    connect();
    kstest::runTask(indexing.firstArtistsPass(std::nullopt));
    EXPECT_EQ(listings(), 1);
    ASSERT_TRUE(indexing.currentIndex(serverId));
    // The file exists and has no mark; a missing one would give "<no file>".
    EXPECT_EQ(markOnDisk(), std::nullopt);
    kstest::runTask(indexing.firstArtistsPass(std::nullopt));
    EXPECT_EQ(listings(), 1);

    // A second indexing over the same backend and store, stopped before its first use: it neither
    // builds nor leaves a check pending.
    app::ArtistsIndexing stopped(combined, &store, clock);
    stopped.stopIndexing();
    kstest::runTask(stopped.firstArtistsPass(std::nullopt));
    stopped.askCheck(1'000);
    EXPECT_FALSE(stopped.checkPending());
    EXPECT_EQ(listings(), 1);
}

TEST(ArtistsPass, ThrottlesProgressButTellsEntriesAndKindChangesAtOnce) {
    kstest::FakeClock clock;
    app::ArtistsPass pass(clock);
    int told = 0;
    int quiet = 0;
    QObject::connect(&pass, &app::ArtistsPass::changed, [&] { ++told; });
    QObject::connect(&pass.quiet(), &app::ArtistsPassQuiet::changed, [&] { ++quiet; });
    const QString tag = QStringLiteral("s");

    pass.update(tag, 0, 10);
    EXPECT_EQ(told, 1);
    // The updates come at 100 to 500 ms. The one at 300 ms is told, and those at 400 and 500 ms
    // are kept quiet, yet of() gives the latest numbers, 5 of 10.
    for (int i = 1; i <= 5; ++i) {
        clock.advance(100);
        pass.update(tag, i, 10);
    }
    EXPECT_EQ(told, 2) << "once more, at 300 ms";
    EXPECT_EQ(pass.of(tag), (std::pair<qint64, qint64>{5, 10}));

    // Just 200 ms after the last report, so the throttle alone would hold this back; the change
    // from a listing to a file reading gets it told.
    pass.update(tag, 1, 50, true);
    EXPECT_EQ(told, 3) << "a file reading takes over at once";
    EXPECT_TRUE(pass.readsFiles(tag));
    pass.update(tag, 9, 10);
    EXPECT_EQ(pass.of(tag), (std::pair<qint64, qint64>{1, 50})) << "a listing never replaces a file reading";
    pass.finish(tag);
    EXPECT_EQ(pass.tags(), QStringList{tag}) << "the end of the listing leaves the reading";
    pass.finish(tag, true);
    EXPECT_TRUE(pass.tags().isEmpty());
    // One more report for the refused update and both endings together, so the end of the listing
    // beneath the reading adds none of its own.
    EXPECT_EQ(told, 4);
    EXPECT_EQ(quiet, 2);
    EXPECT_FALSE(pass.readsFiles(tag));
    EXPECT_FALSE(pass.of(tag));
}

} // namespace
