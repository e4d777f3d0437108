#include "tests/aulo_mevik/bridge_fixture.h"
#include "tests/aulo_mevik/pcm_samples.h"

#include <QDir>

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

} // namespace
