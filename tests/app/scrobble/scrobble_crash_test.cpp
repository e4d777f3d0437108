// The plays waiting outlive a process that is killed: a child of this test program counts plays
// while both services are down, says when their queue is written, and is killed; a new set of
// services over the same profile reads the queues back and sends them.

#include "tests/app/scrobble/scrobble_world.h"

#include "tests/support/task_runner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <signal.h>

namespace kstest {
namespace {

const char* const scrobbleChildVariable = "KS_SCROBBLE_KILL_CHILD";

// The child side: connected to both services, which then go away; three plays counted, their
// queues written, then it waits to be killed.
TEST(ScrobbleCrash, KillChild) {
    const QByteArray folder = qgetenv(scrobbleChildVariable);
    if (folder.isEmpty()) GTEST_SKIP() << "run by ScrobbleCrash.playsQueuedBeforeAKillAreSentByTheNextProcess";
    ScrobbleWorld world({}, QStringLiteral("1.4.2"), QString::fromLocal8Bit(folder));
    world.connectListenBrainz();
    world.connectLastFm();
    world.offline();
    for (int i = 1; i <= 3; ++i) {
        const app::Listen play = ScrobbleWorld::play(QStringLiteral("k%1").arg(i), 1'767'225'600'000 + i * 1000);
        world.listenBrainz->counted(play);
        world.lastFm->counted(play);
    }
    world.saved();
    std::printf("saved\n");
    std::fflush(stdout);
    runUntil([] { return false; }, std::chrono::minutes(5));
}

TEST(ScrobbleCrash, playsQueuedBeforeAKillAreSentByTheNextProcess) {
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(scrobbleChildVariable), profile.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ScrobbleCrash.KillChild")});
    ASSERT_TRUE(child.waitForStarted(10'000));
    QByteArray said;
    // The child is this whole test program starting afresh: on a loaded machine that alone can
    // take many seconds.
    const QDeadlineTimer limit(120'000);
    while (!said.contains("saved\n") && !limit.hasExpired() && child.waitForReadyRead(int(limit.remainingTime())))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("saved\n")) << said.toStdString() << child.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(10'000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    ScrobbleWorld world({}, QStringLiteral("1.4.2"), profile.path());
    EXPECT_TRUE(world.preferences->contains(QStringLiteral("listenbrainz.pending")));
    EXPECT_TRUE(world.preferences->contains(QStringLiteral("lastfm.pending")));
    runTask(world.listenBrainz->load());
    runTask(world.lastFm->load());
    EXPECT_TRUE(world.listenBrainz->counting());
    EXPECT_TRUE(world.lastFm->counting());
    const QStringList killed = {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")};
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->queue().isEmpty() && world.lastFm->queue().isEmpty(); }));
    EXPECT_EQ(world.listenBrainzSite.acceptedTitles(), QList<QStringList>{killed});
    ASSERT_EQ(world.lastFmSite.batchTitles(), QList<QStringList>{killed});
    EXPECT_EQ(world.lastFmSite.batches[0][2].value(QStringLiteral("timestamp")), QStringLiteral("1767225603"));
}

} // namespace
} // namespace kstest
