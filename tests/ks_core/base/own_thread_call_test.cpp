#include "ks_core/base/error.h"
#include "ks_core/base/own_thread_call.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

TEST(CallInOwnThread, runsTheCallOnAnotherThreadAndHandsBackItsValueOrItsFailure) {
    kstest::FakeClock clock;
    QThread* caller = QThread::currentThread();
    const auto answer = kstest::runTask(ks::callInOwnThread<bool>(
        [caller] { return QThread::currentThread() != caller; }, clock, 1000));
    EXPECT_EQ(answer, std::optional<bool>(true));

    auto failing = ks::callInOwnThread<int>([]() -> int { throw ks::Error(QStringLiteral("The share is gone.")); },
                                            clock, 1000);
    try {
        kstest::runTask(std::move(failing));
        ADD_FAILURE() << "the failure was lost";
    } catch (const ks::Error& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("The share is gone."));
    }
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

} // namespace
