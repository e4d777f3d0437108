// The rules of the seek bar and seek row, the transport row's gaps and balance, and the sender
// that lets the latest drag value win while a request is in flight.
#include "app/ui/now_playing/bar/latest_wins.h"
#include "app/ui/now_playing/bar/seek_bar.h"
#include "app/ui/now_playing/bar/seek_row.h"
#include "app/ui/now_playing/bar/transport_row.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/signal_wait.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using ks::Duration;

namespace {

// A bare Duration counts microseconds, so ms(83'500) equals Duration(83'500'000).
Duration ms(qint64 value) { return std::chrono::duration_cast<Duration>(std::chrono::milliseconds(value)); }

TEST(SeekBarRules, aDragStopsATenthOfTheTrackShortOfTheEndButAtMostFiveSeconds) {
    struct Case {
        qint64 durationMs;
        double limit;
    };
    // The two limits meet at fifty seconds, where a tenth is five seconds: shorter tracks keep the
    // tenth, longer ones the five seconds. Three minutes gives 175 / 180, about 0.972.
    const Case cases[] = {
        {180'000, 1 - 5000.0 / 180'000}, // three minutes: 2:55
        {20'000, 0.9},                   // twenty seconds: 18 s
        {50'000, 0.9},                   // the tenth is exactly 5 s
        {3'600'000, 1 - 5000.0 / 3'600'000},
        {5, 1},                          // under 10 ms the tenth rounds down to nothing
        {0, 1},                          // no duration: nothing limits
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(app::SeekBar::dragMax(ms(c.durationMs)), c.limit) << c.durationMs;
}

TEST(SeekBarRules, theBarForATrackFillsByWholeMillisecondsAndNeedsAtLeastOne) {
    // The position is cut to 90'000 whole milliseconds, which gives exactly 0.5. With the odd 999
    // microseconds kept it would be about 0.5000056 and the check would fail.
    const app::SeekBar::Inputs half = app::SeekBar::forTrack(Duration(90'000'999), ms(180'000));
    EXPECT_DOUBLE_EQ(half.value, 0.5);
    EXPECT_TRUE(half.enabled);
    EXPECT_DOUBLE_EQ(half.dragLimit, 1 - 5000.0 / 180'000);

    // Both lengths come to zero whole milliseconds, so the bar is disabled and its value is 0
    // instead of the result of a division by zero.
    for (Duration tiny : {Duration(0), Duration(999)}) {
        const app::SeekBar::Inputs none = app::SeekBar::forTrack(Duration(500), tiny);
        EXPECT_FALSE(none.enabled);
        EXPECT_DOUBLE_EQ(none.value, 0);
        EXPECT_DOUBLE_EQ(none.dragLimit, 1);
    }
    // Past the end is drawn clamped by the bar; the value says how far it is.
    EXPECT_DOUBLE_EQ(app::SeekBar::forTrack(ms(200'000), ms(100'000)).value, 2);
}

TEST(SeekBarRules, aPointerOutsideTheBarSeeksToAnEnd) {
    EXPECT_DOUBLE_EQ(app::SeekBar::fractionAt(-30, 300), 0);
    EXPECT_DOUBLE_EQ(app::SeekBar::fractionAt(150, 300), 0.5);
    EXPECT_DOUBLE_EQ(app::SeekBar::fractionAt(420, 300), 1);
    // A bar of no width gives 0 instead of dividing by the width.
    EXPECT_DOUBLE_EQ(app::SeekBar::fractionAt(10, 0), 0);
}

TEST(SeekBarRules, theThumbTakesTheGradientsColourAtItsPlace) {
    const QList<QColor>& stops = app::SeekBar::gradient();
    // Ends the test here on another count, since stops[2] is read below. Four evenly spaced stops
    // lie at 0, 1/3, 2/3 and 1.
    ASSERT_EQ(stops.size(), 4);
    EXPECT_EQ(app::SeekBar::at(0).rgba(), 0xFFFFB199u);
    EXPECT_EQ(app::SeekBar::at(1.0 / 3).rgba(), 0xFFFF4F9Au);
    EXPECT_EQ(app::SeekBar::at(1).rgba(), 0xFF8B5CFFu);
    EXPECT_EQ(app::SeekBar::at(-1).rgba(), 0xFFFFB199u);
    EXPECT_EQ(app::SeekBar::at(2).rgba(), 0xFF8B5CFFu);
    // Halfway between the second and third stops.
    const QColor middle = app::SeekBar::at(0.5);
    // One step of an eight-bit colour channel is about 0.004, so 0.01 leaves room for rounding.
    EXPECT_NEAR(middle.redF(), (stops[1].redF() + stops[2].redF()) / 2, 0.01);
    EXPECT_NEAR(middle.blueF(), (stops[1].blueF() + stops[2].blueF()) / 2, 0.01);
}

TEST(SeekRowRules, theTimesAndTheTextTheSlotsAreMeasuredWith) {
    EXPECT_EQ(app::SeekRow::elapsed(Duration(0)), QStringLiteral("0:00"));
    EXPECT_EQ(app::SeekRow::elapsed(ms(83'500)), QStringLiteral("1:23"));
    // 96.5 seconds are left and the half is dropped, as it is in elapsed, so the two texts add up
    // to 2:59 and not 3:00.
    EXPECT_EQ(app::SeekRow::remaining(ms(83'500), ms(180'000)), QStringLiteral("-1:36"));
    EXPECT_EQ(app::SeekRow::remaining(ms(190'000), ms(180'000)), QStringLiteral("-0:00"));
    EXPECT_EQ(app::SeekRow::remaining(ms(1000), Duration(0)), QString());
    EXPECT_EQ(app::SeekRow::slotText(ms(3 * 60'000 + 7'000)), QStringLiteral("-0:00"));
    EXPECT_EQ(app::SeekRow::slotText(ms(45 * 60'000)), QStringLiteral("-00:00"));
    // 3'725 seconds is 1:02:05. Each digit turns into a zero and the minus of the remaining time
    // goes in front.
    EXPECT_EQ(app::SeekRow::slotText(ms(3'725'000)), QStringLiteral("-0:00:00"));
}

TEST(TransportRowRules, theGapsShareWhatTheButtonsLeaveAtMostSixteenEach) {
    // The cases fit 244 for the buttons and six gaps sharing the rest: 304 leaves 60, so 10 each,
    // and 340 leaves 96, so 16 each. Narrower rows stay at 0 and wider ones at 16.
    const std::pair<double, double> cases[] = {{244, 0}, {200, 0}, {304, 10}, {340, 16}, {620, 16}, {400, 16}};
    for (const auto& [width, gap] : cases) EXPECT_DOUBLE_EQ(app::TransportRowModel::gapFor(width), gap) << width;
}

TEST(TransportRowRules, emptySlotsKeepThePlayButtonInTheMiddle) {
    // The cases fit the second plus the third argument minus the first, with true as one: false,
    // true, true gives 2. A positive result puts empty slots at the start, a negative one at the
    // end.
    EXPECT_EQ(app::TransportRowModel::balance(true, true, true), 1);   // one slot at the start
    EXPECT_EQ(app::TransportRowModel::balance(true, true, false), 0);
    EXPECT_EQ(app::TransportRowModel::balance(true, false, false), -1); // one slot at the end
    EXPECT_EQ(app::TransportRowModel::balance(false, true, true), 2);
    EXPECT_EQ(app::TransportRowModel::balance(false, false, false), 0);
}

// A receiver that answers each request when the test lets it.
struct SlowReceiver {
    QList<int> received;
    std::shared_ptr<ks::OneShot> gate = std::make_shared<ks::OneShot>();
    QCoro::Task<void> take(int value) {
        received.append(value);
        // Keeps its own hold on the gate, because answer() replaces the member while this request
        // still waits on the old one.
        const std::shared_ptr<ks::OneShot> wait = gate;
        // A gate that has already fired will not signal again for this request, so waiting on it
        // would never end.
        if (!wait->signalled()) co_await ks::nextSignal(wait.get(), &ks::OneShot::fired);
    }
    void answer() {
        std::shared_ptr<ks::OneShot> answered = gate;
        // The new gate is in place before the old one fires, so a request that starts during the
        // signal waits for its own answer.
        gate = std::make_shared<ks::OneShot>();
        answered->signal();
    }
};

TEST(LatestWins, whileARequestIsInFlightOnlyTheNewestValueWaits) {
    SlowReceiver receiver;
    app::LatestWins<int> sender([&receiver](int value) { return receiver.take(value); });
    // The first value goes out inside push, before any event loop runs. The values 2 to 60 then
    // replace one another in the single waiting place, so only 60 is left when the answer comes.
    for (int value = 1; value <= 60; ++value) sender.push(value);
    EXPECT_EQ(receiver.received, QList<int>({1}));
    receiver.answer();
    ASSERT_TRUE(kstest::runUntil([&] { return receiver.received.size() == 2; }));
    EXPECT_EQ(receiver.received, QList<int>({1, 60}));
    receiver.answer();
    ASSERT_TRUE(kstest::runUntil([&] { return !sender.busy(); }));
    EXPECT_EQ(sender.sent(), 2);
    // Idle again: the next value goes out at once.
    sender.push(61);
    EXPECT_EQ(receiver.received.last(), 61);
    receiver.answer();
}

TEST(LatestWins, aFailedRequestDoesNotHoldTheNextOneBack) {
    QList<int> received;
    app::LatestWins<int> sender([&received](int value) -> QCoro::Task<void> {
        received.append(value);
        // The lambda is a coroutine, so the error ends up in its task and not in the caller. The
        // sender has to take it there and still go on to 2.
        if (value == 1) throw ks::Error(QStringLiteral("The player did not answer."));
        co_return;
    });
    sender.push(1);
    sender.push(2);
    ASSERT_TRUE(kstest::runUntil([&] { return !sender.busy(); }));
    EXPECT_EQ(received, QList<int>({1, 2}));
}

TEST(LatestWins, aRequestThatNeverEndsStopsHoldingBackAfterTwoSeconds) {
    kstest::FakeClock clock;
    SlowReceiver receiver;
    app::LatestWins<int> sender([&receiver](int value) { return receiver.take(value); }, clock);
    sender.push(1);
    sender.push(2);
    EXPECT_EQ(receiver.received, QList<int>({1}));
    // Only the fake clock moves, so the first request is still open when it stops counting. The
    // next push goes out at once and its 3 takes the place of the waiting 2, which is never sent.
    clock.advance(app::LatestWins<int>::stuckMs);
    sender.push(3);
    EXPECT_EQ(receiver.received, QList<int>({1, 3}));
    // Requests 1 and 3 wait on the same gate, as no answer came between them, so this one call
    // ends both. The late end of 1 must not send anything more.
    receiver.answer();
    ASSERT_TRUE(kstest::runUntil([&] { return !sender.busy(); }));
    EXPECT_EQ(receiver.received, QList<int>({1, 3}));
}

} // namespace
