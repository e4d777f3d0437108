/*
 * Checks when two limiters let queued tasks start: one keeps a gap between starts, the other
 * allows a number of starts within a sliding minute. Each test hands in small coroutine tasks that
 * note their start on a fake clock, then advances that clock by hand, so the times are exact and
 * nothing really waits. The result, skip or failure of each task ends up in a shared Outcome that
 * the test reads afterwards.
 */
#include "app/artwork/rate_limiter.h"
#include "app/artwork/window_limiter.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <QList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kstest {
namespace {

// What became of one task handed to a limiter: when it started, and how its caller's result ended.
struct Outcome {
    std::optional<qint64> startedMs;
    std::optional<int> value;
    QString failure;
    bool skipped = false;
};

// Takes both arguments by value, so the coroutine's own frame keeps the task and the outcome alive
// after hand() has returned. A skip is noted apart from a failure, so a test can tell the two.
QCoro::Task<void> collect(QCoro::Task<int> running, std::shared_ptr<Outcome> outcome) {
    try {
        outcome->value = co_await running;
    } catch (const app::TaskSkipped&) {
        outcome->skipped = true;
    } catch (const std::exception& failure) {
        outcome->failure = QString::fromUtf8(failure.what());
    }
}

class LimiterTest : public ::testing::Test {
protected:
    // A task that starts, notes the time, and takes `takesMs` on the clock.
    std::function<QCoro::Task<int>()> task(std::shared_ptr<Outcome> outcome, qint64 takesMs, int value,
                                           bool fails = false) {
        // The captures live in this function object and not in the coroutine's frame, so the
        // object has to outlast the task it starts.
        return [this, outcome, takesMs, value, fails]() -> QCoro::Task<int> {
            outcome->startedMs = clock.monotonicMs();
            if (takesMs > 0) co_await clock.sleep(takesMs);
            if (fails) throw std::runtime_error("the task failed");
            co_return value;
        };
    }

    template <typename Limiter>
    std::shared_ptr<Outcome> hand(Limiter& limiter, qint64 takesMs, int value, std::function<bool()> skip = {},
                                  bool fails = false) {
        // Does not wait for the task: the collecting coroutine is detached and the outcome fills
        // in as the clock moves. An outcome read too early is therefore still empty.
        auto outcome = std::make_shared<Outcome>();
        std::function<QCoro::Task<int>()> work = task(outcome, takesMs, value, fails);
        app::detach(collect(limiter.template run<int>(std::move(work), std::move(skip)), outcome));
        return outcome;
    }

    FakeClock clock;
};

TEST_F(LimiterTest, StartsAreSpacedByTheGapInTheOrderHandedIn) {
    app::RateLimiter limiter(1'100, clock);
    const auto first = hand(limiter, 100, 1);
    const auto second = hand(limiter, 100, 2);
    const auto third = hand(limiter, 100, 3);
    // The gap counts from start to start, so the 100 ms each task takes are part of it: 0, 1100,
    // 2200, not 2400.
    clock.advance(5'000);
    EXPECT_EQ(first->startedMs, 0);
    EXPECT_EQ(second->startedMs, 1'100);
    EXPECT_EQ(third->startedMs, 2'200);
    EXPECT_EQ(third->value, 3);
}

TEST_F(LimiterTest, ALongTaskLetsTheNextStartAsSoonAsItEnds) {
    app::RateLimiter limiter(1'000, clock);
    const auto slow = hand(limiter, 3'000, 1);
    const auto next = hand(limiter, 0, 2);
    clock.advance(10'000);
    // The gap was over at 1000, but the first task runs until 3000 and tasks do not overlap. No
    // further gap is added after a late end.
    EXPECT_EQ(next->startedMs, 3'000);
    // Without a gap tasks still run one at a time.
    app::RateLimiter gapless(0, clock);
    const auto a = hand(gapless, 500, 1);
    const auto b = hand(gapless, 500, 2);
    clock.advance(2'000);
    EXPECT_EQ(*b->startedMs - *a->startedMs, 500);
}

TEST_F(LimiterTest, ASkippedTaskNeverStartsAndIsNotCountedAsAStart) {
    app::RateLimiter limiter(1'000, clock);
    bool unwanted = false;
    const auto first = hand(limiter, 0, 1);
    const auto waiting = hand(limiter, 0, 2, [&unwanted] { return unwanted; });
    // A skip question that throws counts as a yes.
    const auto throwing = hand(limiter, 0, 3, []() -> bool { throw std::runtime_error("no answer"); });
    const auto last = hand(limiter, 0, 4);
    clock.advance(500);
    unwanted = true; // while the second waits for its gap
    clock.advance(5'000);
    EXPECT_TRUE(waiting->skipped);
    EXPECT_FALSE(waiting->startedMs);
    EXPECT_TRUE(throwing->skipped);
    // The gap runs from the first, the last real start.
    EXPECT_EQ(last->startedMs, 1'000);
}

TEST_F(LimiterTest, AFailureFailsOnlyItsOwnCaller) {
    app::RateLimiter limiter(1'000, clock);
    const auto failing = hand(limiter, 0, 1, {}, true);
    const auto next = hand(limiter, 0, 2);
    clock.advance(3'000);
    EXPECT_EQ(failing->failure, "the task failed");
    EXPECT_EQ(next->value, 2);
    EXPECT_EQ(next->startedMs, 1'000);
}

TEST_F(LimiterTest, TheTwentyFirstStartWithinAMinuteWaitsForTheFirstToLeaveTheWindow) {
    app::WindowLimiter limiter(clock);
    QList<std::shared_ptr<Outcome>> outcomes;
    // The starts fall at 0, 1000 and so on up to 19,000, so the clock stands at 20,000 when the
    // next task is handed in. It may start at 60,000, when the start at 0 leaves the window.
    for (int i = 0; i < 20; ++i) {
        outcomes.append(hand(limiter, 0, i));
        clock.advance(1'000);
    }
    const auto twentyFirst = hand(limiter, 0, 21);
    clock.advance(100);
    EXPECT_FALSE(twentyFirst->startedMs);
    clock.advance(60'000);
    EXPECT_EQ(twentyFirst->startedMs, 60'000);
    // Starts older than the window no longer count: the next one goes at once.
    clock.advance(61'000);
    const qint64 now = clock.monotonicMs();
    const auto later = hand(limiter, 0, 22);
    // The clock is not moved after hand(), so the task must have started within that call.
    EXPECT_EQ(later->startedMs, now);
}

TEST_F(LimiterTest, AWindowWaitEndsInASkipWhenTheTaskIsNoLongerWanted) {
    app::WindowLimiter limiter(clock);
    // All twenty start at 0, which keeps the window full until 60,000. The task becomes unwanted
    // at 1000, and its wait must end in a skip, not a start.
    for (int i = 0; i < 20; ++i) hand(limiter, 0, i);
    bool unwanted = false;
    const auto waiting = hand(limiter, 0, 21, [&unwanted] { return unwanted; });
    clock.advance(1'000);
    unwanted = true;
    clock.advance(60'000);
    EXPECT_TRUE(waiting->skipped);
    EXPECT_FALSE(waiting->startedMs);
}

} // namespace
} // namespace kstest
