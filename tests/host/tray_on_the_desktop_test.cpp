// The real program on an X desktop (Xvfb with openbox) and a private session bus on which the
// test plays the desktop's notification area: the program's icon registers there as a
// status-notifier item, its tooltip names the song it plays, closing the window with "Close to tray"
// on hides it while the program keeps running, activating the item opens the popover beside the
// pointer, the popover's header brings the window back, and with "Minimise to tray" a minimise
// hides it again.
// Runs under scripts/with-window-manager; elsewhere it is skipped.
#include "tests/host/host_launch.h"
#include "tests/host/status_notifier_watcher.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

namespace {

using kstest::HostLaunch;
using kstest::runUntil;
using namespace std::chrono_literals;

// What xdotool answers, its lines; empty when it fails or finds nothing.
QStringList xdotool(const QStringList& arguments) {
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(10'000) || run.exitCode() != 0) return {};
    return QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The X id of a window whose name matches, while it is mapped on the screen.
QString visibleWindowNamed(const QString& pattern) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern}).value(0);
}

QString visibleMainWindow() { return visibleWindowNamed(QStringLiteral("^Kestrand$")); }

// The window's WM_STATE as xprop tells it ("window state: Iconic"); empty when it has none.
QString windowState(const QString& window) {
    QProcess run;
    run.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")});
    if (!run.waitForFinished(10'000)) return {};
    const QString text = QString::fromUtf8(run.readAllStandardOutput());
    return text.contains(QStringLiteral("window state:")) ? text.trimmed() : QString();
}

// The window's place on the screen, as xdotool reads it.
QRect windowGeometry(const QString& window) {
    QRect rect;
    for (const QString& line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})) {
        const QStringList pair = line.split(u'=');
        if (pair.size() != 2) continue;
        const int value = pair[1].toInt();
        if (pair[0] == QLatin1String("X")) rect.moveLeft(value);
        else if (pair[0] == QLatin1String("Y")) rect.moveTop(value);
        else if (pair[0] == QLatin1String("WIDTH")) rect.setWidth(value);
        else if (pair[0] == QLatin1String("HEIGHT")) rect.setHeight(value);
    }
    return rect;
}

class TrayOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X desktop: runs under scripts/with-window-manager";
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0) GTEST_SKIP() << "no xdotool";
        if (!bus.failure().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
        if (!sound.failure().isEmpty()) GTEST_SKIP() << sound.failure().toStdString();
        ASSERT_TRUE(sound.addOutput(QStringLiteral("kstest_null"), QStringLiteral("Null output")));
        environment = kstest::playerEnvironment(bus, sound, QStringLiteral("xcb"),
                                                R"({"telemetry.crashReports": false, "intro.played": "2026-01-01T00:00:00.000",
                                                    "window.closeToTray": true, "window.tray": true,
                                                    "openFile.view": "window"})");
        kstest::FixtureSound song = kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {QStringLiteral("Harbour Lights")}},
                                                                                 {"artist", {QStringLiteral("The Piers")}}});
        song.durationMs = 30'000;
        kstest::AudioFixtures::makeAll(music.path(), {{QStringLiteral("song.flac"), song}});
    }

    // The notification area comes: a panel that starts.
    void startWatcher() {
        watcher = std::make_unique<kstest::StatusNotifierWatcher>(bus.address());
        ASSERT_EQ(watcher->failure(), QString());
    }

    // Whether the bus name is owned now.
    bool onTheBus(const QString& name) {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("kstest-tray-names"));
        const QDBusReply<bool> owned = connection.interface()->isServiceRegistered(name);
        return owned.isValid() && owned.value();
    }

    kstest::PrivateSessionBus bus;
    kstest::PrivateSoundServer sound;
    std::unique_ptr<kstest::StatusNotifierWatcher> watcher;
    QTemporaryDir music;
    QProcessEnvironment environment;
};

