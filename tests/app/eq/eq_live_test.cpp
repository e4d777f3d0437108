// The equalizer through libmpv: a live change reaches the running graph as one filter command,
// changes only its own band, and playback goes on without a gap or a click.
#include "app/eq/eq_engine.h"
#include "app/eq/mevik_eq_sink.h"
#include "tests/aulo_mevik/bridge_fixture.h"
#include "tests/aulo_mevik/pcm_samples.h"
#include "tests/support/audio_fixtures.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <future>
#include <map>
#include <numbers>
#include <thread>

namespace {

// The bridge sink, with the commands it passed on and what the players answered.
class WatchedSink final : public app::EqSink {
public:
    QCoro::Task<void> setFilterString(QString af) override {
        ++sets;
        co_await bridge.setFilterString(std::move(af));
    }
    QCoro::Task<bool> sendCommand(QString key, QString value, QString target) override {
        commands << QStringLiteral("%1=%2 %3").arg(key, value, target);
        const bool taken = co_await bridge.sendCommand(key, value, target);
        answers << taken;
        co_return taken;
    }
    void keepFilterString(QString af) override { bridge.keepFilterString(std::move(af)); }
    bool anyPlaying() const override { return bridge.anyPlaying(); }

    app::MevikEqSink bridge;
    int sets = 0;
    QStringList commands;
    QList<bool> answers;
};

app::EqChain twoBells(double lowGain) {
    app::EqChainRequest request;
    app::EqBand low;
    low.freq = 100;
    low.q = 1.41;
    low.gain = lowGain;
    app::EqBand high = low;
    high.freq = 5000;
    high.gain = 0;
    request.bands = {low, high};
    return app::buildEqChain(request);
}

// The level in dB, against `reference`, of the sine of `frequency` Hz in the left channel of one
// second of 48 kHz stereo sound starting at frame `from` (a whole number of periods).
double levelDb(const std::vector<qint16>& samples, size_t from, int frequency, double reference) {
    static std::map<int, std::pair<std::vector<double>, std::vector<double>>> tables;
    auto& [sines, cosines] = tables[frequency];
    if (sines.empty()) {
        for (size_t i = 0; i < 48'000; ++i) {
            const double phase = 2 * std::numbers::pi * frequency * double(i) / 48'000;
            sines.push_back(std::sin(phase));
            cosines.push_back(std::cos(phase));
        }
    }
    double sine = 0;
    double cosine = 0;
    for (size_t i = 0; i < 48'000; ++i) {
        const double x = samples[2 * (from + i)];
        sine += x * sines[i];
        cosine += x * cosines[i];
    }
    const double amplitude = 2 * std::hypot(sine, cosine) / 48'000;
    return 20 * std::log10(amplitude / reference);
}

// A named pipe that hands a file to the player in two parts: the first `leadBytes` at once, the
// rest once `release` is called. The player cannot run ahead of what it was given, so a change
// made between the two parts lands inside the file however fast the machine is.
class HeldFeed {
public:
    HeldFeed(const QString& pipe, QByteArray bytes, qsizetype leadBytes) {
        if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        writer_ = std::thread([this, pipe, bytes = std::move(bytes), leadBytes] { done_ = feed(pipe, bytes, leadBytes); });
    }
    ~HeldFeed() { allWritten(); }
    void release() {
        if (!released_) gate_.set_value();
        released_ = true;
    }
    // Whether every byte went out; the writer gives up after 30 seconds.
    bool allWritten() {
        release();
        if (writer_.joinable()) writer_.join();
        return done_;
    }

private:
    bool feed(const QString& pipe, const QByteArray& bytes, qsizetype leadBytes) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int fd = -1;
        // Opening for writing without blocking fails until the player opens the pipe for reading.
        while ((fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK)) < 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const bool ok = write(fd, bytes.constData(), leadBytes, deadline) &&
                        gate_.get_future().wait_until(deadline) == std::future_status::ready &&
                        write(fd, bytes.constData() + leadBytes, bytes.size() - leadBytes, deadline);
        ::close(fd);
        return ok;
    }
    static bool write(int fd, const char* data, qsizetype size, std::chrono::steady_clock::time_point deadline) {
        while (size > 0) {
            pollfd ready{fd, POLLOUT, 0};
            if (std::chrono::steady_clock::now() > deadline || ::poll(&ready, 1, 100) < 0) return false;
            if (!(ready.revents & POLLOUT)) continue;
            const ssize_t written = ::write(fd, data, size_t(size));
            if (written < 0 && errno != EAGAIN) return false;
            if (written > 0) {
                data += written;
                size -= written;
            }
        }
        return true;
    }

