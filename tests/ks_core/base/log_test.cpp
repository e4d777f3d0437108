/*
 * Sends debug lines through a replaceable sink and reads sentences back out of errors. A
 * LogCapture takes the sink's place for as long as it lives and then puts the former one back, so
 * the outer sink hears only the line logged after the block.
 */
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QThread>

TEST(DebugLog, aCaptureCollectsLinesFromEveryThreadAndRestoresThePreviousSink) {
    QStringList outer;
    auto previous = ks::setLogSink([&](const QString& line) { outer << line; });
    {
        kstest::LogCapture capture;
        ks::debugLog(QStringLiteral("scan failed: The folder is gone."));
        auto* worker = QThread::create([] { ks::debugLog(QStringLiteral("track pcm: no decoder")); });
        worker->start();
        // The wait comes before the delete because a running QThread must not be destroyed, and
        // before the check because the worker's line has to be in by then.
        worker->wait();
        delete worker;
        EXPECT_EQ(capture.lines(), (QStringList{QStringLiteral("scan failed: The folder is gone."),
                                                QStringLiteral("track pcm: no decoder")}));
        EXPECT_TRUE(capture.contains(QStringLiteral("pcm")));
    }
    ks::debugLog(QStringLiteral("after"));
    EXPECT_EQ(outer, QStringList{QStringLiteral("after")});
    // The sink set above refers to the local outer, so it must be replaced before the test
    // returns.
    ks::setLogSink(std::move(previous));
}

TEST(Error, carriesItsSentenceForAnyCaller) {
    const ks::Error error(QStringLiteral("The file is in use, perhaps playing. Try again in a moment."));
    EXPECT_EQ(error.message(), QStringLiteral("The file is in use, perhaps playing. Try again in a moment."));
    EXPECT_STREQ(error.what(), "The file is in use, perhaps playing. Try again in a moment.");
    EXPECT_EQ(ks::messageOf(std::make_exception_ptr(error)), error.message());
    EXPECT_EQ(ks::messageOf(std::make_exception_ptr(std::runtime_error("plain"))), QStringLiteral("plain"));
    EXPECT_EQ(ks::messageOf(std::make_exception_ptr(ks::Error(QStringLiteral("Ünïcode ✓.")))),
              QStringLiteral("Ünïcode ✓."));
}
