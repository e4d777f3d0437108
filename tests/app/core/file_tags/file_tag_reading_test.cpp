/*
 * Follows the reading of file tags from a pass over a source's tracks to rows in the database. A
 * pass compares each track with its stored row, queues the files that need reading, and starts a
 * run with a runner made for it. Answers go into the layer and, some time later, into the store; a
 * run that ends well marks the source complete. In most tests the runner is a fake that the test
 * answers by hand, with a clock it moves itself. The last test uses the real runner against a
 * loopback server.
 */
#include "app/core/file_tags/file_tag_reading.h"

#include "ks_core/db/sqlite_database.h"
#include "tests/app/core/file_tags/file_tag_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using app::FileTagJob;
using app::FileTagMeta;
using app::FileTagPass;
using app::FileTagProgress;
using app::FileTagReading;
using app::FileTagResult;
using app::FileTagRow;
using app::FileTagsRead;
using app::FileTagStore;
using kstest::runTask;

namespace {

// 24 x 60 x 60 x 1000 milliseconds, the unit of the clock and of the stored times.
constexpr qint64 dayMs = 86'400'000;

// A runner whose results the test hands out.
class FakeRunning : public app::FileTagRunning {
public:
    // Jobs pile up and are never taken out, so a test can compare everything the run has asked
    // for.
    void add(const QList<FileTagJob>& jobs) override { this->jobs += jobs; }
    void setPaused(bool value) override { paused = value; }
    // Counts the calls but leaves the jobs in place, so they can still be inspected after a stop.
    void clear() override { ++clears; }
    // Finishes as soon as it is awaited. The results callback is left alone, which lets a test
    // deliver an answer after the run has ended.
    QCoro::Task<void> close() override {
        closed = true;
        co_return;
    }
    // Calls the callback directly, so what the reading does synchronously with a batch is visible
    // as soon as this returns.
    void answer(const QList<FileTagResult>& batch) {
        if (onResults) onResults(batch);
    }

    QList<FileTagJob> jobs;
    bool paused = false;
    int clears = 0;
    bool closed = false;
};

class FakeSource : public app::ReadsFileTags {
public:
    // The media key serves as the signature: a changed key means a changed file. No signature
    // means that the file cannot be read, and the pass leaves the track out.
    std::optional<QString> fileSignature(const ks::Track& track) const override {
        if (track.mediaKey.isEmpty()) return std::nullopt;
        return track.mediaKey;
    }
    // The query carries a token on purpose, so the first test can check that the runner receives
    // the address complete.
    QUrl fileTagUri(const ks::Track& track) const override {
        return QUrl(QStringLiteral("http://127.0.0.1:1/files/") + track.id + QStringLiteral("?X-Plex-Token=tok"));
    }
};

// The number fixes the id and the media key, so the same number gives an unchanged file in a later
// pass.
ks::Track trackOf(int n, QString album = QStringLiteral("al1")) {
    ks::Track track;
    track.id = QStringLiteral("t%1").arg(n);
    track.title = track.id;
    track.mediaKey = QStringLiteral("/parts/%1.flac").arg(n);
    track.albumId = std::move(album);
    return track;
}

QList<ks::Track> tracks(int count) {
    QList<ks::Track> list;
    for (int i = 0; i < count; ++i) list.append(trackOf(i));
    return list;
}

FileTagResult success(const QString& id, const QString& work = QStringLiteral("Work")) {
    ks::FileTags tags;
    tags.work = work;
    return {id, FileTagsRead{tags, std::nullopt}};
}

// The text matters, not just the fact of failing: the tests below expect different treatment for
// timeouts, HTTP codes, network trouble and unreadable files.
FileTagResult failure(const QString& id, const QString& text) { return {id, FileTagsRead::failed(text)}; }

class FileTagReadingTest : public testing::Test {
protected:
    FileTagReadingTest()
        : store_(FileTagStore::onFile(dir_.filePath(QStringLiteral("file_tags.db")))),
          reading_(std::make_unique<FileTagReading>(store_, clock_, [this]() -> QCoro::Task<std::shared_ptr<app::FileTagRunning>> {
              auto runner = std::make_shared<FakeRunning>();
              runners_.push_back(runner);
              co_return runner;
          })) {
        reading_->setOnFilesRead([this](const QString& sourceId, bool finished) { notices_.append({sourceId, finished}); });
    }

