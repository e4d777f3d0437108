#include "app/backends/ksserver/ks_server_backend.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/aulo_mevik/bridge_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using ks::ProcessingState;

class KsServerPlaybackTest : public aulotest::BridgeTest {};

// libmpv plays a KS Server track by its stream address: through the relay, with byte ranges
// for the seek, to a PCM file that shows how much it played.
TEST_F(KsServerPlaybackTest, APlayerPlaysAndSeeksATrackThroughItsStreamAddress) {
    kstest::FixtureSound sound = kstest::soundOf(kstest::AudioFormat::Flac);
    sound.durationMs = 4000;
    const QString flacPath = kstest::AudioFixtures::make(folder(), QStringLiteral("song.flac"), sound);
    QFile flac(flacPath);
    ASSERT_TRUE(flac.open(QIODevice::ReadOnly));

    kstest::FakeKsServer server;
    server.setFeatures({"accounts"});
    server.makeLibrary(1);
    server.serveLibrary();
    server.serveFile(QStringLiteral("t1"), flac.readAll());
    app::KsLoopback relay{0};
    app::KsServerBackend backend(server.key(), QStringLiteral("den-id"), server.address(), true, server.token, &relay);
    kstest::runTask(backend.load());
    const ks::Track track = kstest::runTask(backend.tracksById({QStringLiteral("t1")})).value(0);
    const QUrl stream = backend.streamUri(track);
    ASSERT_EQ(stream.host(), QStringLiteral("127.0.0.1"));

    const QString output = QDir(folder()).filePath(QStringLiteral("out.pcm"));
    useProperties({{"ao", "pcm"}, {"ao-pcm-file", output}, {"ao-pcm-waveheader", "no"}});
    auto* player = makePlayer();
    aulotest::EventLog events(player);
    load(player, {stream.toString(QUrl::FullyEncoded)});
    kstest::runTask(player->seek(3'000'000, 0));
    kstest::runTask(player->play());
    ASSERT_TRUE(kstest::runUntil([&] { return events.reached(ProcessingState::Completed); }, std::chrono::seconds(60)))
        << events.describe().toStdString();
    kstest::runTask(bridge_->disposePlayer(QStringLiteral("p1")));

    // About the last second of four, 44.1 kHz stereo 16-bit: 176,400 bytes a second. The untimed
    // output may write a little of the start before the seek lands on a loaded machine, so the seek
    // shows as at least a second short of the whole file.
    const qint64 played = QFileInfo(output).size();
    EXPECT_GT(played, 80'000);
    EXPECT_LT(played, 4 * 176'400 - 176'400);
    // The player reached the file through the relay only, which passed its byte ranges on.
    const auto fetches = server.requestsFor("/v1/tracks/t1/file");
    ASSERT_FALSE(fetches.isEmpty());
    for (const auto& request : fetches) EXPECT_TRUE(request.header("range").startsWith("bytes=")) << request.header("range").constData();
}

} // namespace
