/*
 * Drives the backend's delayed file deletion against a fake Plex server, on a clock that the tests
 * advance by hand. deleteFiles answers at once and hides the tracks, while the DELETE requests
 * wait for a hold to run out. Until then restoreFiles can cancel them; what the server finally
 * says arrives through the result's later part. The tests therefore start a deletion, end the hold
 * by undo, time or destruction of the backend, and compare the late outcome with the requests
 * sent.
 */
#include "app/backends/plex/plex_backend.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

namespace {

using kstest::runTask;
using kstest::TestHttpServer;
using plextest::FakePlexServer;
using plextest::Json;

// No value means that nothing failed, which includes a deletion that was undone. End the hold
// before calling this, since the fake clock does not move by itself.
std::optional<QString> lateFailureOf(const app::FilesDeleted& deleted) {
    return runTask(deleted.later->wait());
}

// An owned server that allows media deletion, on a clock that moves when told, with an album of
// three tracks.
class PlexDeletionTest : public ::testing::Test {
protected:
    // The requests made by load() are cleared last, so that the tests see only their own.
    void SetUp() override {
        Json tracks = Json::array();
        for (const char* id : {"t1", "t2", "t3"})
            tracks.push_back(Json{{"ratingKey", id}, {"type", "track"}, {"librarySectionID", "1"}});
        server.answerItems(QStringLiteral("/library/metadata/9/children"), tracks);
        runTask(backend->load());
        server.http.clearRequests();
    }

    // SetUp's answer names all three tracks, so an id missing here before any DELETE was sent is
    // one the backend hides.
    QStringList listed() {
        QStringList ids;
        for (const ks::Track& track : runTask(backend->tracksForAlbum(QStringLiteral("9")))) ids.append(track.id);
        return ids;
    }

    QStringList deletes() const {
        QStringList sent;
        for (const QString& write : server.writes())
            if (write.startsWith(QLatin1String("DELETE"))) sent.append(write);
        return sent;
    }

    kstest::TempAppSupport support; // refused writes are recorded there
    // Members are destroyed in reverse order, so the backend goes before the server and the clock
    // it points to.
    kstest::FakeClock clock;
    FakePlexServer server{{{QStringLiteral("1"), QStringLiteral("Music"), 0}}, true};
    std::unique_ptr<app::PlexBackend> backend = server.backend(true, {QString(), &clock});
};

TEST_F(PlexDeletionTest, OnlyAnOwnedServerThatAllowsItDeletes) {
    ks::Track track;
    EXPECT_TRUE(backend->canDeleteFile(track));
    EXPECT_EQ(backend->deletedFilesGo(), QStringLiteral("for good from Den, for every device"));
    // The server still allows deletion, so ownership is the only difference behind the refusal.
    auto notOwned = server.backend(false);
    runTask(notOwned->load());
    EXPECT_FALSE(notOwned->canDeleteFile(track));
}

TEST_F(PlexDeletionTest, AnUndoWithinTheHoldSendsNothingAndShowsTheTrackAgain) {
    const app::FilesDeleted deleted = runTask(backend->deleteFiles({QStringLiteral("t2")}, 8000));
    EXPECT_EQ(deleted.ids, QStringList{QStringLiteral("t2")});
    EXPECT_FALSE(deleted.error);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("t1"), QStringLiteral("t3")}));
    clock.advance(5000);
    EXPECT_EQ(runTask(backend->restoreFiles({QStringLiteral("t2")})), (std::pair<qint64, std::optional<QString>>{0, std::nullopt}));
    EXPECT_EQ(lateFailureOf(deleted), std::nullopt);
    // This brings the time to 15 seconds, well past the nine-second hold, so a timer that survived
    // the undo would have sent its DELETE.
    clock.advance(10'000);
    EXPECT_TRUE(deletes().isEmpty());
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}));
}