    // Gives back the number of files the pass queued for reading. The expected count is how many
    // tracks the source should have; without it the pass cannot tell whether it has seen the whole
    // library.
    qint64 passOver(const QList<ks::Track>& page, std::optional<qint64> expected = std::nullopt,
                    std::optional<FileTagProgress> progress = std::nullopt) {
        auto pass = reading_->pass(QStringLiteral("plex:a"), source_);
        runTask(pass->see(page));
        return runTask(pass->finish(expected, std::move(progress), [this] { return wanted_; }));
    }

    // The runner of the latest run. A pass must have started one before, since back() on an empty
    // vector is undefined.
    FakeRunning& runner() { return *runners_.back(); }

    // Delivers one batch with an outcome for every job of the latest run, which completes it.
    void answerAll(const std::function<FileTagResult(const QString&)>& outcome) {
        QList<FileTagResult> batch;
        for (const FileTagJob& job : runner().jobs) batch.append(outcome(job.id));
        runner().answer(batch);
    }

    // The run's rows reach the store once its writes and end have settled.
    void settle() {
        // The condition is never true, so each round runs the event loop for its full 5 ms. That
        // is about 100 ms in which queued tasks can go on before the clock moves.
        for (int i = 0; i < 20; ++i) kstest::runUntil([] { return false; }, std::chrono::milliseconds(5));
        // Work that waits on the fake clock does not go on by itself, however long the event loop
        // runs.
        clock_.advance(2'000);
        // The five seconds are real time and just a limit; the wait ends once the run is over.
        kstest::runUntil([this] { return !reading_->isReading(QStringLiteral("plex:a")); }, std::chrono::seconds(5));
        for (int i = 0; i < 20; ++i) kstest::runUntil([] { return false; }, std::chrono::milliseconds(5));
    }

    // Reads from the database and not from the layer, which may be ahead of it while a write is
    // pending.
    QHash<QString, FileTagRow> stored() { return runTask(store_->load(QStringLiteral("plex:a"))); }

    // The order of the members matters. store_ needs dir_, and reading_ is built from store_ and
    // clock_ and adds to runners_ through its factory, so all of these stand before it and outlive
    // it.
    QTemporaryDir dir_;
    kstest::FakeClock clock_;
    std::shared_ptr<FileTagStore> store_;
    std::vector<std::shared_ptr<FakeRunning>> runners_;
    std::unique_ptr<FileTagReading> reading_;
    FakeSource source_;
    bool wanted_ = true;
    QList<std::pair<QString, bool>> notices_;
};

TEST_F(FileTagReadingTest, aFirstPassReadsEveryFileAndALaterOneNothing) {
    runTask(reading_->load(QStringLiteral("plex:a")));
    QList<std::pair<qint64, qint64>> progress;
    bool over = false;
    FileTagProgress shown{[&](qint64 answered, qint64 total) { progress.append({answered, total}); }, [&] { over = true; }};
    EXPECT_EQ(passOver(tracks(100), 100, shown), 100);
    ASSERT_EQ(runners_.size(), 1u);
    EXPECT_EQ(runner().jobs.size(), 100);
    EXPECT_EQ(runner().jobs.first().address.query(), QStringLiteral("X-Plex-Token=tok"));
    // Queued is not read: the source becomes complete when the run ends, so an interrupted run is
    // not mistaken for a finished one.
    EXPECT_FALSE(runTask(reading_->meta(QStringLiteral("plex:a"))).complete);

    answerAll([](const QString& id) { return success(id); });
    settle();
    EXPECT_EQ(stored().size(), 100);
    EXPECT_EQ(stored().value(QStringLiteral("t5")).values->work, QStringLiteral("Work"));
    EXPECT_TRUE(runTask(store_->meta(QStringLiteral("plex:a"))).complete);
    EXPECT_EQ(notices_, (QList<std::pair<QString, bool>>{{QStringLiteral("plex:a"), true}}));
    ASSERT_FALSE(progress.isEmpty());
    // The first report comes with 0 of 100 before any answer, so the total can be shown at once;
    // the last one has all 100.
    EXPECT_EQ(progress.first(), (std::pair<qint64, qint64>{0, 100}));
    EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>{100, 100}));
    EXPECT_TRUE(over);
    EXPECT_TRUE(runner().closed);

    ks::Track track = trackOf(3);
    // The layer already has the rows of the run, with no second load from the store.
    EXPECT_EQ(reading_->layerOf(QStringLiteral("plex:a"))->track(track).work, QStringLiteral("Work"));

