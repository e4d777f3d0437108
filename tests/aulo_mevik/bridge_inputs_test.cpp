#include "tests/aulo_mevik/bridge_fixture.h"

#include "aulo_mevik/loggable.h"
#include "aulo_mevik/queue_list.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace aulotest;
using ks::ProcessingState;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class BridgeInputsTest : public BridgeTest {
protected:
    kstest::TestHttpServer server_;

    QString serve(const QString& path, const QByteArray& body, std::function<void(kstest::TestHttpServer::Reply&)> shape = {}) {
        auto reply = kstest::TestHttpServer::Reply::text(body, "audio/wav");
        if (shape) shape(reply);
        server_.route("GET", path, reply);
        return server_.url(path).toString();
    }
};

TEST_F(BridgeInputsTest, AddressesInTheLogKeepHostAndPathOnly) {
    const QList<std::pair<QString, QString>> cases{
        {"http://127.0.0.1:8096/Audio/1/stream?api_key=SECRET&static=true", "http://127.0.0.1:8096/Audio/1/stream"},
        {"https://user:pass@example.test/rest/stream.view?t=SECRET#x", "https://example.test/rest/stream.view"},
        {"/music/a song.flac", "/music/a song.flac"},
    };
    for (const auto& [uri, shown] : cases) EXPECT_EQ(aulo::loggableUri(uri), shown);
    EXPECT_EQ(aulo::withoutSecrets("Failed to open http://127.0.0.1:1/a.flac?token=SECRET."),
              QStringLiteral("Failed to open http://127.0.0.1:1/a.flac."));
}

