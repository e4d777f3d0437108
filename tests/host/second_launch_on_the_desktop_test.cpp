// The real program on an X desktop (Xvfb with openbox) and a private session bus: a bare second
// start while the first one runs brings the first window forward and ends, so that one player
// with one media-controls name runs on the profile.
// Runs under scripts/with-window-manager; elsewhere it is skipped.
#include "tests/host/host_launch.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QProcess>

namespace {

using kstest::HostLaunch;
using kstest::runUntil;
using namespace std::chrono_literals;

QString xdotoolFirstLine(const QStringList& arguments) {
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(10'000) || run.exitCode() != 0) return {};
    return QString::fromUtf8(run.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}

QString firstMainWindowShown() {
    return xdotoolFirstLine({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Kestrand$")});
}

class SecondLaunchOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X desktop: runs under scripts/with-window-manager";
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0) GTEST_SKIP() << "no xdotool";
        if (!bus.failure().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
        if (!sound.failure().isEmpty()) GTEST_SKIP() << sound.failure().toStdString();
        ASSERT_TRUE(sound.addOutput(QStringLiteral("kstest_null"), QStringLiteral("Null output")));
        environment = kstest::playerEnvironment(bus, sound, QStringLiteral("xcb"),
                                                R"({"telemetry.crashReports": false, "intro.played": "2026-01-01T00:00:00.000"})");
    }

    // The names on the bus of media players.
    QStringList mediaPlayers() {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("kstest-second-launch"));
        const QDBusReply<QStringList> names = connection.interface()->registeredServiceNames();
        QStringList players;
        for (const QString& name : names.value())
            if (name.startsWith(QStringLiteral("org.mpris.MediaPlayer2."))) players.append(name);
        return players;
    }

    kstest::PrivateSessionBus bus;
    kstest::PrivateSoundServer sound;
    QProcessEnvironment environment;
};

TEST_F(SecondLaunchOnTheDesktop, aBareSecondLaunchBringsTheFirstWindowForwardAndEnds) {
    HostLaunch first(QStringLiteral(KS_HOST_PROGRAM), {}, environment);
    QString window;
    ASSERT_TRUE(runUntil([&] { return !(window = firstMainWindowShown()).isEmpty(); }, 90s)) << first.errors().toStdString();
    ASSERT_TRUE(runUntil([&] { return mediaPlayers().size() == 1; }, 60s)) << first.errors().toStdString();

    // Put away: minimised, the window is no longer on the screen.
    xdotoolFirstLine({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
    ASSERT_TRUE(runUntil([&] { return firstMainWindowShown().isEmpty(); }, 20s));

    HostLaunch second(QStringLiteral(KS_HOST_PROGRAM), {}, environment);
    EXPECT_EQ(second.exitCode(60s), 0) << second.errors().toStdString();
    EXPECT_FALSE(second.errors().contains(QStringLiteral("window: first frame drawn"))) << second.errors().toStdString();

    // The first window is back on the screen and active.
    EXPECT_TRUE(runUntil([&] {
        return firstMainWindowShown() == window && xdotoolFirstLine({QStringLiteral("getactivewindow")}) == window;
    }, 20s)) << xdotoolFirstLine({QStringLiteral("getactivewindow")}).toStdString() << " " << window.toStdString();
    EXPECT_EQ(mediaPlayers().size(), 1) << mediaPlayers().join(u' ').toStdString();
    EXPECT_TRUE(first.isRunning());

    first.process().terminate();
    EXPECT_EQ(first.exitCode(), 0) << first.errors().toStdString();
}

} // namespace
