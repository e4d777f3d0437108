// The real program, started as a user starts it, on a private session bus and a private sound
// server with a null output: a file handed to the running player by a second start plays there,
// and a path relative to the folder of the start plays and is kept whole. What plays is read from
// the player's media controls on the bus, as a desktop shell reads it.
#include "tests/host/host_launch.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/mpris_client.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using kstest::HostLaunch;
using kstest::runUntil;
using namespace std::chrono_literals;

const QString program = QStringLiteral(KS_HOST_PROGRAM);

class OpenedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.failure().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
        if (!sound.failure().isEmpty()) GTEST_SKIP() << sound.failure().toStdString();
        ASSERT_TRUE(sound.addOutput(QStringLiteral("kstest_null"), QStringLiteral("Null output")));
        // Crash reports off; the intro has played before.
        environment = kstest::playerEnvironment(bus, sound, QStringLiteral("offscreen"),
                                                R"({"telemetry.crashReports": false, "intro.played": "2026-01-01T00:00:00.000"})");
        preferencesFile = kstest::preferencesFileOf(environment);
        // Long enough to be playing whenever the test looks.
        const auto long_ = [](const char* title) {
            kstest::FixtureSound sound = kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {QString::fromLatin1(title)}}});
            sound.durationMs = 30'000;
            return sound;
        };
        kstest::AudioFixtures::makeAll(music.path(), {{QStringLiteral("probe.flac"), long_("Probe")},
                                                      {QStringLiteral("other.flac"), long_("Other")}});
    }

    std::unique_ptr<HostLaunch> start(const QStringList& arguments) {
        return std::make_unique<HostLaunch>(program, arguments, environment, music.path());
    }
    // The running player's media controls, once it has put them on the bus.
    kstest::MprisClient& controls(HostLaunch& running) {
        if (!client) client = std::make_unique<kstest::MprisClient>(bus.address(), QStringLiteral("org.mpris.MediaPlayer2.kestrand"));
        EXPECT_TRUE(runUntil([&] { return !client->playbackStatus().isEmpty(); }, 60s))
            << "no media controls on the bus: " << running.errors().toStdString();
        return *client;
    }
    bool plays(kstest::MprisClient& player, const QString& title) {
        return runUntil([&] {
            return player.playbackStatus() == QStringLiteral("Playing") &&
                   player.metadata().value(QStringLiteral("xesam:title")).toString() == title;
        }, 30s);
    }
    QString statusOf(kstest::MprisClient& player) {
        return player.playbackStatus() + QStringLiteral(" ") + player.metadata().value(QStringLiteral("xesam:title")).toString();
    }
    QString saved() {
        QFile file(preferencesFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    kstest::PrivateSessionBus bus;
    kstest::PrivateSoundServer sound;
    QTemporaryDir music;
    QProcessEnvironment environment;
    QString preferencesFile;
    std::unique_ptr<kstest::MprisClient> client;
};

} // namespace

TEST_F(OpenedFiles, aFileHandedToTheRunningPlayerPlaysThereAndTheNextOneWhilePausedToo) {
    auto first = start({});
    kstest::MprisClient& player = controls(*first);

    auto second = start({music.filePath(QStringLiteral("other.flac"))});
    EXPECT_EQ(second->exitCode(), 0) << second->errors().toStdString();
    EXPECT_TRUE(plays(player, QStringLiteral("Other"))) << statusOf(player).toStdString() << "\n" << first->errors().toStdString();

    // Paused, a file handed over (named relative to the folder of that start) plays at once.
    EXPECT_EQ(player.call(QStringLiteral("Pause")), QString());
    ASSERT_TRUE(runUntil([&] { return player.playbackStatus() == QStringLiteral("Paused"); }, 10s));
    auto third = start({QStringLiteral("probe.flac")});
    EXPECT_EQ(third->exitCode(), 0) << third->errors().toStdString();
    EXPECT_TRUE(plays(player, QStringLiteral("Probe"))) << statusOf(player).toStdString() << "\n" << first->errors().toStdString();

    first->process().terminate();
    EXPECT_EQ(first->exitCode(), 0) << first->errors().toStdString();
}

TEST_F(OpenedFiles, aPathRelativeToTheFolderOfTheStartPlaysAndTheSavedQueueKeepsItWhole) {
    auto first = start({QStringLiteral("probe.flac")});
    kstest::MprisClient& player = controls(*first);
    EXPECT_TRUE(plays(player, QStringLiteral("Probe"))) << statusOf(player).toStdString() << "\n" << first->errors().toStdString();

    first->process().terminate(); // the quit steps save the queue
    EXPECT_EQ(first->exitCode(), 0) << first->errors().toStdString();
    const QString whole = QDir(music.path()).filePath(QStringLiteral("probe.flac"));
    EXPECT_TRUE(saved().contains(QStringLiteral("o~") + whole)) << saved().toStdString();
    EXPECT_FALSE(saved().contains(QStringLiteral("o~probe.flac"))) << saved().toStdString();
}