TEST_F(BridgeInputsTest, ServerTokensNeverReachTheLog) {
    server_.route("GET", "/music/track.flac", kstest::TestHttpServer::Reply::withStatus(404));
    const QString uri = server_.url("/music/track.flac?api_key=SECRET123&u=me").toString();
    kstest::LogCapture log;
    auto* player = makePlayer();
    EXPECT_FALSE(kstest::failureOf(player->load({sourceOf(uri)}, {}, 250'000)).isEmpty());
    kstest::runTask(player->seek(100'000, {}));
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    for (const auto& line : lines) EXPECT_FALSE(line.contains(QLatin1String("SECRET123"))) << line.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("load(1 sources: http://127.0.0.1:%1/music/track.flac;").arg(server_.port())));
    EXPECT_TRUE(log.contains(QStringLiteral("seek(0.100000)")));
}

TEST_F(BridgeInputsTest, TheQueueListIsPrivateAndGoesAway) {
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    ASSERT_EQ(aulo::QueueList::folder(), runtime.path());
    {
        auto list = aulo::QueueList::write({"http://127.0.0.1:1/a?t=1", "/music/b.flac"});
        ASSERT_TRUE(list);
        EXPECT_EQ(QFileInfo(list->fileName()).absolutePath(), runtime.path());
        EXPECT_EQ(QFile::permissions(list->fileName()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
        EXPECT_EQ(bytesOf(list->fileName()), QByteArray("http://127.0.0.1:1/a?t=1\n/music/b.flac\n"));
    }
    EXPECT_TRUE(QDir(runtime.path()).isEmpty());
    // Loads that play and loads that fail leave nothing behind.
    auto* player = makePlayer();
    load(player, {makeTone(folder(), "a.wav", 300), makeTone(folder(), "b.wav", 300)});
    EXPECT_FALSE(kstest::failureOf(player->load({sourceOf(folder() + "/x.wav"), sourceOf(folder() + "/y.wav")}, {}, {}))
                     .isEmpty());
    EXPECT_TRUE(QDir(runtime.path()).isEmpty());
    qputenv("XDG_RUNTIME_DIR", previous);
}

TEST_F(BridgeInputsTest, APlaylistFromAServerCannotOpenFilesOfThisComputer) {
    // A local file that plays by itself...
    const QString secret = QDir(folder()).filePath("secret.ts");
    kstest::runTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2", "-c:a", "aac", "-f",
                               "mpegts", "-y", secret});
    const QString output = QDir(folder()).filePath("out.pcm");
    useProperties({{"ao", "pcm"}, {"ao-pcm-file", output}, {"ao-pcm-waveheader", "no"}});
    auto* local = makePlayer(QStringLiteral("local"));
    EventLog localEvents(local);
    kstest::runTask(local->play());
    load(local, {secret});
    ASSERT_TRUE(kstest::runUntil([&] { return localEvents.last().state == ProcessingState::Completed; }));
    kstest::runTask(bridge_->disposePlayer(QStringLiteral("local")));
    EXPECT_GT(QFileInfo(output).size(), 100'000);
    QFile::remove(output);

    // ...is refused when a server's playlist names it.
    const QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
                                "#EXTINF:1.0,\nfile://" + secret.toUtf8() + "\n#EXT-X-ENDLIST\n";
    const QString remote = serve("/live/list.m3u8", playlist,
                                 [](auto& reply) { reply.contentType = "application/vnd.apple.mpegurl"; });
    auto* player = makePlayer(QStringLiteral("remote"));
    kstest::runTask(player->play());
    EXPECT_EQ(kstest::failureOf(player->load({sourceOf(remote)}, {}, {})),
              QStringLiteral("Nothing left to play: the remaining tracks could not be opened."));
    kstest::runTask(bridge_->disposePlayer(QStringLiteral("remote")));
    EXPECT_LE(QFileInfo(output).size(), 0);
}

TEST_F(BridgeInputsTest, EachEntryOpensWithItsOwnHeaders) {
    const QByteArray wav = bytesOf(makeTone(folder(), "a.wav", 300));
    auto first = ks::AudioSource::fromUri(serve("/one.wav", wav), {{"Authorization", "Bearer one"}});
    auto second = ks::AudioSource::fromUri(serve("/two.wav", wav), {{"Authorization", "Bearer two, and more"}});
    auto* player = makePlayer();
    EventLog events(player);
    kstest::runTask(player->play());
    kstest::runTask(player->load({first, second}, {}, {}));
    ASSERT_TRUE(kstest::runUntil([&] { return events.last().state == ProcessingState::Completed; }));
    const auto one = server_.requestsFor("/one.wav");
    const auto two = server_.requestsFor("/two.wav");
    ASSERT_FALSE(one.isEmpty());
    ASSERT_FALSE(two.isEmpty());
    for (const auto& request : one) EXPECT_EQ(request.header("Authorization"), "Bearer one");
    for (const auto& request : two) EXPECT_EQ(request.header("Authorization"), "Bearer two, and more");
}

TEST_F(BridgeInputsTest, ServerStreamsPlayWithAndWithoutRangesSlowOrCutShort) {
    const QByteArray wav = bytesOf(makeTone(folder(), "b.wav", 400));
    struct Case {
        const char* name;
        std::function<void(kstest::TestHttpServer::Reply&)> shape;
    };
    const QList<Case> cases{
        {"ranges", {}},
        {"no ranges", [](auto& reply) { reply.acceptRanges = false; }},
        {"slow", [&](auto& reply) { reply.bytesPerSecond = wav.size() * 4; reply.delayMs = 200; }},
        {"cut mid-file", [&](auto& reply) { reply.cutAfterBytes = wav.size() / 2; }},
    };
    int made = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString path = QStringLiteral("/stream%1.wav").arg(made);
        auto* player = makePlayer(QStringLiteral("http%1").arg(made++));
        EventLog events(player);
        kstest::runTask(player->play());
        // Each is followed by a local entry: the list plays on to the end whatever the stream did.
        load(player, {serve(path, wav, testCase.shape), makeTone(folder(), "after.wav", 200)});
        EXPECT_TRUE(kstest::runUntil([&] { return events.last().state == ProcessingState::Completed; }));
        EXPECT_EQ(events.indexesSeen(), (QList<int>{0, 1})) << events.describe().toStdString();
    }
}

} // namespace
