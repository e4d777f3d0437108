/*
 * Drives the equalizer engine against fake players and a clock moved by hand, and checks from the
 * log of sink calls when a chain becomes a new filter graph and when it becomes filter commands.
 * The tests apply chains, then compare what the sink logged with the text the engine calls applied
 * and the chain it calls current. Calls that are not held end at once; held ones end when a test
 * finishes them by number. Resends and the later rewrite of the graph run when the clock is
 * advanced.
 */
#include "app/eq/eq_engine.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/pending_actions.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using app::EqBand;
using app::EqChain;
using app::EqChainRequest;
using app::EqCommand;

namespace {

// Players as the engine sees them: what it set, sent and kept, in order. Calls can be held until
// the test lets them end, and commands refused.
class FakeSink final : public app::EqSink {
public:
    QCoro::Task<void> setFilterString(QString af) override {
        calls << QStringLiteral("set ") + af;
        // The call is logged before it throws, so a failed set is found in `calls` too.
        if (failSets) throw ks::Error(QStringLiteral("The players could not take the filters."));
        // Sets and sends share one count of held calls that starts at 1 and is not reset, so
        // `finish(3)` ends the third held call of a test, whichever kind it is.
        if (hold) co_await held.run(++heldCount);
    }
    QCoro::Task<bool> sendCommand(QString key, QString value, QString target) override {
        const EqCommand command{key, value, target};
        commands << command;
        calls << QStringLiteral("send %1=%2 %3").arg(key, value, target);
        if (hold) co_await held.run(++heldCount);
        // Read after the hold, so a test can still change the answer while the call waits.
        co_return accepts;
    }
    void keepFilterString(QString af) override {
        calls << QStringLiteral("keep ") + af;
        kept << af;
    }
    bool anyPlaying() const override { return playing; }

    QStringList sets() const { return calls.filter(QRegularExpression(QStringLiteral("^set "))); }