    // All signatures match the stored rows, so nothing is queued and no second runner is made.
    EXPECT_EQ(passOver(tracks(100), 100), 0);
    EXPECT_EQ(runners_.size(), 1u);
    EXPECT_TRUE(runTask(reading_->meta(QStringLiteral("plex:a"))).complete);
}

TEST_F(FileTagReadingTest, readsAgainWhatChangedOrFailedLongEnoughAgo) {
    const qint64 now = clock_.nowMs();
    // The last argument is the age of the row in milliseconds, counted back from now.
    auto row = [&](int n, QString signature, std::optional<QString> failed, qint64 ago) {
        return FileTagRow{QStringLiteral("t%1").arg(n), signature, now - ago, QStringLiteral("al1"), std::nullopt, failed};
    };
    runTask(store_->write(QStringLiteral("plex:a"),
                          {row(0, QStringLiteral("/parts/0.flac"), std::nullopt, 0),
                           row(1, QStringLiteral("old signature"), std::nullopt, 0),
                           row(2, QStringLiteral("/parts/2.flac"), QStringLiteral("Timed out"), 3 * dayMs),
                           row(3, QStringLiteral("/parts/3.flac"), QStringLiteral("Unreadable: bad"), 3 * dayMs),
                           row(4, QStringLiteral("/parts/4.flac"), QStringLiteral("Unreadable: bad"), 7 * dayMs),
                           FileTagRow{QStringLiteral("t5"), QStringLiteral("/parts/5.flac"), now, QStringLiteral("al-old"),
                                      std::nullopt, std::nullopt}}));
    runTask(reading_->load(QStringLiteral("plex:a")));
    QList<ks::Track> page = tracks(6);
    ks::Track notRead = trackOf(9);
    notRead.mediaKey.clear(); // no signature: not read, not seen
    page.append(notRead);
    // Three of the seven are due: t1 for its changed signature, t2 because a timeout is tried
    // again after 3 days, and t4 because an unreadable file is tried again after 7. t3 has the
    // same failure as t4 but is just 3 days old, so it waits.
    EXPECT_EQ(passOver(page), 3);
    QStringList asked;
    for (const FileTagJob& job : runner().jobs) asked.append(job.id);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t4")}));
    // The album move is kept without reading the file again.
    EXPECT_EQ(reading_->layerFor(QStringLiteral("plex:a"))->row(QStringLiteral("t5"))->albumId, QStringLiteral("al1"));
    // The layer has the new album at once, but the write to the database follows later and has to
    // be waited for.
    kstest::runUntil([&] { return stored().value(QStringLiteral("t5")).albumId == QStringLiteral("al1"); });
    EXPECT_EQ(stored().value(QStringLiteral("t5")).albumId, QStringLiteral("al1"));
}

TEST_F(FileTagReadingTest, dropsRowsOfGoneTracksOnlyWhenThePassSawEnough) {
    QList<FileTagRow> rows;
    for (int i = 0; i < 100; ++i)
        rows.append(FileTagRow{QStringLiteral("t%1").arg(i), QStringLiteral("/parts/%1.flac").arg(i), clock_.nowMs(),
                               QStringLiteral("al1"), std::nullopt, std::nullopt});
    runTask(store_->write(QStringLiteral("plex:a"), rows));
    runTask(reading_->load(QStringLiteral("plex:a")));
    // The pass saw 40 of 100 expected tracks, so the other 60 may be there and merely not listed.
    // Dropping their rows would mean reading all those files again.
    EXPECT_EQ(passOver(tracks(40), 100), 0);
    EXPECT_EQ(reading_->layerOf(QStringLiteral("plex:a"))->length(), 100);
    // Now 40 tracks are expected and all 40 were seen, so the 60 other rows belong to tracks that
    // are gone.
    EXPECT_EQ(passOver(tracks(40), 40), 0);
    EXPECT_EQ(reading_->layerOf(QStringLiteral("plex:a"))->length(), 40);
    kstest::runUntil([&] { return stored().size() == 40; });
    EXPECT_EQ(stored().size(), 40);
}

