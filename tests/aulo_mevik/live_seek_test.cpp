#include "tests/aulo_mevik/bridge_fixture.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/test_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QVariantMap>

using namespace aulotest;

namespace {

QCoro::Task<void> noteEnd(QCoro::Task<void> task, bool* ended) {
    co_await std::move(task);
    *ended = true;
}

// The end of what libmpv's cache holds, in seconds.
double cachedEnd(aulo::MevikPlayer* player) {
    const QString state = kstest::runTask(player->property(QStringLiteral("demuxer-cache-state")));
    double end = 0;
    for (const auto& range : QJsonDocument::fromJson(state.toUtf8()).toVariant().toMap().value("seekable-ranges").toList())
        end = std::max(end, range.toMap().value("end").toDouble());
    return end;
}

class LiveSeekTest : public BridgeTest {
protected:
    kstest::TestHttpServer server_;
};

// A server that ignores ranges leaves libmpv a stream it cannot seek in. A seek beyond what the
// cache holds widens the read-ahead until the cache reaches the target, seeks there, and puts the
// read-ahead back as it was; paused as well as playing.
TEST_F(LiveSeekTest, ASeekAheadInAStreamWithoutRangesWidensTheReadAheadOnlyForTheWait) {
    // 90 s of 8 kHz mono: little to send, and long enough for the target to lie far past the read-ahead.
    const QString wav = QDir(folder()).filePath("long.wav");
    kstest::runTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=8000:duration=90", "-ac", "1", "-c:a", "pcm_s16le",
                               "-y", wav});
    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto reply = kstest::TestHttpServer::Reply::text(file.readAll(), "audio/wav");
    reply.acceptRanges = false;
    server_.route("GET", "/live.wav", reply);

    useProperties({{"demuxer-readahead-secs", "3"}, {"cache-secs", "3"}});
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        auto* player = makePlayer(playing ? QStringLiteral("playing") : QStringLiteral("paused"));
        if (playing) kstest::runTask(player->play());
        load(player, {server_.url("/live.wav").toString()});
        ASSERT_EQ(kstest::runTask(player->property(QStringLiteral("seekable"))), QStringLiteral("no"));
        const QString readahead = kstest::runTask(player->property(QStringLiteral("demuxer-readahead-secs")));
        const QString cacheSecs = kstest::runTask(player->property(QStringLiteral("cache-secs")));
        ASSERT_LT(cachedEnd(player), 20.0) << "the cache already holds the target";

        bool ended = false;
        auto seeking = noteEnd(player->seek(60'000'000, {}), &ended);
        QStringList widths;
        QElapsedTimer waited;
        waited.start();
        while (!ended && waited.elapsed() < 20'000) {
            const QString width = kstest::runTask(player->property(QStringLiteral("demuxer-readahead-secs"))) + '/' +
                                  kstest::runTask(player->property(QStringLiteral("cache-secs")));
            if (widths.isEmpty() || widths.last() != width) widths << width;
            kstest::runUntil([&] { return ended; }, std::chrono::milliseconds(20));
        }
        kstest::runTask(std::move(seeking));

        // ceil(60 + 30) seconds for both, while it waited.
        EXPECT_TRUE(widths.contains(QStringLiteral("90.000000/90.000000"))) << widths.join(' ').toStdString();
        EXPECT_GE(cachedEnd(player), 60.0);
        EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("demuxer-readahead-secs"))), readahead);
        EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("cache-secs"))), cacheSecs);
        const auto atTarget = [&] {
            const double at = kstest::runTask(player->property(QStringLiteral("time-pos"))).toDouble();
            return at > 59.9 && at < 62.0;
        };
        EXPECT_TRUE(kstest::runUntil(atTarget)) << kstest::runTask(player->property(QStringLiteral("time-pos"))).toStdString();
        EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("pause"))), playing ? "no" : "yes");
    }
}

} // namespace
