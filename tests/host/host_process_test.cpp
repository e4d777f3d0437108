// Two and more real starts of the host program, meeting in a runtime folder of the test's own.
#include "tests/host/host_launch.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using kstest::HostLaunch;

const QString probe = QStringLiteral(KS_HOST_PROBE);

QString filesCall(const QStringList& paths) {
    QStringList quoted;
    for (const QString& path : paths) quoted << u'"' + path + u'"';
    return QStringLiteral("call kestrand/links files [[%1]]").arg(quoted.join(u','));
}

class SingleInstance : public ::testing::Test {
protected:
    kstest::HostRuntime runtime;
    QTemporaryDir music;

    std::unique_ptr<HostLaunch> launch(const QStringList& arguments) {
        return std::make_unique<HostLaunch>(probe, arguments, runtime.environment(), music.path());
    }

    // The first instance, running and listening.
    std::unique_ptr<HostLaunch> first() {
        auto running = launch({});
        EXPECT_TRUE(running->waitForLine(QStringLiteral("started"))) << running->errors().toStdString();
        return running;
    }
};

TEST_F(SingleInstance, aStartWithFilesHandsOnlyTheFilesToTheRunningInstanceAndEnds) {
    auto running = first();
    running->write(QStringLiteral("kestrand/links ready"));
    ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links ready [[]]")));

    auto second = launch({QStringLiteral("Song.MP3"), QStringLiteral("-x.flac"), QStringLiteral("kestrand://open"),
                          QStringLiteral("sub/two.flac")});
    EXPECT_EQ(second->exitCode(), 0) << second->errors().toStdString();
    EXPECT_FALSE(second->hasLine(QStringLiteral("started")));

    const QDir folder(music.path());
    EXPECT_TRUE(running->waitForLine(filesCall({folder.filePath(QStringLiteral("Song.MP3")),
                                                folder.filePath(QStringLiteral("sub/two.flac"))})))
        << running->lines().join(u'\n').toStdString();
    EXPECT_FALSE(running->hasLineStartingWith(QStringLiteral("call kestrand/links link")));
}

TEST_F(SingleInstance, whatArrivesBeforeReadyReachesTheAppInOrderAfterIt) {
    auto running = first();
    for (const QStringList& arguments : {QStringList{QStringLiteral("kestrand://first")},
                                         QStringList{QStringLiteral("one.ogg")},
                                         QStringList{QStringLiteral("KESTRAND://second")},
                                         QStringList{QStringLiteral("two.opus"), QStringLiteral("three.wav")}}) {
        auto later = launch(arguments);
        ASSERT_EQ(later->exitCode(), 0) << arguments.join(u' ').toStdString() << later->errors().toStdString();
    }
    EXPECT_FALSE(running->hasLineStartingWith(QStringLiteral("call kestrand/links")));

    running->write(QStringLiteral("kestrand/links ready"));
    ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links ready [[\"kestrand://first\",\"KESTRAND://second\"]]")))
        << running->lines().join(u'\n').toStdString();
    const QDir folder(music.path());
    const QString firstBatch = filesCall({folder.filePath(QStringLiteral("one.ogg"))});
    const QString secondBatch =
        filesCall({folder.filePath(QStringLiteral("two.opus")), folder.filePath(QStringLiteral("three.wav"))});
    ASSERT_TRUE(running->waitForLine(secondBatch));
    const QStringList lines = running->lines();
    EXPECT_LT(lines.indexOf(QStringLiteral("reply kestrand/links ready [[\"kestrand://first\",\"KESTRAND://second\"]]")),
              lines.indexOf(firstBatch));
    EXPECT_LT(lines.indexOf(firstBatch), lines.indexOf(secondBatch));

    // From now on each arrives at once.
    auto later = launch({QStringLiteral("kestrand://third")});
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(running->waitForLine(QStringLiteral("call kestrand/links link [\"kestrand://third\"]")));
}

TEST_F(SingleInstance, anInstanceThatQuitsIsNeverHandedALaunch) {
    auto running = first();
    running->write(QStringLiteral("kestrand/links quitting"));
    ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links quitting [null]")));

    auto second = launch({QStringLiteral("song.flac")});
    EXPECT_TRUE(second->waitForLine(QStringLiteral("arguments [[\"song.flac\"]]"))) << second->errors().toStdString();
    EXPECT_TRUE(second->isRunning());
}

TEST_F(SingleInstance, aBareStartReachesOnlyAnInstanceHiddenInTheTray) {
    auto running = first();
    running->write(QStringLiteral("kestrand/links keepHidden"));
    running->write(QStringLiteral("kestrand/links ready"));
    ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links ready [[]]")));

    // Hidden, but neither minimised nor in the tray: the bare start runs on its own.
    {
        auto alone = launch({});
        EXPECT_TRUE(alone->waitForLine(QStringLiteral("started"))) << alone->errors().toStdString();
    }

    running->write(QStringLiteral("kestrand/links inTray true"));
    ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links inTray [null]")));
    auto bare = launch({});
    EXPECT_EQ(bare->exitCode(), 0) << bare->errors().toStdString();
    EXPECT_TRUE(running->waitForLine(QStringLiteral("call kestrand/links link [\"kestrand://open\"]")));

    // The open request showed the window and took it out of the tray: the next bare start runs alone.
    auto after = launch({});
    EXPECT_TRUE(after->waitForLine(QStringLiteral("started"))) << after->errors().toStdString();
}

TEST(HostProgram, startsItsWindowTakesASecondStartsFileAndQuitsCleanlyWhenAskedToEnd) {
    kstest::TempAppSupport support;
    // The intro has played before, so that no sound plays on this machine's speakers.
    {
        QFile preferences(QDir(support.configDir()).filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(R"({"intro.played": "2026-01-01T00:00:00.000"})");
    }
    kstest::HostRuntime runtime;
    HostLaunch host(QStringLiteral(KS_HOST_PROGRAM), {}, runtime.environment());
    const auto drawn = [&] { return host.errors().contains(QStringLiteral("window: first frame drawn")); };
    ASSERT_TRUE(kstest::runUntil(drawn, std::chrono::seconds(30))) << host.errors().toStdString();

    HostLaunch second(QStringLiteral(KS_HOST_PROGRAM), {QStringLiteral("/music/a.flac")}, runtime.environment());
    EXPECT_EQ(second.exitCode(), 0) << second.errors().toStdString();
    EXPECT_FALSE(second.errors().contains(QStringLiteral("window: first frame drawn")));

    host.process().terminate(); // SIGTERM, as a session logout would send
    EXPECT_EQ(host.exitCode(), 0) << host.errors().toStdString();
}

} // namespace
