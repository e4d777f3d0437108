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
    // 90 s of 8 kHz mono: little to send, and long enough for a target to lie far past the read-ahead.
    QByteArray longWav() {
        const QString wav = QDir(folder()).filePath("long.wav");
        kstest::runTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=8000:duration=90", "-ac", "1", "-c:a", "pcm_s16le",
                                   "-y", wav});
        QFile file(wav);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The read-ahead in seconds and the cache's, as "<read-ahead>/<cache>".
    static QString readAheadOf(aulo::MevikPlayer* player) {
        return kstest::runTask(player->property(QStringLiteral("demuxer-readahead-secs"))) + '/' +
               kstest::runTask(player->property(QStringLiteral("cache-secs")));
    }

    kstest::TestHttpServer server_;
};

// A server that ignores ranges leaves libmpv a stream it cannot seek in. A seek beyond what the
// cache holds widens the read-ahead until the cache reaches the target, seeks there, and puts the
// read-ahead back as it was; paused as well as playing.
TEST_F(LiveSeekTest, ASeekAheadInAStreamWithoutRangesWidensTheReadAheadOnlyForTheWait) {
    const QByteArray wav = longWav();
    ASSERT_FALSE(wav.isEmpty());
    auto reply = kstest::TestHttpServer::Reply::text(wav, "audio/wav");
    reply.acceptRanges = false;
    // Thirty times as fast as it plays: on a quiet machine loopback would fill the cache before
    // the widened read-ahead could be seen; this way the wait lasts about two seconds.
    reply.bytesPerSecond = 8000 * 2 * 30;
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
            const QString width = readAheadOf(player);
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

// However the wait for the cache ends, the read-ahead goes back to what it was before the first
// seek widened it: when the target lies past the stream's end, when the server cuts the stream
// short, and when another seek comes while it waits, to a place not held yet or to one held.
TEST_F(LiveSeekTest, theReadAheadIsPutBackHoweverTheWaitEnds) {
    const QByteArray wav = longWav();
    ASSERT_FALSE(wav.isEmpty());
    struct Case {
        const char* name;
        qint64 cutAfterBytes; // -1: the whole stream
        qint64 targetUs;
        std::optional<qint64> thenUs; // a second seek while the first waits
    };
    const Case cases[] = {
        {"past the end", -1, 200'000'000, {}},
        {"stream cut short", 8000 * 2 * 20, 60'000'000, {}}, // 20 s of 16-bit mono
        {"overtaken by a seek not held", -1, 60'000'000, 45'000'000},
        {"overtaken by a seek held", -1, 60'000'000, 1'000'000},
    };
    useProperties({{"demuxer-readahead-secs", "3"}, {"cache-secs", "3"}});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = kstest::TestHttpServer::Reply::text(wav, "audio/wav");
        reply.acceptRanges = false;
        reply.cutAfterBytes = c.cutAfterBytes;
        // As above: over loopback at full speed the widened read-ahead may come and go between
        // two looks at it, before the second seek is made.
        reply.bytesPerSecond = 8000 * 2 * 30;
        const QString path = QStringLiteral("/live%1.wav").arg(n);
        server_.route("GET", path, reply);
        auto* player = makePlayer(QStringLiteral("p%1").arg(n++));
        load(player, {server_.url(path).toString()});
        ASSERT_EQ(kstest::runTask(player->property(QStringLiteral("seekable"))), QStringLiteral("no"));
        const QString before = readAheadOf(player);
        ASSERT_LT(cachedEnd(player), 20.0) << "the cache already holds the target";

        bool firstEnded = false;
        auto first = noteEnd(player->seek(c.targetUs, {}), &firstEnded);
        bool secondEnded = true;
        std::optional<QCoro::Task<void>> second;
        if (c.thenUs) {
            ASSERT_TRUE(kstest::runUntil([&] { return readAheadOf(player) != before; }, std::chrono::seconds(10)))
                << "the first seek did not widen the read-ahead";
            secondEnded = false;
            second = noteEnd(player->seek(*c.thenUs, {}), &secondEnded);
        }
        EXPECT_TRUE(kstest::runUntil([&] { return firstEnded && secondEnded; }, std::chrono::seconds(40)));
        kstest::runTask(std::move(first));
        if (second) kstest::runTask(std::move(*second));

        EXPECT_EQ(readAheadOf(player), before);
    }
}

// A player disposed of while a live seek waits is gone when the seek goes on: the seek ends
// without touching it, to put the read-ahead back or otherwise.
TEST_F(LiveSeekTest, aSeekWaitingWhenItsPlayerIsDisposedEndsQuietly) {
    const QByteArray wav = longWav();
    ASSERT_FALSE(wav.isEmpty());
    auto reply = kstest::TestHttpServer::Reply::text(wav, "audio/wav");
    reply.acceptRanges = false;
    reply.bytesPerSecond = 8000 * 2 * 4; // four times as fast as it plays: the wait lasts
    server_.route("GET", "/slow.wav", reply);
    useProperties({{"demuxer-readahead-secs", "3"}, {"cache-secs", "3"}});
    auto* player = makePlayer(QStringLiteral("gone"));
    load(player, {server_.url("/slow.wav").toString()});
    const QString before = readAheadOf(player);
    auto seeking = player->seek(60'000'000, {});
    ASSERT_TRUE(kstest::runUntil([&] { return readAheadOf(player) != before; }, std::chrono::seconds(10)));
    kstest::runTask(bridge_->disposePlayer(QStringLiteral("gone")));
    EXPECT_NO_THROW(kstest::runTask(std::move(seeking)));
}

} // namespace
