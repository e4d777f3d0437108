#include "app/core/file_tags/file_tag_runner.h"

#include "tests/app/core/file_tags/file_tag_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QSet>

using app::FileTagJob;
using app::FileTagResult;
using app::FileTagRunner;
using kstest::TestHttpServer;

namespace {

struct Collected {
    QList<qsizetype> batchSizes;
    QList<FileTagResult> results;
};

std::shared_ptr<FileTagRunner> started(Collected& collected) {
    app::FileTagReadOptions options;
    options.retryPauseMs = 10;
    options.headTimeoutMs = 2'000;
    auto runner = kstest::runTask(FileTagRunner::start(options));
    QObject::connect(runner.get(), &FileTagRunner::results, runner.get(), [&collected](const QList<FileTagResult>& batch) {
        collected.batchSizes.append(batch.size());
        collected.results += batch;
    });
    return runner;
}

QList<FileTagJob> jobs(const TestHttpServer& server, int count, const QString& path) {
    QList<FileTagJob> list;
    for (int i = 0; i < count; ++i) list.append({QStringLiteral("t%1").arg(i), server.url(path)});
    return list;
}

class FileTagRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        small_ = filetagtest::bytesOfFixture(kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {"Small"}}}));
        filetagtest::serve(server_, QStringLiteral("/fast"), small_);
        auto slow = TestHttpServer::Reply::text(small_, "audio/flac");
        slow.delayMs = 150;
        server_.route("GET", QStringLiteral("/slow"), slow);
    }
    void TearDown() override {
        if (runner_) kstest::runTask(runner_->close());
    }

    TestHttpServer server_;
    QByteArray small_;
    Collected collected_;
    std::shared_ptr<FileTagRunner> runner_;
};

TEST_F(FileTagRunnerTest, sendsResultsInBatchesOfAtMost100AndTheLastOnesAtOnce) {
    runner_ = started(collected_);
    runner_->add(jobs(server_, 250, QStringLiteral("/fast")));
    ASSERT_TRUE(kstest::runUntil([&] { return collected_.results.size() == 250; }, std::chrono::seconds(60)));
    QSet<QString> ids;
    for (const FileTagResult& result : collected_.results) {
        ids.insert(result.id);
        ASSERT_TRUE(result.read.tags) << result.read.error.value_or(QString()).toStdString();
        EXPECT_EQ(result.read.tags->title, QStringLiteral("Small"));
    }
    EXPECT_EQ(ids.size(), 250);
    for (qsizetype size : collected_.batchSizes) EXPECT_LE(size, 100);
    EXPECT_EQ(server_.requests().size(), 250); // small files: one request each

    // A lone job is sent as soon as its read ends.
    collected_ = {};
    runner_->add(jobs(server_, 1, QStringLiteral("/fast")));
    ASSERT_TRUE(kstest::runUntil([&] { return collected_.results.size() == 1; }));
    EXPECT_EQ(collected_.batchSizes, QList<qsizetype>{1});
}

TEST_F(FileTagRunnerTest, pauseAndClearLetReadsInFlightReport) {
    runner_ = started(collected_);
    runner_->add(jobs(server_, 10, QStringLiteral("/slow")));
    runner_->setPaused(true);
    ASSERT_TRUE(kstest::runUntil([&] { return collected_.results.size() == 4; }));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(collected_.results.size(), 4); // no new read while paused
    runner_->setPaused(false);
    ASSERT_TRUE(kstest::runUntil([&] { return collected_.results.size() == 10; }));

    collected_ = {};
    runner_->add(jobs(server_, 10, QStringLiteral("/slow")));
    runner_->clear();
    ASSERT_TRUE(kstest::runUntil([&] { return collected_.results.size() == 4; }));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(collected_.results.size(), 4); // the queued ones never start
}

TEST_F(FileTagRunnerTest, closesOnceAndIgnoresCommandsAfterwards) {
    runner_ = started(collected_);
    runner_->add(jobs(server_, 2, QStringLiteral("/slow")));
    kstest::runTask(runner_->close());
    EXPECT_TRUE(runner_->hasExited());
    EXPECT_EQ(collected_.results.size(), 2); // the reads in flight settled first
    kstest::runTask(runner_->close());       // at once
    runner_->add(jobs(server_, 2, QStringLiteral("/fast")));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(collected_.results.size(), 2);
}

TEST(PlexPartForReading, setsDownloadAndKeepsEveryOtherParameter) {
    struct Case {
        const char* address;
        const char* read;
    };
    const Case cases[] = {
        {"http://10.0.0.2:32400/library/parts/1/file.flac?X-Plex-Token=a%2Bb",
         "http://10.0.0.2:32400/library/parts/1/file.flac?X-Plex-Token=a%2Bb&download=1"},
        {"http://h/p/file.mp3?download=0&X-Plex-Token=t", "http://h/p/file.mp3?download=1&X-Plex-Token=t"},
        {"http://h/p/file.mp3", "http://h/p/file.mp3?download=1"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(app::plexPartForReading(QUrl(QString::fromUtf8(each.address))).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(each.read));
}

} // namespace
