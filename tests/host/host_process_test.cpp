// Two and more real starts of the host program, meeting in a runtime folder of the test's own.
#include "platform/profile_lock.h"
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

// Whether the program printed the line that many times, within the time-out.
bool runUntilLinesCount(const HostLaunch& program, const QString& line, qsizetype count) {
    // Further copies of the line do not fail the wait: the count is a lower bound.
    return kstest::runUntil([&] { return program.lines().count(line) >= count; });
}

// Builds the line that the probe prints for one batch. The outer brackets are the probe's wrapping
// and the inner ones the list of paths, as in [["/m/a.mp3","/m/b.wav"]]. Paths are not escaped, so
// they must hold no quote or backslash.
QString filesCall(const QStringList& paths) {
    QStringList quoted;
    for (const QString& path : paths) quoted << u'"' + path + u'"';
    return QStringLiteral("call kestrand/links files [[%1]]").arg(quoted.join(u','));
}

// Each test gets a fresh runtime folder and music folder. The launches of one test share both,
// which is how a later start finds the earlier one.
class SingleInstance : public ::testing::Test {
protected:
    kstest::HostRuntime runtime;
    QTemporaryDir music;

    std::unique_ptr<HostLaunch> launch(const QStringList& arguments) {
        // The music folder is the one that relative file names are resolved against, as the
        // expected paths in the tests show.
        return std::make_unique<HostLaunch>(probe, arguments, runtime.environment(), music.path());
    }

    // The first instance, running and listening.
    std::unique_ptr<HostLaunch> first() {
        auto running = launch({});
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the launch.
        EXPECT_TRUE(running->waitForLine(QStringLiteral("started"))) << running->errors().toStdString();
        return running;
    }
};

// The second start carries two files and a link. The files win: they arrive as one call with
// absolute paths in argument order, and the link is not passed on.
TEST_F(SingleInstance, aStartWithFilesHandsOnlyTheFilesToTheRunningInstanceAndEnds) {
    auto running = first();
    running->write(QStringLiteral("kestrand/links ready"));
    // The answer to ready is the list of links that came before it, empty here.
    ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links ready [[]]")));

    // Neither file exists in the music folder: names are judged by their ending, in any case, and
    // not by what is on the disk.
    auto second = launch({QStringLiteral("Song.MP3"), QStringLiteral("kestrand://open"), QStringLiteral("sub/two.flac")});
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
    // 14 characters and 5,000 more make 5,014 bytes, over the 4,096 that a link may have.
    const QString overlong = QStringLiteral("kestrand:pair?") + QString(5'000, u'a');
    for (const QStringList& arguments : {QStringList{QStringLiteral("kestrand://first")},
                                         QStringList{QStringLiteral("one.ogg")},
                                         QStringList{overlong},
                                         QStringList{QStringLiteral("KESTRAND://second")},
                                         QStringList{QStringLiteral("two.opus"), QStringLiteral("three.wav")}}) {
        auto later = launch(arguments);
        // The exit code is asked for inside the loop, so one start has ended before the next
        // begins and the order of arrival is the order of the list.
        ASSERT_EQ(later->exitCode(), 0) << arguments.join(u' ').toStdString() << later->errors().toStdString();
    }
    // The overlong link is held back too: the prefix also covers linkTooLong.
    EXPECT_FALSE(running->hasLineStartingWith(QStringLiteral("call kestrand/links")));

    running->write(QStringLiteral("kestrand/links ready"));
    // Early links come together in the answer to ready, spelled as they were written, while early
    // files follow as calls of their own.
    ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links ready [[\"kestrand://first\",\"KESTRAND://second\"]]")))
        << running->lines().join(u'\n').toStdString();
    const QDir folder(music.path());
    const QString firstBatch = filesCall({folder.filePath(QStringLiteral("one.ogg"))});
    // Two starts with files stay two batches; they are not merged into one call.
    const QString secondBatch =
        filesCall({folder.filePath(QStringLiteral("two.opus")), folder.filePath(QStringLiteral("three.wav"))});
    ASSERT_TRUE(running->waitForLine(secondBatch));
    const QStringList lines = running->lines();
    // A line that is missing has the index -1, so this comparison also fails when the first batch
    // never came.
    EXPECT_LT(lines.indexOf(QStringLiteral("reply kestrand/links ready [[\"kestrand://first\",\"KESTRAND://second\"]]")),
              lines.indexOf(firstBatch));
    EXPECT_LT(lines.indexOf(firstBatch), lines.indexOf(secondBatch));
    // The link too long to open is told after them, never handed on as a link.
    ASSERT_TRUE(running->waitForLine(QStringLiteral("call kestrand/links linkTooLong [null]")));
    // The lines are fetched again because the call may have been printed after the list above was
    // taken.
    EXPECT_LT(lines.indexOf(secondBatch), running->lines().indexOf(QStringLiteral("call kestrand/links linkTooLong [null]")));

    // From now on each arrives at once.
    auto later = launch({QStringLiteral("kestrand://third")});
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(running->waitForLine(QStringLiteral("call kestrand/links link [\"kestrand://third\"]")));
    auto tooLong = launch({overlong});
    EXPECT_EQ(tooLong->exitCode(), 0) << tooLong->errors().toStdString();
    // One such line is there from before, so waiting for the line alone would succeed at once; the
    // second copy is the proof.
    EXPECT_TRUE(runUntilLinesCount(*running, QStringLiteral("call kestrand/links linkTooLong [null]"), 2));
    EXPECT_FALSE(running->hasLineStartingWith(QStringLiteral("call kestrand/links link [\"kestrand:pair")));
}

