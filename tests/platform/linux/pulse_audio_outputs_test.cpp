/*
 * Reads the default sound output through PulseAudio with the server in three states: a real
 * private one with two made-up sinks, an address where nothing listens, and a socket that accepts
 * and stays silent. The last two cases point PULSE_SERVER elsewhere and put it back before they
 * check anything, since the variable belongs to the whole process. In both of them having no
 * device is a plain empty result, not an error.
 */
#include "platform/audio_outputs.h"
#include "tests/support/private_sound_server.h"

#include <gtest/gtest.h>

#include <QLocalServer>
#include <QTemporaryDir>

#include <optional>
#include <thread>

using kstest::PrivateSoundServer;

TEST(PulseAudioOutputs, ReadsTheDefaultOutputOfARealSoundServer) {
    PrivateSoundServer server;
    if (!server.ready()) GTEST_SKIP() << "no pulseaudio server could be started here";
    // A null sink needs no hardware. The single quotes hold the property list together, and the
    // double quotes inside keep the space in the device's name.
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

    // The same object is asked again, so it has to read the default anew. This sink was loaded
    // without a form factor, which must come out empty and not as the headphone of before.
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
    // qgetenv gives an empty array for an unset variable as well as for an empty one; only this
    // flag tells whether to set it again or remove it.
    const bool had = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + folder.filePath(QStringLiteral("none"))).toUtf8());
    const std::optional<platform::AudioOutputDevice> device = platform::AudioOutputs::system()->defaultOutput();
    if (had) qputenv("PULSE_SERVER", saved);
    else qunsetenv("PULSE_SERVER");
    EXPECT_FALSE(device);
}

TEST(PulseAudioOutputs, AStopEndsAReadingThatWaitsOnTheServerWithNoDevice) {
    // A socket that takes the connection and never answers: the reading waits on it.
    QTemporaryDir folder;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(folder.filePath(QStringLiteral("silent"))));
    const QByteArray saved = qgetenv("PULSE_SERVER");
    const bool had = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + silent.fullServerName()).toUtf8());

    const auto outputs = platform::AudioOutputs::system();
    // Starts with a device in it, so that finding it empty at the end proves the reading returned
    // no device.
    std::optional<platform::AudioOutputDevice> device{platform::AudioOutputDevice{}};
    QString failure;
    // defaultOutput blocks, so it runs on its own thread while this one calls stop. An exception
    // leaving a std::thread would end the process, hence the catch.
    std::thread reading([&] {
        try {
            device = outputs->defaultOutput();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    });
    // Makes sure that the stop meets a reading already under way. The result is checked only after
    // the join: an ASSERT that returned earlier would destroy a running std::thread, which
    // terminates the program.
    const bool connected = silent.waitForNewConnection(10000);
    outputs->stop();
    reading.join();
    if (had) qputenv("PULSE_SERVER", saved);
    else qunsetenv("PULSE_SERVER");

    ASSERT_TRUE(connected);
    // Without the stop it would have given up after its second with "did not answer in time".
    EXPECT_EQ(failure, QString());
    EXPECT_FALSE(device);
    // Stopped for good: the next reading ends at once.
    EXPECT_FALSE(outputs->defaultOutput());
}