TEST_F(PlexDeletionTest, TheDeleteGoesAfterNineSecondsWhateverTheUndoWindow) {
    server.accept("DELETE", QStringLiteral("/library/metadata/t1"));
    server.http.route("DELETE", QStringLiteral("/library/metadata/t2"), TestHttpServer::Reply::withStatus(404));
    const app::FilesDeleted deleted =
        runTask(backend->deleteFiles({QStringLiteral("t1"), QStringLiteral("t2")}, 8000));
    // 8999 ms is beyond the 8000 ms undo window but one short of the hold, and the next single
    // millisecond completes 9000.
    clock.advance(8999);
    EXPECT_TRUE(deletes().isEmpty());
    clock.advance(1);
    // A file the server no longer has counts as deleted.
    EXPECT_EQ(lateFailureOf(deleted), std::nullopt);
    EXPECT_EQ(deletes(), (QStringList{QStringLiteral("DELETE /library/metadata/t1"), QStringLiteral("DELETE /library/metadata/t2")}));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("t3")});
    // The number counts the ids that could not be restored: t1 is gone and t3 had no hold to undo,
    // which gives 2.
    EXPECT_EQ(runTask(backend->restoreFiles({QStringLiteral("t1"), QStringLiteral("t3")})),
              (std::pair<qint64, std::optional<QString>>{2, QStringLiteral("It has gone from Den.")}));
}

TEST_F(PlexDeletionTest, LateFailuresShowTheTrackAgainAndTellTheFirst) {
    struct Case {
        TestHttpServer::Reply first;
        TestHttpServer::Reply second;
        bool allowedAfter;
        QString failure;
    };
    // The first two cases differ only in the setting after the refusal, so a 403 alone does not
    // decide the message. In the third both deletions fail and the 500 of t1 is the one told.
    const QList<Case> cases{
        {TestHttpServer::Reply::withStatus(403), TestHttpServer::Reply::withStatus(200), false,
         QStringLiteral("Allow media deletion is off on Den.")},
        {TestHttpServer::Reply::withStatus(403), TestHttpServer::Reply::withStatus(200), true, QStringLiteral("Den refused.")},
        {TestHttpServer::Reply::withStatus(500), TestHttpServer::Reply::dropped(), true,
         QStringLiteral("Den could not delete it (500).")},
        {TestHttpServer::Reply::withStatus(200), TestHttpServer::Reply::dropped(), true, QStringLiteral("Den can't be reached.")},
    };
    for (const Case& c : cases) {
        server.setAllowDeletion(true);
        // The backend may have loaded while the previous case had deletion off; this makes it
        // notice the setting again.
        runTask(backend->changeMark());
        ASSERT_TRUE(backend->canDeleteFile(ks::Track()));
        server.http.route("DELETE", QStringLiteral("/library/metadata/t1"), c.first);
        server.http.route("DELETE", QStringLiteral("/library/metadata/t2"), c.second);
        // Changed only after the backend has seen deletion allowed, so the files are still taken
        // into the hold and the refusal comes late.
        server.setAllowDeletion(c.allowedAfter);
        const app::FilesDeleted deleted =
            runTask(backend->deleteFiles({QStringLiteral("t1"), QStringLiteral("t2")}, 8000));
        clock.advance(9000);
        EXPECT_EQ(lateFailureOf(deleted), c.failure);
        EXPECT_EQ(backend->canDeleteFile(ks::Track()), c.allowedAfter) << c.failure.toStdString();
        QStringList shown{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")};
        if (c.first.status == 200) shown.removeOne(QStringLiteral("t1"));
        if (c.second.status == 200 && !c.second.dropConnection) shown.removeOne(QStringLiteral("t2"));
        EXPECT_EQ(listed(), shown) << c.failure.toStdString();
        // The next case starts with every track shown.
        backend = server.backend(true, {QString(), &clock});
        runTask(backend->load());
    }
}

TEST_F(PlexDeletionTest, HoldsEndWithTheBackendAndTheirFilesStay) {
    const app::FilesDeleted deleted = runTask(backend->deleteFiles({QStringLiteral("t1")}, 8000));
    // The result outlives the backend, so its waiter must still get an answer, and no timer may
    // remain to fire for the destroyed object.
    backend.reset();
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_EQ(lateFailureOf(deleted), QStringLiteral("Den was removed before the file was deleted."));
    EXPECT_TRUE(deletes().isEmpty());
}

} // namespace
