#include "tests/aulo_mevik/bridge_fixture.h"
#include "tests/aulo_mevik/pcm_samples.h"

#include <QDir>
#include <QUrl>

using namespace aulotest;
using ks::ProcessingState;

namespace {

class BridgeFiltersTest : public BridgeTest {};

TEST_F(BridgeFiltersTest, TheGraphReachesLivePlayersAndPlayersMadeLater) {
    auto* early = makePlayer(QStringLiteral("early"));
    const QString graph = QStringLiteral("@kseq:lavfi=[volume=0.5]");
    kstest::runTask(aulo::AuloMevik::setAudioFilters(graph));
    EXPECT_FALSE(kstest::runTask(early->property(QStringLiteral("af"))).isEmpty());
    auto* later = makePlayer(QStringLiteral("later"));
    EXPECT_EQ(kstest::runTask(later->property(QStringLiteral("af"))),
              kstest::runTask(early->property(QStringLiteral("af"))));
    kstest::runTask(aulo::AuloMevik::setAudioFilters(QString()));
    EXPECT_TRUE(kstest::runTask(early->property(QStringLiteral("af"))).isEmpty());
    EXPECT_TRUE(kstest::runTask(later->property(QStringLiteral("af"))).isEmpty());
    // A kept graph reaches only the players made after it.
    aulo::AuloMevik::keepAudioFilters(graph);
    EXPECT_TRUE(kstest::runTask(early->property(QStringLiteral("af"))).isEmpty());
    auto* kept = makePlayer(QStringLiteral("kept"));
    EXPECT_FALSE(kstest::runTask(kept->property(QStringLiteral("af"))).isEmpty());
}

// libmpv sends a command to every filter under its label that knows it: a filter that must be
// reached alone has a label of its own.
TEST_F(BridgeFiltersTest, AFilterCommandReachesTheFiltersUnderItsLabel) {
    struct Case {
        const char* name;
        QString graph;
        QString label;
        double gain;
    };
    const QList<Case> cases{
        {"two labels", "@first:lavfi=[volume=1.0],@second:lavfi=[volume=1.0]", "first", 0.5},
        {"one label over two filters", "@both:lavfi=[volume=1.0,volume=1.0]", "both", 0.25},
    };
    // Paused after its load, libmpv already fills its output buffer (about 1.5 s with "pcm") at
    // the level before the command: the tone is longer than that.
    const QString tone = makeTone(folder(), "tone.wav", 4000, 997);
    const int original = peakOf(samplesOf(tone), 0, 200'000);
    int run = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString output = QDir(folder()).filePath(QStringLiteral("out%1.pcm").arg(run));
        useProperties({{"ao", "pcm"}, {"ao-pcm-file", output}, {"ao-pcm-waveheader", "no"}, {"audio-format", "s16"}});
        aulo::AuloMevik::settings().audioFilters = testCase.graph;
        const QString id = QStringLiteral("filters%1").arg(run++);
        auto* player = makePlayer(id);
        EventLog events(player);
        load(player, {tone});
        // The chain exists once the file is open; until then libmpv refuses the command.
        ASSERT_TRUE(kstest::runUntil([&] {
            return kstest::runTask(aulo::AuloMevik::audioFilterCommand(testCase.label, "volume", "0.5")) &&
                   kstest::runTask(player->audioFilterCommand(testCase.label, "volume", "0.5"));
        }));
        kstest::runTask(player->play());
        ASSERT_TRUE(kstest::runUntil([&] { return events.last().state == ProcessingState::Completed; }));
        kstest::runTask(bridge_->disposePlayer(id));
        const auto out = samplesOf(output);
        ASSERT_GT(out.size(), 100'000u);
        // The last half second went through the commanded filters.
        const int peak = peakOf(out, out.size() - 44'100, out.size());
        EXPECT_NEAR(peak, original * testCase.gain, original * 0.02);
    }
    EXPECT_FALSE(kstest::runTask(makePlayer(QStringLiteral("plain"))->audioFilterCommand("first", "volume", "1")));
}

// libmpv answers a command sent to a whole graph with the answer of its last filter: the bridge
// must still tell a command that a filter of the graph took from one that none knows or whose
// value does not parse.
TEST_F(BridgeFiltersTest, AFilterCommandIsTakenOnlyWhenAFilterOfTheLabelKnowsItAndItsValue) {
    struct Case {
        const char* label;
        const char* command;
        const char* argument;
        bool taken;
    };
    const QList<Case> cases{
        {"kseq", "volume", "0.5", true},
        {"kseq", "g", "3", true},         // an option of the graph's other kind of filter
        {"kseq", "nonsense", "1", false}, // no filter of the graph knows it
        {"kseq", "volume", "loud", false},
        {"kseq", "g", "high", false},
        {"other", "volume", "0.5", false}, // no filter has the label
    };
    const QString tone = makeTone(folder(), "long.wav", 3000);
    aulo::AuloMevik::settings().audioFilters =
        QStringLiteral("@kseq:lavfi=[volume=1.0,equalizer=f=1000:t=q:w=1:g=0]");
    auto* player = makePlayer();
    kstest::runTask(player->play());
    load(player, {tone});
    ASSERT_TRUE(kstest::runUntil([&] { return kstest::runTask(player->audioFilterCommand("kseq", "volume", "1")); }));
    for (const auto& testCase : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(testCase.label, testCase.command, testCase.argument).toStdString());
        EXPECT_EQ(kstest::runTask(player->audioFilterCommand(testCase.label, testCase.command, testCase.argument)),
                  testCase.taken);
        EXPECT_EQ(kstest::runTask(aulo::AuloMevik::audioFilterCommand(testCase.label, testCase.command, testCase.argument)),
                  testCase.taken);
    }
}

TEST_F(BridgeFiltersTest, OnlyAPlayingPlayerThatRefusesMakesTheCommandFail) {
    const QString tone = makeTone(folder(), "long.wav", 3000);
    aulo::AuloMevik::settings().audioFilters = QStringLiteral("@kseq:lavfi=[volume=1.0]");
    auto* accepting = makePlayer(QStringLiteral("accepting"));
    EventLog events(accepting);
    kstest::runTask(accepting->play());
    load(accepting, {tone});
    ASSERT_TRUE(kstest::runUntil([&] { return kstest::runTask(accepting->audioFilterCommand("kseq", "volume", "0.9")); }));
    aulo::AuloMevik::settings().audioFilters.clear();
    auto* refusing = makePlayer(QStringLiteral("refusing")); // no graph: libmpv refuses every command
    EXPECT_TRUE(kstest::runTask(aulo::AuloMevik::audioFilterCommand("kseq", "volume", "0.8")));
    kstest::runTask(refusing->play());
    EXPECT_FALSE(kstest::runTask(aulo::AuloMevik::audioFilterCommand("kseq", "volume", "0.8")));
}

TEST_F(BridgeFiltersTest, PropertiesAreReadFromThePlayerOfAnAddress) {
    const QString a = makeTone(folder(), "a.wav", 2000);
    const QString b = makeTone(folder(), "b.wav", 2000);
    auto* player = makePlayer();
    makePlayer(QStringLiteral("idle"));
    EXPECT_FALSE(aulo::AuloMevik::anyPlaying());
    load(player, {a, b});
    EXPECT_EQ(kstest::runTask(aulo::AuloMevik::propertyOf(QUrl::fromLocalFile(a).toString(), "path")), a);
    EXPECT_EQ(kstest::runTask(aulo::AuloMevik::propertyOf(b, "path")), std::nullopt);
    kstest::runTask(player->play());
    EXPECT_TRUE(aulo::AuloMevik::anyPlaying());
    EXPECT_EQ(kstest::runTask(aulo::AuloMevik::getProperty(player, "volume")), QStringLiteral("100.000000"));
    kstest::runTask(aulo::AuloMevik::setProperty(player, "volume", "50"));
    EXPECT_EQ(kstest::runTask(aulo::AuloMevik::getProperty(player, "volume")), QStringLiteral("50.000000"));
    // With another implementation installed the bridge gives the neutral answers.
    ks::MediaPlayerImplementation::install(nullptr);
    EXPECT_FALSE(aulo::AuloMevik::anyPlaying());
    EXPECT_TRUE(kstest::runTask(aulo::AuloMevik::audioFilterCommand("kseq", "volume", "1")));
    EXPECT_EQ(kstest::runTask(aulo::AuloMevik::propertyOf(a, "path")), std::nullopt);
    aulo::AuloMevik::registerWith();
}

} // namespace
