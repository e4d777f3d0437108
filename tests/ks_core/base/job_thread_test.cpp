/*
 * Queues jobs that note their order and thread, destroys the job thread while some may still be
 * waiting, and reads the results through their futures afterwards.
 */
#include "ks_core/base/error.h"
#include "ks_core/base/job_thread.h"
#include "tests/support/task_runner.h"

#include <QCoroFuture>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// What the jobs saw: the thread each ran on, in the order they ran.
struct Seen {
    std::mutex lock;
    std::vector<std::pair<int, QThread*>> runs;
    void add(int job) {
        const std::lock_guard held(lock);
        runs.emplace_back(job, QThread::currentThread());
    }
};

// Wraps a future in the task that runTask and failureOf are given; the co_await throws the job's
// failure again.
QCoro::Task<int> resultOf(QFuture<int> future) { co_return co_await future; }

TEST(JobThread, RunsJobsInOrderOnOneOtherThreadAndHandsBackResultsAndFailures) {
    auto seen = std::make_shared<Seen>();
    QFuture<int> last;
    QFuture<int> failed;
    {
        ks::JobThread jobs(QStringLiteral("Test jobs"));
        for (int i = 0; i < 20; ++i) jobs.run<void>([seen, i] { seen->add(i); });
        last = jobs.run<int>([seen] {
            seen->add(20);
            return 42;
        });
        // This job adds nothing to seen, so 22 jobs leave 21 runs: 0 to 19 from the loop, then 20.
        failed = jobs.run<int>([]() -> int { throw ks::Error(QStringLiteral("The job failed.")); });
        // Destroyed with its jobs still waiting: they run all the same.
    }
    // The futures outlive the job thread, so both outcomes can still be read after it is gone.
    EXPECT_EQ(kstest::runTask(resultOf(last)), 42);
    EXPECT_EQ(kstest::failureOf(resultOf(failed)), QStringLiteral("The job failed."));
    ASSERT_EQ(seen->runs.size(), 21u);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(seen->runs[std::size_t(i)].first, i);
        EXPECT_EQ(seen->runs[std::size_t(i)].second, seen->runs.front().second);
    }
    EXPECT_NE(seen->runs.front().second, QThread::currentThread());
}

} // namespace
