#include "platform/audio_outputs.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

namespace {

// A private sound server with null outputs, reached through PULSE_SERVER while it lives.
class PrivateSoundServer {
public:
    PrivateSoundServer() {
        program_ = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program_.isEmpty() || !folder_.isValid()) return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder_.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder_.path());
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(program_, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                                 QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"),
                                 QStringLiteral("-L"),
                                 QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket()});
        if (!server_.waitForStarted(10000)) return;
        saved_ = qgetenv("PULSE_SERVER");
        hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
        qputenv("PULSE_SERVER", address().toUtf8());
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && !ready_) {
            ready_ = pactl({QStringLiteral("info")});
            if (!ready_) QThread::msleep(100);
        }
    }
    ~PrivateSoundServer() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(10000)) {
                server_.kill();
                server_.waitForFinished(10000);
            }
        }
        if (hadServer_) qputenv("PULSE_SERVER", saved_);
        else qunsetenv("PULSE_SERVER");
    }

    bool ready() const { return ready_; }
    QString socket() const { return folder_.filePath(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:") + socket(); }

    bool pactl(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address()} + arguments);
        return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

private:
    QTemporaryDir folder_;
    QString program_;
    QProcess server_;
    bool ready_ = false;
    QByteArray saved_;
    bool hadServer_ = false;
};

} // namespace

TEST(PulseAudioOutputs, ReadsTheDefaultOutputOfARealSoundServer) {
    PrivateSoundServer server;
    if (!server.ready()) GTEST_SKIP() << "no pulseaudio server could be started here";
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=kstest_headphones",
                              "sink_properties='device.description=\"Test Headphones\" device.form_factor=headphone "
                              "device.bus=bluetooth'"}));
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=kstest_plain",
                              "sink_properties=device.description=Plain"}));
    ASSERT_TRUE(server.pactl({"set-default-sink", "kstest_headphones"}));

    const auto outputs = platform::AudioOutputs::system();
    std::optional<platform::AudioOutputDevice> device = outputs->defaultOutput();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->id, "kstest_headphones");
    EXPECT_EQ(device->name, "Test Headphones");
    EXPECT_EQ(device->formFactor, "headphone");
    EXPECT_EQ(device->bus, "bluetooth");

    ASSERT_TRUE(server.pactl({"set-default-sink", "kstest_plain"}));
    device = outputs->defaultOutput();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->id, "kstest_plain");
    EXPECT_EQ(device->name, "Plain");
    EXPECT_TRUE(device->formFactor.isEmpty());
}

TEST(PulseAudioOutputs, NoSoundServerIsNoOutput) {
    QTemporaryDir folder;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    const bool had = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + folder.filePath(QStringLiteral("none"))).toUtf8());
    const std::optional<platform::AudioOutputDevice> device = platform::AudioOutputs::system()->defaultOutput();
    if (had) qputenv("PULSE_SERVER", saved);
    else qunsetenv("PULSE_SERVER");
    EXPECT_FALSE(device);
}
