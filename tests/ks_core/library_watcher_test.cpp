#include "ks_core/base/error.h"
#include "ks_core/library_watcher.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

// A watcher over a fake server with the application's delays, counting what it reports.
class LibraryWatcherTest : public ::testing::Test {
protected:
    LibraryWatcherTest() {
        source.mark = QStringLiteral("100:a");
        source.checkInterval = std::chrono::seconds(120);
    }

    void startWatcher() {
        watcher = std::make_unique<ks::LibraryWatcher>(
            source, [this] { reports.push_back(clock.monotonicMs()); },
            [this](std::exception_ptr failure) { errors << ks::messageOf(failure); }, 3'000, 60'000, clock);
        watcher->start();
    }

    qsizetype asks() const { return source.callsTo(QStringLiteral("changeMark")).size(); }
    void check(bool force = false) { kstest::runTask(watcher->check(force)); }

    kstest::FakeClock clock;
    kstest::FakeBackend source;
    std::unique_ptr<ks::LibraryWatcher> watcher;
    std::vector<qint64> reports; // at these clock times
    QStringList errors;
};

TEST_F(LibraryWatcherTest, unforcedChecksAskAtMostEveryThirtySecondsForcedOnesAlways) {
    startWatcher();
    EXPECT_EQ(asks(), 1);
    clock.advance(10'000);
    check();
    clock.advance(19'999);
    check();
    EXPECT_EQ(asks(), 1);
    check(true);
    EXPECT_EQ(asks(), 2);
    clock.advance(29'999);
    check();
    EXPECT_EQ(asks(), 2);
    clock.advance(1);
    check();
    EXPECT_EQ(asks(), 3);
    EXPECT_TRUE(reports.empty());
}

TEST_F(LibraryWatcherTest, theFirstMarkAndTheSameMarkAgainReportNothing) {
    source.mark.reset();
    startWatcher();
    check(true); // the source cannot tell yet
    source.mark = QStringLiteral("100:a");
    check(true); // the first mark
    check(true);
    clock.advance(120'000); // and the poll
    EXPECT_EQ(asks(), 5);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(clock.activeTimerCount(), 1); // the poll only
}

TEST_F(LibraryWatcherTest, aSingleNoticeIsReportedThreeSecondsLaterOnce) {
    startWatcher();
    source.pushChange();
    clock.advance(2'999);
    EXPECT_TRUE(reports.empty());
    clock.advance(1);
    EXPECT_EQ(reports, std::vector<qint64>{3'000});
    clock.advance(100'000);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(LibraryWatcherTest, aBurstIsReportedWhenQuietOrSixtySecondsAfterItsFirstNotice) {
    source.checkInterval = std::chrono::hours(1);
    startWatcher();
    for (int i = 0; i < 4; ++i) {
        source.pushChange();
        clock.advance(2'000);
    }
    clock.advance(1'000); // 3 s after the last notice
    EXPECT_EQ(reports, std::vector<qint64>{9'000});

    reports.clear();
    const qint64 start = clock.monotonicMs();
    for (int second = 0; second < 180; ++second) {
        source.pushChange();
        clock.advance(1'000);
    }
    EXPECT_EQ(reports, (std::vector<qint64>{start + 60'000, start + 120'000, start + 180'000}));
}

TEST_F(LibraryWatcherTest, aPollThatFindsANewMarkReportsOnceAndTheMarkIsTakenInAfterTheReport) {
    startWatcher();
    source.mark = QStringLiteral("101:b");
    clock.advance(120'000); // the poll asks and finds the new mark
    EXPECT_EQ(asks(), 2);
    clock.advance(3'000);
    EXPECT_EQ(reports, std::vector<qint64>{123'000});
    EXPECT_EQ(asks(), 3); // asked again right after the report

    source.mark = QStringLiteral("102:c");
    source.pushChange(); // the server pushed the same change the mark shows
    clock.advance(3'000);
    EXPECT_EQ(reports.size(), 2u);
    check(true); // a poll a moment later finds the mark it was given after the report
    clock.advance(3'000);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(LibraryWatcherTest, aFailedAskGoesToTheErrorCallbackAndChangesNothing) {
    startWatcher();
    source.pushChange();
    source.failOn(QStringLiteral("changeMark"), QStringLiteral("The server did not answer."), 1);
    check(true);
    EXPECT_EQ(errors, QStringList{QStringLiteral("The server did not answer.")});
    clock.advance(3'000); // the pending report still comes on time
    EXPECT_EQ(reports.size(), 1u);
    check(true); // the stored mark was kept: the same mark is no change
    clock.advance(60'000);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(LibraryWatcherTest, afterDisposeNoNoticeTimerOrLateAnswerCallsAnything) {
    startWatcher();
    source.pushChange();
    watcher->dispose();
    EXPECT_EQ(clock.activeTimerCount(), 0);
    source.pushChange();
    clock.advance(600'000);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(asks(), 1);

    // An ask under way when the watcher ends, answering late with a failure or a new mark.
    reports.clear();
    startWatcher();
    source.holdAnswers();
    auto failing = watcher->check(true);
    source.failOn(QStringLiteral("changeMark"), QStringLiteral("The server did not answer."), 1);
    auto moving = watcher->check(true);
    source.mark = QStringLiteral("101:b");
    watcher.reset();
    source.releaseAnswers();
    kstest::runTask(std::move(failing));
    kstest::runTask(std::move(moving));
    clock.advance(600'000);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(LibraryWatcherTest, aFailingReportIsLoggedAndTheWatcherGoesOn) {
    kstest::LogCapture log;
    int calls = 0;
    watcher = std::make_unique<ks::LibraryWatcher>(
        source,
        [&] {
            ++calls;
            throw ks::Error(QStringLiteral("The library could not be reloaded."));
        },
        [this](std::exception_ptr failure) { errors << ks::messageOf(failure); }, 3'000, 60'000, clock);
    watcher->start();
    source.mark = QStringLiteral("101:b");
    clock.advance(120'000); // the poll finds the new mark
    clock.advance(3'000);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("The library could not be reloaded."))) << log.lines().join('\n').toStdString();
    EXPECT_EQ(asks(), 3); // the new mark was taken in after the report all the same

    clock.advance(120'000); // the next poll: the same mark is no change
    clock.advance(3'000);
    EXPECT_EQ(calls, 1);
    source.pushChange();
    clock.advance(3'000);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LibraryWatcherTest, aReportThatEndsTheWatcherAsksNothingMore) {
    watcher = std::make_unique<ks::LibraryWatcher>(
        source, [this] { watcher.reset(); }, [](std::exception_ptr) {}, 3'000, 60'000, clock);
    watcher->start();
    source.pushChange();
    clock.advance(3'000);
    EXPECT_FALSE(watcher);
    EXPECT_EQ(asks(), 1);
}

} // namespace