    std::promise<void> gate_;
    bool released_ = false;
    bool done_ = false;
    std::thread writer_;
};

class EqLiveTest : public aulotest::BridgeTest {};

TEST_F(EqLiveTest, ALiveGainChangeAltersOnlyItsBandAndPlaybackGoesOnWithoutAGap) {
    const QString tone = QDir(folder()).filePath(QStringLiteral("two.wav"));
    kstest::runTool(QStringLiteral("ffmpeg"),
                    {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                     "aevalsrc=0.2*sin(2*PI*100*t)+0.2*sin(2*PI*5000*t):s=48000:d=60:c=stereo", "-c:a", "pcm_s16le", "-y", tone});
    const QString output = QDir(folder()).filePath(QStringLiteral("out.pcm"));
    useProperties({{"ao", "pcm"}, {"ao-pcm-file", output}, {"ao-pcm-waveheader", "no"}, {"audio-format", "s16"}});

    WatchedSink sink;
    app::EqEngine engine(sink);
    engine.apply(twoBells(0));
    auto* player = makePlayer(QStringLiteral("eq"));
    aulotest::EventLog events(player);
    // The tone reaches the player through a pipe: three seconds first, the rest after the change.
    QFile file(tone);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString pipe = QDir(folder()).filePath(QStringLiteral("two-piped.wav"));
    HeldFeed feed(pipe, bytes, 44 + 3 * 48'000 * 4);
    load(player, {pipe});
    kstest::runTask(player->play());
    ASSERT_TRUE(kstest::runUntil(
        [&] { return kstest::runTask(player->property(QStringLiteral("time-pos"))).toDouble() >= 1; },
        std::chrono::seconds(20)));

    engine.apply(twoBells(6));
    ASSERT_TRUE(kstest::runUntil([&] { return !sink.answers.isEmpty(); }));
    feed.release();
    EXPECT_EQ(sink.commands, QStringList{"g=6 equalizer@b0"});
    EXPECT_EQ(sink.answers, QList<bool>{true});
    EXPECT_EQ(sink.sets, 1) << "the graph was not built again";
    ASSERT_TRUE(kstest::runUntil([&] { return events.last().state == ks::ProcessingState::Completed; },
                                 std::chrono::seconds(20)))
        << events.describe().toStdString();
    EXPECT_TRUE(feed.allWritten());
    kstest::runTask(bridge_->disposePlayer(QStringLiteral("eq")));

    constexpr size_t seconds = 60;
    const std::vector<qint16> out = aulotest::samplesOf(output);
    const size_t frames = out.size() / 2;
    // Every frame of the file came out: no gap, nothing lost.
    EXPECT_NEAR(double(frames), seconds * 48'000.0, 48.0);
    ASSERT_GE(frames, seconds * 48'000u - 48);
    // No click: no step between neighbouring samples steeper than the louder signal can make.
    const double steepest = 2 * std::numbers::pi * (100 * 0.4 + 5000 * 0.2) / 48'000 * 32'767;
    int largestStep = 0;
    for (size_t i = 1; i < frames; ++i) largestStep = std::max(largestStep, std::abs(out[2 * i] - out[2 * (i - 1)]));
    EXPECT_LT(largestStep, steepest * 1.1);

    // Second by second: the 5 kHz band stays as it was, the 100 Hz band goes from 0 to +6 dB once.
    const double reference = 0.2 * 32'767;
    QStringList levels;
    std::vector<double> low;
    for (size_t second = 0; second < seconds; ++second) {
        const double high = levelDb(out, second * 48'000, 5000, reference);
        low.push_back(levelDb(out, second * 48'000, 100, reference));
        levels << QStringLiteral("%1: %2 / %3").arg(second).arg(low.back(), 0, 'f', 3).arg(high, 0, 'f', 3);
        EXPECT_NEAR(high, 0, 0.05) << "second " << second;
    }
    SCOPED_TRACE(levels.join(QStringLiteral("; ")).toStdString());
    size_t changed = 0;
    while (changed < low.size() && std::abs(low[changed]) < 0.05) ++changed;
    EXPECT_GE(changed, 1u) << "the change came while it played";
    size_t after = changed;
    if (after < low.size() && std::abs(low[after] - 6) >= 0.05) ++after; // the second that holds the change
    EXPECT_LT(after, low.size() - 1);
    for (size_t second = after; second < low.size(); ++second) EXPECT_NEAR(low[second], 6, 0.05) << "second " << second;
}

} // namespace