// An instance that says it is quitting takes no more launches, yet it holds the profile until its
// process ends. A launch in between must neither hand its file to it nor give up.
TEST_F(SingleInstance, aLaunchWhileTheInstanceQuitsStartsOnceThatInstanceHasEnded) {
    auto running = first();
    running->write(QStringLiteral("kestrand/links quitting"));
    ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links quitting [null]")));

    auto second = launch({QStringLiteral("song.flac")});
    // It waits for the profile: the instance that quits still holds it.
    kstest::runUntil([] { return false; }, std::chrono::seconds(2));
    // Something that must not happen can only be watched for: the condition above is never true,
    // so the full two seconds pass before this check.
    EXPECT_FALSE(second->hasLine(QStringLiteral("started")));
    EXPECT_TRUE(second->isRunning());

    running->process().terminate();
    EXPECT_EQ(running->exitCode(), 0);
    // The second start now runs as an instance of its own and gets its argument as it was written,
    // not as an absolute path from a hand-over.
    EXPECT_TRUE(second->waitForLine(QStringLiteral("arguments [[\"song.flac\"]]"))) << second->errors().toStdString();
}

TEST_F(SingleInstance, aBareStartHandsTheOpenRequestToTheRunningInstanceWhateverItsWindow) {
    auto running = first();
    // Without this the window would show itself when its show timer runs out, and the first round
    // could meet a visible window.
    running->write(QStringLiteral("kestrand/links keepHidden"));
    running->write(QStringLiteral("kestrand/links ready"));
    ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links ready [[]]")));
    const QString open = QStringLiteral("call kestrand/links link [\"kestrand://open\"]");

    // Hidden but neither minimised nor in the tray, in the tray, and shown again by the open request.
    for (int starts = 1; starts <= 3; ++starts) {
        // Round 1 finds the window hidden, round 2 finds it marked as in the tray, and round 3
        // comes after two open requests.
        if (starts == 2) {
            running->write(QStringLiteral("kestrand/links inTray true"));
            ASSERT_TRUE(running->waitForLine(QStringLiteral("reply kestrand/links inTray [null]")));
        }
        auto bare = launch({});
        EXPECT_EQ(bare->exitCode(), 0) << bare->errors().toStdString();
        EXPECT_FALSE(bare->hasLine(QStringLiteral("started")));
        // The same line is printed in each round, so the count has to grow with the rounds.
        EXPECT_TRUE(runUntilLinesCount(*running, open, starts)) << starts;
    }
}

TEST_F(SingleInstance, aProfileHeldByAnotherCopyIsToldInAWindowAndTheLaunchEnds) {
    // Another copy of the program, which this one cannot reach, holds the profile.
    std::unique_ptr<platform::ProfileLock> held;
    // The test process takes the lock itself but opens no mailbox, so the launch finds the profile
    // held and no instance to hand its file to.
    ASSERT_EQ(platform::ProfileLock::tryTake(runtime.profileFolder(), held), platform::ProfileLock::Outcome::taken);

    auto refused = launch({QStringLiteral("song.flac")});
    // A launch first waits for a held profile, as with an instance that is quitting, so the
    // time-out has to outlast that wait.
    EXPECT_TRUE(kstest::runUntil([&] { return refused->errors().contains(QStringLiteral("in another copy")); },
                                 std::chrono::seconds(30)))
        << refused->errors().toStdString();
    EXPECT_FALSE(refused->hasLine(QStringLiteral("started")));
    // The window stays until it is closed or the session ends the program.
    EXPECT_TRUE(refused->isRunning());
    refused->process().terminate();
    // Ending the refused launch gives 1, unlike the 0 of an instance that ran and was asked to
    // quit.
    EXPECT_EQ(refused->exitCode(), 1);

    // Letting go of the lock is enough for the next start to succeed, so the refused launch has
    // left nothing behind that blocks it.
    held.reset();
    auto started = launch({});
    EXPECT_TRUE(started->waitForLine(QStringLiteral("started"))) << started->errors().toStdString();
}

