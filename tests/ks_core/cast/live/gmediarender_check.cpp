// Casting to a real UPnP renderer, gmediarender, that runs in a network namespace of its own
// (see with_renderer.sh): discovery, the transport, the next item and the volume against a
// renderer no one here wrote. The audio files are served from this side of the veth pair.

#include "ks_core/cast/cast_refused.h"
#include "ks_core/cast/upnp_renderer.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Each test gets its own folder, file server and port, and finds the renderer anew. Tests are
// skipped, not failed, when the environment names no renderer, so the program can also be started
// without the script.
class RendererTest : public testing::Test {
protected:
    void SetUp() override {
        // The variable's text is the reason shown for the skip. A skip or a fatal failure in SetUp
        // keeps the test body from running.
        const QString skip = qEnvironmentVariable("KS_RENDERER_SKIP");
        if (!skip.isEmpty()) GTEST_SKIP() << "skipped: " << skip.toStdString();
        if (qEnvironmentVariableIsEmpty("KS_RENDERER_ADDRESS"))
            GTEST_SKIP() << "skipped: run through with_renderer.sh, which starts the renderer";
        ASSERT_TRUE(folder.isValid());
        addFile(QStringLiteral("one.flac"), kstest::AudioFormat::Flac, 6000);
        addFile(QStringLiteral("two.mp3"), kstest::AudioFormat::Mp3, 3000);
        addFile(QStringLiteral("three.wav"), kstest::AudioFormat::Wav, 2000);
        // The type in the HTTP header follows the file's suffix and can differ from the one loadOf
        // announces: one.flac is served as audio/flac, while the renderer's own spelling is
        // audio/x-flac.
        files.route(QStringLiteral("/media/<arg>"), [this](const QString& name) {
            if (!bytes.contains(name)) return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
            const QByteArray type = name.endsWith(QLatin1String(".flac"))  ? "audio/flac"
                                    : name.endsWith(QLatin1String(".mp3")) ? "audio/mpeg"
                                                                           : "audio/wav";
            return QHttpServerResponse(type, bytes.value(name));
        });
        // Port 0 lets the system choose a free one. The number is kept because loadOf builds its
        // addresses from it, and a result of 0 means that listening failed.
        port = files.listen(QHostAddress(qEnvironmentVariable("KS_TEST_ADDRESS")), 0);
        ASSERT_NE(port, 0);
    }

    // The file is read into memory once, and the route answers from there. The assertions need a
    // void function, and a failure here leaves only this function, though the test body is then
    // not run.
    void addFile(const QString& name, kstest::AudioFormat format, int durationMs) {
        kstest::FixtureSound sound = kstest::soundOf(format, {{QStringLiteral("title"), {name}}});
        sound.durationMs = durationMs;
        QFile file(kstest::AudioFixtures::make(folder.path(), name, sound));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes.insert(name, file.readAll());
    }

    // The name serves as key, title and last part of the address, so it must be one that addFile
    // stored, or the renderer gets a 404. The ampersand in the artist has to be escaped on its way
    // into the XML metadata.
    ks::CastLoad loadOf(const QString& name, const QString& type, int durationMs) const {
        ks::CastLoad load;
        load.item.key = name;
        load.item.title = name;
        load.item.artist = QStringLiteral("Test & Co");
        load.item.album = QStringLiteral("Fixtures");
        load.item.duration = std::chrono::milliseconds(durationMs);
        load.url = QUrl(QStringLiteral("http://%1:%2/media/%3").arg(qEnvironmentVariable("KS_TEST_ADDRESS")).arg(port).arg(name));
        load.contentType = type;
        return load;
    }

    // The renderer, found by the real search on this namespace's interfaces; it may still be starting.
    std::optional<ks::UpnpTarget> findRenderer() {
        // Six searches of 2 s each give a renderer that is still starting about 12 s to appear.
        for (int attempt = 0; attempt < 6; ++attempt) {
            const QList<ks::UpnpTarget> found = kstest::runTask(ks::findUpnp(2000), 30s);
            for (const ks::UpnpTarget& target : found)
                if (target.name() == QLatin1String("Kestrand Test Renderer")) return target;
        }
        return std::nullopt;
    }

    // Reads until the reading satisfies `wanted` or `ms` pass; the last reading.
    ks::CastReading readUntil(ks::CastSpeaker& speaker, const std::function<bool(const ks::CastReading&)>& wanted,
                              qint64 ms) {
        ks::CastReading reading;
        QElapsedTimer clock;
        clock.start();
        // The limit is checked between reads, so a slow read can overrun it. On a timeout the last
        // reading comes back without any mark, which is why callers test the value again.
        while (clock.elapsed() < ms) {
            reading = kstest::runTask(speaker.read());
            if (wanted(reading)) return reading;
            // The condition is never met, so this lasts the full 250 ms. A blocking sleep would
            // also stall the file server, which lives on this thread.
            kstest::runUntil([] { return false; }, 250ms);
        }
        return reading;
    }

    QTemporaryDir folder;
    // Declared ahead of the server, so it is destroyed after it and the route never reads a dead
    // table.
    QHash<QString, QByteArray> bytes;
    QHttpServer files;
    quint16 port = 0;
};

} // namespace