// Server trouble is held until some file is answered; 20 held give the run up for a day.
TEST_F(FileTagReadingTest, twentyUnansweredFilesBackTheSourceOffForADay) {
    kstest::LogCapture log;
    runTask(reading_->load(QStringLiteral("plex:a")));
    EXPECT_EQ(passOver(tracks(30)), 30);
    QList<FileTagResult> batch;
    for (int i = 0; i < 20; ++i) batch.append(failure(QStringLiteral("t%1").arg(i), QStringLiteral("HTTP 503")));
    // Taken before the answer because settle moves the clock on by 2 seconds, while the back-off
    // counts from the moment the run was given up.
    const qint64 answeredAt = clock_.nowMs();
    runner().answer(batch);
    settle();
    EXPECT_FALSE(reading_->isReading(QStringLiteral("plex:a")));
    // The held failures are thrown away with the run. Stored, they would blame 20 files for
    // trouble that lies with the server.
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("the files of plex:a are not answered: the run is given up on")));
    EXPECT_TRUE(runTask(reading_->backedOff(QStringLiteral("plex:a"))));
    // The end of the back-off is in the database, so it still holds after a restart.
    EXPECT_EQ(runTask(store_->meta(QStringLiteral("plex:a"))), (FileTagMeta{false, answeredAt + dayMs}));
    EXPECT_TRUE(notices_.isEmpty());

    EXPECT_EQ(passOver(tracks(30)), 0); // backed off: no run
    EXPECT_EQ(runners_.size(), 1u);
    clock_.advance(dayMs);
    EXPECT_FALSE(runTask(reading_->backedOff(QStringLiteral("plex:a"))));

    // The user's wish clears it at once.
    runTask(store_->setRetryAt(QStringLiteral("plex:b"), clock_.nowMs() + dayMs));
    EXPECT_TRUE(runTask(reading_->backedOff(QStringLiteral("plex:b"))));
    runTask(reading_->clearBackOffOf(QStringLiteral("plex:b")));
    EXPECT_FALSE(runTask(reading_->backedOff(QStringLiteral("plex:b"))));
    // The stored time must go as well, or the back-off would return with the next load.
    EXPECT_EQ(runTask(store_->meta(QStringLiteral("plex:b"))).retryAtMs, std::nullopt);
}

TEST_F(FileTagReadingTest, anAnswerReleasesTheHeldFailures) {
    runTask(reading_->load(QStringLiteral("plex:a")));
    EXPECT_EQ(passOver(tracks(30)), 30);
    QList<FileTagResult> first;
    // Even a 404 is held as long as no file has been read, since a server in trouble may give it
    // for everything.
    first.append(failure(QStringLiteral("t0"), QStringLiteral("HTTP 404")));
    for (int i = 1; i <= 10; ++i) first.append(failure(QStringLiteral("t%1").arg(i), QStringLiteral("Timed out")));
    runner().answer(first);
    EXPECT_TRUE(reading_->layerFor(QStringLiteral("plex:a"))->rows().isEmpty()); // all held
    runner().answer({success(QStringLiteral("t11"))});
    // The success shows that the server works, so the 11 held failures, t0 to t10, are accepted
    // together with t11: 12 rows.
    EXPECT_EQ(reading_->layerFor(QStringLiteral("plex:a"))->length(), 12);
    runner().answer({failure(QStringLiteral("t12"), QStringLiteral("HTTP 404"))}); // accepted at once now
    EXPECT_EQ(reading_->layerFor(QStringLiteral("plex:a"))->length(), 13);
    QList<FileTagResult> more;
    // t13 to t29 make 17 failures, under the limit of 20, and they are also the last open jobs.
    // The 13 rows from before and these 17 give the 30 stored below.
    for (int i = 13; i < 30; ++i) more.append(failure(QStringLiteral("t%1").arg(i), QStringLiteral("Network: refused")));
    runner().answer(more); // 17 held, then the run completes: they are kept with their failures
    settle();
    EXPECT_EQ(stored().size(), 30);
    EXPECT_EQ(stored().value(QStringLiteral("t20")).failure, QStringLiteral("Network: refused"));
    EXPECT_TRUE(runTask(store_->meta(QStringLiteral("plex:a"))).complete);
}