TEST_F(SingleInstance, aCrashedInstanceLeavesTheProfileFree) {
    auto crashed = first();
    // kill() sends SIGKILL, which a program cannot handle: no clean-up code runs, and whatever the
    // instance left in the runtime folder stays for the next start to cope with.
    crashed->process().kill();
    // HostLaunch gives -1 for a process that was killed.
    EXPECT_EQ(crashed->exitCode(), -1);

    auto next = launch({});
    EXPECT_TRUE(next->waitForLine(QStringLiteral("started"))) << next->errors().toStdString();
}

TEST(HostProgram, startsItsWindowTakesASecondStartsFileAndQuitsCleanlyWhenAskedToEnd) {
    kstest::TempAppSupport support;
    // The intro has played before, so that no sound plays on this machine's speakers.
    {
        // The file is closed at the end of this block, which writes its text out before the
        // program starts and reads it.
        QFile preferences(QDir(support.configDir()).filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(R"({"intro.played": "2026-01-01T00:00:00.000"})");
    }
    kstest::HostRuntime runtime;
    HostLaunch host(QStringLiteral(KS_HOST_PROGRAM), {}, runtime.environment());
    // The program itself has no probe lines, so its log on standard error tells that the window is
    // up.
    const auto drawn = [&] { return host.errors().contains(QStringLiteral("window: first frame drawn")); };
    ASSERT_TRUE(kstest::runUntil(drawn, std::chrono::seconds(30))) << host.errors().toStdString();

    // The same runtime environment lets the two meet. The second must end with 0 and without a
    // window of its own.
    HostLaunch second(QStringLiteral(KS_HOST_PROGRAM), {QStringLiteral("/music/a.flac")}, runtime.environment());
    EXPECT_EQ(second.exitCode(), 0) << second.errors().toStdString();
    EXPECT_FALSE(second.errors().contains(QStringLiteral("window: first frame drawn")));

    host.process().terminate(); // SIGTERM, as a session logout would send
    // By default SIGTERM kills a process; an exit code of 0 shows that the program caught it and
    // quit in its own way.
    EXPECT_EQ(host.exitCode(), 0) << host.errors().toStdString();
}

TEST(HostProgram, answersHelpVersionAndAnUnknownOptionWithoutTouchingAFreshProfile) {
    // An empty out or error means that nothing at all may be printed there; otherwise the text is
    // the expected beginning.
    struct Case {
        QString argument;
        int exitCode;
        QString out;
        QString error;
    };
    const std::vector<Case> cases{
        {QStringLiteral("--help"), 0, QStringLiteral("Usage: kestrand"), {}},
        {QStringLiteral("--version"), 0, QStringLiteral("kestrand "), {}},
        {QStringLiteral("--no-such-option"), 2, {}, QStringLiteral("kestrand: unknown option --no-such-option")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.argument.toStdString());
        // A new home for each case, so that whatever is found in it at the end was made by that
        // one run.
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        // The copied system environment would lead the program to the user's real folders, display
        // and bus, so these names are taken out.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "DISPLAY",
                                 "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QString::fromLatin1(name));
        // This folder does not exist. If the program created it, the check of the home folder
        // below would list it.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        // No display and no bus: an answer that started anything would fail there.
        HostLaunch program(QStringLiteral(KS_HOST_PROGRAM), {each.argument}, environment, home.path());
        EXPECT_EQ(program.exitCode(), each.exitCode) << program.errors().toStdString();
        const QString out = program.lines().join(u'\n');
        if (each.out.isEmpty()) EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        else EXPECT_TRUE(out.startsWith(each.out)) << out.toStdString();
        if (each.error.isEmpty()) EXPECT_TRUE(program.errors().isEmpty()) << program.errors().toStdString();
        else EXPECT_TRUE(program.errors().startsWith(each.error)) << program.errors().toStdString();
        // Hidden entries count as well, since a profile may lie in folders such as .config.
        // Comparing names and not a number shows in a failure what was left.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

} // namespace