TEST_F(RendererTest, IsFoundWithTheFormatsItTakes) {
    const std::optional<ks::UpnpTarget> target = findRenderer();
    ASSERT_TRUE(target) << "the renderer was not found";
    EXPECT_EQ(target->host(), qEnvironmentVariable("KS_RENDERER_ADDRESS"));
    // These are the spellings the renderer itself advertises, and they are passed back to it
    // unchanged as content types in the playback test.
    EXPECT_EQ(target->ability().flac, QStringLiteral("audio/x-flac"));
    EXPECT_EQ(target->ability().mp3, QStringLiteral("audio/mpeg"));
    EXPECT_EQ(target->ability().wav, QStringLiteral("audio/x-wav"));
    EXPECT_EQ(target->ability().maxRate, 48000);
    EXPECT_TRUE(target->description().rendering);
}

TEST_F(RendererTest, PlaysSeeksPausesAdvancesAndStops) {
    const std::optional<ks::UpnpTarget> target = findRenderer();
    ASSERT_TRUE(target) << "the renderer was not found";
    const ks::CastAbility ability = target->ability();
    std::unique_ptr<ks::CastSpeaker> speaker = target->open();

    // Six seconds leave room for the seek to 3 s, the pause and the resume before the item ends by
    // itself.
    const ks::CastLoad first = loadOf(QStringLiteral("one.flac"), *ability.flac, 6000);
    kstest::runTask(speaker->setTrack(first));
    kstest::runTask(speaker->play());
    const auto playing = [](const ks::CastReading& reading) { return reading.state == ks::CastState::playing; };
    ks::CastReading reading = readUntil(*speaker, playing, 10'000);
    ASSERT_EQ(reading.state, ks::CastState::playing);
    EXPECT_EQ(reading.uri, first.url.toString());
    // A renderer may report that it is playing before it knows the length, so a zero duration is
    // waited out first. The 100 ms either way allow for rounding.
    reading = readUntil(*speaker, [](const ks::CastReading& r) { return r.duration > 0s; }, 5000);
    EXPECT_GE(reading.duration, 5900ms);
    EXPECT_LE(reading.duration, 6100ms);

    const ks::CastLoad second = loadOf(QStringLiteral("two.mp3"), *ability.mp3, 3000);
    // Queued while the first item still plays, since the move to it is later expected without a
    // further command.
    kstest::runTask(speaker->setNext(second));

    kstest::runTask(speaker->seek(3s));
    reading = readUntil(*speaker, [](const ks::CastReading& r) { return r.position >= 3s; }, 5000);
    EXPECT_GE(reading.position, 3s);
    kstest::runTask(speaker->pause());
    reading = readUntil(*speaker, [](const ks::CastReading& r) { return r.state == ks::CastState::paused; }, 5000);
    EXPECT_EQ(reading.state, ks::CastState::paused);
    kstest::runTask(speaker->play());
    EXPECT_EQ(readUntil(*speaker, playing, 5000).state, ks::CastState::playing);

    // About 3 s of the first item remain, well within the 12 s. The change shows in the reported
    // address, and the second item's 3 s are long enough for a read every 250 ms to catch it
    // playing.
    reading = readUntil(*speaker, [&](const ks::CastReading& r) { return r.uri == second.url.toString(); }, 12'000);
    EXPECT_EQ(reading.uri, second.url.toString()) << "the renderer did not move on to the next item";
    EXPECT_EQ(reading.state, ks::CastState::playing);

    // 130 is brought down to 100. The second value, 35, shows that a volume in range arrives
    // unchanged and that the reading is not simply stuck at the maximum.
    kstest::runTask(speaker->setVolume(130));
    EXPECT_EQ(kstest::runTask(speaker->volume()), 100);
    kstest::runTask(speaker->setVolume(35));
    EXPECT_EQ(kstest::runTask(speaker->volume()), 35);

    kstest::runTask(speaker->stop());
    reading = readUntil(*speaker, [](const ks::CastReading& r) { return r.state == ks::CastState::stopped; }, 5000);
    EXPECT_EQ(reading.state, ks::CastState::stopped);

    const ks::CastLoad wav = loadOf(QStringLiteral("three.wav"), *ability.wav, 2000);
    kstest::runTask(speaker->setTrack(wav));
    kstest::runTask(speaker->play());
    // Both conditions are needed: the state alone could be met by another item, and the address
    // alone by one that is loaded but not yet started.
    reading = readUntil(*speaker, [&](const ks::CastReading& r) { return playing(r) && r.uri == wav.url.toString(); }, 10'000);
    EXPECT_EQ(reading.state, ks::CastState::playing);
    kstest::runTask(speaker->stop());
    kstest::runTask(speaker->release());
    speaker->close();
}

TEST_F(RendererTest, AnUnknownActionIsRefusedInTheUpnpForm) {
    const std::optional<ks::UpnpTarget> target = findRenderer();
    ASSERT_TRUE(target) << "the renderer was not found";
    // Built directly from the description, because the speaker's own methods offer no way to send
    // an arbitrary action.
    const ks::AvTransport transport(target->description().transport, target->description().transportType,
                                    ks::upnpDlnaProtocol);
    QNetworkAccessManager client;
    const ks::UpnpArguments none;
    // Caught by hand because the message is checked too: it must carry the action's name, the HTTP
    // status and the error number from the reply's body. Any other exception type escapes and
    // fails the test.
    try {
        kstest::runTask(transport.run(client, QStringLiteral("JumpAround"), none));
        ADD_FAILURE() << "the unknown action was not refused";
    } catch (const ks::CastRefused& refused) {
        EXPECT_EQ(refused.message(), QStringLiteral("JumpAround: HTTP 500, UPnP error 501"));
    }
}