TEST_F(TrayOnTheDesktop, closingTheWindowHidesItUnderTheIconWhoseTooltipNamesTheSongAndItsPopoverBringsItBack) {
    // The notification area is there before the program starts.
    ASSERT_NO_FATAL_FAILURE(startWatcher());
    // Started with a song, which plays in the main window.
    HostLaunch running(QStringLiteral(KS_HOST_PROGRAM), {music.filePath(QStringLiteral("song.flac"))}, environment, music.path());
    ASSERT_TRUE(runUntil([&] { return !watcher->itemService().isEmpty(); }, 90s))
        << "no item registered: " << running.errors().toStdString();
    QString window;
    ASSERT_TRUE(runUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }, 60s)) << running.errors().toStdString();
    EXPECT_TRUE(runUntil([&] { return watcher->itemToolTip().contains(QStringLiteral("Harbour Lights · The Piers")); }, 60s))
        << watcher->itemToolTip().toStdString() << "\n" << running.errors().toStdString();

    // The window manager's close (Alt+F4 in openbox) hides the window; the program goes on.
    // On a busy machine the first key can reach the window before it takes keys, so the close is
    // asked again while the window still shows.
    bool hidden = false;
    for (int attempt = 0; attempt < 5 && !hidden; ++attempt) {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
        hidden = runUntil([&] { return visibleMainWindow().isEmpty(); }, 5s);
    }
    ASSERT_TRUE(hidden) << running.errors().toStdString();
    runUntil([] { return false; }, 1s);
    EXPECT_TRUE(running.isRunning()) << running.errors().toStdString();
    EXPECT_TRUE(visibleMainWindow().isEmpty());

    // A click on the icon opens the popover beside the pointer; a click on its header brings the
    // window back.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("790")});
    EXPECT_EQ(watcher->callItem(QStringLiteral("Activate"), 640, 790), QString());
    // The popover is made hidden beyond the screen's edges first; it counts once it is on the screen.
    QRect place;
    const QRect screen(0, 0, 1280, 800);
    ASSERT_TRUE(runUntil([&] {
        const QString popover = visibleWindowNamed(QStringLiteral("^Kestrand tray$"));
        place = popover.isEmpty() ? QRect() : windowGeometry(popover);
        return !place.isEmpty() && screen.contains(place);
    }, 20s)) << running.errors().toStdString();
    EXPECT_LE(place.bottom(), 790 - 12) << place.y() << " " << place.height();
    EXPECT_NEAR(place.center().x(), 640, 2);
    EXPECT_TRUE(visibleMainWindow().isEmpty());
    // The header's middle, about 50 pixels above the content's (the window's frame has a shadow margin).
    // As with the close above, on a busy machine the first click can come before the popover takes
    // input, so it is given again while the popover still shows.
    bool back = false;
    for (int attempt = 0; attempt < 3 && !back; ++attempt) {
        if (attempt > 0 && visibleWindowNamed(QStringLiteral("^Kestrand tray$")).isEmpty()) break;
        xdotool({QStringLiteral("mousemove"), QString::number(place.center().x()), QString::number(place.center().y() - 50),
                 QStringLiteral("click"), QStringLiteral("1")});
        back = runUntil([&] { return !visibleMainWindow().isEmpty(); }, 8s);
    }
    EXPECT_TRUE(back) << running.errors().toStdString();
    EXPECT_TRUE(runUntil([&] {
        const QString popover = visibleWindowNamed(QStringLiteral("^Kestrand tray$"));
        return popover.isEmpty() || !screen.intersects(windowGeometry(popover));
    }, 20s));

    // "Minimise to tray": a minimise hides the window too, rather than leaving it iconic.
    const QString shownAgain = visibleMainWindow();
    ASSERT_FALSE(shownAgain.isEmpty());
    xdotool({QStringLiteral("windowminimize"), shownAgain});
    EXPECT_TRUE(runUntil([&] { return visibleMainWindow().isEmpty() && !windowState(shownAgain).contains(QStringLiteral("Iconic")); }, 20s))
        << windowState(shownAgain).toStdString() << "\n" << running.errors().toStdString();
    EXPECT_TRUE(running.isRunning());

    running.process().terminate();
    EXPECT_EQ(running.exitCode(), 0) << running.errors().toStdString();
}

TEST_F(TrayOnTheDesktop, aPanelThatStartsAfterTheProgramGetsTheIconAndOneThatEndsLosesItCleanly) {
    HostLaunch running(QStringLiteral(KS_HOST_PROGRAM), {}, environment, music.path());
    ASSERT_TRUE(runUntil([&] { return !visibleMainWindow().isEmpty(); }, 90s)) << running.errors().toStdString();
    // The app asked for its icon with the window; no panel was there to take it.
    runUntil([] { return false; }, 2s);

    ASSERT_NO_FATAL_FAILURE(startWatcher());
    ASSERT_TRUE(runUntil([&] { return !watcher->itemService().isEmpty(); }, 30s))
        << "no item registered with the late panel: " << running.errors().toStdString();
    const QString item = watcher->itemService();
    EXPECT_EQ(watcher->itemProperty(QStringLiteral("Status")).toString(), QStringLiteral("Active"));

    // The panel ends: the item leaves the bus, and the program goes on.
    watcher.reset();
    EXPECT_TRUE(runUntil([&] { return !onTheBus(item); }, 20s)) << item.toStdString();
    EXPECT_TRUE(running.isRunning());

    // It starts again: the icon comes back.
    ASSERT_NO_FATAL_FAILURE(startWatcher());
    EXPECT_TRUE(runUntil([&] { return !watcher->itemService().isEmpty(); }, 30s)) << running.errors().toStdString();
    EXPECT_TRUE(onTheBus(watcher->itemService()));

    running.process().terminate();
    EXPECT_EQ(running.exitCode(), 0) << running.errors().toStdString();
}

} // namespace
