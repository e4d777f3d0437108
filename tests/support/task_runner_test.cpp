/*
 * Checks runTask and runUntil against small coroutines that sleep on the real event loop, then
 * return a value, throw ks::Error or outlast their limit. The delays are real milliseconds, so
 * these tests depend on the loop being pumped while they wait. The last test runs the system
 * clock's sleep the same way.
 */
#include "tests/support/task_runner.h"

#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"

#include <gtest/gtest.h>

#include <QCoroTimer>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, int value) {
    co_await QCoro::sleepFor(delay);
    co_return value;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay) {
    co_await QCoro::sleepFor(delay);
    throw ks::Error(QStringLiteral("The server could not be reached."));
}

QCoro::Task<void> outlastingItsTimeOut(bool& finished) {
    co_await QCoro::sleepFor(150ms);
    finished = true;
}

} // namespace

TEST(TaskRunner, returnsTheValueOfATaskThatWaitsOnTheEventLoop) {
    EXPECT_EQ(kstest::runTask(answerAfter(20ms, 42)), 42);
    EXPECT_EQ(kstest::runTask(answerAfter(0ms, 7)), 7);
}

TEST(TaskRunner, rethrowsTheTasksFailureWithItsSentence) {
    try {
        kstest::runTask(failAfter(5ms));
        FAIL() << "the failure was swallowed";
    } catch (const ks::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The server could not be reached."));
    }
}

TEST(TaskRunner, givesUpAfterItsTimeOutAndSurvivesTheAbandonedTask) {
    bool finished = false;
    // The limit of 30 ms passes long before the task's 150 ms sleep ends, so the task goes on
    // holding a reference to `finished`.
    EXPECT_THROW(kstest::runTask(outlastingItsTimeOut(finished), 30ms), kstest::TaskTimedOut);
    // The abandoned task must not disturb later runs, and finishes safely on its own.
    EXPECT_EQ(kstest::runTask(answerAfter(5ms, 1)), 1);
    // Waiting here also keeps `finished` alive until the abandoned task has written to it.
    EXPECT_TRUE(kstest::runUntil([&] { return finished; }, 2s));
}

TEST(TaskRunner, runsTheSystemClocksSleep) {
    auto& clock = ks::Clock::system();
    const qint64 before = clock.monotonicMs();
    kstest::runTask(clock.sleep(25));
    // One millisecond less than the sleep leaves room for rounding in the two readings.
    EXPECT_GE(clock.monotonicMs() - before, 24);
}
