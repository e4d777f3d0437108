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

} // namespace
