#include "tests/aulo_mevik/bridge_fixture.h"
#include "tests/aulo_mevik/pcm_samples.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/private_sound_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

using namespace aulotest;

namespace {

class GaplessTest : public BridgeTest {};

// A sine cut at arbitrary frames into lossless files comes out of the list as it went in, to the sample.
TEST_F(GaplessTest, LosslessFilesJoinWithoutASampleAddedOrLost) {
    const QList<QStringList> lists{{"wav", "flac", "alac"}, {"flac", "flac", "flac"}, {"alac", "alac", "alac"},
                                   {"wav", "wav", "wav"}};
    const int frames = 30'011;
    const std::vector<int> cuts{9'973, 20'389};
    int run = 0;
    for (const auto& kinds : lists) {
        SCOPED_TRACE(kinds.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir dir;
        const CutSine sine = cutSine(dir.path(), frames, cuts, kinds);
        const QString output = QDir(dir.path()).filePath("out.pcm");
        useProperties({{"ao", "pcm"}, {"ao-pcm-file", output}, {"ao-pcm-waveheader", "no"}});
        const QString id = QStringLiteral("gapless%1").arg(run++);
        auto* player = makePlayer(id);
        EventLog events(player);
        kstest::runTask(player->play());
        load(player, sine.files);
        ASSERT_TRUE(kstest::runUntil([&] { return events.last().state == ks::ProcessingState::Completed; }));
        EXPECT_EQ(events.indexesSeen(), (QList<int>{0, 1, 2}));
        kstest::runTask(bridge_->disposePlayer(id));

        const std::vector<qint16> out = samplesOf(output);
        ASSERT_GE(out.size(), sine.whole.size());
        size_t firstDifference = sine.whole.size();
        for (size_t i = 0; i < sine.whole.size(); ++i)
            if (out[i] != sine.whole[i]) {
                firstDifference = i;
                break;
            }
        EXPECT_EQ(firstDifference, sine.whole.size()) << "the output differs from frame " << firstDifference / 2;
        // Whatever follows the end is silence.
        EXPECT_EQ(peakOf(out, sine.whole.size(), out.size()), 0) << out.size() - sine.whole.size() << " samples follow";
    }
}

// The offset, in frames within ±20, at which the stereo output best matches the sine over the
// frames from..to (the 997 Hz sine repeats every 44 frames).
int offsetOf(const std::vector<qint16>& out, const std::vector<qint16>& whole, int from, int to) {
    int best = 0;
    double bestError = -1;
    for (int offset = -20; offset <= 20; ++offset) {
        double error = 0;
        for (int frame = from; frame < to; ++frame) {
            const size_t at = 2 * size_t(frame + offset);
            const double difference = at < out.size() ? out[at] - whole[2 * size_t(frame)] : whole[2 * size_t(frame)];
            error += difference * difference;
        }
        if (bestError < 0 || error < bestError) bestError = error, best = offset;
    }
    return best;
}

// AAC in MP4 starts each file with the encoder's priming and ends it with padding to a whole
// packet. A list of such files plays as the uncut sine: not a sample added at a join, each part
// where it belongs. ffmpeg's own files give their length only to the millisecond.
TEST_F(GaplessTest, AacFilesJoinWithoutThePaddingOfTheirLastPacket) {
    struct Case {
        QStringList kinds;
        int slackFrames; // the most that may follow each file
    };
    const QList<Case> cases{
        {{"aac-exact", "aac-exact", "aac-exact"}, 0},
        {{"aac-smpb", "aac-smpb", "aac-smpb"}, 0},
        {{"aac-smpb-unedited", "aac-smpb-unedited", "aac-smpb-unedited"}, 0},
        {{"flac", "aac-exact", "flac"}, 0},
        {{"aac", "aac", "aac"}, 44},
    };
    const int frames = 30'011;
    const std::vector<int> cuts{9'973, 20'389};
    int run = 0;
    for (const auto& [kinds, slack] : cases) {
        SCOPED_TRACE(kinds.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir dir;
        const CutSine sine = cutSine(dir.path(), frames, cuts, kinds);
        const QString output = QDir(dir.path()).filePath("out.pcm");
        useProperties({{"ao", "pcm"}, {"ao-pcm-file", output}, {"ao-pcm-waveheader", "no"}, {"audio-format", "s16"}});
        const QString id = QStringLiteral("aac%1").arg(run++);
        auto* player = makePlayer(id);
        EventLog events(player);
        kstest::runTask(player->play());
        load(player, sine.files);
        ASSERT_TRUE(kstest::runUntil([&] { return events.last().state == ks::ProcessingState::Completed; }));
        kstest::runTask(bridge_->disposePlayer(id));

        const std::vector<qint16> out = samplesOf(output);
        const int added = int(out.size() / 2) - frames;
        EXPECT_GE(added, 0);
        EXPECT_LE(added, slack * int(sine.files.size())) << added << " frames added";
        if (slack > 0) continue;
        std::vector<int> edges{0};
        edges.insert(edges.end(), cuts.begin(), cuts.end());
        edges.push_back(frames);
        for (size_t part = 0; part + 1 < edges.size(); ++part)
            EXPECT_EQ(offsetOf(out, sine.whole, edges[part] + 500, edges[part + 1] - 500), 0) << "part " << part;
    }
}

// What the sound server was playing from the player at one moment: its stream (a reopened
// output is a new one), channels and rate, and the list entry playing then.
struct Heard {
    int stream = -1;
    int channels = 0;
    int rate = 0;
    int index = -1;
};

// The one stream of the sound server, from `pactl list sink-inputs`; none while there is none.
std::optional<Heard> streamOf(kstest::PrivateSoundServer& server) {
    QString listing;
    if (!server.pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}, &listing)) return std::nullopt;
    static const QRegularExpression stream(QStringLiteral(R"(Sink Input #(\d+))"));
    // pactl's "Sample …: s16le 2ch 44100Hz" line of the stream.
    static const QRegularExpression sampleFormat(QStringLiteral(R"(Sample \w+: \S+ (\d+)ch (\d+)Hz)"));
    const QRegularExpressionMatch number = stream.match(listing);
    const QRegularExpressionMatch format = sampleFormat.match(listing);
    if (!number.hasMatch() || !format.hasMatch()) return std::nullopt;
    return Heard{number.captured(1).toInt(), format.captured(1).toInt(), format.captured(2).toInt()};
}

// A track whose channels or rate differ from the one before reaches the sound server in its own
// layout; one in the same layout goes on in the same stream, without a reopen.
TEST_F(GaplessTest, AChangeOfChannelsOrRateReopensTheOutputAndOnlyThen) {
    kstest::PrivateSoundServer server;
    if (!server.ready()) GTEST_SKIP() << server.failure().toStdString();
    ASSERT_TRUE(server.addOutput(QStringLiteral("speakers"), QStringLiteral("Speakers")));
    struct Entry {
        int channels;
        int rate;
    };
    const std::vector<Entry> entries{{1, 44'100}, {2, 44'100}, {2, 44'100}, {2, 48'000}};
    QStringList files;
    for (size_t i = 0; i < entries.size(); ++i) {
        kstest::FixtureSound sound;
        sound.durationMs = 2'000;
        sound.channels = entries[i].channels;
        sound.sampleRate = entries[i].rate;
        files << kstest::AudioFixtures::make(folder(), QStringLiteral("entry%1.flac").arg(i), sound);
    }
    useProperties({{"ao", "pulse"}});
    auto* player = makePlayer(QStringLiteral("layouts"));
    EventLog events(player);
    load(player, files);
    kstest::runTask(player->play());
    QList<Heard> heard;
    QElapsedTimer sampled;
    const bool ended = kstest::runUntil(
        [&] {
            if (sampled.isValid() && sampled.elapsed() < 100) return false;
            sampled.start();
            if (std::optional<Heard> now = streamOf(server)) {
                now->index = events.last().currentIndex;
                heard << *now;
            }
            return events.last().state == ks::ProcessingState::Completed;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(ended) << events.describe().toStdString();

    // Each entry's last moment is heard in its own layout (a reopen waits for the last entry to
    // play out, so its first moments may still be in the layout before).
    std::map<int, Heard> lastOf;
    for (const Heard& h : heard) lastOf[h.index] = h;
    for (int i = 0; i < int(entries.size()); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(lastOf.count(i)) << "nothing heard of the entry";
        EXPECT_EQ(lastOf[i].channels, entries[i].channels);
        EXPECT_EQ(lastOf[i].rate, entries[i].rate);
    }
    EXPECT_NE(lastOf[0].stream, lastOf[1].stream) << "mono to stereo reopens the output";
    EXPECT_NE(lastOf[2].stream, lastOf[3].stream) << "a new rate reopens the output";
    // Stereo after stereo of the same rate joins without a reopen: entry 2 is all heard in
    // entry 1's stream.
    for (const Heard& h : heard)
        if (h.index == 2) EXPECT_EQ(h.stream, lastOf[1].stream) << h.channels << "ch " << h.rate << " Hz";
}

} // namespace