    QStringList calls;
    QList<EqCommand> commands;
    QStringList kept; // one per command batch
    bool playing = true;
    bool accepts = true;
    bool failSets = false;
    bool hold = false;
    int heldCount = 0;
    kstest::PendingActions held;
};

// Two chains from here differ in gains alone, so one can become the other by commands. A band with
// gain 0 stays in the graph: going from gains 0, 0 to 1, 0 is the single command g=1 to b0.
EqChain chainWithGains(double first, double second = 0) {
    EqChainRequest request;
    EqBand a;
    a.freq = 100;
    a.gain = first;
    EqBand b;
    b.freq = 4000;
    b.gain = second;
    request.bands = {a, b};
    return app::buildEqChain(request);
}

class EqEngineTest : public ::testing::Test {
protected:
    kstest::FakeClock clock;
    FakeSink sink;
    // Declared last because it keeps using the sink and the clock: members are destroyed in
    // reverse order, so the engine goes first.
    app::EqEngine engine{sink, clock};
};

TEST_F(EqEngineTest, TheFirstChainSetsTheGraphAndLiveChangesBecomeCommands) {
    // Even a chain whose values could go as commands meets the empty chain first.
    engine.apply(chainWithGains(1));
    EXPECT_EQ(sink.calls, QStringList{"set " + chainWithGains(1).af()});
    sink.calls.clear();

    engine.apply(chainWithGains(3));
    // Only the value that differs is sent, but the text kept is that of the whole new chain.
    EXPECT_EQ(sink.calls, (QStringList{"send g=3 equalizer@b0", "keep " + chainWithGains(3).af()}));
    EXPECT_EQ(engine.current(), chainWithGains(3));
    // Commands leave the applied text alone: it names the graph the players were built from, here
    // still gain 1, while `current()` is already at 3.
    EXPECT_EQ(engine.appliedText(), chainWithGains(1).af());
    sink.calls.clear();

    engine.apply(chainWithGains(3));
    EXPECT_TRUE(sink.calls.isEmpty());

    // The equalizer turned off.
    engine.apply(EqChain::empty());
    EXPECT_EQ(sink.calls, QStringList{"set "});
    EXPECT_TRUE(engine.appliedText().isEmpty());
}

TEST_F(EqEngineTest, ABurstOfChangesGoesAsTheBatchUnderWayAndOneForTheNewest) {
    engine.apply(chainWithGains(0));
    sink.hold = true;
    // Gain 1 is sent at once and held. Gains 2 to 9 are each replaced by the next before it ends,
    // so call 2 carries 10.
    for (int gain = 1; gain <= 10; ++gain) engine.apply(chainWithGains(gain));
    ASSERT_TRUE(sink.held.isWaiting(1));
    sink.held.finish(1);
    ASSERT_TRUE(sink.held.isWaiting(2));
    sink.held.finish(2);
    EXPECT_EQ(sink.commands, (QList<EqCommand>{{"g", "1", "equalizer@b0"}, {"g", "10", "equalizer@b0"}}));
    EXPECT_EQ(sink.kept, (QStringList{chainWithGains(1).af(), chainWithGains(10).af()}));
    EXPECT_EQ(engine.current(), chainWithGains(10));

    // A new graph wanted while a set waits: the newest chain wins there as well.
    EqChainRequest other;
    // One band instead of two makes a different graph, which commands cannot reach, so this goes
    // as a set.
    other.bands = {EqBand{}};
    engine.apply(app::buildEqChain(other));
    ASSERT_TRUE(sink.held.isWaiting(3));
    engine.apply(chainWithGains(5, 5));
    engine.apply(chainWithGains(6, 6));
    sink.held.finish(3);
    sink.held.finish(4);
    // The sets are the first chain, the one-band chain and gains 6, 6. Gains 5, 5 were replaced
    // while call 3 waited.
    EXPECT_EQ(sink.sets().size(), 3);
    EXPECT_EQ(sink.sets().last(), "set " + chainWithGains(6, 6).af());
    EXPECT_FALSE(sink.held.isWaiting(5));
}

TEST_F(EqEngineTest, AfterCommandsTheGraphIsRewrittenOnlyOnceNothingPlays) {
    engine.apply(chainWithGains(0));
    engine.apply(chainWithGains(2));
    sink.calls.clear();
    clock.advance(400);
    clock.advance(3000);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(engine.appliedText(), chainWithGains(0).af());
    sink.playing = false;
    // The checks so far fell at 400 ms and then each 1000 ms up to 3400 ms, all while something
    // played. The next is due at 4400 ms, so 999 ms more is still too early.
    clock.advance(999);
    EXPECT_TRUE(sink.calls.isEmpty());
    clock.advance(1);
    EXPECT_EQ(sink.calls, QStringList{"set " + chainWithGains(2).af()});
    EXPECT_EQ(engine.appliedText(), chainWithGains(2).af());
    // With the applied text equal to the current chain there is nothing left to check, so no timer
    // may stay behind.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    // Up to date: a rebuild of a player needs nothing.
    engine.rebuilt();
    EXPECT_EQ(sink.calls.size(), 1);
}

TEST_F(EqEngineTest, ARebuiltGraphGetsEveryValueAgainAndARefusedResendIsRetriedThirtyTimes) {
    kstest::LogCapture log;
    engine.apply(chainWithGains(0));
    engine.apply(chainWithGains(2, 1));
    const qsizetype values = chainWithGains(2, 1).allValues().size();
    sink.commands.clear();
    sink.kept.clear();

    engine.rebuilt();
    EXPECT_EQ(sink.commands, chainWithGains(2, 1).allValues());
    EXPECT_EQ(sink.kept.size(), 1);

    // The new graph is not ready: every value is resent every 100 ms, 30 times, and then no more.
    sink.accepts = false;
    // `playing` stays true throughout this test, so the settle check does not rewrite the graph
    // and disturb the counts.
    engine.rebuilt();
    EXPECT_EQ(sink.kept.size(), 2);
    clock.advance(99);
    EXPECT_EQ(sink.kept.size(), 2);
    clock.advance(1);
    EXPECT_EQ(sink.kept.size(), 3);
    for (int tick = 0; tick < 40; ++tick) clock.advance(100);
    // Two batches came from the two rebuilds and 30 from the resends, one of them before this
    // loop. The other 11 ticks send nothing. A batch is kept even when its commands are refused.
    EXPECT_EQ(sink.kept.size(), 2 + 30);
    EXPECT_EQ(sink.commands.size(), values * (1 + 1 + 30));
    EXPECT_TRUE(log.contains("the equalizer's filter commands were refused 30 times")) << log.lines().join('\n').toStdString();

    // The next rebuild starts the count again, and once the graph takes them the resends end.
    engine.rebuilt();
    clock.advance(100);
    sink.accepts = true;
    clock.advance(100);
    const qsizetype sent = sink.commands.size();
    clock.advance(1000);
    EXPECT_EQ(sink.commands.size(), sent);
    // The three more are the rebuild's own batch, one refused resend and the resend that was
    // taken.
    EXPECT_EQ(sink.kept.size(), 32 + 3);
}

TEST_F(EqEngineTest, ARefusedChangeOfPlayersBuiltFromTheAppliedTextWaitsForTheSettleCheck) {
    engine.apply(chainWithGains(0));
    sink.accepts = false;
    engine.apply(chainWithGains(4));
    EXPECT_EQ(sink.commands.size(), 1);
    clock.advance(100);
    // Unlike after `rebuilt()`, a refusal here starts no resends; the chain still counts as
    // current.
    EXPECT_EQ(sink.commands.size(), 1) << "no retry";
    EXPECT_EQ(engine.current(), chainWithGains(4));
    sink.playing = false;
    // Together with the 100 ms above this reaches 400 ms after the change, when the settle check
    // finds nothing playing and sets the whole text.
    clock.advance(300);
    EXPECT_EQ(sink.sets().last(), "set " + chainWithGains(4).af());
}

TEST_F(EqEngineTest, AFailureIsLoggedAndTheNextChainIsANewGraph) {
    kstest::LogCapture log;
    engine.apply(chainWithGains(0));
    sink.failSets = true;
    EqChainRequest other;
    other.bands = {EqBand{}};
    engine.apply(app::buildEqChain(other));
    EXPECT_TRUE(log.contains("the equalizer chain could not be applied: The players could not take the filters."));
    EXPECT_EQ(engine.current(), EqChain::failed());
    // The failed set leaves the applied text as it was, since the players still run the earlier
    // graph.
    EXPECT_EQ(engine.appliedText(), chainWithGains(0).af());
    // A rebuild has no values of a failed chain to send.
    engine.rebuilt();
    EXPECT_TRUE(sink.commands.isEmpty());

    sink.failSets = false;
    sink.calls.clear();
    engine.apply(chainWithGains(0));
    EXPECT_EQ(sink.calls, QStringList{}) << "the text is already in place";
    // A command, not a set, shows that the call before made its chain current again although it
    // sent nothing.
    engine.apply(chainWithGains(1));
    EXPECT_EQ(sink.commands, (QList<EqCommand>{{"g", "1", "equalizer@b0"}}));
}

TEST_F(EqEngineTest, ADeletedEngineLeavesAWaitingCallAlone) {
    auto owned = std::make_unique<app::EqEngine>(sink, clock);
    owned->apply(chainWithGains(0));
    sink.hold = true;
    owned->apply(chainWithGains(1));
    ASSERT_TRUE(sink.held.isWaiting(1));
    // The engine goes while its command still waits in the sink. Finishing the call afterwards
    // must not resume engine code, which would keep the text.
    owned.reset();
    sink.held.finish(1);
    EXPECT_EQ(sink.kept.size(), 0);
}

} // namespace