TEST_F(FileTagReadingTest, stopPauseAndClose) {
    runTask(reading_->load(QStringLiteral("plex:a")));
    reading_->setPaused(true);
    EXPECT_EQ(passOver(tracks(5)), 5);
    EXPECT_TRUE(runner().paused); // a run started while paused starts paused
    reading_->setPaused(false);
    // The change must reach the run in progress and not just runs started later.
    EXPECT_FALSE(runner().paused);
    runner().answer({success(QStringLiteral("t0"))});
    // Awaiting the stop also waits for the rows already accepted to be written, so the store can
    // be checked right after it.
    runTask(reading_->stop(QStringLiteral("plex:a")));
    EXPECT_FALSE(reading_->isReading(QStringLiteral("plex:a")));
    EXPECT_EQ(runner().clears, 1);
    EXPECT_TRUE(runner().closed);
    EXPECT_EQ(stored().size(), 1); // what was accepted is written
    // Four files were never answered. The source stays incomplete and no notice is given, so a
    // later pass goes on where this one stopped.
    EXPECT_FALSE(runTask(store_->meta(QStringLiteral("plex:a"))).complete);
    EXPECT_TRUE(notices_.isEmpty());
    runner().answer({success(QStringLiteral("t1"))}); // after the end: nothing
    EXPECT_EQ(reading_->layerFor(QStringLiteral("plex:a"))->length(), 1);

    // t0 has its row, so four of the five files are queued again, with a new runner.
    EXPECT_EQ(passOver(tracks(5)), 4);
    runTask(reading_->close());
    EXPECT_FALSE(reading_->isReading(QStringLiteral("plex:a")));
    // After close a pass still runs to its end but queues nothing.
    EXPECT_EQ(passOver(tracks(5)), 0);
    EXPECT_TRUE(notices_.isEmpty());
}

// Mended: no address query (where server tokens travel) reaches the database or the log.
TEST(FileTagReadingWithServer, keepsNoTokenInTheDatabaseOrTheLog) {
    // Capturing starts before anything else is made, so log lines from the setup are searched too.
    kstest::LogCapture log;
    kstest::TestHttpServer server;
    // One file fails at the network and one with a status, so both ways of wording a failure are
    // checked for parts of the address.
    server.route("GET", QStringLiteral("/files/t0"), kstest::TestHttpServer::Reply::dropped());
    server.route("GET", QStringLiteral("/files/t1"), kstest::TestHttpServer::Reply::withStatus(404));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file_tags.db"));
    auto store = FileTagStore::onFile(path);
    app::FileTagReadOptions options;
    // Keeps the pause before a retry short, as this test runs on the system clock.
    options.retryPauseMs = 10;
    FileTagReading reading(store, ks::Clock::system(), [options]() -> QCoro::Task<std::shared_ptr<app::FileTagRunning>> {
        co_return co_await app::startFileTagRunner(options);
    });
    struct Source : app::ReadsFileTags {
        QUrl base;
        std::optional<QString> fileSignature(const ks::Track& track) const override { return track.mediaKey; }
        QUrl fileTagUri(const ks::Track& track) const override {
            QUrl url = base;
            url.setPath(QStringLiteral("/files/") + track.id);
            // The address holds one secret in the query and another in the user info, so dropping
            // just the query from a text would not be enough to pass.
            url.setQuery(QStringLiteral("X-Plex-Token=s3cr3t-token&download=1"));
            url.setUserInfo(QStringLiteral("user:pa55word"));
            return url;
        }
    } source;
    source.base = server.url();
    runTask(reading.load(QStringLiteral("plex:a")));
    auto pass = reading.pass(QStringLiteral("plex:a"), source);
    runTask(pass->see({trackOf(0), trackOf(1)}));
    EXPECT_EQ(runTask(pass->finish(2, std::nullopt, [] { return true; })), 2);
    // Two held failures are far below the limit for giving up, so the run completes and both are
    // stored with their texts.
    ASSERT_TRUE(kstest::runUntil([&] { return !reading.isReading(QStringLiteral("plex:a")); }, std::chrono::seconds(20)));
    const auto rows = runTask(store->load(QStringLiteral("plex:a")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.value(QStringLiteral("t0")).failure->startsWith(QStringLiteral("Network: ")));
    EXPECT_EQ(rows.value(QStringLiteral("t1")).failure, QStringLiteral("HTTP 404"));

    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    QByteArray bytes = raw.readAll();
    // The store is still open at this point. With write-ahead logging SQLite keeps recent changes
    // in this side file, so searching the main file alone could miss them.
    QFile wal(path + QStringLiteral("-wal"));
    if (wal.open(QIODevice::ReadOnly)) bytes += wal.readAll();
    EXPECT_FALSE(bytes.contains("s3cr3t-token"));
    EXPECT_FALSE(bytes.contains("pa55word"));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr3t-token"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("pa55word"))) << line.toStdString();
    }
    // Closed while the store, the server and the source it uses still exist.
    runTask(reading.close());
}

} // namespace
