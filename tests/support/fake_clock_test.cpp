/*
 * Pins down how the fake clock treats its timers: the order of firing, restarting and stopping,
 * repeating, and waking a coroutine. Each test moves time with advance() and then checks what the
 * callbacks left behind.
 */
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(FakeClock, firesTimersInDueOrderWithTheClockAtEachDueTime) {
    kstest::FakeClock clock(1'000);
    QStringList fired;
    auto late = clock.makeTimer();
    auto early = clock.makeTimer();
    auto tie = clock.makeTimer();
    late->onTimeout = [&] { fired << QStringLiteral("late@%1").arg(clock.nowMs()); };
    early->onTimeout = [&] { fired << QStringLiteral("early@%1").arg(clock.nowMs()); };
    tie->onTimeout = [&] { fired << QStringLiteral("tie@%1").arg(clock.nowMs()); };
    // From 1,000 the due times are 4,000, 2,000 and 4,000; `late` is started before `tie`, so it
    // fires first of the two.
    late->start(3'000);
    early->start(1'000);
    tie->start(3'000);

    clock.advance(2'000);
    EXPECT_EQ(fired, QStringList{QStringLiteral("early@2000")});
    clock.advance(10'000);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("early@2000"), QStringLiteral("late@4000"), QStringLiteral("tie@4000")}));
    // The clock ends at the target, 1,000 + 2,000 + 10,000, not at the last due time.
    EXPECT_EQ(clock.nowMs(), 13'000);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(FakeClock, restartingPostponesAndStoppingCancels) {
    kstest::FakeClock clock;
    int fired = 0;
    auto settle = clock.makeTimer();
    settle->onTimeout = [&] { ++fired; };
    settle->start(3'000);
    clock.advance(2'000);
    settle->start(3'000); // a new notice: wait 3 s again
    // The restart moved the due time from 3,000 to 5,000 after the test's start; this step ends at
    // 4,999.
    clock.advance(2'999);
    EXPECT_EQ(fired, 0);
    clock.advance(1);
    EXPECT_EQ(fired, 1);

    settle->start(100);
    settle->stop();
    clock.advance(1'000);
    EXPECT_EQ(fired, 1);
}

TEST(FakeClock, repeatingTimersFireEveryIntervalAndMayDestroyThemselves) {
    kstest::FakeClock clock;
    int ticks = 0;
    auto ticker = clock.makeTimer();
    ticker->setRepeating(true);
    ticker->onTimeout = [&] {
        // The third tick, at 750 ms, destroys the timer along with its onTimeout; advance() is
        // running a copy, so the closure outlives the reset.
        if (++ticks == 3) ticker.reset();
    };
    ticker->start(250);
    clock.advance(10'000);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(ticker, nullptr);
}

TEST(FakeClock, resumesASleepingTaskWithoutRealWaiting) {
    kstest::FakeClock clock;
    bool woke = false;
    // The coroutine keeps a reference to the lambda's captures: the lambda must outlive it.
    auto sleep = [&]() -> QCoro::Task<void> {
        co_await clock.sleep(60'000);
        woke = true;
    };
    // The task runs up to its co_await right here, so the sleep counts from before the first
    // advance().
    auto sleeper = sleep();
    clock.advance(59'999);
    EXPECT_FALSE(woke);
    clock.advance(1);
    EXPECT_TRUE(woke);
    kstest::runTask(std::move(sleeper), std::chrono::milliseconds(100));
}
